// Books of the SXL interface and the stylesheet loader, in-process: the
// database search, opening once per context, the cached open and close, a
// failure at every step of the open, the stylesheet copies from the views and
// the cache of five, and the split of an element's inline script.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "bookstore/annot.h"
#include "bookstore/etnav.h"
#include "bookstore/idxw.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/path.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/api/leakcheck.h"
#include "tests/support/testenv.h"
#include "winframe/fonts.h"


namespace {

int64_t _clockOffset = 0;
int64_t _shiftedClock() { return (int64_t)time(nullptr) + _clockOffset; }

int _closed = 0;
intptr_t _onClose(_SXLBOOK *, intptr_t data, intptr_t, intptr_t)
{
    _closed += (int)data;
    return 0;
}

const char *const SHEET = "<sheet>\n<style name=P><script>QOR-Raster   filename=a.pbm title=x</script></style>\n"
                          "<style name=Q><font-size>12</font-size></style>\n</sheet>\n";

class SxlBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _closed = 0;
        dir = TESTscratchDir("sxlbook");
        db1 = TESTjoin(dir, "db1");
        db2 = TESTjoin(dir, "db2");
        emptyData = TESTjoin(dir, "nodata");
        for (const std::string &d : {db1, db2, emptyData}) ASSERT_GE(OSmakeDirs(d.c_str()), 0);
        ASSERT_TRUE(BOOKTESTwrite(db2, "b", "<R><P>x</><Q>y</></>"));
        ASSERT_TRUE(BOOKTESTwrite(db1, "other", "<R><P>z</></>"));
        styles = TESTjoin(TESTjoin(TESTjoin(db2, "BOOKS"), "b"), "STYLES");
        ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "fulltext.V"), SHEET));
        data = TESTsourcePath("sample/data");
    }
    void TearDown() override
    {
        SXLDESTROYCONTEXT(ctx);
        OSsetClock(nullptr);
        OSsetAllocFailAfter(-1);
        _clockOffset = 0;
    }
    _SXLCONTEXT *server(const std::string &dataDir = "")
    {
        ctx = SXLNEWCONTEXTSERVER((dataDir.empty() ? data : dataDir).c_str(), TESTjoin(dir, "p").c_str(),
                                  TESTjoin(dir, "q").c_str(), 0);
        return ctx;
    }
    std::string bookKey(const std::string &db, const std::string &name) { return db + "|" + name; }
    std::string dir, db1, db2, styles, data, emptyData;
    _SXLCONTEXT *ctx = nullptr;
};

// ---- Database search and opening ------------------------------------------------------

TEST_F(SxlBookTest, DatabaseSearchTriesEveryTokenAtSemicolonsAndEquals)
{
    ASSERT_NE(nullptr, server());
    struct {
        std::string list;
        const char *expected; // database found, NULL: none
    } rows[] = {
        {"a;name=" + db2, "db2"},         // book only in the second entry
        {db2 + "=elsewhere", "db2"},      // the name before "=" is a directory too
        {db1 + ";" + db2, "db2"},         // db1 exists but does not hold the book
        {"", nullptr},                    // no list
        {";;=;", nullptr},                // only separators
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.list);
        SXLSETBOOKDATABASES(ctx, r.list.c_str());
        _SXLBOOK *b = SXLNEWBOOK(ctx, nullptr, "b", nullptr, 0, 0);
        if (!r.expected) {
            EXPECT_EQ(nullptr, b);
            EXPECT_EQ(SXL_STATUS_NO_BOOK, SXLGETERROR(ctx));
            continue;
        }
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(db2, std::string(SXLINQBOOKDBASE(b)));
        EXPECT_STREQ("b", SXLINQBOOKNAME(b));
        EXPECT_EQ(ctx, SXLINQCONTEXT(b));
        EXPECT_EQ(b, SXLGETBOOK(ctx, nullptr, "b")); // any database
        EXPECT_EQ(b, SXLGETBOOK(ctx, db2.c_str(), "b"));
        EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db1.c_str(), "b"));
        SXLDESTROYBOOK(b);
    }
}

