// Numbered errors: text lookup, continuation lines, severities, the callback
// and the log, misfitting texts, and a rebuild after the clean-up registry ran.
#include "core/err.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

// Holds copies of the strings, so a test can compare them after the callback has returned,
// whatever becomes of the reporter's buffers.
struct Call {
    std::string module, text;
    int number;
};
// Shared by the tests of this file. SetUp empties it, and a test that reports in several steps
// clears it in between so that calls[0] is the newest step's first call.
std::vector<Call> calls;
void record(intptr_t, const char *module, const char *text, int number) { calls.push_back({module, text, number}); }

// Numbers 3 to 6 hold the severity labels. The other entries each stand for one rule of the
// format: blanks around the number, a backslash that carries the text on, a comment that cuts a
// continuation off, and conversions that do not suit the arguments.
const char *kErrors =
    "# comment\r\n"
    "\r\n"
    "3 Warning\r\n"
    "4 Error\r\n"
    "5 Severe\r\n"
    "6 Fatal\r\n"
    "1234  File %s not found\r\n"
    "2001 First part\\\r\n"
    "  more words\r\n"
    "2002 Ends here\\\r\n"
    "# a comment ends the text\r\n"
    "2003 Not this one\r\n"
    "2004 Three\\\r\n"
    "lines\\\r\n"
    "long\r\n"
    "2005 Wants %d and %s\r\n"
    "2006 Sneaky %n\r\n"
    "  -12 Negative numbers are numbers\r\n";

// Fixture that lays out a data directory with its own ERRORS.TXT, makes it the current context,
// and catches reports both in calls and in a log file.
class ErrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops the labels and texts kept for an earlier context before the new directory is set.
        OSrunAtExit();
        dir = TESTscratchDir("err");
        OSmakeDirs(TESTjoin(dir, "CONFIG\\C").c_str());
        ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, TESTisWin64() ? "CONFIG\\C\\ERRORS.TXT" : "CONFIG/C/ERRORS.TXT"), kErrors));
        OSsetLocale("C");
        OSinit(dir.c_str());
        logPath = TESTjoin(dir, "log.txt");
        log = OSfopen(logPath.c_str(), "wb");
        ERRsetLog(nullptr, log);
        ERRsetCallback(nullptr, record, 77);
        // Cleared last, so nothing reported while the fixture was being set up counts in a test.
        calls.clear();
    }
    void TearDown() override
    {
        // Callback and log are detached before the file is closed. A report made during the
        // clean-up would otherwise be written to a closed stream.
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetLog(nullptr, nullptr);
        if (log) OSfclose(log);
        OSrunAtExit();
    }
    std::string logText()
    {
        // The file is read back by its path, so text still held in the stream's buffer would be
        // missed without the flush.
        fflush(log);
        return TESTreadFile(logPath);
    }
    std::string dir, logPath;
    FILE *log = nullptr;
};

TEST_F(ErrTest, ReportReachesCallbackAndLogWithModuleAndSeverity)
{
    Err *e = ERRnew("Ilist");
    ERRreport(e, 1234, "a.txt");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("Ilist", calls[0].module);
    // The text is the label, a colon, the message and a full stop. 1234 lies below 2000 and has no
    // severity, so the label is empty and the colon comes first.
    EXPECT_EQ(": File a.txt not found.", calls[0].text);
    EXPECT_EQ(1234, calls[0].number);
    EXPECT_EQ("Ilist : File a.txt not found.\n", logText());
    ERRdestroy(e);
}

TEST_F(ErrTest, ReportFormatUsesTheGivenFormatAndNumberZero)
{
    ERRreportFormat(nullptr, 2000, "bad value %d", 5);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("Error", calls[0].module);
    // With a format of the caller's own the callback gets 0. The 2000 serves only to choose the
    // label.
    EXPECT_EQ(0, calls[0].number);
    EXPECT_EQ("Warning: bad value 5.", calls[0].text);
}

