// Starting programs and following links, in-process: the argument vector a
// command line gives (through the exec seam), the rule that asks before
// starting a command line another person may have written, the errors of a
// launch, and the link's database match, window letter and view flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlgeom.h"
#include "api/sxlgraphic.h"
#include "api/sxlhist.h"
#include "api/sxllaunch.h"
#include "api/sxllink.h"
#include "api/sxlsubview.h"
#include "bookstore/hist.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

// Each entry is the argument vector of one start. The hook copies the words, so a test can compare
// them after the launch has returned. These records are file-scope because plain function hooks
// cannot reach the fixture.
std::vector<std::vector<std::string>> _started;
int _execResult = 1;
// Stands in for the real start, so no process runs. The pointer range keeps empty words as empty
// strings, and the result is whatever the test put in _execResult: 1 for a start, -1 for a
// failure.
int _execHook(int count, const char *const *words)
{
    _started.emplace_back(words, words + count);
    return _execResult;
}

std::vector<std::string> _boxes;
// The tests also use 7, the No of a message box.
int _answer = 6; // Yes
int _boxHook(void *, const char *text, const char *, unsigned)
{
    // A std::string must not be built from a null pointer, so a null text is recorded as an empty
    // one.
    _boxes.push_back(text ? text : "");
    return _answer;
}

std::vector<int> _errors;
intptr_t _errorSeen(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t number, intptr_t, intptr_t)
{
    _errors.push_back((int)number);
    return 0;
}

class SxlLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TESTscratchDir("sxllaunch");
        std::string data = TESTsourcePath("sample/data");
        ctx = SXLNEWCONTEXTFROMGUI("test", "Test", data.c_str(), TESTjoin(dir, "p").c_str(),
                                   TESTjoin(dir, "q").c_str(), 0, nullptr);
        ASSERT_NE(nullptr, ctx);
        ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
        ERRsetMessagesFile(TESTsourcePath("sample/data/config/C/MSGS.TXT").c_str());
        SXLSETERRCALLBACK(ctx, _errorSeen, 0);
        // The launch is handed only the view; this chain of view, book and context ties it to the
        // context whose error callback was set above.
        book.context = ctx;
        view.book = &book;
        // The records outlive each fixture object, so without this reset a test would count the
        // starts and boxes of the one before.
        _started.clear();
        _boxes.clear();
        _errors.clear();
        _answer = 6;
        _execResult = 1;
        OSsetExec(_execHook);
        OSsetMessageBox(_boxHook);
    }
    void TearDown() override
    {
        // The hooks belong to the process, not to the context, and would otherwise stay in place
        // for later tests.
        OSsetExec(nullptr);
        OSsetMessageBox(nullptr);
        SXLDESTROYCONTEXT(ctx);
    }
    // Launches as element 7, without a reference; the history test finds that 7 again in its
    // entry.
    intptr_t launch(const char *argument) { return _SXLlaunchCreate(&view, 0, nullptr, 7, argument); }
    std::string dir;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK book = {};
    _SXLVIEW view = {};
};

TEST_F(SxlLaunchTest, CommandLineIsSplitWithoutAShell)
{
    // Double quotes group and are dropped, so "a b" is one word and "" is an empty one, while runs
    // of blanks give no words. The characters & | > have no meaning here and stay in the words.
    struct {
        const char *cmd;
        std::vector<std::string> words;
    } cases[] = {
        {"prog & del x", {"prog", "&", "del", "x"}},
        {"\"C:\\Program Files\\viewer.exe\" \"a b\" c", {"C:\\Program Files\\viewer.exe", "a b", "c"}},
        {"prog a|b >out", {"prog", "a|b", ">out"}},
        {"  prog   \"\"  x  ", {"prog", "", "x"}},
    };
    for (const auto &c : cases) {
        _started.clear();
        // Single quotes enclose the attribute value so that the double quotes inside it reach the
        // splitter.
        std::string argument = std::string("cmd='") + c.cmd + "'";
        EXPECT_EQ(0, launch(argument.c_str())) << "no instance is kept";
        ASSERT_EQ(1u, _started.size()) << c.cmd;
        EXPECT_EQ(c.words, _started[0]) << c.cmd;
    }
    // The boxes are not cleared inside the loop, so this covers all the cases. No scope is opened,
    // which leaves the origin at SXL_LAUNCH_SCRIPT.
    EXPECT_TRUE(_boxes.empty()) << "an element's script is started without asking";
}

