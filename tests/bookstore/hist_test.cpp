// Journal lists: the maximum and the genre mask, positions, round trips of
// hostile texts through journal files, the sample journal, damaged journals
// and failed saves.
#include "bookstore/hist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/bookstore/markpeer.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

// Error numbers in the order they were raised. The fixture empties this before a test, and a test
// with several steps empties it again between them, so that a number left by an earlier step
// cannot satisfy a later check.
std::vector<int> reports;
void collect(intptr_t, const char *, const char *, int n) { reports.push_back(n); }

// Searches the whole list, not just its last entry, because one damaged journal may raise several
// numbers and the checks do not fix their order.
bool reported(int n)
{
    for (int r : reports)
        if (r == n) return true;
    return false;
}

class HistTest : public ::testing::Test {
protected:
    // The callback goes in before the test body runs, so reports raised by its first call are
    // caught as well. The log is switched off to leave the callback as the one place a report can
    // be seen.
    void SetUp() override
    {
        reports.clear();
        ERRsetCallback(nullptr, collect, 0);
        ERRsetLog(nullptr, nullptr);
    }
    // Both fault counters outlive a test. A failed ASSERT leaves the test body at once and could
    // skip its own reset, so they are turned off here; otherwise later tests would see failing
    // writes or allocations.
    void TearDown() override
    {
        OSsetWriteFailAfter(-1);
        OSsetAllocFailAfter(-1);
    }
};

// Appends when position is 0, inserts before the event at a positive position, and counts from the
// end when it is negative. The fields a test does not care about get fixed non-zero values, which
// lets PositionsAndGenres tell a real event ("book", revision 1) from the zeros of a bad position.
int add(HistList *l, int32_t position, const std::string &title, int16_t genre = 0)
{
    return HISTadd(l, position, title.c_str(), genre, nullptr, "book", 1, "view", 1, 2, 3);
}

// Positions run from 1 to the count, since 0 means "append" for an insertion and is refused by
// HISTdelete.
std::vector<std::string> titles(HistList *l)
{
    std::vector<std::string> out;
    for (int32_t i = 1; i <= HISTcount(l); i++) out.push_back(HISTgetTitle(l, i));
    return out;
}

// ---- Against a peer: OpenSP reads the files we write --------------------------

TEST_F(HistTest, MaximumDropsTheOldest)
{
    HistList *l = HISTnew(nullptr);
    EXPECT_STREQ(l->name, "");
    // No maximum has been set yet, so this shows the default of 64: the 65th addition succeeds and
    // pushes out e1, leaving e2 to e65.
    for (int i = 1; i <= 65; i++) ASSERT_EQ(add(l, 0, "e" + std::to_string(i)), HIST_OK);
    EXPECT_EQ(HISTcount(l), 64);
    EXPECT_STREQ(HISTgetTitle(l, 1), "e2");
    // Lowering the maximum trims at once, without waiting for the next addition. Of e2 to e65 the
    // last ten stay, so the head becomes e56.
    HISTsetMaxEvents(l, 10);
    EXPECT_EQ(HISTcount(l), 10);
    EXPECT_STREQ(HISTgetTitle(l, 1), "e56");
    EXPECT_STREQ(HISTgetTitle(l, -1), "e65");

    // A new event at the head of a full list is dropped at once, and says so.
    EXPECT_EQ(add(l, 1, "head"), HIST_DROPPED);
    EXPECT_EQ(HISTcount(l), 10);
    EXPECT_STREQ(HISTgetTitle(l, 1), "e56");
    // The insertion comes first and the trimming after it: e56, second, e57 and so on make eleven
    // events, then the head e56 goes and "second" takes its place. The same order explains why an
    // event put at position 1 is itself the one dropped.
    EXPECT_EQ(add(l, 2, "second"), HIST_OK);
    EXPECT_STREQ(HISTgetTitle(l, 1), "second");
    // With a maximum of 0 even an appended event is the oldest one in excess, so the addition
    // answers HIST_DROPPED instead of HIST_OK.
    HISTsetMaxEvents(l, 0);
    EXPECT_EQ(add(l, 0, "none fit"), HIST_DROPPED);
    EXPECT_EQ(HISTcount(l), 0);
    HISTfree(l);
    HISTfree(nullptr);
}