TEST_F(SxlBookTest, ABookOpensOncePerContextAndCachedOpensShareIt)
{
    ASSERT_NE(nullptr, server());
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", _onClose, 5, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0));
    EXPECT_EQ(SXL_STATUS_BOOK_OPEN, SXLGETERROR(ctx));
    SXLSETBOOKDATABASES(ctx, db2.c_str());
    EXPECT_EQ(nullptr, SXLNEWBOOK(ctx, nullptr, "b", nullptr, 0, 0)); // found by name, open already
    EXPECT_EQ(SXL_STATUS_BOOK_OPEN, SXLGETERROR(ctx));

    EXPECT_EQ(b, SXLOPENCACHEDBOOK(ctx, db2.c_str(), "b"));
    EXPECT_EQ(b, SXLOPENCACHEDBOOK(ctx, nullptr, "b"));
    EXPECT_EQ(2, b->useCount);
    EXPECT_EQ(0, SXLCLOSECACHEDBOOK(b));
    EXPECT_EQ(b, SXLGETBOOK(ctx, db2.c_str(), "b"));
    EXPECT_EQ(0, _closed);
    EXPECT_EQ(0, SXLCLOSECACHEDBOOK(b)); // the last opener closes it
    EXPECT_EQ(5, _closed);
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db2.c_str(), "b"));

    // The key stays with value 0; opening again fills it.
    std::string key = bookKey(db2, "b");
    bool keyKept = false;
    const char *k;
    intptr_t v;
    ASSERT_TRUE(HASHfirst(ctx->openBooks));
    while (HASHnext(ctx->openBooks, &k, &v))
        if (key == k) keyKept = v == 0;
    EXPECT_TRUE(keyKept);
    _SXLBOOK *again = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ((intptr_t)again, HASHget(ctx->openBooks, key.c_str()));

    // A book of use count 0 closes at once.
    EXPECT_EQ(0, SXLCLOSECACHEDBOOK(again));
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, nullptr, "b"));
    EXPECT_EQ(-1, SXLLOADTOC(1, 2));
}

TEST_F(SxlBookTest, OpenedBookCarriesItsVariablesAndReportsAMissingIndex)
{
    ASSERT_NE(nullptr, server());
    BookTestReports reports;
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(reports.has(SXL_ERR_NO_INDEX)); // and still it opens
    EXPECT_EQ(nullptr, b->index);
    EXPECT_NE(nullptr, b->annotations);
    EXPECT_STREQ("b", b->title);
    char path[PATH_SIZE];
    PATHformat(path, PATH_BOOK, db2.c_str(), "b");
    EXPECT_STREQ(path, (const char *)HASHget(b->variables, "book_dir"));
    PATHformat(path, PATH_BOOK_FIGURES, db2.c_str(), "b");
    EXPECT_STREQ(path, (const char *)HASHget(b->variables, "fig_dir"));
    EXPECT_STREQ("b", (const char *)HASHget(b->variables, "book_name"));
    EXPECT_EQ(db2, std::string((const char *)HASHget(b->variables, "coll_dir")));
    // An open book left open is destroyed with the context (LSan checks its pool).
}