TEST_F(SxlLaunchTest, CommandLinesOfOthersAskFirst)
{
    // The two origins that must not ask are given the answer No: if a box did appear, the program
    // would not start and the case would fail. The other two are tried with both answers.
    struct {
        SxlLaunchOrigin origin;
        int answer;
        bool asked, started;
    } cases[] = {
        {SXL_LAUNCH_SCRIPT, 7, false, true},  {SXL_LAUNCH_OWN, 7, false, true},
        {SXL_LAUNCH_FOREIGN, 6, true, true},  {SXL_LAUNCH_FOREIGN, 7, true, false},
        {SXL_LAUNCH_PLAYED, 6, true, true},   {SXL_LAUNCH_PLAYED, 7, true, false},
    };
    for (const auto &c : cases) {
        _started.clear();
        _boxes.clear();
        _answer = c.answer;
        {
            // The origin holds only for the life of this object. The inner block ends it before
            // the check below that the origin is SXL_LAUNCH_SCRIPT again.
            SxlLaunchScope scope(c.origin);
            launch("cmd=\"tool -x file\"");
        }
        EXPECT_EQ(SXL_LAUNCH_SCRIPT, _SXLlaunchOrigin());
        EXPECT_EQ(c.asked ? 1u : 0u, _boxes.size()) << c.origin << "/" << c.answer;
        // The box must show the command line the user is deciding about; the rest of its wording
        // is left free. The emptiness test keeps a missing box from indexing an empty vector.
        if (c.asked && !_boxes.empty()) EXPECT_NE(std::string::npos, _boxes[0].find("tool -x file"));
        EXPECT_EQ(c.started ? 1u : 0u, _started.size()) << c.origin << "/" << c.answer;
    }
}

TEST_F(SxlLaunchTest, EmptyCommandAndUnstartableProgramAreReported)
{
    // A missing cmd and an empty one are treated alike: a box each, and no start.
    EXPECT_EQ(0, launch("title=x"));
    EXPECT_EQ(0, launch("cmd=\"\""));
    EXPECT_TRUE(_started.empty());
    ASSERT_EQ(2u, _boxes.size());
    EXPECT_NE(std::string::npos, _boxes[0].find("cmd"));

    _execResult = -1;
    launch("cmd=missing");
    // A failed start goes to the error callback. Comparing the whole vector also shows that the
    // two launches above raised no error, since nothing has cleared it since SetUp.
    EXPECT_EQ(std::vector<int>{SXL_ERR_LAUNCH_FAILED}, _errors);

    // The real start: a program that does not exist is not started.
    OSsetExec(nullptr);
    _errors.clear();
    EXPECT_EQ(-1, _SXLstartProgram(ctx, nullptr, "svnix-no-such-program-here arg"));
    EXPECT_EQ(std::vector<int>{SXL_ERR_LAUNCH_FAILED}, _errors);
}

TEST_F(SxlLaunchTest, RegisteredLaunchTypeStartsTheProgram)
{
    SxlScriptFn create = nullptr, activate = nullptr, close = nullptr;
    intptr_t data = 0;
    ASSERT_EQ(0, SXLGETSCRIPTFUNCTIONS(ctx, "qor-launch", &create, &activate, &close, &data));
    ASSERT_NE(nullptr, create);
    // The lookup returns a generic function pointer, so it is cast back before the call. This type
    // must match the real signature of the create function, or the call is undefined.
    typedef intptr_t (*CreateFn)(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid, const char *);
    EXPECT_EQ(0, reinterpret_cast<CreateFn>(reinterpret_cast<void (*)()>(create))(&view, data, nullptr, 3,
                                                                                   "cmd='viewer a'"));
    ASSERT_EQ(1u, _started.size());
    EXPECT_EQ((std::vector<std::string>{"viewer", "a"}), _started[0]);
}

