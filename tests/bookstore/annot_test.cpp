// Annotation sets: round trips of hostile texts through annotation files, the
// sample file, selection by mask and range, shifted elements, files of other
// books and revisions (kept, not overwritten), failed saves, and the set's
// cursor and record reuse.
#include "bookstore/annot.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Gathers the number of each report raised since the last clear. A test that checks several phases
// clears it in between, or a report from an earlier phase would satisfy a later check.
std::vector<int> reports;
void collect(intptr_t, const char *, const char *, int n) { reports.push_back(n); }

bool reported(int n)
{
    for (int r : reports)
        if (r == n) return true;
    return false;
}

// Starts each test with an empty report list and the collecting callback in place, and ends it
// with the simulated faults switched off.
class AnnotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.clear();
        ERRsetCallback(nullptr, collect, 0);
        ERRsetLog(nullptr, nullptr);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body at once and skips the resets written there. Without
        // these two calls the simulated write or allocation failures would go on into the next
        // test.
        OSsetWriteFailAfter(-1);
        OSsetAllocFailAfter(-1);
    }
};

// One annotation with its texts copied into strings, so that a result stays valid whatever is
// later done to the set.
struct Got {
    int32_t element = 0;
    std::string title, owner, linkType, targetType, targetValue;
    int16_t access = 0;
    int64_t time = 0;
};

// Every annotation of the element, in the set's order.
std::vector<Got> at(AnnotSet *set, int32_t element)
{
    std::vector<Got> out;
    const char *title, *owner, *lt, *tt, *tv;
    // One record serves the whole loop. The cursor call fills access and time directly and the
    // texts are assigned on each pass, so nothing of the previous annotation remains in the copy
    // pushed.
    Got g;
    // This moves the set's own cursor. A test that is stepping through a set loses its place when
    // it calls this helper.
    ANNOTfirstAt(set, element);
    while (ANNOTnextAt(set, &title, &owner, &g.access, &g.time, &lt, &tt, &tv)) {
        g.element = element;
        g.title = title;
        g.owner = owner;
        g.linkType = lt;
        g.targetType = tt;
        g.targetValue = tv;
        out.push_back(g);
    }
    return out;
}

