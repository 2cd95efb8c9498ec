// A book's active view and script evaluation in a book, in-process over
// bare panes: setting and inquiring the active view, the book window's
// activation, the choice of another view when the active one dies, the
// book window's print event printing the view's root on a recording printer,
// and closing a book or its window while a print runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/print/sxlprintint.h"
#include "api/sxl.h"
#include "api/sxlactive.h"
#include "api/sxlview.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/api/viewbook.h"
#include "tests/support/testenv.h"
#include "tests/views/prnfake.h"

namespace {

int _windowsGone = 0;
class BareWindow : public NullBookWindow {
public:
    ~BareWindow() override { _windowsGone++; }
};

DeviceLog *_log = nullptr;
PrintDevice *_makeDevice() { return new RecordingDevice(_log); }

class SxlActiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TESTscratchDir("sxlactive");
        db = TESTjoin(dir, "db");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        // Elements: 1 R, 2 S, 3 "first", 4 S, 5 "second", 6 S, 7 "third".
        for (const char *name : {"b", "c"}) {
            ASSERT_TRUE(BOOKTESTwrite(db, name, "<R><S>first</><S>second</><S>third</></>"));
            std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), name), "STYLES");
            ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
            const char *sheet = "<sheet>\n<style name=S><break-before>line</break-before></style>\n</sheet>\n";
            for (const char *f : {"fulltext.V", "print.PV"}) ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, f), sheet));
        }
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                  TESTjoin(dir, "q").c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        other = SXLNEWBOOK(ctx, db.c_str(), "c", nullptr, 0, 0);
        ASSERT_TRUE(book && other);
    }
    void TearDown() override
    {
        SXLDESTROYCONTEXT(ctx);
        _SXLsetPrintDeviceMaker(nullptr);
        _log = nullptr;
    }
    _SXLVIEW *make(_SXLBOOK *b, Eid root = 1, int32_t flags = 0)
    {
        return _SXLbuildView(b, new BareWindow, new NullTextPane, nullptr, "fulltext", root, nullptr, 0, flags);
    }
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr, *other = nullptr;
};

TEST_F(SxlActiveTest, SetAndInquireTakeOnlyTheBooksOwnLiveViews)
{
    EXPECT_EQ(nullptr, SXLINQACTIVEVIEW(nullptr));
    EXPECT_EQ(nullptr, SXLINQACTIVEVIEW(book));
    _SXLVIEW *a = make(book), *elsewhere = make(other);
    ASSERT_TRUE(a && elsewhere);
    EXPECT_EQ(0, SXLSETACTIVEVIEW(book, a));
    EXPECT_EQ(a, SXLINQACTIVEVIEW(book));
    // A view of another book, or no view handle at all, leaves it as it is.
    EXPECT_EQ(-1, SXLSETACTIVEVIEW(book, elsewhere));
    _SXLVIEW junk = {};
    EXPECT_EQ(-1, SXLSETACTIVEVIEW(book, &junk));
    EXPECT_EQ(-1, SXLSETACTIVEVIEW(nullptr, a));
    EXPECT_EQ(a, SXLINQACTIVEVIEW(book));
    EXPECT_EQ(0, SXLSETACTIVEVIEW(book, nullptr));
    EXPECT_EQ(nullptr, SXLINQACTIVEVIEW(book));
    // The portable build has no main frame, so no active MDI view.
    EXPECT_EQ(nullptr, SXLGETACTIVEMDIVIEW(ctx));
    EXPECT_EQ(nullptr, SXLGETACTIVEMDIVIEW(nullptr));
}