TEST_F(SxlBookTest, OpeningLoadsThePrivateFileAndEveryUsersPublicFile)
{
    ASSERT_NE(nullptr, server());
    // Files as the annotation module writes them: one private note of the
    // current user, public ones of two users, one of another book.
    struct File {
        int catalog;
        const char *root, *user, *book, *title;
    } files[] = {
        {PATH_ANNOT_CATALOG_PRIVATE, ctx->privateDir, OSuserName(), "b", "mine"},
        {PATH_ANNOT_CATALOG_PUBLIC, ctx->publicDir, "ann", "b", "ann's"},
        {PATH_ANNOT_CATALOG_PUBLIC, ctx->publicDir, "bob", "b", "bob's"},
        {PATH_ANNOT_CATALOG_PUBLIC, ctx->publicDir, "bob", "other", "not this book"},
    };
    for (const File &f : files) {
        AnnotSet *set = ANNOTnewSet(nullptr, f.book, 0);
        ASSERT_NE(nullptr, set);
        ASSERT_EQ(0, ANNOTadd(set, 2, f.title, f.user, 1, 0, "note", "", ""));
        char path[PATH_SIZE], folder[PATH_SIZE];
        PATHformat(path, f.catalog, f.root, f.user, f.book);
        PATHformat(folder, f.catalog == PATH_ANNOT_CATALOG_PRIVATE ? PATH_ANNOT_SET_PRIVATE : PATH_ANNOT_SET_PUBLIC,
                   f.root, f.user, f.book);
        ASSERT_GE(OSmakeDirs(folder), 0);
        ASSERT_EQ(0, ANNOTsave(set, path, 7)); // every owner's annotations
        ANNOTfreeSet(set);
    }
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    std::vector<std::string> titles;
    const char *title, *owner;
    int16_t access;
    int64_t time;
    for (int n = 1; ANNOTgetNth(b->annotations, 2, n, &title, &owner, &access, &time, nullptr, nullptr, nullptr); n++)
        titles.push_back(title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ((std::vector<std::string>{"ann's", "bob's", "mine"}), titles);
}

TEST_F(SxlBookTest, AFailedOpenDestroysThePartBuiltBook)
{
    ASSERT_NE(nullptr, server());
    int32_t start = OSblockCount();
    EXPECT_EQ(nullptr, SXLNEWBOOK(ctx, db1.c_str(), "b", nullptr, 0, 0)); // no element directory
    EXPECT_EQ(SXL_STATUS_NO_BOOK, SXLGETERROR(ctx));
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db1.c_str(), "b"));
    EXPECT_EQ(start, OSblockCount());

    // Another book stays open, so the book store's shared buffers exist
    // throughout; one open and destroy first: the book's key and its interned texts stay
    // with the context, so every failed open afterwards must end at this count.
    ASSERT_NE(nullptr, SXLNEWBOOK(ctx, db1.c_str(), "other", nullptr, 0, 0));
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    SXLDESTROYBOOK(b);
    // And one report of a failed allocation, which loads the error texts.
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0));
    OSsetAllocFailAfter(-1);
    b = nullptr;
    int n = 0;
    for (; n < 400 && !b; n++) {
        OSsetAllocFailAfter(n);
        b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
        OSsetAllocFailAfter(-1);
        if (!b) {
            EXPECT_EQ(nullptr, SXLGETBOOK(ctx, nullptr, "b")) << n;
            // The part-built book's pool and files are gone. (The block
            // counter cannot tell: failed allocations move it, and the book
            // store keeps caches of its own across opens.)
            EXPECT_EQ(0, _leaksNow()) << n;
        }
    }
    ASSERT_NE(nullptr, b) << "never opened";
    EXPECT_GT(n, 3);
    SXLDESTROYBOOK(b);
}

// ---- Stylesheets ----------------------------------------------------------------------