// Counts by walking the whole set with no output wanted, which also moves the set's cursor. The
// walk has to begin with the rewind, or annotations already passed would be left out.
int32_t total(AnnotSet *set)
{
    int32_t n = 0;
    ANNOTrewind(set);
    while (ANNOTnext(set, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) n++;
    return n;
}

const std::string kLong(3000, 'x');

// Builds 2000 lines in which half the characters or so need a reference. The first line has 14
// characters, of which two quotes, three markup characters and the two line end characters become
// five characters each, so it is written as 42.
std::string mixedLong()
{
    std::string s;
    for (int i = 0; i < 2000; i++) s += "line \"" + std::to_string(i) + "\" <&>\r\n";
    return s;
}

// Texts no file may change: quotes, markup, references, line ends, blanks that
// literals squeeze, control and high characters, and long texts.
const std::vector<std::string> kHostile = {
    "", "plain", "say \"hi\"", "it's", "both \" and '", "<LINK>", "a&b", "&#38;", "&#60", "&amp;",
    "]]>", "x]]>y", "</>", "</LINK>", "<!-- x -->", "--", "line1\r\nline2", "\n", "\r", "\r\n",
    "\r\n\r\nlead", "trail\r\n", "tab\there", "\t", "  two  spaces  ", " ", "a   b", "\x01\x1a\x7f",
    "caf\xe9 \xff", "back\\slash\\", "%s %n %p", "=\"", "'>", kLong, mixedLong(),
};

// ---- Against a peer: OpenSP reads the files we write --------------------------

TEST_F(AnnotTest, HostileTextsSurviveASaveAndALoad)
{
    std::string dir = TESTscratchDir("annot_hostile");
    for (size_t i = 0; i < kHostile.size(); i++) {
        const std::string &t = kHostile[i];
        SCOPED_TRACE("case " + std::to_string(i));
        std::string path = TESTjoin(dir, "INDEX" + std::to_string(i) + ".CAT");
        // The text also serves as the name and the book, so the attributes of the list tag are
        // tested along with those of the links.
        AnnotSet *set = ANNOTnewSet(t.c_str(), t.c_str(), 7);
        ASSERT_NE(set, nullptr);
        // The null owner stands for the set's own owner, checked below against back->owner. The
        // time is above 4294967295, so a value cut to 32 bits anywhere on the way would show.
        ASSERT_EQ(ANNOTadd(set, 12, t.c_str(), nullptr, 0, 5000000000LL, t.c_str(), t.c_str(), t.c_str()), 0);
        // The second annotation carries the hostile text as its owner, and a negative time to show
        // that the sign survives.
        ASSERT_EQ(ANNOTadd(set, 12, "other", t.c_str(), 1, -3, "x", "y", "z"), 0);
        ASSERT_EQ(ANNOTsave(set, path.c_str(), 4), 0);

        // Book and revision must match those in the file, or the load would be refused. The name
        // is left null so that the one compared below can only have come from the file.
        AnnotSet *back = ANNOTnewSet(nullptr, t.c_str(), 7);
        ASSERT_EQ(ANNOTload(back, path.c_str()), 0);
        EXPECT_EQ(back->name, t);
        std::vector<Got> got = at(back, 12);
        ASSERT_EQ(got.size(), 2u);
        // Read back in reverse order of the file, which holds the newest first.
        EXPECT_EQ(got[0].title, t);
        EXPECT_EQ(got[0].linkType, t);
        EXPECT_EQ(got[0].targetType, t);
        EXPECT_EQ(got[0].targetValue, t);
        EXPECT_EQ(got[0].owner, back->owner);
        EXPECT_EQ(got[0].time, 5000000000LL);
        EXPECT_EQ(got[1].owner, t);
        EXPECT_EQ(got[1].access, 1);
        EXPECT_EQ(got[1].time, -3);
        ANNOTfreeSet(set);
        ANNOTfreeSet(back);
    }
    // Nothing clears the reports inside the loop, so this one check covers every case.
    EXPECT_FALSE(reported(2525)) << "a '>' reached a literal unescaped";
}

TEST_F(AnnotTest, WrittenLinesKeepTheFileLayout)
{
    std::string path = TESTjoin(TESTscratchDir("annot_layout"), "INDEX.CAT");
    AnnotSet *set = ANNOTnewSet("n", "guide", 2);
    ANNOTadd(set, 17, "Check this", nullptr, 0, 812345678, "note", "qor-note", "a.txt");
    ASSERT_EQ(ANNOTsave(set, path.c_str(), 1), 0);
    // The owner is not fixed by the test, so it is taken from the set and put into the expected
    // text. Everything else is compared byte for byte, including the CR LF line ends, the tabs and
    // the single quotes of the TARGET line.
    std::string owner = set->owner;
    EXPECT_EQ(TESTreadFile(path),
              "<ANNOTLIST name=\"n\" owner=\"" + owner + "\" book=\"guide\" rev=\"2\">\r\n"
              "<LINK type=\"note\" access=\"0\" time=\"812345678\" title=\"Check this\" comment=\"\">\r\n"
              "\t<SOURCE value=\"17\" type=\"eid\" handler=\"qor\">\r\n"
              "\t<TARGET value='a.txt' type='qor-note' handler=\"qor\">\r\n"
              "</LINK>\r\n"
              "</ANNOTLIST>\r\n");
    ANNOTfreeSet(set);
}

TEST_F(AnnotTest, SampleFileReads)
{
    // The book is given in capitals although the file is also accepted under "guide": the
    // comparison ignores case.
    AnnotSet *set = ANNOTnewSet(nullptr, "GUIDE", 2);
    std::string path = TESTsourcePath("tests/bookstore/data/annot/sample.cat");
    ASSERT_EQ(ANNOTload(set, path.c_str()), 0);
    EXPECT_STREQ(set->name, "My notes");
    EXPECT_EQ(total(set), 3); // without SOURCE or with value 0 a link is dropped
    std::vector<Got> g = at(set, 17);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].title, "See also");
    EXPECT_EQ(g[0].owner, "alice");
    EXPECT_EQ(g[0].access, 1);
    EXPECT_EQ(g[0].targetValue, "target=240");
    EXPECT_EQ(g[1].title, "Check this");
    EXPECT_EQ(g[1].targetValue, "notes\\n17.txt");
    EXPECT_EQ(g[1].targetType, "qor-note");
    EXPECT_EQ(g[1].time, 812345678);
    const char *type;
    int32_t count;
    int16_t access;
    // The summary covers both links of element 17 in one call: the count is 2, and the access is 1
    // as for "See also", the first in order.
    ASSERT_TRUE(ANNOTsummarize(set, 17, &type, &count, &access));
    EXPECT_STREQ(type, "hyperlink");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(access, 1);
    // Element 18 has no annotations, so the answer is false, and null outputs are accepted.
    EXPECT_FALSE(ANNOTsummarize(set, 18, nullptr, nullptr, nullptr));
    EXPECT_TRUE(ANNOThasAny(set, 240));
    EXPECT_FALSE(ANNOThasAny(set, 0));

    // Reading twice adds every annotation twice.
    ASSERT_EQ(ANNOTload(set, path.c_str()), 0);
    // Loading adds to what the set already holds and looks for no duplicates, hence 3 + 3.
    EXPECT_EQ(total(set), 6);
    EXPECT_TRUE(reports.empty());
    ANNOTfreeSet(set);
}