TEST_F(ErrTest, SeverityLabelsComeFromNumbersThreeToSix)
{
    // A severity of 1 to 4 takes its label from the text numbered severity + 2: 4500 has severity
    // 2 and so the text of number 4, "Error". Severity 0 has an empty label, which also holds for
    // negative numbers.
    struct {
        int number;
        int severity;
        const char *label;
    } cases[] = {{0, 0, ""}, {1999, 0, ""}, {2000, 1, "Warning"}, {4500, 2, "Error"},
                 {7999, 3, "Severe"}, {8011, 4, "Fatal"}, {30000, 4, "Fatal"}, {-5, 0, ""}};
    for (auto &c : cases) {
        EXPECT_EQ(c.severity, ERRseverity(c.number)) << c.number;
        calls.clear();
        ERRreportFormat(nullptr, c.number, "x");
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(std::string(c.label) + ": x.", calls[0].text) << c.number;
    }
}

TEST_F(ErrTest, LookupFollowsContinuationsAndFallsBack)
{
    const char *t;
    int group = 0;
    ERRerrorText(nullptr, 2001, &t, &group);
    // The backslash becomes a line feed, and the blanks that open the next line are kept. The
    // group for 2001 is 2000.
    EXPECT_STREQ("First part\n  more words", t);
    EXPECT_EQ(2000, group);
    ERRerrorText(nullptr, 2002, &t, nullptr);
    // The line after the backslash is a comment, so the text stops there and no line feed is left
    // at its end.
    EXPECT_STREQ("Ends here", t);
    ERRerrorText(nullptr, 2004, &t, nullptr);
    EXPECT_STREQ("Three\nlines\nlong", t);
    ERRerrorText(nullptr, -12, &t, nullptr);
    EXPECT_STREQ("Negative numbers are numbers", t);
    ERRerrorText(nullptr, 42, &t, nullptr);
    EXPECT_STREQ("Error Number 42", t);
    ERRmessageText(nullptr, 42, &t, &group);
    EXPECT_STREQ("Message 42", t); // no MSGS.TXT at all
    EXPECT_EQ(0, group);
    // Formatting this default would give 999 characters, more than a text may have, so a fixed
    // text takes its place.
    ERRfileText(nullptr, TESTjoin(dir, "missing.txt").c_str(), "%999d", 1, &t);
    EXPECT_STREQ("Default message too long", t);
}

// Compiled-in texts stand in for numbers the file lacks, never for ones it
// has; without a table the numbered fallback comes back.
TEST_F(ErrTest, BuiltinTextsFillWhatTheFileLacks)
{
    // 2002 is also in the file and 2100 is not, which tells the two sources apart. Static storage
    // keeps the table valid even if the ASSERT below leaves the test before the table is taken
    // back.
    static const ErrText builtin[] = {{2002, "Built-in 2002"}, {2100, "Cannot open %s"}};
    ERRsetBuiltinTexts(builtin, 2);
    const char *t;
    ERRerrorText(nullptr, 2002, &t, nullptr);
    EXPECT_STREQ("Ends here", t);
    ERRerrorText(nullptr, 2100, &t, nullptr);
    EXPECT_STREQ("Cannot open %s", t);
    ERRerrorText(nullptr, 2101, &t, nullptr);
    EXPECT_STREQ("Error Number 2101", t);
    ERRreport(nullptr, 2100, "x.dat");
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(std::string::npos, calls.back().text.find("Cannot open x.dat")) << calls.back().text;
    ERRsetErrorsFile(TESTjoin(dir, "missing.txt").c_str()); // no file at all
    ERRerrorText(nullptr, 2100, &t, nullptr);
    EXPECT_STREQ("Cannot open %s", t);
    ERRsetBuiltinTexts(nullptr, 0);
    ERRerrorText(nullptr, 2100, &t, nullptr);
    EXPECT_STREQ("Error Number 2100", t);
    ERRsetErrorsFile(nullptr);
}

