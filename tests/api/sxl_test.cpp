// Contexts, registries and error routing of the SXL interface, in-process:
// creation under exhausted memory, the handle tag rule, the built-in types,
// the registries' edge cases, the sinks a report reaches, and the error box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "bookstore/etnav.h"
#include "core/os.h"
#include "core/path.h"
#include "style/scr.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/api/leakcheck.h"
#include "tests/support/testenv.h"


namespace {

// A file read through the operating-system layer (internal paths).
std::string _readOs(const char *path)
{
    FILE *f = OSfopen(path, "rb");
    if (!f) return "";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    OSfclose(f);
    return out;
}

// What the sinks of a report saw, in order ("log:", "frame:", "slot3:", "global:").
std::vector<std::string> _seen;

struct FakeLog : SxlLogWindow {
    void insertText(const char *t) override { _seen.push_back(std::string("log:") + t); }
};
struct FakeFrame : SxlFrame {
    void showError(const char *t, int n) override { _seen.push_back("frame:" + std::to_string(n) + ":" + t); }
    bool map() override { return true; }
    HWND window() override { return nullptr; }
};

intptr_t _slot3(_SXLCONTEXT *, intptr_t data, intptr_t text, intptr_t number, intptr_t, intptr_t)
{
    _seen.push_back("slot3:" + std::to_string(data) + ":" + std::to_string(number) + ":" + (const char *)text);
    return 0;
}
intptr_t _global(_SXLCONTEXT *c, intptr_t data, intptr_t text, intptr_t number, intptr_t, intptr_t)
{
    _seen.push_back(std::string("global:") + (c ? "ctx" : "null") + ":" + std::to_string(number) + ":" +
                    (const char *)text);
    return 0;
}

std::vector<std::string> _boxes;
int _boxHook(void *, const char *text, const char *caption, unsigned flags)
{
    _boxes.push_back(text ? text : "");
    return 1;
}

class SxlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _seen.clear();
        _boxes.clear();
        dir = TESTscratchDir("sxl");
        priv = TESTjoin(dir, "private");
        pub = TESTjoin(dir, "public");
        data = TESTsourcePath("sample/data");
        SXLSETERRCALLBACK(nullptr, nullptr, 0);
    }
    void TearDown() override
    {
        SXLDESTROYCONTEXT(ctx);
        SXLSETERRCALLBACK(nullptr, nullptr, 0);
        OSsetMessageBox(nullptr);
        OSsetAllocFailAfter(-1);
    }
    _SXLCONTEXT *server() { return ctx = SXLNEWCONTEXTSERVER(data.c_str(), priv.c_str(), pub.c_str(), 0); }
    std::string dir, priv, pub, data;
    _SXLCONTEXT *ctx = nullptr;
};

// ---- Lifecycle -----------------------------------------------------------------------

TEST_F(SxlTest, CreationUnderExhaustedMemoryFailsCleanlyUntilItSucceeds)
{
    // Every failure leaves status 1 and nothing unreachable behind.
    int32_t start;
    int n = 0;
    for (;; n++) {
        OSsetAllocFailAfter(n);
        _SXLCONTEXT *c = SXLNEWCONTEXTSERVER(data.c_str(), priv.c_str(), pub.c_str(), 0);
        OSsetAllocFailAfter(-1);
        if (c) {
            ctx = c;
            break;
        }
        ASSERT_EQ(SXL_STATUS_MEMORY, SXLGETERROR(nullptr)) << "allocation " << n;
        ASSERT_EQ(0, _leaksNow()) << "allocation " << n;
        ASSERT_LT(n, 5000);
    }
    EXPECT_GT(n, 10);
    // The built-in annotation types list in their order.
    ASSERT_EQ(3, ILISTcount(ctx->annotTypes));
    EXPECT_STREQ("bookmark", ILISTnameAt(ctx->annotTypes, 1));
    EXPECT_STREQ("hyperlink", ILISTnameAt(ctx->annotTypes, 2));
    EXPECT_STREQ("note", ILISTnameAt(ctx->annotTypes, 3));
    EXPECT_STREQ("Bookmark", _SXLfindAnnotScript(ctx, "BOOKMARK")->displayName);
    EXPECT_EQ(-1, _SXLfindAnnotScript(ctx, "bookmark")->kind);
    // A second live context is refused; the first is untouched.
    EXPECT_EQ(nullptr, SXLNEWCONTEXTSERVER(data.c_str(), priv.c_str(), pub.c_str(), 0));
    EXPECT_EQ(SXL_STATUS_MEMORY, SXLGETERROR(nullptr));
    EXPECT_EQ(SXL_IN_FRAME, ctx->flags);
    SXLDESTROYCONTEXT(ctx);
    ctx = nullptr;
    // Contexts follow one another: the next one starts afresh and gives back
    // every block it took. (Failed allocations and frees of NULL move the
    // counter too, so the figure is taken afresh after the loop.)
    start = OSblockCount();
    ASSERT_NE(nullptr, server());
    EXPECT_STREQ("v2.2(b)", SXLINQVERSION(nullptr));
    SXLDESTROYCONTEXT(ctx);
    ctx = nullptr;
    EXPECT_EQ(start, OSblockCount());
    EXPECT_EQ(0, _leaksNow());
}