TEST_F(SxlActiveTest, TheActivatedBookWindowsViewBecomesActive)
{
    _SXLVIEW *a = make(book), *b = make(book, 4);
    ASSERT_TRUE(a && b);
    _SXLviewEvent(b->bookWindow, VIEW_EV_ACTIVATED, 0, 0, 0);
    EXPECT_EQ(b, SXLINQACTIVEVIEW(book));
    _SXLviewEvent(a->bookWindow, VIEW_EV_ACTIVATED, 0, 0, 0);
    EXPECT_EQ(a, SXLINQACTIVEVIEW(book));
    EXPECT_EQ(nullptr, SXLINQACTIVEVIEW(other));
}

TEST_F(SxlActiveTest, ADyingActiveViewHandsOnToAnotherOrToNone)
{
    _SXLVIEW *a = make(book), *b = make(book, 4);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(0, SXLSETACTIVEVIEW(book, b));
    SXLDESTROYVIEW(a); // not the active one: nothing changes
    EXPECT_EQ(b, SXLINQACTIVEVIEW(book));
    _SXLVIEW *c = make(book, 6);
    SXLDESTROYVIEW(b);
    EXPECT_EQ(c, SXLINQACTIVEVIEW(book));
    SXLDESTROYVIEW(c);
    EXPECT_EQ(nullptr, SXLINQACTIVEVIEW(book));
    // A book destroyed with its active view keeps no reference to it.
    ASSERT_EQ(0, SXLSETACTIVEVIEW(other, make(other)));
    SXLDESTROYBOOK(other);
    other = nullptr;
}

TEST_F(SxlActiveTest, AnotherViewIsChosenByElementAndFlags)
{
    _SXLVIEW *whole = make(book, 1, 0), *second = make(book, 4, SXL_VIEW_SEARCH);
    ASSERT_TRUE(whole && second);
    struct {
        _SXLVIEW *skip;
        Eid element;
        int32_t mask;
        _SXLVIEW *expected;
    } cases[] = {
        {whole, 5, 0, second},               // the element lies in the second section
        {whole, 7, 0, nullptr},              // the third section is in no other view
        {second, 7, 0, whole},               // the whole book holds it
        {nullptr, 0, SXL_VIEW_SEARCH, second}, // only one view has the flag
        {second, 0, SXL_VIEW_SEARCH, nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.expected, _SXLfindOtherView(book, c.skip, c.element, c.mask)) << c.element;
        EXPECT_EQ(c.expected, SXLINQACTIVEVIEW(book)) << c.element;
    }
}

TEST_F(SxlActiveTest, EvaluationCutsToTheBufferAndZeroFillsIt)
{
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(buffer, SXLSCRIPTEVALUATE(book, 1, "literal text", buffer, 4));
    EXPECT_STREQ("lit", buffer);
    EXPECT_EQ('x', buffer[4]); // nothing written past the size
    memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(buffer, SXLSCRIPTEVALUATE(book, 1, "BOOKNAME()", buffer, (int16_t)sizeof buffer));
    EXPECT_STREQ("b", buffer);
    for (size_t i = 1; i < sizeof buffer; i++) EXPECT_EQ(0, buffer[i]) << i;
    // The book's variables, and the first book's directory with the second's index.
    char longer[64];
    ASSERT_NE(nullptr, SXLSCRIPTEVALUATE(book, 1, "VAR(book_name)", longer, (int16_t)sizeof longer));
    EXPECT_STREQ("b", longer);
    ASSERT_NE(nullptr, SXLMULTIBOOKSCRIPTEVALUATE(book, other, 1, "BOOKNAME()", longer, (int16_t)sizeof longer));
    EXPECT_STREQ("b", longer);
    // No book, no buffer or no room: no result.
    EXPECT_EQ(nullptr, SXLSCRIPTEVALUATE(nullptr, 1, "x", buffer, 4));
    EXPECT_EQ(nullptr, SXLMULTIBOOKSCRIPTEVALUATE(nullptr, book, 1, "x", buffer, 4));
    EXPECT_EQ(nullptr, SXLSCRIPTEVALUATE(book, 1, "x", nullptr, 4));
    EXPECT_EQ(nullptr, SXLSCRIPTEVALUATE(book, 1, "x", buffer, 0));
    EXPECT_EQ(nullptr, SXLSCRIPTEVALUATE(book, 1, "x", buffer, -1));
}