TEST_F(HistTest, PositionsAndGenres)
{
    // Taken before the list exists and compared after HISTfree, so that a block lost by any of the
    // calls in between shows up.
    int32_t blocks = OSblockCount();
    HistList *l = HISTnew("j");
    EXPECT_EQ(add(l, 1, "only"), HIST_OK); // position 1 of an empty list appends
    EXPECT_EQ(add(l, 0, "c"), HIST_OK);
    EXPECT_EQ(add(l, 2, "b"), HIST_OK);
    // Negative positions count back from the end. With only, b, c in the list, -1 names c, and b2
    // lands in front of it.
    EXPECT_EQ(add(l, -1, "b2"), HIST_OK); // before the last
    EXPECT_EQ(titles(l), (std::vector<std::string>{"only", "b", "b2", "c"}));
    // Four events are in the list, so 5 would be the place just after the last. It is refused all
    // the same: position 1 is accepted on an empty list, but a list with events is appended to
    // through 0. On the other side -4 would be the first event and -5 is out of range.
    EXPECT_EQ(add(l, 5, "x"), HIST_POSITION);
    EXPECT_EQ(add(l, -5, "x"), HIST_POSITION);
    EXPECT_EQ(HISTcount(l), 4);

    // Genre g is admitted when bit g of the mask is set. Mask 1 lets genre 0 in and keeps genre 1
    // out. Genre 40 has no bit in a 32-bit mask and must be refused rather than shifted round to
    // some other bit.
    HISTsetGenreMask(l, 0x0001);
    EXPECT_EQ(add(l, 0, "g0", 0), HIST_OK);
    EXPECT_EQ(add(l, 0, "g1", 1), HIST_GENRE);
    EXPECT_EQ(add(l, 0, "g40", 40), HIST_GENRE);
    HISTsetGenreMask(l, 0xFFFFFFFFu);
    // Genre 31 uses the top bit of the mask, the highest genre that can be admitted.
    EXPECT_EQ(add(l, 0, "g31", 31), HIST_OK);
    EXPECT_EQ(HISTgetGenre(l, -1), 31);

    EXPECT_EQ(HISTdelete(l, 0), HIST_POSITION);
    EXPECT_EQ(HISTdelete(l, 99), HIST_POSITION);
    // Removing b closes the gap, so b2 moves from position 3 to 2. Positions held by a caller are
    // stale after a deletion.
    EXPECT_EQ(HISTdelete(l, 2), HIST_OK);
    EXPECT_STREQ(HISTgetTitle(l, 2), "b2");
    EXPECT_EQ(HISTsetComment(l, 9, "x"), HIST_POSITION);
    EXPECT_EQ(HISTsetComment(l, 1, "note"), HIST_OK);
    EXPECT_STREQ(HISTgetComment(l, 1), "note");
    // A null comment takes the old one away. The getter then answers null, not an empty string.
    EXPECT_EQ(HISTsetComment(l, 1, nullptr), HIST_OK);
    EXPECT_EQ(HISTgetComment(l, 1), nullptr);

    // Both start at 9, a value no event here has, so the checks for 0 below prove that the getters
    // write their outputs even when the position is bad.
    int16_t rev = 9;
    int32_t root = 9;
    EXPECT_EQ(HISTgetTime(l, 99), -1);
    EXPECT_EQ(HISTgetGenre(l, 99), 0);
    EXPECT_EQ(HISTgetElement(l, 99), 0);
    EXPECT_EQ(HISTgetTitle(l, 99), nullptr);
    EXPECT_EQ(HISTgetBook(l, 99, &rev), nullptr);
    EXPECT_EQ(rev, 0);
    EXPECT_EQ(HISTgetView(l, 99, &root), nullptr);
    EXPECT_EQ(root, 0);
    EXPECT_STREQ(HISTgetBook(l, 1, &rev), "book");
    EXPECT_EQ(rev, 1);

    HistEvent *freed = (HistEvent *)nullptr;
    EXPECT_EQ(HISTclear(l), HIST_OK);
    EXPECT_EQ(HISTcount(l), 0);
    // Clearing does not hand the events back to the heap but chains them on freeList. The next
    // addition takes the head of that chain, which is seen by the head having changed.
    freed = l->freeList;
    EXPECT_NE(freed, nullptr);
    EXPECT_EQ(add(l, 0, "reuse"), HIST_OK);
    EXPECT_NE(l->freeList, freed);
    HISTfree(l);
    EXPECT_EQ(OSblockCount(), blocks); // every block of the list is freed
}