// A started program is recorded as a launch: a recording history gets an
// entry of the element with the type and the command line in its title.
TEST_F(SxlLaunchTest, AStartedProgramIsRecordedAsALaunch)
{
    _SXLHISTORY *h = SXLNEWHISTORY(ctx, 10);
    ASSERT_NE(nullptr, h);
    // The history has to be switched to recording before the launch, or the entry expected below
    // is not made.
    ASSERT_EQ(0, SXLTOGGLEHISTORY(h, 1));
    book.title = "Guide";
    // The fixture's view is a bare zeroed struct, so its tag is set by hand here and taken back at
    // the end of the test.
    view.tag[0] = view.tag[1] = SXL_TAG_ALIVE;
    view.name = "fulltext";
    view.root = 1;
    EXPECT_EQ(0, launch("cmd='viewer a'"));
    ASSERT_EQ(1u, _started.size());
    ASSERT_EQ(1, HISTcount(h->list));
    EXPECT_EQ(SXL_GENRE_LAUNCH, HISTgetGenre(h->list, 1));
    EXPECT_EQ(7, HISTgetElement(h->list, 1));
    // The title is made of the book's title, the type's name and the command line without its
    // quotes.
    EXPECT_STREQ("Guide: qor-launch viewer a", HISTgetTitle(h->list, 1));
    EXPECT_EQ(0, launch("cmd=")); // nothing to start: nothing recorded
    EXPECT_EQ(1, HISTcount(h->list));
    view.tag[0] = view.tag[1] = 0;
    SXLDESTROYHISTORY(h);
}

TEST(SxlLink, DatabaseMatchesWholeTrailingComponents)
{
    std::string dir = TESTscratchDir("sxllink");
    char out[256];
    // Entries are separated by semicolons and may carry a label such as Main=, which is not part
    // of the path returned. For "coll" the first entry is passed over because othercoll is a
    // different component, and the second wins over the third by order.
    const char *list = "C:\\books\\othercoll;Main=D:\\lib\\coll;E:\\x\\Coll\\";
    EXPECT_TRUE(_SXLresolveDatabase(list, "coll", out, sizeof out));
    EXPECT_STREQ("D:\\lib\\coll", out);
    EXPECT_TRUE(_SXLresolveDatabase(list, "lib\\COLL", out, sizeof out));
    EXPECT_STREQ("D:\\lib\\coll", out);
    // Either slash matches, as does either case. The trailing backslash does not hinder the match
    // but is kept in the result.
    EXPECT_TRUE(_SXLresolveDatabase(list, "x/coll", out, sizeof out));
    EXPECT_STREQ("E:\\x\\Coll\\", out);
    EXPECT_FALSE(_SXLresolveDatabase(list, "ercoll", out, sizeof out));
    // A failed search empties the buffer, so the previous match does not linger in it.
    EXPECT_STREQ("", out);
    EXPECT_FALSE(_SXLresolveDatabase("", "coll", out, sizeof out));
    EXPECT_FALSE(_SXLresolveDatabase(list, "", out, sizeof out));
    // An existing directory stays as it is.
    EXPECT_TRUE(_SXLresolveDatabase(list, dir.c_str(), out, sizeof out));
    EXPECT_EQ(dir, out);
    // The path has 11 characters and needs 12 bytes with its terminator; with room for 5 the call
    // fails instead of cutting it short.
    EXPECT_FALSE(_SXLresolveDatabase(list, "coll", out, 5)) << "a match that does not fit";
}

TEST(SxlLink, WindowLetterAndNewViewFlags)
{
    struct {
        // The first letter decides, in either case: "Any" gives a and "G" gives g. An unknown
        // letter, an empty value and null all fall back to a.
        const char *value;
        char letter;
    } letters[] = {{"c", 'c'}, {"Any", 'a'}, {"new", 'n'}, {"G", 'g'}, {"same", 's'}, {"x", 'a'}, {"", 'a'},
                   {nullptr, 'a'}};
    for (const auto &l : letters) EXPECT_EQ(l.letter, _SXLlinkWindowLetter(l.value)) << (l.value ? l.value : "NULL");
    EXPECT_EQ(0x41, _SXLlinkViewFlags('n', false, false, false));
    EXPECT_EQ(0x50 | 0x08, _SXLlinkViewFlags('g', true, false, false));
    // 0x41 is the same base as for n, and the last two arguments together add 0x20 and 0x100,
    // giving 0x161.
    EXPECT_EQ(0x41 | 0x20 | 0x100, _SXLlinkViewFlags('s', false, true, true));
    EXPECT_TRUE(_SXLlinkYes("True"));
    EXPECT_TRUE(_SXLlinkYes("yes"));
    EXPECT_FALSE(_SXLlinkYes("no"));
    EXPECT_FALSE(_SXLlinkYes(nullptr));
}