TEST_F(AnnotTest, OtherBookOrRevisionStopsTheReading)
{
    std::string path = TESTsourcePath("tests/bookstore/data/annot/sample.cat");
    // The sample is of revision 2. Result 0 means read, 2 another book and 3 another revision. A
    // set of revision 0 takes the file even with 5 expected, and an expected revision of -1 is
    // accepted for a set of revision 2.
    struct {
        const char *book;
        int16_t setRevision;
        int32_t expected;
        int result;
    } cases[] = {
        {"guide", 2, 2, 0}, {"Guide", 2, -1, 0}, {"guide", 0, 5, 0}, {"other", 2, 2, 2},
        {"guide", 3, 3, 3}, {"guide", 1, 1, 3},
    };
    for (auto &c : cases) {
        AnnotSet *set = ANNOTnewSet(nullptr, c.book, c.setRevision);
        // An annotation present beforehand shows both outcomes: a file that is read gives 1 + 3 =
        // 4, while a refused one adds nothing and removes nothing, leaving 1.
        ANNOTadd(set, 3, "before", nullptr, 0, 0, "", "", "");
        EXPECT_EQ(ANNOTreadFile(set, path.c_str(), c.book, c.expected, 0), c.result) << c.book;
        EXPECT_EQ(total(set), c.result == 0 ? 4 : 1);
        ANNOTfreeSet(set);
    }
}

TEST_F(AnnotTest, DamagedFilesAreReported)
{
    std::string dir = TESTscratchDir("annot_damaged");
    std::string tag = TESTjoin(dir, "tag.cat"), none = TESTjoin(dir, "none.cat"), empty = TESTjoin(dir, "e.cat");
    // An unknown tag and a negative revision are each reported, yet the load still returns 0 and
    // the link at element 4 is taken.
    TESTwriteFile(tag, "<ANNOTLIST book=\"b\" rev=\"-2\">\r\n<BOGUS>\r\n<LINK title=\"t\">"
                       "<SOURCE value=\"4\"></LINK></ANNOTLIST>\r\n");
    TESTwriteFile(empty, "");
    AnnotSet *set = ANNOTnewSet(nullptr, "b", 0);
    EXPECT_EQ(ANNOTload(set, tag.c_str()), 0);
    EXPECT_TRUE(reported(ANNOT_ERR_TAG));
    EXPECT_TRUE(reported(ANNOT_ERR_REVISION));
    EXPECT_EQ(at(set, 4).size(), 1u);
    // Cleared so that the read error checked next must come from the missing file.
    reports.clear();
    EXPECT_EQ(ANNOTload(set, none.c_str()), 1);
    EXPECT_TRUE(reported(ANNOT_ERR_READ));
    EXPECT_EQ(ANNOTload(set, empty.c_str()), 1);
    ANNOTfreeSet(set);
}