TEST_F(SxlTest, CreationMakesPrivateAndPublicDirectoriesButNeverTheDataDirectory)
{
    std::string missing = TESTjoin(dir, "nodata");
    std::string deep = TESTjoin(TESTjoin(priv, "a"), "b");
    ctx = SXLNEWCONTEXTSERVER(missing.c_str(), deep.c_str(), pub.c_str(), SXL_JOURNAL_MODE);
    ASSERT_NE(nullptr, ctx);
    EXPECT_EQ(2, OSfileType(deep.c_str()));
    EXPECT_EQ(2, OSfileType(pub.c_str()));
    EXPECT_EQ(0, OSfileType(missing.c_str()));
    EXPECT_EQ(SXL_JOURNAL_MODE | SXL_IN_FRAME, ctx->flags);
    EXPECT_EQ(nullptr, ctx->gui);
    EXPECT_EQ(nullptr, ctx->errorNotice);
}

// The destroy of a record whose tags are given: what was reported.
TEST_F(SxlTest, DestroyFollowsTheTagRule)
{
    SXLSETERRCALLBACK(nullptr, _global, 0);
    ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
    struct Row {
        uint16_t tag0, tag1;
        bool reported;
    } rows[] = {
        {SXL_TAG_DYING, SXL_TAG_DYING, false}, // being destroyed: silent
        {0x1234, SXL_TAG_ALIVE, true},
        {SXL_TAG_ALIVE, SXL_TAG_DYING, true},
        {0, 0, true}, // already freed
    };
    for (const Row &r : rows) {
        _seen.clear();
        _SXLCONTEXT fake = {};
        fake.tag[0] = r.tag0;
        fake.tag[1] = r.tag1;
        SXLDESTROYCONTEXT(&fake);
        EXPECT_EQ(r.tag0, fake.tag[0]); // untouched
        if (r.reported) {
            ASSERT_EQ(1u, _seen.size()) << std::hex << r.tag0;
            EXPECT_NE(std::string::npos, _seen[0].find(":8011:")) << _seen[0];
            EXPECT_NE(std::string::npos, _seen[0].find("SXLdestroyContext")) << _seen[0];
        } else {
            EXPECT_TRUE(_seen.empty());
        }
    }
    // A destroy started again from inside the teardown (here by the main
    // frame as it goes) meets the dying tags and returns silently.
    struct DestroyingFrame : FakeFrame {
        _SXLCONTEXT *context;
        ~DestroyingFrame() override
        {
            _seen.push_back("nested");
            SXLDESTROYCONTEXT(context);
        }
    };
    _seen.clear();
    ASSERT_NE(nullptr, server());
    DestroyingFrame *frame = new DestroyingFrame;
    frame->context = ctx;
    ctx->mainFrame = frame;
    SXLDESTROYCONTEXT(ctx);
    ctx = nullptr;
    EXPECT_EQ(std::vector<std::string>{"nested"}, _seen);
    // A live context is destroyed: a fresh one can be made at once.
    int32_t before = OSblockCount();
    ASSERT_NE(nullptr, server());
    SXLDESTROYCONTEXT(ctx);
    ctx = nullptr;
    EXPECT_LE(OSblockCount(), before);
    EXPECT_NE(nullptr, server());
}