// Every line end counts (LF, CR, CR LF); a line longer than the text buffer
// goes on as a line of its own; a Ctrl-Z followed only by line ends ends the
// file, any other is a character. A file rewritten is read anew.
TEST_F(ErrTest, LinesOfATextFileAndAFileRewritten)
{
    std::string path = TESTjoin(dir, "ends.txt");
    // The 254 x's fill one line of the reader, so "77 cut" is found as an entry of its own. After
    // "5 end" the continuation meets nothing but Ctrl-Z and line ends, so its text gets no line
    // feed, and 6 yields the default "m6".
    std::string f = "1 lf\n2 cr\r3 crlf\r\n4 a\x1a b\n" + std::string(254, 'x') + "77 cut\n"
                    "5 end\\\r\n\x1a\r\n\x1a\n";
    ASSERT_TRUE(TESTwriteFile(path, f));
    struct {
        int number;
        const char *text;
    } cases[] = {{1, "lf"}, {2, "cr"}, {3, "crlf"}, {4, "a\x1a b"}, {77, "cut"}, {5, "end"}, {6, "m6"}};
    const char *t;
    for (int round = 0; round < 2; round++) // a second look-up finds the same
        for (const auto &c : cases) {
            ERRfileText(nullptr, path.c_str(), "m%d", c.number, &t);
            EXPECT_STREQ(c.text, t) << c.number << " round " << round;
        }
    ASSERT_TRUE(TESTwriteFile(path, "1 rewritten\n"));
    ERRfileText(nullptr, path.c_str(), "m%d", 1, &t);
    EXPECT_STREQ("rewritten", t);
    // Number 2 was only in the old contents, so finding it would mean that old and new texts were
    // mixed.
    ERRfileText(nullptr, path.c_str(), "m%d", 2, &t);
    EXPECT_STREQ("m2", t);
}

// A settled file is kept while its time and size stand, so a rewrite of the
// same size within the same second is not seen; once the kept files are
// given back, the next look-up reads the file again.
TEST_F(ErrTest, ForgottenTextFilesAreReadAgain)
{
    std::string path = TESTjoin(dir, "kept.txt");
    ASSERT_TRUE(TESTwriteFile(path, "1 first\n"));
    int64_t written = OSfileTime(path.c_str());
    // Static because a lambda without captures, as passed to OSsetClock, cannot reach a local
    // variable. It is assigned separately, since a static's initializer would run only once.
    static int64_t now;
    // A minute after the write, the file counts as settled and its texts may be kept.
    now = written + 60;
    OSsetClock([]() -> int64_t { return now; });
    const char *t;
    ERRfileText(nullptr, path.c_str(), "m%d", 1, &t);
    EXPECT_STREQ("first", t);
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(path, ec);
    ASSERT_FALSE(ec);
    // Both contents are 8 bytes long and the old time is put back, so neither size nor time gives
    // the rewrite away.
    ASSERT_TRUE(TESTwriteFile(path, "1 other\n"));
    std::filesystem::last_write_time(path, stamp, ec);
    ASSERT_FALSE(ec);
    ASSERT_EQ(written, OSfileTime(path.c_str()));
    ERRfileText(nullptr, path.c_str(), "m%d", 1, &t);
    EXPECT_STREQ("first", t); // the kept text
    ERRforgetTextFiles();
    ERRfileText(nullptr, path.c_str(), "m%d", 1, &t);
    EXPECT_STREQ("other", t);
    // Without this, later tests would run on a clock that stands still.
    OSsetClock(nullptr);
}

TEST_F(ErrTest, ContinuationNeverOverrunsTheTextBuffer)
{
    std::string f = "9 " + std::string(200, 'a') + "\\\r\n" + std::string(200, 'b') + "\r\n";
    std::string path = TESTjoin(dir, "long.txt");
    TESTwriteFile(path, f);
    const char *t;
    ERRfileText(nullptr, path.c_str(), "x%d", 9, &t);
    // Joined, the two lines would make 200 + 1 + 200 = 401 characters. The second line is left out
    // whole instead of being cut, while the line feed put in for the backslash stays.
    EXPECT_EQ(std::string(200, 'a') + "\n", t);
}