TEST_F(AnnotTest, MaskSelectsOwnerAndAccess)
{
    std::string dir = TESTscratchDir("annot_mask");
    AnnotSet *set = ANNOTnewSet("m", "b", 1);
    ANNOTadd(set, 1, "own0", nullptr, 0, 0, "", "", "");
    ANNOTadd(set, 2, "own1", nullptr, 1, 0, "", "", "");
    ANNOTadd(set, 3, "other0", "somebody", 0, 0, "", "", "");
    ANNOTadd(set, 4, "odd", nullptr, 40, 0, "", "", "");
    // Mask 1 selects the set owner's annotations with access 0, and mask 2 those with access 1; 3
    // joins the two. Mask 4 takes everything, including another owner's annotation and the odd
    // access 40. Mask 0 still writes a file that loads, with no annotations in it.
    struct {
        uint32_t mask;
        std::vector<int32_t> elements;
    } cases[] = {{1, {1}}, {2, {2}}, {3, {1, 2}}, {4, {1, 2, 3, 4}}, {0, {}}};
    for (auto &c : cases) {
        std::string path = TESTjoin(dir, "m" + std::to_string(c.mask));
        ASSERT_EQ(ANNOTsave(set, path.c_str(), c.mask), 0);
        AnnotSet *back = ANNOTnewSet(nullptr, "b", 1);
        ASSERT_EQ(ANNOTload(back, path.c_str()), 0);
        // Each element has a single annotation, so the right count together with the presence of
        // each expected element proves that no other was written.
        EXPECT_EQ(total(back), (int32_t)c.elements.size()) << c.mask;
        for (int32_t e : c.elements) EXPECT_TRUE(ANNOThasAny(back, e)) << c.mask << " " << e;
        ANNOTfreeSet(back);
    }
    ANNOTfreeSet(set);
}

TEST_F(AnnotTest, RangeAndOffsetShiftElements)
{
    std::string path = TESTjoin(TESTscratchDir("annot_range"), "sub.cat");
    AnnotSet *set = ANNOTnewSet("v", "virtual", 0);
    for (int32_t e : {5, 10, 15, 25}) ANNOTadd(set, e, "t", nullptr, 0, 0, "", "", "");
    // Only elements 8 to 20 are written, and each is shifted by -7: 10 becomes 3 and 15 becomes 8,
    // while 5 and 25 are left out. The file carries the book "sub" and revision 4 given here, not
    // those of the set.
    ASSERT_EQ(ANNOTwriteFile(set, path.c_str(), 1, "sub", 4, 8, 20, -7), 0);
    AnnotSet *back = ANNOTnewSet(nullptr, "sub", 4);
    // Reading with +7 undoes the shift, so 3 and 8 come back as 10 and 15.
    ASSERT_EQ(ANNOTreadFile(back, path.c_str(), "sub", 4, 7), 0);
    EXPECT_EQ(total(back), 2);
    EXPECT_TRUE(ANNOThasAny(back, 10));
    EXPECT_TRUE(ANNOThasAny(back, 15));
    EXPECT_NE(TESTreadFile(path).find("<SOURCE value=\"3\""), std::string::npos);
    ANNOTfreeSet(set);
    ANNOTfreeSet(back);
}

TEST_F(AnnotTest, FailedSaveLeavesTheOldFileWhole)
{
    std::string dir = TESTscratchDir("annot_fail");
    std::string path = TESTjoin(dir, "INDEX.CAT");
    AnnotSet *set = ANNOTnewSet("s", "b", 1);
    ANNOTadd(set, 1, "first", nullptr, 0, 0, "", "", "");
    ASSERT_EQ(ANNOTsave(set, path.c_str(), 1), 0);
    std::string before = TESTreadFile(path);
    // Fifty titles of 100 characters make the new file far longer than the old one, so that even
    // the largest limit below is reached before the file is complete.
    for (int i = 0; i < 50; i++) ANNOTadd(set, 2 + i, std::string(100, 'a' + i % 26).c_str(), nullptr, 0, 0, "", "", "");
    for (int64_t after : {0, 10, 200, 2000}) {
        reports.clear();
        OSsetWriteFailAfter(after);
        EXPECT_EQ(ANNOTsave(set, path.c_str(), 1), 1) << after;
        // Switched off before the checks, so that only the save runs under the simulated failure.
        OSsetWriteFailAfter(-1);
        EXPECT_TRUE(reported(ANNOT_ERR_WRITE));
        EXPECT_EQ(TESTreadFile(path), before);
        // A failed save must not leave its partial output behind under the .$$$ name either.
        EXPECT_EQ(OSfileType((path + ".$$$").c_str()), 0);
    }
    AnnotSet *back = ANNOTnewSet(nullptr, "b", 1);
    EXPECT_EQ(ANNOTload(back, path.c_str()), 0);
    // Only "first" had been saved successfully; none of the fifty later annotations may have
    // reached the file.
    EXPECT_EQ(total(back), 1);
    // A folder that does not exist: the file cannot be created.
    reports.clear();
    EXPECT_EQ(ANNOTsave(set, TESTjoin(TESTjoin(dir, "missing"), "x.cat").c_str(), 1), 1);
    EXPECT_TRUE(reported(ANNOT_ERR_CREATE));
    ANNOTfreeSet(set);
    ANNOTfreeSet(back);
}