// Each line has 15 characters besides its number, so 4000 lines make 60000 + 14890 = 74890
// characters. That is far longer than the other texts, with markup, quotes and line ends all the
// way through.
std::string longMixed()
{
    std::string s;
    for (int i = 0; i < 4000; i++) s += "line <" + std::to_string(i) + "> & \"q\"\r\n";
    return s;
}

// Texts that a careless writer or reader would change: end tags that could close a TITLE early,
// character references that must come back undecoded, the end mark of a CDATA section, bare CR and
// LF, leading and trailing line ends, control and high bytes, and printf directives. None may hold
// a NUL, since they are passed on as C strings. longMixed must stay defined above this list, which
// calls it during start-up.
const std::vector<std::string> kHostile = {
    "plain", "say \"hi\"", "it's", "<TITLE>", "</>", "</TITLE>", "a&b", "&#38;", "&amp;", "]]>",
    "x]]>y", "<![CDATA[x]]>", "line1\r\nline2", "\n", "\r", "\r\n", "\r\n\r\nlead", "trail\r\n",
    "tab\there", "  two  spaces  ", " ", "\x01\x1a\x7f", "caf\xe9 \xff", "back\\slash\\", "%s %n",
    "<!-- c -->", "--", std::string(5000, 't'), longMixed(),
};