TEST_F(ErrTest, TextsThatDoNotFitTheirArgumentsAreNotExecuted)
{
    // A string is passed where the text wants %d. The mismatch is reported first, then the text
    // itself goes out with its conversions unfilled.
    ERRreport(nullptr, 2005, "wrong", "order");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(0, calls[0].number); // the format checker's own report
    EXPECT_EQ("Warning: Wants %d and %s.", calls[1].text);
    calls.clear();
    int target = 0;
    ERRreport(nullptr, 2006, &target);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("Warning: Sneaky %n.", calls[1].text);
    // An executed %n would have stored a character count here.
    EXPECT_EQ(0, target);
}

struct Ctx {
    // Writes the context into the caller's buffer of the given size. The data value is the pointer
    // handed to ERRsetContext, so the string must outlive the Err; here it is a literal.
    static void add(Err *, intptr_t data, int number, char *buf, int size)
    {
        snprintf(buf, (size_t)size, "entity %s line %d", (const char *)data, number);
    }
};

TEST_F(ErrTest, ContextTextIsASecondCallAndASecondLogLine)
{
    Err *e = ERRnew("TOK");
    ERRsetContext(e, Ctx::add, (intptr_t) "doc.sgm");
    ERRreport(e, 1234, "b");
    ASSERT_EQ(2u, calls.size());
    // The callback gets the context as written, while the log line ends it with a full stop.
    EXPECT_EQ("entity doc.sgm line 1234", calls[1].text);
    EXPECT_EQ("TOK : File b not found.\nentity doc.sgm line 1234.\n", logText());
    ERRdestroy(e);
}

TEST_F(ErrTest, EmptyModuleNameAndEmptyTexts)
{
    Err *e = ERRnew("");
    ASSERT_NE(nullptr, e);
    // An empty name is kept as it is, unlike a null Err, which reports as "Error".
    EXPECT_STREQ("", e->name);
    ERRreportFormat(e, 1, "");
    // An empty text makes no call at all, not even one with a bare colon.
    EXPECT_TRUE(calls.empty());
    ERRdestroy(e);
    ERRdestroy(nullptr);
}

TEST_F(ErrTest, OverlongReportIsReplaced)
{
    std::string big(2000, 'x');
    ERRreport(nullptr, 1234, big.c_str());
    ASSERT_EQ(1u, calls.size());
    // The 2000 characters do not fit in a report. The substitute names the number, whereas the one
    // for a caller's format below does not.
    EXPECT_EQ(": Error # 1234 too long.", calls[0].text);
    calls.clear();
    ERRreportFormat(nullptr, 10, "%s", big.c_str());
    EXPECT_EQ(": Error message too long.", calls[0].text);
}

TEST_F(ErrTest, LabelsAreRebuiltForTheNextContext)
{
    // This report loads the labels of the first directory. Without it there would be nothing stale
    // for the second context to show.
    ERRreportFormat(nullptr, 2000, "a");
    EXPECT_EQ("Warning: a.", calls.back().text);
    // A new context with another data directory whose texts differ.
    OSrunAtExit();
    std::string dir2 = TESTscratchDir("err2");
    OSmakeDirs(TESTjoin(dir2, "CONFIG\\C").c_str());
    TESTwriteFile(TESTjoin(dir2, TESTisWin64() ? "CONFIG\\C\\ERRORS.TXT" : "CONFIG/C/ERRORS.TXT"), "3 Careful\r\n");
    OSinit(dir2.c_str());
    ERRreportFormat(nullptr, 2000, "b");
    EXPECT_EQ("Careful: b.", calls.back().text);
    ERRreportFormat(nullptr, 4000, "c");
    // The new file has no entry 4, so the label itself falls back to the numbered text. "Error"
    // here would come from the old context.
    EXPECT_EQ("Error Number 4: c.", calls.back().text);
}

} // namespace