TEST_F(AnnotTest, OlderRevisionFileIsKeptBesideTheNewOne)
{
    std::string dir = TESTscratchDir("annot_keep");
    std::string path = TESTjoin(dir, "INDEX.CAT");
    AnnotSet *old = ANNOTnewSet("s", "guide", 3);
    ANNOTadd(old, 9, "my old note", nullptr, 0, 0, "note", "", "");
    ASSERT_EQ(ANNOTsave(old, path.c_str(), 1), 0);
    std::string oldText = TESTreadFile(path);

    AnnotSet *now = ANNOTnewSet("s", "guide", 4);
    // Result 3 means that the set has taken nothing from the file. A plain overwrite would
    // therefore lose the old note, which is why the save below has to keep the file.
    EXPECT_EQ(ANNOTload(now, path.c_str()), 3);
    ANNOTadd(now, 2, "new note", nullptr, 0, 0, "note", "", "");
    ASSERT_EQ(ANNOTsave(now, path.c_str(), 1), 0);
    EXPECT_TRUE(reported(ANNOT_KEPT_OLD));
    // The suffix carries the revision of the file being replaced, here 3, not that of the set
    // being saved.
    EXPECT_EQ(TESTreadFile(path + ".r3"), oldText);
    ASSERT_EQ(ANNOTsave(now, path.c_str(), 1), 0); // same revision now: replaced
    EXPECT_EQ(OSfileType((path + ".r3.1").c_str()), 0);

    // A second older file of the same revision gets a numbered name.
    ASSERT_EQ(ANNOTsave(old, path.c_str(), 1), 0);
    // The rule works in both directions: the file of revision 4 is also kept when a set of
    // revision 3 is saved over it.
    EXPECT_EQ(OSfileType((path + ".r4").c_str()), 1);
    ASSERT_EQ(ANNOTsave(now, path.c_str(), 1), 0);
    EXPECT_EQ(TESTreadFile(path + ".r3.1"), oldText);

    // Another book's file and a file that is not an annotation list.
    std::string other = TESTjoin(dir, "OTHER.CAT"), bad = TESTjoin(dir, "BAD.CAT");
    // Written from the same set but under the book "manual", which makes it another book's file
    // for the set saved over it.
    ASSERT_EQ(ANNOTwriteFile(old, other.c_str(), 1, "manual", 3, -1, 0, 0), 0);
    TESTwriteFile(bad, "my notes typed by hand\r\n");
    ASSERT_EQ(ANNOTsave(now, other.c_str(), 1), 0);
    ASSERT_EQ(ANNOTsave(now, bad.c_str(), 1), 0);
    // The suffix tells why a file was kept: .other for another book, .bad for a file that cannot
    // be read as an annotation list.
    EXPECT_EQ(OSfileType((other + ".other").c_str()), 1);
    EXPECT_EQ(TESTreadFile(bad + ".bad"), "my notes typed by hand\r\n");

    // A set of revision 0 reads any revision, so it replaces the file.
    AnnotSet *any = ANNOTnewSet("s", "guide", 0);
    ASSERT_EQ(ANNOTload(any, path.c_str()), 0);
    // Counting the folder's files before and after the save shows that no copy was made, whatever
    // name it might have had.
    int files = OScountDir(dir.c_str(), true);
    ASSERT_EQ(ANNOTsave(any, path.c_str(), 1), 0);
    EXPECT_EQ(OScountDir(dir.c_str(), true), files);
    ANNOTfreeSet(old);
    ANNOTfreeSet(now);
    ANNOTfreeSet(any);
}