TEST_F(HistTest, HostileTextsSurviveASaveAndALoad)
{
    std::string path = TESTjoin(TESTscratchDir("hist_hostile"), "j.jrn");
    HistList *l = HISTnew("name");
    HISTsetMaxEvents(l, 1000);
    for (const std::string &t : kHostile) {
        // The same text goes into title, vbook, book and view because element data and attribute
        // values follow different quoting rules. The time is above the 32-bit range and the
        // revision is negative, so a narrower or unsigned conversion on the way would show.
        ASSERT_EQ(HISTadd(l, 0, t.c_str(), 3, t.c_str(), t.c_str(), -2, t.c_str(), 7, 8, 5000000000LL), HIST_OK);
        // Position -1 is the event just appended, whatever the count has grown to.
        ASSERT_EQ(HISTsetComment(l, -1, t.c_str()), HIST_OK);
    }
    // An event with null texts, to learn which nulls come back as empty strings and which stay
    // null.
    ASSERT_EQ(HISTadd(l, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0), HIST_OK);
    ASSERT_EQ(HISTwriteFile(l, path.c_str()), 0);

    // The list's name is an attribute of the outer element and is written apart from the events,
    // so it gets its own round trip with a list that has no events.
    for (const std::string &name : kHostile) {
        HistList *named = HISTnew(name.c_str());
        std::string p2 = path + ".n";
        ASSERT_EQ(HISTwriteFile(named, p2.c_str()), 0);
        HistList *back = HISTnew(nullptr);
        ASSERT_EQ(HISTreadFile(back, p2.c_str()), 0);
        EXPECT_EQ(back->name, name);
        HISTfree(named);
        HISTfree(back);
    }

    HistList *back = HISTnew(nullptr);
    HISTsetMaxEvents(back, 1000);
    ASSERT_EQ(HISTreadFile(back, path.c_str()), 0);
    EXPECT_STREQ(back->name, "name");
    ASSERT_EQ(HISTcount(back), (int32_t)kHostile.size() + 1);
    for (size_t i = 0; i < kHostile.size(); i++) {
        const std::string &t = kHostile[i];
        int32_t n = (int32_t)i + 1;
        SCOPED_TRACE("case " + std::to_string(i));
        int16_t rev;
        int32_t root;
        EXPECT_EQ(HISTgetTitle(back, n), t);
        // Checked first, because comparing a std::string with a null pointer is undefined and
        // would bring the test down instead of failing it.
        ASSERT_NE(HISTgetComment(back, n), nullptr);
        EXPECT_EQ(HISTgetComment(back, n), t);
        EXPECT_EQ(HISTgetVbook(back, n), t);
        EXPECT_EQ(HISTgetBook(back, n, &rev), t);
        EXPECT_EQ(rev, -2);
        EXPECT_EQ(HISTgetView(back, n, &root), t);
        EXPECT_EQ(root, 7);
        EXPECT_EQ(HISTgetElement(back, n), 8);
        EXPECT_EQ(HISTgetGenre(back, n), 3);
        EXPECT_EQ(HISTgetTime(back, n), 5000000000LL);
    }
    int32_t last = (int32_t)kHostile.size() + 1;
    EXPECT_STREQ(HISTgetTitle(back, last), "");
    // The two nulls differ after a load: a missing title reads as an empty string, while a missing
    // comment stays null.
    EXPECT_EQ(HISTgetComment(back, last), nullptr);
    EXPECT_FALSE(reported(2525));
    HISTfree(l);
    HISTfree(back);
}

TEST_F(HistTest, WrittenLinesKeepTheFileLayout)
{
    std::string path = TESTjoin(TESTscratchDir("hist_layout"), "j.jrn");
    HistList *l = HISTnew("Tuesday");
    HISTadd(l, 0, "Installing", 1, nullptr, "admin", 3, "default", 1, 42, 812345678);
    HISTsetComment(l, 1, "Look");
    ASSERT_EQ(HISTwriteFile(l, path.c_str()), 0);
    // The exact bytes are compared, since a round trip through our own reader would not notice a
    // changed layout. Lines end in CR LF and are indented by tabs, a null vbook is written as an
    // empty attribute, LOCATION has no end tag, and TITLE and COMMENT close with the short end
    // tag.
    EXPECT_EQ(TESTreadFile(path), "<EVENTLIST name=\"Tuesday\">\r\n"
                                  "\t<EVENT genre=1 time=812345678>\r\n"
                                  "\t\t<TITLE>Installing</>\r\n"
                                  "\t\t<COMMENT>Look</>\r\n"
                                  "\t\t<LOCATION vbook=\"\" book=\"admin\" rev=3 view=\"default\" root=1 element=42>\r\n"
                                  "\t</EVENT>\r\n"
                                  "</EVENTLIST>\r\n");
    HISTfree(l);
}