// ---- Registries ----------------------------------------------------------------------

intptr_t _fnA() { return 1; }
intptr_t _fnB() { return 2; }
intptr_t _fnC() { return 3; }

TEST_F(SxlTest, RegistriesReplaceRemoveAndRefuse)
{
    ASSERT_NE(nullptr, server());
    SxlScriptFn c = nullptr, a = nullptr, cl = nullptr, untouched = _fnC;
    intptr_t d = 0;
    // Built-ins: raster prints, and "qor-table" carries the template text.
    _SXLSCRIPT *raster = (_SXLSCRIPT *)HASHget(ctx->scripts, "qor-raster");
    ASSERT_NE(nullptr, raster);
    EXPECT_NE(nullptr, raster->print);
    ASSERT_EQ(0, SXLGETSCRIPTFUNCTIONS(ctx, "qor-table", nullptr, nullptr, nullptr, &d));
    EXPECT_STREQ("TABLE", (const char *)d);
    ASSERT_EQ(0, SXLGETSCRIPTFUNCTIONS(ctx, "qor-footnote", nullptr, nullptr, nullptr, &d));
    EXPECT_STREQ("FOOTNOTE", (const char *)d);
    ASSERT_EQ(0, SXLGETSCRIPTFUNCTIONS(ctx, "qor-raster", nullptr, nullptr, nullptr, &d));
    EXPECT_STREQ("qor-raster", (const char *)d);

    // Registering a built-in again replaces its handlers and drops its print.
    ASSERT_EQ(0, SXLADDSCRIPT(ctx, "qor-raster", _fnA, _fnB, _fnC, 77));
    EXPECT_EQ(raster, (_SXLSCRIPT *)HASHget(ctx->scripts, "qor-raster")); // the same record
    EXPECT_EQ(nullptr, raster->print);
    ASSERT_EQ(0, SXLGETSCRIPTFUNCTIONS(ctx, "qor-raster", &c, &a, &cl, &d));
    EXPECT_EQ(_fnA, c);
    EXPECT_EQ(_fnB, a);
    EXPECT_EQ(_fnC, cl);
    EXPECT_EQ(77, d);
    c = nullptr;
    EXPECT_EQ(-1, SXLGETSCRIPTFUNCTIONS(ctx, "qor-none", &c, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, c); // untouched

    // Annotation types: case-blind replacement in place, removal by NULL create.
    ASSERT_EQ(0, SXLADDANNOTSCRIPT(ctx, "BOOKMARK", _fnA, _fnB, _fnC, 9));
    EXPECT_STREQ("bookmark", ILISTnameAt(ctx->annotTypes, 1));
    ASSERT_EQ(0, SXLGETANNOTSCRIPTFUNCTIONS(ctx, "Bookmark", &c, &untouched, &cl, &d));
    EXPECT_EQ(_fnA, c);
    EXPECT_EQ(_fnC, untouched); // the second function is not stored
    EXPECT_EQ(_fnC, cl);
    EXPECT_EQ(9, d);
    ASSERT_EQ(0, SXLADDANNOTSCRIPT(ctx, "note", nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(-1, SXLGETANNOTSCRIPTFUNCTIONS(ctx, "note", &c, nullptr, nullptr, nullptr));
    EXPECT_EQ(2, ILISTcount(ctx->annotTypes));
    ASSERT_EQ(0, SXLADDANNOTSCRIPT(ctx, "mark", _fnB, nullptr, _fnB, 4));
    EXPECT_STREQ("mark", ILISTnameAt(ctx->annotTypes, 3));
    EXPECT_STREQ("mark", _SXLfindAnnotScript(ctx, "MARK")->displayName);
    EXPECT_EQ(0, _SXLfindAnnotScript(ctx, "mark")->kind);

    // Slots: 0..13 only; slot 3 without a context is the global callback.
    struct {
        bool context;
        int slot;
        int result;
    } slots[] = {{true, -1, -1}, {true, 14, -1}, {true, 0, 0}, {true, 13, 0}, {false, 4, -1}, {false, 3, 0}};
    for (auto &s : slots)
        EXPECT_EQ(s.result, SXLADDAPPLICATIONCALLBACK(s.context ? ctx : nullptr, s.slot, _global, 5))
            << s.slot;
    EXPECT_EQ(_global, ctx->callbacks[13].fn);
    EXPECT_EQ(nullptr, ctx->callbacks[3].fn);
    _SXLerrorSink(0, "Test", "to the global one", 6100);
    ASSERT_EQ(1u, _seen.size());
    EXPECT_EQ("global:null:6100:to the global one", _seen[0]);

    EXPECT_EQ(-1, SXLADDCUSTOMINLINESCRIPT(nullptr, _fnA, _fnA, _fnA, _fnA));
    EXPECT_EQ(0, SXLADDCUSTOMINLINESCRIPT(ctx, _fnA, _fnB, _fnC, _fnA));
    EXPECT_EQ(_fnC, ctx->customInline[2]);
}

// What SXLGETCURRENTVALUES answered inside a property-value function.
_SXLCONTEXT *_valuesContext;
_SXLBOOK *_valuesBook = (_SXLBOOK *)1;
std::string _valuesName;
Eid _valuesElement;

void _currentValues(char *result, int16_t size, int16_t argc, char **argv)
{
    const char *name = nullptr;
    SXLGETCURRENTVALUES(_valuesContext, &_valuesBook, &name, &_valuesElement);
    _valuesName = name ? name : "(null)";
    snprintf(result, (size_t)size, "seen");
}

TEST_F(SxlTest, StylesheetsGetTheBuiltInFunctionsAndTheCurrentValues)
{
    ASSERT_NE(nullptr, server());
    std::string books = TESTjoin(dir, "books");
    ASSERT_EQ(0, OSmakeDirs(books.c_str()) < 0 ? 1 : 0);
    ASSERT_TRUE(BOOKTESTwrite(books, "b", "<R><P KIND=warn>x</><Q>y</></>"));
    EtBook *b = ETopenBook(books.c_str(), "b", 0);
    ASSERT_NE(nullptr, b);
    std::string sheetPath = TESTjoin(dir, "s.v");
    ASSERT_TRUE(TESTwriteFile(sheetPath, "<sheet levels=3>\n"
                                         "<style name=P><text-before>IF(ATTR(KIND),TAG(),none)</text-before>"
                                         "<text-after>LOOKHERE()</text-after></style>\n"
                                         "<style name=Q><text-before>IF(ATTR(KIND),TAG(),none)</text-before>"
                                         "</style>\n</sheet>\n"));
    ASSERT_EQ(0, SXLADDPROPERTYVALUEFUNCTION(ctx, "LOOKHERE", _currentValues));
    EXPECT_EQ(-1, SXLADDPROPERTYVALUEFUNCTION(ctx, "LOOKHERE", _currentValues)); // refused twice
    StyleSheet *sheet = STYload(dir.c_str(), sheetPath.c_str());
    ASSERT_NE(nullptr, sheet);
    _valuesContext = ctx;
    Eid p = ETnextPreorder(b, 1), q = 0;
    for (Eid e = 1; e && e <= b->elementCount; e = ETnextPreorder(b, e))
        if (strcmp(ETgetName(b, e), "Q") == 0) q = e;
    ASSERT_NE(0u, q);
    ComputedStyle *sp = STYgetStyle(sheet, nullptr, b, p);
    ComputedStyle *sq = STYgetStyle(sheet, nullptr, b, q);
    ASSERT_NE(nullptr, sp);
    ASSERT_NE(nullptr, sq);
    EXPECT_STREQ("P", STYstring(sp, STY_TEXT_BEFORE));
    EXPECT_STREQ("none", STYstring(sq, STY_TEXT_BEFORE));
    EXPECT_STREQ("seen", STYstring(sp, STY_TEXT_AFTER));
    // The evaluation's document is held by no open book of the context.
    EXPECT_EQ(nullptr, _valuesBook);
    EXPECT_EQ("b", _valuesName);
    EXPECT_EQ(p, _valuesElement);
    STYdestroy(sheet);
    ETcloseBook(b);
}

// ---- Error routing -----------------------------------------------------------------

TEST_F(SxlTest, ReportsReachTheirSinks)
{
    enum { LOG = 1, FILE_ = 2, FRAME = 4, SLOT3 = 8, GLOBAL = 16 };
    struct Row {
        int set;          // sinks set up
        int number;
        int reached;      // sinks that saw the report
        bool toStderr;
    } rows[] = {
        {LOG | FILE_ | FRAME | SLOT3 | GLOBAL, 1500, LOG | FILE_ | FRAME | SLOT3, false},
        {LOG | FILE_ | FRAME | SLOT3 | GLOBAL, 6500, LOG | FILE_ | FRAME | SLOT3, false},
        {LOG | FILE_ | FRAME | GLOBAL, 2500, LOG | FILE_ | FRAME | GLOBAL, false},
        {FILE_ | GLOBAL, 6500, FILE_ | GLOBAL, false},
        {FILE_, 1500, FILE_, true},
        {FILE_, 2500, FILE_, false},
        {FILE_, 6500, FILE_, true},
        {0, 1500, 0, true},
        {0, 2500, 0, false},
        {0, 6500, 0, true},
    };
    ASSERT_NE(nullptr, server());
    const char *privateDir = ctx->privateDir;
    char path[PATH_SIZE];
    ASSERT_NE(nullptr, _SXLerrorLogPath(ctx, path, sizeof path));
    EXPECT_EQ(priv + (TESTisWin64() ? "\\" : "\\") + "svnix.0", std::string(path));
    for (const Row &r : rows) {
        _seen.clear();
        OSremove(path);
        ctx->errorLogWindow = r.set & LOG ? new FakeLog : nullptr;
        ctx->mainFrame = r.set & FRAME ? new FakeFrame : nullptr;
        ctx->privateDir = r.set & FILE_ ? privateDir : nullptr;
        SXLSETERRCALLBACK(ctx, r.set & SLOT3 ? _slot3 : nullptr, 42);
        SXLSETERRCALLBACK(nullptr, r.set & GLOBAL ? _global : nullptr, 0);
        std::string text = "report " + std::to_string(r.number);
        testing::internal::CaptureStderr();
        _SXLerrorSink((intptr_t)ctx, "Test", text.c_str(), r.number);
        _SXLerrorSink((intptr_t)ctx, "Test", text.c_str(), r.number);
        std::string err = testing::internal::GetCapturedStderr();
        std::string where = "row " + std::to_string(r.set) + "/" + std::to_string(r.number);

        std::vector<std::string> want;
        for (int i = 0; i < 2; i++) {
            if (r.reached & LOG) {
                want.push_back("log:" + text);
                want.push_back("log:\n");
            }
            if (r.reached & FRAME) want.push_back("frame:" + std::to_string(r.number) + ":" + text);
            if (r.reached & SLOT3) want.push_back("slot3:42:" + std::to_string(r.number) + ":" + text);
            if (r.reached & GLOBAL) want.push_back("global:ctx:" + std::to_string(r.number) + ":" + text);
        }
        EXPECT_EQ(want, _seen) << where;
        ctx->privateDir = privateDir;
        if (r.reached & FILE_) EXPECT_EQ(text + "\r\n" + text + "\r\n", _readOs(path)) << where;
        else EXPECT_EQ(0, OSfileType(path)) << where;
        EXPECT_EQ(r.toStderr ? text + "\n" + text + "\n" : "", err) << where;
        delete ctx->errorLogWindow;
        delete ctx->mainFrame;
        ctx->errorLogWindow = nullptr;
        ctx->mainFrame = nullptr;
    }
    // Before any context, a report of 2000..5999 goes nowhere at all.
    SXLDESTROYCONTEXT(ctx);
    ctx = nullptr;
    SXLSETERRCALLBACK(nullptr, nullptr, 0);
    testing::internal::CaptureStderr();
    _SXLerrorSink(0, "Test", "quiet", 2500);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // The log file of a run goes with its context.
    EXPECT_EQ(0, OSfileType(path));
}

TEST_F(SxlTest, ReportsThroughTheErrorSystemReachTheContextAndItsLogFile)
{
    ASSERT_NE(nullptr, server());
    SXLSETERRCALLBACK(ctx, _slot3, 1);
    ERRreport(ctx->err, SXL_ERR_NO_DATA_DIR);
    ASSERT_EQ(1u, _seen.size());
    EXPECT_NE(std::string::npos, _seen[0].find(":6260:")) << _seen[0];
    EXPECT_NE(std::string::npos, _seen[0].find("temporary directory")) << _seen[0];
    char path[PATH_SIZE];
    ASSERT_NE(nullptr, _SXLerrorLogPath(ctx, path, sizeof path));
    std::string logged = _readOs(path);
    EXPECT_NE(std::string::npos, logged.find("temporary directory"));
    EXPECT_EQ(logged.size() - 2, logged.find("\r\n")); // one line
}

TEST_F(SxlTest, ErrorBoxCapitalisesEndsWithAPeriodAndCutsLongTexts)
{
    std::string errs = TESTjoin(dir, "errors.txt");
    ASSERT_TRUE(TESTwriteFile(errs, "7001 the book %s is closed\n7002 %s and %s\n7003 %s\n"));
    // Without a GUI object nothing is shown.
    ASSERT_NE(nullptr, server());
    ERRsetErrorsFile(errs.c_str());
    OSsetMessageBox(_boxHook);
    _SXLerrorBox(ctx, 7001, "guide");
    EXPECT_TRUE(_boxes.empty());
    SXLDESTROYCONTEXT(ctx);

    ctx = SXLNEWCONTEXTFROMGUI("test", "Test", data.c_str(), priv.c_str(), pub.c_str(), 0, nullptr);
    ASSERT_NE(nullptr, ctx);
    ASSERT_NE(nullptr, ctx->errorNotice);
    ERRsetErrorsFile(errs.c_str());
    OSsetMessageBox(_boxHook);
    _SXLerrorBox(ctx, 7001, "guide");
    _SXLerrorBox(ctx, 7002, std::string(200, 'x').c_str(), std::string(200, 'z').c_str()); // 405 characters
    _SXLerrorBox(ctx, 7003, std::string(253, 'y').c_str()); // 254 with the period: fits
    _SXLerrorBox(ctx, 7003, 12);                            // does not fit: shown as written
    ASSERT_EQ(4u, _boxes.size());
    EXPECT_EQ("The book guide is closed.", _boxes[0]);
    EXPECT_EQ(255u, _boxes[1].size());
    EXPECT_EQ("X" + std::string(199, 'x') + " and " + std::string(47, 'z') + "...", _boxes[1]);
    EXPECT_EQ("Y" + std::string(252, 'y') + ".", _boxes[2]);
    EXPECT_EQ("%s.", _boxes[3]);
    // The box is not a report: no sink saw it.
    EXPECT_TRUE(_seen.empty());
}

TEST_F(SxlTest, ErrorWindowMakesTheRunsLogFileAndNeedsAMainFrame)
{
    // Without a GUI object: 2, and no file is made.
    ASSERT_NE(nullptr, server());
    char path[PATH_SIZE];
    ASSERT_NE(nullptr, _SXLerrorLogPath(ctx, path, sizeof path));
    EXPECT_EQ(2, SXLSHOWERRORWINDOW(ctx));
    EXPECT_NE(1, OSfileType(path));
    SXLDESTROYCONTEXT(ctx);
    // With one the run's file exists afterwards, empty before any report; a
    // window needs the main frame (the window tests show it), so 2 here.
    ctx = SXLNEWCONTEXTFROMGUI("test", "Test", data.c_str(), priv.c_str(), pub.c_str(), 0, nullptr);
    ASSERT_NE(nullptr, ctx);
    ASSERT_NE(nullptr, _SXLerrorLogPath(ctx, path, sizeof path));
    EXPECT_NE(1, OSfileType(path));
    EXPECT_EQ(2, SXLSHOWERRORWINDOW(ctx));
    EXPECT_EQ(1, OSfileType(path));
    EXPECT_EQ("", _readOs(path));
    EXPECT_EQ(nullptr, ctx->errorLogWindow);
}

TEST_F(SxlTest, ServerWithoutDirectoriesUsesTheTemporaryDirectoryOnce)
{
    // Natively "\TMP" would be the host's root: the data directory alone is
    // left out here; the windows build checks all three on drive C:.
    SXLSETERRCALLBACK(nullptr, _global, 0);
    ctx = SXLNEWCONTEXTSERVER(nullptr, priv.c_str(), pub.c_str(), 0);
    ASSERT_NE(nullptr, ctx);
    EXPECT_STREQ("\\TMP", ctx->dataDir);
    ASSERT_EQ(1u, _seen.size());
    EXPECT_NE(std::string::npos, _seen[0].find(":6260:"));
    SXLDESTROYCONTEXT(ctx);
    _seen.clear();
    ctx = SXLNEWCONTEXTSERVER("", priv.c_str(), pub.c_str(), 0);
    ASSERT_NE(nullptr, ctx);
    EXPECT_EQ(1u, _seen.size());
}

TEST_F(SxlTest, OptionsKeepCopiesOfTheirTexts)
{
    ASSERT_NE(nullptr, server());
    char text[] = "reader";
    SXLSETOPTION(ctx, 6, (intptr_t)text);
    text[0] = 'X';
    EXPECT_STREQ("reader", (const char *)SXLGETOPTION(ctx, 6));
    SXLSETOPTION(ctx, 4, 3);
    SXLSETOPTION(ctx, 7, 9);
    EXPECT_EQ(3, SXLGETOPTION(ctx, 4));
    EXPECT_EQ(0, SXLGETOPTION(ctx, 7));
    EXPECT_STREQ("", SXLSETBOOKDATABASES(ctx, nullptr));
}

TEST_F(SxlTest, ReadOptionCutsToTheBufferAndOptionsOneToThreeFollowThePreferences)
{
    std::string ini = TESTjoin(dir, "opts.ini");
    ASSERT_TRUE(TESTwriteFile(ini, "[svnix]\nLONG=abcdefghijklmnopqrst\nEMPTY=\n"
                                   "[Searching]\nSearches with Diacritics=1\n"));
    ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    ASSERT_NE(nullptr, ctx = SXLNEWCONTEXTFROMGUI("test", "Test", data.c_str(), priv.c_str(), pub.c_str(), 0,
                                                  nullptr));
    char buf[8];
    EXPECT_EQ(0, SXLREADOPTION(ctx, "opts.ini", "svnix", "LONG", buf, sizeof buf));
    EXPECT_STREQ("abcdefg", buf);
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(-1, SXLREADOPTION(ctx, "opts.ini", "svnix", "EMPTY", buf, sizeof buf));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(-1, SXLREADOPTION(ctx, "opts.ini", "svnix", "MISSING", buf, sizeof buf));
    // Read from the preferences on every get; a set stores the low 16 bits there.
    EXPECT_EQ(1, SXLGETOPTION(ctx, 2));
    EXPECT_EQ(0, SXLGETOPTION(ctx, 3));
    SXLSETOPTION(ctx, 3, 0x10005);
    EXPECT_EQ(5, SXLGETOPTION(ctx, 3));
    SXLSETOPTION(ctx, 3, 0); // back to the table default for the tests after
    SXLDESTROYCONTEXT(ctx);
    // A server context has no preferences: options keep what was set.
    ctx = server();
    ASSERT_NE(nullptr, ctx);
    SXLSETOPTION(ctx, 2, 7);
    EXPECT_EQ(7, SXLGETOPTION(ctx, 2));
}

} // namespace