TEST_F(SxlActiveTest, TheBookWindowsPrintEventPrintsTheViewsRoot)
{
    DeviceLog log;
    _log = &log;
    _SXLsetPrintDeviceMaker(_makeDevice);
    _SXLVIEW *v = make(book, 4);
    ASSERT_NE(nullptr, v);
    char *name = (char *)OSmalloc(6);
    memcpy(name, "print", 6); // the window's copy: the event frees it
    _SXLviewEvent(v->bookWindow, VIEW_EV_PRINT, (intptr_t)name, 0, 1);
    std::string printed;
    for (const std::string &c : log.calls)
        if (c.rfind("text ", 0) == 0) printed += c + "\n";
    EXPECT_NE(std::string::npos, printed.find("second")) << printed;
    EXPECT_EQ(std::string::npos, printed.find("first")) << printed;
    EXPECT_EQ(std::string::npos, printed.find("third")) << printed;
    EXPECT_EQ(0, SXLGETOPTION(ctx, 0));
    // Without an active view with a TOC pane the book prints no sections.
    ASSERT_EQ(0, SXLSETACTIVEVIEW(book, v));
    size_t calls = log.calls.size();
    EXPECT_EQ(-1, SXLPRINTSECTIONS(book, "print", 0, 0));
    EXPECT_EQ(calls, log.calls.size());
}

// Sections 2, 4 and 6, the user closing things while the second prints.
struct Closing {
    _SXLVIEW *view;
    _SXLBOOK *book;
    bool aliveThrough = true;
};
bool _closingWalk(void *source, _SXLPRINTCONTEXT *, SxlSectionCallback callback, void *data)
{
    Closing *c = (Closing *)source;
    int32_t ordinal = 0;
    for (Eid section : {2u, 4u, 6u}) {
        if (section == 4) {
            if (c->view) SXLDESTROYVIEW(c->view);
            if (c->book) SXLDESTROYBOOK(c->book);
        }
        if (!callback(data, section, ++ordinal)) return false;
        if (c->view) c->aliveThrough = c->aliveThrough && c->view->tag[0] == SXL_TAG_ALIVE && c->view->textView;
    }
    callback(data, 0, 0);
    return true;
}

TEST_F(SxlActiveTest, ClosingWhileAPrintRunsWaitsForItsEnd)
{
    DeviceLog log;
    _log = &log;
    _SXLsetPrintDeviceMaker(_makeDevice);
    // The book window of a view that closes its book, closed mid-print.
    _SXLVIEW *v = make(book, 1, SXL_VIEW_CLOSES_BOOK);
    ASSERT_NE(nullptr, v);
    _windowsGone = 0;
    Closing closing = {v, nullptr};
    EXPECT_EQ(0, _SXLprintSectionsFrom(book, _closingWalk, &closing, 0, "print", 0));
    EXPECT_TRUE(closing.aliveThrough);
    EXPECT_EQ(1, _windowsGone);
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db.c_str(), "b"));
    std::string printed;
    for (const std::string &c : log.calls)
        if (c.rfind("text ", 0) == 0) printed += c + "\n";
    EXPECT_NE(std::string::npos, printed.find("third")) << printed; // the print went on to its end
    // The book itself destroyed mid-print, with a view of it.
    _SXLVIEW *w = make(other);
    ASSERT_NE(nullptr, w);
    Closing destroying = {w, other};
    EXPECT_EQ(0, _SXLprintSectionsFrom(other, _closingWalk, &destroying, 0, "print", 0));
    EXPECT_TRUE(destroying.aliveThrough);
    EXPECT_EQ(2, _windowsGone);
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db.c_str(), "c"));
    other = nullptr;
}

} // namespace