TEST_F(HistTest, SampleJournalReads)
{
    HistList *l = HISTnew(nullptr);
    HISTsetGenreMask(l, 0); // reading does not filter by genre
    ASSERT_EQ(HISTreadFile(l, TESTsourcePath("tests/bookstore/data/hist/sample.jrn").c_str()), 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_STREQ(l->name, "Tuesday");
    ASSERT_EQ(HISTcount(l), 3);
    const char *title, *vbook, *book, *view;
    int16_t genre, rev;
    int32_t root, element;
    int64_t time;
    // HISTnextEvent returns the event under the cursor and then moves on. Starting at 2, the calls
    // below give event 2, then event 3, then false.
    HISTsetCursor(l, 2);
    ASSERT_TRUE(HISTnextEvent(l, &title, &genre, &vbook, &book, &rev, &view, &root, &element, &time));
    EXPECT_STREQ(title, "Search: printer");
    EXPECT_EQ(genre, 2);
    EXPECT_STREQ(vbook, "library");
    EXPECT_STREQ(book, "guide");
    EXPECT_EQ(rev, 1);
    EXPECT_STREQ(view, "toc");
    EXPECT_EQ(root, 5);
    EXPECT_EQ(element, 77);
    EXPECT_EQ(time, 812345700);
    EXPECT_STREQ(HISTgetComment(l, 2), "Look again later");
    EXPECT_EQ(HISTgetComment(l, 1), nullptr);
    EXPECT_STREQ(HISTgetTitle(l, 1), "Installing the server");
    // Without a LOCATION: empty names and zero numbers.
    EXPECT_STREQ(HISTgetBook(l, 3, &rev), "");
    EXPECT_EQ(rev, 0);
    EXPECT_STREQ(HISTgetView(l, 3, &root), "");
    EXPECT_EQ(HISTgetElement(l, 3), 0);
    // Each output pointer may be null when the caller does not want that value; the last call
    // passes null for all of them.
    ASSERT_TRUE(HISTnextEvent(l, &title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(title, "No location");
    EXPECT_FALSE(HISTnextEvent(l, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

    // A list with a smaller maximum keeps the newest.
    HistList *small = HISTnew(nullptr);
    // Three events are read into a list of at most two, so the first is pushed out just as HISTadd
    // would do it.
    HISTsetMaxEvents(small, 2);
    ASSERT_EQ(HISTreadFile(small, TESTsourcePath("tests/bookstore/data/hist/sample.jrn").c_str()), 0);
    EXPECT_EQ(titles(small), (std::vector<std::string>{"Search: printer", "No location"}));
    HISTfree(small);
    HISTfree(l);
}

TEST_F(HistTest, JournalWrittenWithoutEscapesReads)
{
    HistList *l = HISTnew(nullptr);
    ASSERT_EQ(HISTreadFile(l, TESTsourcePath("tests/bookstore/data/hist/old.jrn").c_str()), 0);
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(HISTcount(l), 1);
    EXPECT_STREQ(l->name, "Old journal");
    // The ampersand, the less-than sign and the quotes must come back as plain text. A reader that
    // took each of them for the start of markup would lose part of this title.
    EXPECT_STREQ(HISTgetTitle(l, 1), "Q&A: x<y and \"quotes\"");
    EXPECT_STREQ(HISTgetComment(l, 1), "first line\r\nsecond line");
    EXPECT_STREQ(HISTgetBook(l, 1, nullptr), "it's");
    EXPECT_EQ(HISTgetTime(l, 1), 700000000);
    HISTfree(l);
}

TEST_F(HistTest, DamagedJournalsAreReportedAndKeepTheirEvents)
{
    std::string dir = TESTscratchDir("hist_damaged");
    // An error of 0 means that no report number is checked. The last case has it: its numbers
    // overflow their fields, and what counts is that the event is kept. In the fourth case a
    // second EVENT start ends the first event, so one report is raised and two events remain.
    struct {
        const char *text;
        int error;
        int32_t count;
    } cases[] = {
        {"<EVENTLIST><BOGUS><EVENT genre=1 time=2><TITLE>t</></EVENT></EVENTLIST>", HIST_ERR_TAG, 1},
        {"<EVENTLIST><TITLE>outside</><EVENT><TITLE>in</></EVENT></EVENTLIST>", HIST_ERR_OUTSIDE, 1},
        {"<EVENTLIST><EVENT genre=1><TITLE>never ended</>", HIST_ERR_UNENDED, 1},
        {"<EVENTLIST><EVENT><TITLE>a</><EVENT><TITLE>b</></EVENT></EVENTLIST>", HIST_ERR_UNENDED, 2},
        {"<EVENTLIST><EVENT genre=99999999999 time=-5><LOCATION rev=70000 root=99999999999>"
         "</EVENT></EVENTLIST>", 0, 1},
    };
    int i = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = TESTjoin(dir, "d" + std::to_string(i++) + ".jrn");
        TESTwriteFile(path, c.text);
        reports.clear();
        HistList *l = HISTnew(nullptr);
        // Damage inside a journal is reported but is no failure: the call returns 0 and keeps what
        // it could read. The value 1 is for a file that gives nothing to read, as in the checks
        // after this loop.
        EXPECT_EQ(HISTreadFile(l, path.c_str()), 0);
        if (c.error) {
            EXPECT_TRUE(reported(c.error));
        }
        EXPECT_EQ(HISTcount(l), c.count);
        HISTfree(l);
    }
    HistList *l = HISTnew(nullptr);
    reports.clear();
    EXPECT_EQ(HISTreadFile(l, TESTjoin(dir, "missing.jrn").c_str()), 1);
    EXPECT_TRUE(reported(HIST_ERR_FILE));
    // A directory exists as a path but cannot be read as a journal, so it must fail like the
    // missing file.
    EXPECT_EQ(HISTreadFile(l, dir.c_str()), 1);
    std::string blank = TESTjoin(dir, "blank.jrn");
    TESTwriteFile(blank, "   \r\n");
    reports.clear();
    // The file opens, yet white space alone holds no journal. That is a read error, unlike the
    // file error of a missing path.
    EXPECT_EQ(HISTreadFile(l, blank.c_str()), 1);
    EXPECT_TRUE(reported(HIST_ERR_READ));
    HISTfree(l);
}

TEST_F(HistTest, FailedSaveLeavesTheOldFileWhole)
{
    std::string dir = TESTscratchDir("hist_fail");
    std::string path = TESTjoin(dir, "j.jrn");
    HistList *l = HISTnew("n");
    add(l, 0, "first");
    ASSERT_EQ(HISTwriteFile(l, path.c_str()), 0);
    std::string before = TESTreadFile(path);
    // These titles hold 40 times 80, or 3200 characters. The list now differs from the saved file,
    // so a save that touched the old file would be noticed.
    for (int i = 0; i < 40; i++) add(l, 0, std::string(80, 'a' + i % 26));
    // The limits make the save fail at its first write and at later points, when part of the new
    // journal has already gone out.
    for (int64_t after : {0, 30, 500, 3000}) {
        reports.clear();
        OSsetWriteFailAfter(after);
        EXPECT_EQ(HISTwriteFile(l, path.c_str()), 1) << after;
        // Turned off before the checks, so the injected fault touches nothing but the save.
        OSsetWriteFailAfter(-1);
        EXPECT_TRUE(reported(HIST_ERR_WRITE));
        EXPECT_EQ(TESTreadFile(path), before);
        // The side file with this suffix must not stay behind after a failed save.
        EXPECT_EQ(OSfileType((path + ".$$$").c_str()), 0);
    }
    reports.clear();
    // With its directory missing the file cannot be created at all, so the report is HIST_ERR_FILE
    // and not HIST_ERR_WRITE.
    EXPECT_EQ(HISTwriteFile(l, TESTjoin(TESTjoin(dir, "missing"), "j.jrn").c_str()), 1);
    EXPECT_TRUE(reported(HIST_ERR_FILE));
    HISTfree(l);
}

TEST_F(HistTest, ExhaustedHeapGivesNullOrAWholeList)
{
    // The lambda answers true only when both the list and the event got their memory. On the way
    // there a failed addition must leave the count at 0, and HISTfree has to cope with a list that
    // was never made.
    FAULTeachAllocation([](int) {
        HistList *l = HISTnew("n");
        int r = l ? add(l, 0, "t") : HIST_NO_MEMORY;
        if (l) EXPECT_EQ(HISTcount(l), r == HIST_OK ? 1 : 0);
        HISTfree(l);
        return r == HIST_OK;
    });
}

TEST_F(HistTest, OpenSpReadsTheSameValues)
{
    if (TESTisWin64()) GTEST_SKIP() << "the peer runs natively";
    // The attribute types matter for the parsing below. The peer prints CDATA attributes with the
    // word CDATA and NUMBER attributes as tokens, so declaring rev as CDATA puts it among the
    // collected values while genre, time, root and element stay out.
    const std::string dtd =
        "<!DOCTYPE EVENTLIST [\n"
        "<!ELEMENT EVENTLIST - - (EVENT*)>\n"
        "<!ATTLIST EVENTLIST name CDATA #IMPLIED>\n"
        "<!ELEMENT EVENT - - (TITLE, COMMENT, LOCATION?)>\n"
        "<!ATTLIST EVENT genre NUMBER #IMPLIED time NUMBER #IMPLIED>\n"
        "<!ELEMENT (TITLE|COMMENT) - - (#PCDATA)>\n"
        "<!ELEMENT LOCATION - O EMPTY>\n"
        "<!ATTLIST LOCATION vbook CDATA #IMPLIED book CDATA #IMPLIED rev CDATA #IMPLIED view CDATA #IMPLIED\n"
        "  root NUMBER #IMPLIED element NUMBER #IMPLIED>\n"
        "]>\n";
    std::string dir = TESTscratchDir("hist_peer");
    std::string path = TESTjoin(dir, "j.jrn");
    std::vector<std::string> cases;
    // Texts the peer cannot carry unchanged are left out, so a difference found below is not one
    // of its own making.
    for (const std::string &t : kHostile)
        if (peerCarries(t)) cases.push_back(t);
    HistList *l = HISTnew("n");
    HISTsetMaxEvents(l, 1000);
    for (const std::string &t : cases) {
        ASSERT_EQ(HISTadd(l, 0, t.c_str(), 1, t.c_str(), t.c_str(), 2, t.c_str(), 3, 4, 5000000000LL), HIST_OK);
        HISTsetComment(l, -1, t.c_str());
    }
    ASSERT_EQ(HISTwriteFile(l, path.c_str()), 0);
    HISTfree(l);
    std::vector<std::string> esis;
    std::string errors;
    ASSERT_TRUE(peerParse(dir, dtd, path, &esis, &errors)) << "onsgmls is not installed (scripts/setup installs it)";
    EXPECT_EQ(errors, "");
    // Per event: the TITLE and COMMENT data and the four names of LOCATION.
    std::vector<std::vector<std::string>> events;
    // Points at the string that receives character data, inside the last event. It is cleared at
    // each end tag, before an attribute can be appended and move the strings. The list's own name
    // is a CDATA attribute too, but it arrives before the first EVENT, and the test for an empty
    // events vector keeps it out.
    std::string *data = nullptr;
    for (const std::string &line : esis) {
        if (line == "(EVENT") events.emplace_back();
        else if ((line == "(TITLE" || line == "(COMMENT") && !events.empty()) {
            events.back().emplace_back();
            data = &events.back().back();
        } else if (line[0] == ')') data = nullptr;
        else if (line[0] == '-' && data) *data += esisText(line.substr(1));
        else if (line[0] == 'A' && line.find(" CDATA ") != std::string::npos && !events.empty())
            events.back().push_back(esisText(line.substr(line.find(" CDATA ") + 7)));
    }
    ASSERT_EQ(events.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i));
        // LOCATION's attributes come before its start, after the COMMENT.
        EXPECT_EQ(events[i], (std::vector<std::string>{cases[i], cases[i], cases[i], cases[i], "2", cases[i]}));
    }
}

} // namespace