TEST_F(SxlBookTest, SecondViewGetsACopyAndUnchangedSheetsComeFromTheCacheOfFive)
{
    _clockOffset = 100; // the context is made after every file was written
    OSsetClock(_shiftedClock);
    ASSERT_NE(nullptr, server());
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    const char *tv = PATHtemplate(PATH_STYLE_V, nullptr);

    // A view that holds the sheet: the next load is a copy of it.
    _SXLVIEW view{};
    char key[PATH_SIZE];
    view.book = b;
    view.styleSheet = _SXLloadStyleSheet(b, "fulltext", tv, key, 0);
    ASSERT_NE(nullptr, view.styleSheet);
    EXPECT_STREQ("\\fulltext.V", key);
    strcpy(view.styleFile, key);
    ASSERT_TRUE(HASHput(b->views, "fulltext|1", (intptr_t)&view));
    EXPECT_EQ(&view, SXLGETVIEW(ctx, nullptr, "b", "fulltext", 1));
    EXPECT_EQ(nullptr, SXLGETVIEW(ctx, nullptr, "b", "fulltext", 2));
    EXPECT_TRUE(_SXLisLive(ctx, b, &view));

    // The file is gone: only a copy (of the view's sheet, then of the cache) can serve.
    ASSERT_EQ(0, OSremove(TESTjoin(styles, "fulltext.V").c_str()));
    StyleSheet *second = _SXLloadStyleSheet(b, "fulltext", tv, nullptr, 0);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(view.styleSheet, second);
    STYdestroy(view.styleSheet); // the first view goes; the copy stands alone
    HASHforgetValue(b->views, (intptr_t)&view);
    EXPECT_FALSE(_SXLisLive(ctx, b, &view));
    Eid q = 0;
    for (Eid e = 1; e && e <= b->book->elementCount; e = ETnextPreorder(b->book, e))
        if (strcmp(ETgetName(b->book, e), "Q") == 0) q = e;
    ComputedStyle *s = STYgetStyle(second, nullptr, b->book, q);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(12, STYpoints(s, STY_FONT_SIZE));
    STYdestroy(second);
    StyleSheet *cached = _SXLloadStyleSheet(b, "fulltext", tv, nullptr, 0);
    EXPECT_NE(nullptr, cached) << "not taken from the context's cache";
    STYdestroy(cached);

    // Five more distinct sheets: the first leaves the cache.
    for (int i = 0; i < 5; i++) {
        std::string name = "s" + std::to_string(i);
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, name + ".V"), SHEET));
        StyleSheet *sheet = _SXLloadStyleSheet(b, name.c_str(), tv, nullptr, 0);
        ASSERT_NE(nullptr, sheet) << name;
        STYdestroy(sheet);
    }
    EXPECT_EQ(5, ILISTcount(ctx->styleCache));
    BookTestReports reports;
    EXPECT_EQ(nullptr, _SXLloadStyleSheet(b, "fulltext", tv, nullptr, 0));
    EXPECT_TRUE(reports.has(SXL_ERR_NO_STYLESHEET));
    SXLDESTROYBOOK(b);
}

// A font host whose fonts come out `extra` device units taller than asked.
class LargerFonts : public PfontHost {
public:
    int32_t extra = 0;
    int32_t asked = 0;
    intptr_t createFont(const PlogFont &f) override
    {
        asked = f.height < 0 ? -f.height : f.height;
        return 1;
    }
    void deleteFont(intptr_t) override {}
    bool measure(intptr_t, PtextMetric *m) override
    {
        *m = PtextMetric{};
        m->height = asked + extra;
        m->ascent = m->height * 3 / 4;
        m->descent = m->height - m->ascent;
        return true;
    }
    int32_t textWidth(intptr_t, const char *, int32_t length) override { return length * 7; }
    int mappingMode() override { return 1; }
    double unitsPerPoint() override { return 1.0; }
};

TEST_F(SxlBookTest, ARealizedFontLargerThanAskedSetsTheStylesSizeAndSpacing)
{
    ASSERT_NE(nullptr, server());
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    Eid q = 0;
    for (Eid e = 1; e && e <= b->book->elementCount; e = ETnextPreorder(b->book, e))
        if (strcmp(ETgetName(b->book, e), "Q") == 0) q = e;
    const char *tv = PATHtemplate(PATH_STYLE_V, nullptr);
    struct Case {
        int32_t extra;
        bool larger;
    } cases[] = {{0, false}, {6, true}};
    for (const Case &k : cases) {
        LargerFonts host;
        host.extra = k.extra;
        Pfonts fonts(&host, false);
        ctx->fonts = &fonts;
        StyleSheet *sheet = _SXLloadStyleSheet(b, "fulltext", tv, nullptr, 0);
        ASSERT_NE(nullptr, sheet);
        ComputedStyle *s = STYgetStyle(sheet, nullptr, b->book, q);
        ASSERT_NE(nullptr, s);
        int32_t line = 0, actual = 0;
        bool larger = fonts.actualSize(STYstring(s, STY_FONT_FAMILY), STYstring(s, STY_CHARSET),
                                       STYkeyword(s, STY_FONT_WEIGHT), STYkeyword(s, STY_FONT_SLANT), 12, 0,
                                       &line, &actual);
        EXPECT_EQ(k.larger, larger) << k.extra;
        EXPECT_EQ(k.larger ? actual : 12, STYpoints(s, STY_FONT_SIZE)) << k.extra;
        if (k.larger) {
            EXPECT_GT(STYpoints(s, STY_FONT_SIZE), 12);
        }
        STYdestroy(sheet);
        ctx->fonts = nullptr;
    }
}