TEST(SxlSubView, DefaultsFollowTheKind)
{
    // Title, style sheet and window name default to the type's name, the sheet in lower case.
    // TABLE differs from the other kinds by 0x100, the bit a true hscroll adds: 0xC1 becomes
    // 0x1C1. A width of 0 comes out as -1, while a given height of 100 is kept.
    struct {
        const char *name, *argument;
        int32_t flags;
        const char *title, *sheet, *window;
        int32_t width, height;
    } cases[] = {
        {"TABLE", "", 0x1C1, "TABLE", "table", "TABLE", 450, 275},
        {"FOOTNOTE", "", 0xC1, "FOOTNOTE", "footnote", "FOOTNOTE", 450, 275},
        {"FOOTNOTE", "hscroll=True", 0x1C1, "FOOTNOTE", "footnote", "FOOTNOTE", 450, 275},
        {"FOOTNOTE", "HSCROLL=yes", 0x1C1, "FOOTNOTE", "footnote", "FOOTNOTE", 450, 275},
        {"FOOTNOTE", "hscroll=no", 0xC1, "FOOTNOTE", "footnote", "FOOTNOTE", 450, 275},
        {"warning", "", 0xC1, "warning", "warning", "warning", 450, 275},
        {"WARNING", "title='Be careful' stylesheet=warn viewname=w width=0 height=100", 0xC1, "Be careful", "warn",
         "w", -1, 100},
    };
    for (const auto &c : cases) {
        SxlSubViewSetup setup;
        _SXLsubViewSetup(c.name, c.argument, &setup);
        EXPECT_EQ(c.flags, setup.flags) << c.name << " " << c.argument;
        EXPECT_STREQ(c.title, setup.title);
        EXPECT_STREQ(c.sheet, setup.styleSheet);
        EXPECT_STREQ(c.window, setup.windowName);
        EXPECT_EQ(c.width, setup.width);
        EXPECT_EQ(c.height, setup.height);
    }
    EXPECT_EQ(-1, _SXLpointsToPixels(nullptr, 450)) << "no GUI object";
}

TEST(SxlGraphic, KindOfTheRegistration)
{
    EXPECT_EQ(SXL_GRAPHIC_RASTER, _SXLgraphicKind("qor-raster"));
    EXPECT_EQ(SXL_GRAPHIC_VECTOR, _SXLgraphicKind("qor-vector"));
    EXPECT_EQ(-1, _SXLgraphicKind("qor-video"));
    EXPECT_EQ(-1, _SXLgraphicKind(nullptr));
}

// A text view's report: a bottom element before the top (an empty view) gives
// nothing; otherwise one record per element id, boxless ones zero.
class FakeGeometry : public SxlGeometrySource {
public:
    Eid top = 0, bottom = 0;
    Eid topElement() override { return top; }
    Eid bottomElement() override { return bottom; }
    bool elementRect(Eid e, int32_t *l, int32_t *t, int32_t *w, int32_t *h) override
    {
        // Odd ids have no box and leave the outputs untouched, so zeros in their records must come
        // from the report itself. Even ids give a box, for example left 4 and top 40 for element
        // 4.
        if (e % 2) return false;
        *l = (int32_t)e, *t = (int32_t)e * 10, *w = 100, *h = 12;
        return true;
    }
};

TEST(SxlGeometry, ReportHasOneRecordPerElement)
{
    FakeGeometry g;
    // The junk pointer and the -5 show that an empty report really writes null and 0. The pointer
    // is never followed.
    SxlElemGeom *records = (SxlElemGeom *)1;
    int32_t count = -5;
    // No elements at all, a bottom before the top, and a top without a bottom.
    for (auto span : {std::pair<Eid, Eid>{0, 0}, {9, 4}, {9, 0}}) {
        g.top = span.first, g.bottom = span.second;
        EXPECT_EQ(0, _SXLreportElements(&g, &records, &count));
        EXPECT_EQ(nullptr, records);
        EXPECT_EQ(0, count);
    }
    g.top = 4, g.bottom = 7;
    ASSERT_EQ(0, _SXLreportElements(&g, &records, &count));
    // Both ends count: 4 to 7 gives 7 - 4 + 1 = 4 records, with element 5 at index 1 although it
    // has no box.
    ASSERT_EQ(4, count);
    EXPECT_EQ(4, records[0].element);
    EXPECT_EQ(40, records[0].top);
    EXPECT_EQ(5, records[1].element);
    EXPECT_EQ(0, records[1].width) << "an element without boxes keeps zeros";
    EXPECT_EQ(7, records[3].element);
    // The caller owns the records and frees them with this call, which also accepts null.
    _SXLfreeElemGeoms(records);
    _SXLfreeElemGeoms(nullptr);
    // Null outputs are accepted and give 0, but a null source is an error.
    EXPECT_EQ(0, _SXLreportElements(&g, nullptr, nullptr));
    EXPECT_EQ(-1, _SXLreportElements(nullptr, &records, &count));
}

} // namespace