// A file of the same book that reads only in part: the reader says so once
// and keeps a copy before a save can replace it with what was read.
TEST_F(AnnotTest, DamagedFileIsKeptBeforeItIsReplaced)
{
    std::string dir = TESTscratchDir("annot_partial");
    std::string sound = TESTjoin(dir, "SOUND.CAT");
    AnnotSet *made = ANNOTnewSet("s", "guide", 2);
    ANNOTadd(made, 5, "my bookmark", nullptr, 0, 1, "bookmark", "", "");
    ANNOTadd(made, 9, "see also", nullptr, 0, 2, "hyperlink", "qor-link", "target=240");
    ANNOTadd(made, 9, "second link", nullptr, 0, 3, "hyperlink", "qor-link", "target=7");
    ASSERT_EQ(ANNOTsave(made, sound.c_str(), 1), 0);
    ANNOTfreeSet(made);
    const std::string good = TESTreadFile(sound);
    // Changes the first occurrence only, so a single link is damaged and the others stay sound. A
    // text that is not found fails the test, since the case would otherwise run on an undamaged
    // file.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string t = good;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // The first cut ends in the middle of a title, after "seco". The second adds 9 to the position
    // of the last "</LINK>", 7 characters for the tag and 2 for CR LF, so only the closing tag of
    // the list is lost.
    struct {
        const char *label;
        std::string text;
    } cases[] = {
        {"cut inside a link", good.substr(0, good.find("second link") + 4)},
        {"cut after a link", good.substr(0, good.rfind("</LINK>") + 9)},
        {"no end of the list", replaced("</ANNOTLIST>", "")},
        {"a changed tag name", replaced("<SOURCE value=\"9\"", "<SOUECE value=\"9\"")},
        {"a link never ended", replaced("</LINK>", "")},
        {"a source without a number", replaced("<SOURCE value=\"5\"", "<SOURCE value=\"x\"")},
        {"text between the tags", replaced("</LINK>\r\n<LINK", "</LINK>\r\nnoise<LINK")},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = TESTjoin(dir, "INDEX.CAT"), copy = path + ".bad";
        // All cases share one path. A copy left by the previous case would still hold that case's
        // bytes when this one is checked.
        OSremove(copy.c_str());
        TESTwriteFile(path, c.text);
        reports.clear();
        AnnotSet *set = ANNOTnewSet("s", "guide", 2);
        // Damage does not change the result, which is 0 as for a sound file. Only the report tells
        // the two apart.
        EXPECT_EQ(ANNOTload(set, path.c_str()), 0);
        EXPECT_TRUE(reported(ANNOT_DAMAGED_KEPT));
        EXPECT_EQ(TESTreadFile(copy), c.text);
        // Read again, saved twice: the copy is neither made nor told again.
        AnnotSet *again = ANNOTnewSet("s", "guide", 2);
        reports.clear();
        // The .bad file already holds these very bytes, so a second set reading the same file
        // makes no further copy and reports nothing.
        EXPECT_EQ(ANNOTload(again, path.c_str()), 0);
        ANNOTadd(set, 11, "new", nullptr, 0, 4, "note", "", "");
        EXPECT_EQ(ANNOTsave(set, path.c_str(), 1), 0);
        // The second save meets the file just written by the first, which is sound and needs no
        // copy.
        EXPECT_EQ(ANNOTsave(set, path.c_str(), 1), 0);
        EXPECT_FALSE(reported(ANNOT_DAMAGED_KEPT));
        EXPECT_FALSE(reported(ANNOT_KEPT_OLD));
        EXPECT_EQ(TESTreadFile(copy), c.text);
        EXPECT_EQ(OSfileType((copy + ".1").c_str()), 0);
        ANNOTfreeSet(set);
        ANNOTfreeSet(again);

        // A save over a damaged file this set never read keeps it as well.
        TESTwriteFile(path, c.text);
        OSremove(copy.c_str());
        reports.clear();
        // This set never loaded the file, so nothing it remembers can tell of the damage. The save
        // itself has to examine the file it is about to replace.
        AnnotSet *fresh = ANNOTnewSet("s", "guide", 2);
        ANNOTadd(fresh, 3, "other", nullptr, 0, 5, "note", "", "");
        EXPECT_EQ(ANNOTsave(fresh, path.c_str(), 1), 0);
        EXPECT_TRUE(reported(ANNOT_DAMAGED_KEPT));
        EXPECT_EQ(TESTreadFile(copy), c.text);
        ANNOTfreeSet(fresh);
    }
    // No copy can be made when it is read: told once, and the save keeps it.
    {
        std::string path = TESTjoin(dir, "NOCOPY.CAT");
        TESTwriteFile(path, cases[0].text);
        reports.clear();
        AnnotSet *set = ANNOTnewSet("s", "guide", 2);
        // With every write failing, the copy cannot be made at load time. The set is read twice
        // under this condition to show that the failure is told once and not at each reading.
        OSsetWriteFailAfter(0);
        EXPECT_EQ(ANNOTload(set, path.c_str()), 0);
        EXPECT_EQ(ANNOTload(set, path.c_str()), 0);
        OSsetWriteFailAfter(-1);
        EXPECT_EQ(std::count(reports.begin(), reports.end(), (int)ANNOT_DAMAGED_UNKEPT), 1);
        EXPECT_EQ(OSfileType((path + ".bad").c_str()), 0);
        reports.clear();
        // Writing works again, and the save makes the copy that the load could not, before it
        // replaces the file.
        EXPECT_EQ(ANNOTsave(set, path.c_str(), 1), 0);
        EXPECT_TRUE(reported(ANNOT_DAMAGED_KEPT));
        EXPECT_EQ(TESTreadFile(path + ".bad"), cases[0].text);
        ANNOTfreeSet(set);
    }
    // A sound file reads without a word and is replaced without a copy.
    reports.clear();
    AnnotSet *set = ANNOTnewSet("s", "guide", 2);
    EXPECT_EQ(ANNOTload(set, sound.c_str()), 0);
    EXPECT_EQ(total(set), 3);
    EXPECT_EQ(ANNOTsave(set, sound.c_str(), 1), 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(OSfileType((sound + ".bad").c_str()), 0);
    ANNOTfreeSet(set);
}

TEST_F(AnnotTest, DeleteNthAndRecordReuse)
{
    // Taken before the set exists, so that the comparison at the end shows any block the set
    // failed to give back.
    int32_t blocks = OSblockCount();
    AnnotSet *set = ANNOTnewSet(nullptr, nullptr, 0);
    EXPECT_STREQ(set->name, "");
    EXPECT_STREQ(set->book, "");
    // New annotations go to the front of their element, so the order is now c, b, a. Null texts
    // are accepted.
    for (const char *t : {"a", "b", "c"}) ANNOTadd(set, 5, t, nullptr, 0, 0, nullptr, nullptr, nullptr);
    ANNOTadd(set, 6, "z", nullptr, 0, 0, nullptr, nullptr, nullptr);
    // Positions count from 1. With three annotations at element 5, both 4 and 0 are refused with
    // 1, and the total stays at 4.
    EXPECT_EQ(ANNOTdeleteNth(set, 5, 4), 1);
    EXPECT_EQ(ANNOTdeleteNth(set, 5, 0), 1);
    EXPECT_EQ(total(set), 4);

    // The cursor placed at element 5 survives a delete elsewhere.
    ANNOTfirstAt(set, 5);
    const char *title;
    ASSERT_TRUE(ANNOTnextAt(set, &title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(title, "c");
    // Removes the only annotation of element 6 while the cursor stands between c and b of element
    // 5. The next step must still give b.
    EXPECT_EQ(ANNOTdeleteNth(set, 6, 1), 0);
    ASSERT_TRUE(ANNOTnextAt(set, &title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(title, "b");

    // Position 2 is b, so c and a remain and a moves up from third to second place.
    EXPECT_EQ(ANNOTdeleteNth(set, 5, 2), 0);
    std::vector<Got> g = at(set, 5);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].title, "c");
    EXPECT_EQ(g[1].title, "a");
    ASSERT_TRUE(ANNOTgetNth(set, 5, 2, &title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(title, "a");
    EXPECT_FALSE(ANNOTgetNth(set, 5, 3, &title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

    // Deleted records wait in this list for reuse. If the next add took a new block instead, the
    // head of the list would not change, and the comparison below would fail.
    AnnotLink *freed = set->freeList;
    ASSERT_NE(freed, nullptr);
    ANNOTadd(set, 7, "reused", nullptr, 0, 0, "", "", "");
    EXPECT_NE(set->freeList, freed);
    EXPECT_EQ(ANNOTclear(set), 0);
    EXPECT_EQ(total(set), 0);
    EXPECT_FALSE(ANNOThasAny(set, 5));
    ANNOTfreeSet(set);
    ANNOTfreeSet(nullptr);
    EXPECT_EQ(OSblockCount(), blocks); // every block of the set is freed
}

TEST_F(AnnotTest, ExhaustedHeapGivesNullOrAWholeSet)
{
    FAULTeachAllocation([](int) {
        AnnotSet *set = ANNOTnewSet("n", "b", 1);
        int added = set ? ANNOTadd(set, 1, "t", nullptr, 0, 0, "l", "tt", "tv") : -1;
        // An add is all or nothing: it returns 0 exactly when the element has an annotation
        // afterwards, so a failed allocation leaves no half-made record in the set.
        if (set) EXPECT_EQ(added == 0, ANNOThasAny(set, 1));
        ANNOTfreeSet(set);
        return added == 0;
    });
}

TEST_F(AnnotTest, EscapesAreSgmlCharacterReferences)
{
    // A blank is escaped at either end of the text and after another blank, where a reader would
    // squeeze it. In " a  b " the first of the two inner blanks stays, as does the single one in
    // "a b". High characters pass unchanged.
    struct {
        const char *text;
        const char *escaped;
    } cases[] = {
        {"a\"b'c", "a&#34;b&#39;c"},
        {"<&>", "&#60;&#38;&#62;"},
        {" a  b ", "&#32;a &#32;b&#32;"},
        {"a b", "a b"},
        {"x\r\ny\t", "x&#13;&#10;y&#9;"},
        {"caf\xe9", "caf\xe9"},
    };
    for (auto &c : cases) {
        std::string out;
        ANNOTescape(out, c.text);
        // Compared first, because the next line hands the buffer of this same string to
        // ANNOTunescape.
        EXPECT_EQ(out, c.escaped);
        EXPECT_STREQ(ANNOTunescape(out.data()), c.text);
    }
    // References that stand for no character stay as they are.
    for (const char *kept : {"&#0;", "&#256;", "&#99999999999;", "&#;", "&#x41;", "&", "&#"}) {
        // The call needs a writable buffer, hence the copy. Among the values, 0 would end the
        // string early, 256 does not fit in a byte, and the long row of nines does not fit in 32
        // bits.
        std::string s = kept;
        EXPECT_STREQ(ANNOTunescape(s.data()), kept);
    }
    // The semicolon may be missing when something other than a digit follows: "&#65" ends at the
    // next "&" and gives A, then "&#66;" gives B.
    std::string s = "&#65&#66;x";
    EXPECT_STREQ(ANNOTunescape(s.data()), "ABx");
}

TEST_F(AnnotTest, OpenSpReadsTheSameValues)
{
    if (TESTisWin64()) GTEST_SKIP() << "the peer runs natively";
    const std::string dtd = peerAnnotListDtd();
    std::string dir = TESTscratchDir("annot_peer");
    for (size_t i = 0; i < kHostile.size(); i++) {
        const std::string &t = kHostile[i];
        // Texts that the peer cannot carry are left out here; the round trip test above still
        // covers them.
        if (!peerCarries(t)) continue;
        SCOPED_TRACE("case " + std::to_string(i));
        std::string path = TESTjoin(dir, "INDEX.CAT");
        AnnotSet *set = ANNOTnewSet("n", "b", 7);
        ANNOTadd(set, 12, t.c_str(), nullptr, 0, 5000000000LL, t.c_str(), t.c_str(), t.c_str());
        ASSERT_EQ(ANNOTsave(set, path.c_str(), 1), 0);
        ANNOTfreeSet(set);
        std::vector<std::string> esis;
        std::string errors;
        ASSERT_TRUE(peerParse(dir, dtd, path, &esis, &errors)) << "onsgmls is not installed (scripts/setup installs it)";
        EXPECT_EQ(errors, "");
        // LINK type and title, TARGET value and type, in the file's order.
        std::vector<std::string> values;
        // VALUE and TYPE occur on more than one tag, so the lines are gathered in file order and
        // told apart by position. The text after "CDATA " is still in the parser's own notation
        // and is decoded before the comparison.
        for (const std::string &line : esis) {
            if (line.rfind("ATYPE CDATA ", 0) == 0 || line.rfind("ATITLE CDATA ", 0) == 0 ||
                line.rfind("AVALUE CDATA ", 0) == 0)
                values.push_back(esisText(line.substr(line.find("CDATA ") + 6)));
            if (line.rfind("ATIME CDATA ", 0) == 0) {
                // The time has digits only and needs no decoding, so the whole line is compared.
                // The value again exceeds 32 bits.
                EXPECT_EQ(line, "ATIME CDATA 5000000000");
            }
        }
        ASSERT_EQ(values.size(), 6u); // LINK type, title; SOURCE value, type; TARGET value, type
        EXPECT_EQ(values[0], t);
        EXPECT_EQ(values[1], t);
        EXPECT_EQ(values[2], "12");
        EXPECT_EQ(values[4], t);
        EXPECT_EQ(values[5], t);
    }
}

} // namespace