TEST_F(SxlBookTest, SheetsChangedAfterTheContextWasMadeAreReadEveryTime)
{
    _clockOffset = -100; // every file is newer than the context
    OSsetClock(_shiftedClock);
    ASSERT_NE(nullptr, server());
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    const char *tv = PATHtemplate(PATH_STYLE_V, nullptr);
    StyleSheet *first = _SXLloadStyleSheet(b, "fulltext", tv, nullptr, 0);
    ASSERT_NE(nullptr, first);
    STYdestroy(first);
    EXPECT_TRUE(!ctx->styleCache || ILISTcount(ctx->styleCache) == 0);
    ASSERT_EQ(0, OSremove(TESTjoin(styles, "fulltext.V").c_str()));
    BookTestReports reports;
    EXPECT_EQ(nullptr, _SXLloadStyleSheet(b, "fulltext", tv, nullptr, 0));
    EXPECT_TRUE(reports.has(SXL_ERR_NO_STYLESHEET));

    // A name that carries its extension is found under the bare name.
    ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "x.v"), SHEET));
    StyleSheet *bare = _SXLloadStyleSheet(b, "x.v", tv, nullptr, 0);
    EXPECT_NE(nullptr, bare);
    STYdestroy(bare);
    SXLDESTROYBOOK(b);
}

TEST_F(SxlBookTest, NoStylesheetDirectoryReportsTheName)
{
    ASSERT_NE(nullptr, server(emptyData));
    ASSERT_TRUE(BOOKTESTwrite(db1, "plain", "<R><P>z</></>"));
    _SXLBOOK *b = SXLNEWBOOK(ctx, db1.c_str(), "plain", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    BookTestReports reports;
    EXPECT_EQ(nullptr, _SXLloadStyleSheet(b, "fulltext", PATHtemplate(PATH_STYLE_V, nullptr), nullptr, 0));
    EXPECT_TRUE(reports.has(SXL_ERR_NO_STYLESHEET));
    EXPECT_EQ(nullptr, _SXLloadStyleSheet(nullptr, "fulltext", "%s\\%s.V", nullptr, 0));
}

// ---- Element scripts -------------------------------------------------------------------

TEST_F(SxlBookTest, ScriptTextSplitsIntoTypeAndArgument)
{
    struct {
        const char *text;
        int16_t size;
        const char *type, *argument;
    } rows[] = {
        {"qor-raster filename=a.pbm", 64, "qor-raster", "filename=a.pbm"},
        {"QOR-Vector   a=1  b=2", 64, "qor-vector", "a=1  b=2"},
        {"single", 64, "single", ""},
        {"  lead x", 64, "lead", "x"},
        {"qor-raster filename=a.pbm", 8, "qor-ras", "filenam"},
        {"", 16, "", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        char type[80], argument[80];
        memset(type, 'Z', sizeof type);
        memset(argument, 'Z', sizeof argument);
        _SXLsplitScript(r.text, type, argument, r.size);
        EXPECT_STREQ(r.type, type);
        EXPECT_STREQ(r.argument, argument);
        for (int i = (int)strlen(argument); i < r.size; i++) EXPECT_EQ('\0', argument[i]) << i;
        EXPECT_EQ('Z', argument[r.size]); // never past the size
    }
    // The type is limited to 63 characters whatever the size.
    std::string longWord(100, 'w');
    char type[128], argument[128];
    _SXLsplitScript((longWord + " a").c_str(), type, argument, 128);
    EXPECT_EQ(63u, strlen(type));
    EXPECT_STREQ("a", argument);
}

TEST_F(SxlBookTest, ElementScriptComesFromTheViewsStylesheet)
{
    ASSERT_NE(nullptr, server());
    _SXLBOOK *b = SXLNEWBOOK(ctx, db2.c_str(), "b", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    _SXLVIEW view{};
    view.book = b;
    view.styleSheet = _SXLloadStyleSheet(b, "fulltext", PATHtemplate(PATH_STYLE_V, nullptr), nullptr, 0);
    ASSERT_NE(nullptr, view.styleSheet);
    Eid p = 0, q = 0;
    for (Eid e = 1; e && e <= b->book->elementCount; e = ETnextPreorder(b->book, e)) {
        if (strcmp(ETgetName(b->book, e), "P") == 0) p = e;
        if (strcmp(ETgetName(b->book, e), "Q") == 0) q = e;
    }
    char type[64] = "keep", argument[64] = "keep";
    EXPECT_EQ(nullptr, SXLGETELEMENTSCRIPT(&view, q, type, argument, 64));
    EXPECT_EQ(-1, _SXLgetElementScript(&view, b, b, view.styleSheet, q, type, argument, 64));
    EXPECT_STREQ("keep", type);
    EXPECT_STREQ("keep", argument);
    EXPECT_EQ(type, SXLGETELEMENTSCRIPT(&view, p, type, argument, 64));
    EXPECT_STREQ("qor-raster", type);
    EXPECT_STREQ("filename=a.pbm title=x", argument);
    memset(type, 0, sizeof type);
    EXPECT_EQ(0, _SXLgetElementScript(&view, b, b, view.styleSheet, p, type, argument, 64));
    EXPECT_STREQ("qor-raster", type);
    EXPECT_EQ(nullptr, SXLGETELEMENTSCRIPT(nullptr, p, type, argument, 64));
    STYdestroy(view.styleSheet);
    SXLDESTROYBOOK(b);
}


// A help topic is a comma-separated list: the longest run of its items that
// is an element's ID wins, the whole list first, then its tails, then the
// list without its last item; a topic nobody carries gives element 1.
TEST_F(SxlBookTest, HelpTopicsFindTheLongestRunOfTheirItems)
{
    ASSERT_TRUE(BOOKTESTwrite(db1, "h", "<R><S ID=a>x</><S ID=b>y</><S ID=\"b,c\">z</><S ID=c>w</></>"));
    ASSERT_TRUE(IDXWbuildBook(db1.c_str(), "h"));
    ASSERT_NE(nullptr, server());
    _SXLBOOK *b = SXLNEWBOOK(ctx, db1.c_str(), "h", nullptr, 0, 0);
    ASSERT_NE(nullptr, b);
    auto id = [&](const char *topic) {
        char text[16] = "";
        Eid e = _SXLtopicElement(b, topic);
        ETgetAttribute(b->book, e, "ID", text, sizeof text, nullptr);
        return e == 1 ? std::string("(root)") : std::string(text);
    };
    struct {
        const char *topic, *found;
    } cases[] = {
        {"b,c", "b,c"},       // the whole list before its items
        {"x,b,c", "b,c"},     // then its tails
        {"c,x", "c"},         // then the list without its last item
        {"a,b,x", "b"},       // the shortened list's tails before its first item alone
        {"x,y", "(root)"}, {"", "(root)"}, {"B", "(root)"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.found, id(c.topic)) << c.topic;
    EXPECT_EQ(0u, SXLGETELEMENT(b, "ID", "nobody"));
    EXPECT_EQ(0u, SXLGETELEMENT(b, "ID", ""));
    // Without a GUI object there is no help book: box 2258 and -1.
    EXPECT_EQ(-1, _SXLhelpTopic(ctx, "a"));
    EXPECT_EQ(-1, _SXLhelpTopic(ctx, "ReaderGuide"));
    SXLDESTROYBOOK(b);
}

} // namespace
