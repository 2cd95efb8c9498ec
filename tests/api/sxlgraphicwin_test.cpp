// Graphic windows over recording frames and views: the handle's constructors,
// loading, zoom and inquiries, the frame's events and the views'
// notifications, and the qor-raster / qor-vector handlers with their detail
// windows, the show/hide hook and their numbered errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/print/sxlprintint.h"
#include "api/sxl.h"
#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlgraphicwin.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"
#include "tests/views/prnfake.h"
#include "views/prnctx.h"

namespace {

// The fakes write to these globals in call order. SetUp clears _log, and tests clear it again
// before a step, so a comparison with the whole vector checks exactly which calls that step made
// and in what order.
std::vector<std::string> _log; // what the frames and views were asked to do
// Constructors raise these counts and destructors lower them; nothing resets them between tests.
// TearDown expects zero, so a frame left behind by one test also upsets the counts of later tests
// in the same process.
int _liveFrames = 0, _livePanes = 0;
// The answer of FakePane::load for all panes alike. It stays as set until a test changes it or
// SetUp puts it back to 0, which stands for success.
int32_t _loadResult = 0;
// Gives each fake pane its own window value, counting up from 100, so that tests can tell two
// panes apart by HWND. No real window stands behind these numbers.
int _nextWindow = 100;

// Stands in for a frame window: it keeps the event function and data it was made with, so a test
// can play the user. The code under test deletes it, as the live count shows, so a test's pointer
// to it dangles once its handle or instance is gone.
class FakeFrame : public SxlGraphicFrame {
public:
    std::string title;
    SxlGraphicFrameFn events;
    intptr_t data;
    void (*closeFn)(intptr_t) = nullptr;
    intptr_t closeData = 0;
    bool shown = false, zoomIn = true, zoomOut = true;
    FakeFrame(const char *t, SxlGraphicFrameFn fn, intptr_t d) : title(t), events(fn), data(d) { _liveFrames++; }
    ~FakeFrame() override { _liveFrames--; }
    HWND window() override { return (HWND)(intptr_t)1; }
    void show() override { shown = true; _log.push_back("frame show " + title); }
    void hide() override { shown = false; _log.push_back("frame hide " + title); }
    void toTop() override { _log.push_back("frame top " + title); }
    void toBottom() override { _log.push_back("frame bottom " + title); }
    void setTitle(const char *t) override { title = t; }
    void enableZoomIn(bool f) override { zoomIn = f; }
    void enableZoomOut(bool f) override { zoomOut = f; }
    void updatePictureMenu(int32_t c, int32_t n) override
    {
        _log.push_back("menu " + std::to_string(c) + "/" + std::to_string(n));
    }
    void fitToView() override { _log.push_back("fit"); }
    void setCloseCallback(void (*fn)(intptr_t), intptr_t d) override
    {
        closeFn = fn;
        closeData = d;
    }
    // Replaces the data given at construction; later calls of event() pass the new value.
    void setEventData(intptr_t d) override { data = d; }
    // What the user's commands do.
    void event(int16_t e, int32_t value) { events(data, e, value); }
    // Needs setCloseCallback to have been called first. The callback may delete this very frame,
    // so nothing of it may be read after the call.
    void close() { closeFn(closeData); }
};

// A view that loads and draws nothing. Its kind decides what it can answer, and notify() sends
// what a real view would report to the function given at construction.
class FakePane : public SxlGraphicPane {
public:
    int kind;
    HWND hwnd;
    SxlGraphicViewFn events;
    intptr_t data;
    FakePane *source = nullptr;
    FakePane(int k, SxlGraphicViewFn fn, intptr_t d)
        : kind(k), hwnd((HWND)(intptr_t)_nextWindow++), events(fn), data(d)
    {
        _livePanes++;
    }
    ~FakePane() override { _livePanes--; }
    HWND window() override { return hwnd; }
    int32_t load(const char *path, int32_t w, int32_t h) override
    {
        _log.push_back("load " + std::string(path) + " " + std::to_string(w) + "x" + std::to_string(h));
        return _loadResult;
    }
    // Calls the procedure once with the fixed name "x" and ignores the path; only a non-null image
    // counts as loaded.
    bool loadFromProc(SxlGraphicReadFn proc, intptr_t d, const char *) override { return proc(d, "x") != nullptr; }
    // Only kind 0 knows a size, 40 by 30. It writes through both pointers unchecked, so a caller
    // that accepts null outputs from its own user has to pass storage of its own here.
    bool pictureSize(int32_t *w, int32_t *h) override
    {
        if (kind != 0) return false;
        *w = 40;
        *h = 30;
        return true;
    }
    // std::to_string gives six decimals, so 2.5 becomes "2.500000" and is logged as "2.50". Four
    // characters suit factors below 10; 10 itself would read "10.0".
    void zoomBy(double f) override { _log.push_back("zoom " + std::to_string(f).substr(0, 4)); }
    void zoomToRegion(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        _log.push_back("region " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                       std::to_string(h));
    }
    void resetZoom() override { _log.push_back("reset"); }
    void redraw() override { _log.push_back("redraw"); }
    void firstPicture() override { _log.push_back("first"); }
    void previousPicture() override { _log.push_back("previous"); }
    void nextPicture() override { _log.push_back("next"); }
    // The cast holds because the panes in these tests all come from FakeWindows::newPane. The
    // source is kept so that a test can check which view a detail window shares its picture with.
    bool attachToSource(SxlGraphicPane *s) override
    {
        source = static_cast<FakePane *>(s);
        return source != nullptr;
    }
    void show() override { _log.push_back("view show"); }
    void hide() override { _log.push_back("view hide"); }
    void setActive(int f) override { _log.push_back("active " + std::to_string(f)); }
    void removeScrollBars() override { _log.push_back("no bars"); }
    void *printObject() override { return nullptr; }
    void notify(int16_t e, int32_t a, int32_t b, int32_t c, int32_t d) { events(data, e, a, b, c, d); }
};

// The factory put in place of the real windows. Its vectors own nothing and entries are not
// removed on deletion, so an index means order of creation and size() counts what was made,
// including what is already deleted.
class FakeWindows : public SxlGraphicWindows {
public:
    std::vector<FakeFrame *> frames;
    std::vector<FakePane *> panes;
    bool refusePane = false;
    SxlGraphicFrame *newFrame(_SXLCONTEXT *, const char *key, const char *title, int flags, SxlGraphicFrameFn fn,
                              intptr_t data) override
    {
        _log.push_back("new frame " + std::string(key) + " " + std::to_string(flags));
        frames.push_back(new FakeFrame(title, fn, data));
        return frames.back();
    }
    // A refusal returns before anything is made or logged. "inside" is logged only when a parent
    // window is given, which marks a view placed in a window of the application.
    SxlGraphicPane *newPane(_SXLCONTEXT *, int kind, SxlGraphicFrame *, HWND inside, SxlGraphicViewFn fn,
                            intptr_t data) override
    {
        if (refusePane) return nullptr;
        if (inside) _log.push_back("inside");
        panes.push_back(new FakePane(kind, fn, data));
        return panes.back();
    }
};

// The main frame as the handles see it: present.
class FakeMain : public SxlFrame {
public:
    void showError(const char *, int) override {}
    bool map() override { return true; }
    HWND window() override { return nullptr; }
};

std::vector<std::string> _boxes;
// A null text is kept as an empty string, because a std::string cannot be built from null; the
// number of entries still equals the number of boxes.
int _boxHook(void *, const char *text, const char *, unsigned)
{
    _boxes.push_back(text ? text : "");
    return 1;
}
std::vector<int> _errors;
intptr_t _errorSeen(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t number, intptr_t, intptr_t)
{
    _errors.push_back((int)number);
    return 0;
}
std::vector<std::vector<int32_t>> _slots;
// Puts the registered data first in the row, so a row tells which slot was called: data 1 with the
// point 3,4 gives {1, 3, 4, 0, 0}.
intptr_t _slot(_SXLGRAPHIC *, intptr_t data, int32_t a, int32_t b, int32_t c, int32_t d)
{
    _slots.push_back({(int32_t)data, a, b, c, d});
    return 0;
}
// Marks its rows with -4 to keep them apart from those of _slot, and records of b only whether it
// was set.
intptr_t _appSlot(_SXLCONTEXT *, intptr_t, intptr_t a, intptr_t b, intptr_t, intptr_t)
{
    _slots.push_back({-4, (int32_t)a, b != 0});
    return 0;
}
ImageBuffer *_noImage(intptr_t, const char *) { return nullptr; }

// The path as the handlers expand it (with the system's separators).
std::string _expanded(std::string path)
{
    char out[512];
    return OSexpandPath(path.c_str(), out, sizeof out) ? out : "";
}

// For checks where only the presence of an entry matters, not its place; the whole entry has to
// match.
bool _logged(const std::string &entry)
{
    for (const std::string &s : _log)
        if (s == entry) return true;
    return false;
}

// Joins a real context to fake windows. Book and view are zeroed records with only the links from
// view to book to context filled in, and the context borrows mainFrame, which stays a member of
// the fixture.
class SxlGraphicWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TESTscratchDir("sxlgraphicwin");
        std::string data = TESTsourcePath("sample/data");
        ctx = SXLNEWCONTEXTFROMGUI("test", "Test", data.c_str(), TESTjoin(dir, "p").c_str(),
                                   TESTjoin(dir, "q").c_str(), 0, nullptr);
        ASSERT_NE(nullptr, ctx);
        // The tests compare message texts, such as "Picture" for message 315 and parts of the box
        // texts, so the texts come from the sample configuration.
        ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
        ERRsetMessagesFile(TESTsourcePath("sample/data/config/C/MSGS.TXT").c_str());
        SXLSETERRCALLBACK(ctx, _errorSeen, 0);
        // Errors raised without a context are recorded too. This registration does not belong to
        // ctx, so TearDown removes it separately.
        SXLSETERRCALLBACK(nullptr, _errorSeen, 0);
        ctx->mainFrame = &mainFrame;
        book.context = ctx;
        view.book = &book;
        _SXLsetGraphicWindows(&windows);
        OSsetMessageBox(_boxHook);
        _log.clear();
        _boxes.clear();
        _errors.clear();
        _slots.clear();
        _loadResult = 0;
        picture = TESTjoin(dir, "pic.ppm");
        // A whole 4 by 3 binary PPM: the header and 4 * 3 * 3 = 36 bytes of pixels. It has to
        // exist on disk because loading checks the file before the view is asked, and the print
        // test expects an image from it.
        ASSERT_TRUE(TESTwriteFile(picture, "P6\n4 3\n255\n" + std::string(4 * 3 * 3, (char)0x20)));
    }
    void TearDown() override
    {
        _SXLsetGraphicWindows(nullptr);
        OSsetMessageBox(nullptr);
        SXLSETERRCALLBACK(nullptr, nullptr, 0);
        // Takes the borrowed frame away before the context is destroyed. The live counts are read
        // after that, so whatever the destruction still frees is included.
        ctx->mainFrame = nullptr;
        SXLDESTROYCONTEXT(ctx);
        EXPECT_EQ(0, _liveFrames);
        EXPECT_EQ(0, _livePanes);
    }
    // Gives null for an index not reached yet, but an entry whose frame is already deleted still
    // comes back as a dangling pointer.
    FakeFrame *frame(size_t i = 0) { return i < windows.frames.size() ? windows.frames[i] : nullptr; }
    FakePane *pane(size_t i = 0) { return i < windows.panes.size() ? windows.panes[i] : nullptr; }
    // Calls the create handler directly, with the type name as its data argument. The 7 passed
    // here is not the 7 in "new frame raster 7": that one is the frame's flags, and a vector
    // script made through this same call logs 15.
    InlineGraphic *create(const char *type, const std::string &argument, _SXLEXREF *exref = nullptr)
    {
        return (InlineGraphic *)_SXLgraphicCreate(&view, (intptr_t)type, exref, 7, argument.c_str());
    }

    std::string dir, picture;
    _SXLCONTEXT *ctx = nullptr;
    FakeMain mainFrame;
    FakeWindows windows;
    _SXLBOOK book = {};
    _SXLVIEW view = {};
};

TEST_F(SxlGraphicWinTest, NewGraphicNeedsTheMainFrameAndAViewOfItsKind)
{
    ctx->mainFrame = nullptr;
    EXPECT_EQ(nullptr, SXLNEWGRAPHIC(ctx, "T", 0));
    EXPECT_EQ(2, SXLGETERROR(ctx));
    EXPECT_EQ(std::vector<int>{2253}, _errors);
    // Counts frames made, not frames alive: without the main frame the call gives up before asking
    // for one. The checks below use the live count instead, which also allows a frame that was
    // made and then deleted.
    EXPECT_EQ(0u, windows.frames.size());
    ctx->mainFrame = &mainFrame;

    // Kind 2 is refused and leaves no frame behind; so does a view that is not made.
    EXPECT_EQ(nullptr, SXLNEWGRAPHIC(ctx, "T", 2));
    EXPECT_EQ(0, _liveFrames);
    windows.refusePane = true;
    EXPECT_EQ(nullptr, SXLNEWGRAPHIC(ctx, "T", 0));
    EXPECT_EQ(0, _liveFrames);
    windows.refusePane = false;

    // A NULL title is message 315; the view is shown inside the frame, the frame waits.
    _log.clear();
    _SXLGRAPHIC *g = SXLNEWGRAPHIC(ctx, nullptr, 0);
    ASSERT_NE(nullptr, g);
    // Taken from the back, because the refused attempts above may have left entries of deleted
    // frames at the front.
    FakeFrame *f = windows.frames.back();
    EXPECT_EQ("Picture", f->title);
    EXPECT_EQ((std::vector<std::string>{"new frame graphic 3", "view show"}), _log);
    EXPECT_FALSE(f->shown);
    EXPECT_EQ(0, SXLMAPGRAPHIC(g));
    EXPECT_TRUE(f->shown);
    EXPECT_EQ(0, SXLRAISEGRAPHIC(g));
    EXPECT_EQ(0, SXLLOWERGRAPHIC(g));
    EXPECT_TRUE(_logged("frame top Picture") && _logged("frame bottom Picture"));
    EXPECT_NE(nullptr, g->rasterView);
    EXPECT_EQ(nullptr, g->cgmView);

    // Any other kind: a handle without a view.
    _SXLGRAPHIC *none = SXLNEWGRAPHIC(ctx, "N", 7);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(-1, SXLLOADGRAPHICFILE(none, picture.c_str()));
    EXPECT_EQ(-1, SXLENABLEGRAPHIC(none, 1));
    EXPECT_EQ(nullptr, SXLINQGRAPHICGUI(none));
    EXPECT_EQ(nullptr, SXLINQGRAPHICHWND(none));
    SXLDESTROYGRAPHIC(none);
    SXLDESTROYGRAPHIC(g);
}

TEST_F(SxlGraphicWinTest, LoadingChecksTheFileAndPassesTheCgmDefaultSize)
{
    _SXLGRAPHIC *r = SXLNEWGRAPHIC(ctx, "R", 0);
    _SXLGRAPHIC *v = SXLNEWGRAPHIC(ctx, "V", 1);
    ASSERT_TRUE(r && v);
    EXPECT_EQ(0, SXLSETDEFAULTGRAPHICGEOMETRY(r, 300, 200));
    EXPECT_EQ(0, SXLSETDEFAULTGRAPHICGEOMETRY(v, 300, 200));
    EXPECT_EQ(-1, SXLSETDEFAULTGRAPHICGEOMETRY(nullptr, 1, 1));
    _log.clear();
    EXPECT_EQ(0, SXLLOADGRAPHICFILE(r, picture.c_str()));
    EXPECT_EQ(0, SXLLOADGRAPHICFILE(v, picture.c_str()));
    // Both handles were given 300 by 200, but only the view of kind 1 is passed that size; the
    // raster view gets 0x0. Each successful load is followed by a redraw.
    EXPECT_EQ((std::vector<std::string>{"load " + picture + " 0x0", "redraw", "load " + picture + " 300x200",
                                        "redraw"}),
              _log);
    EXPECT_EQ(picture, r->fileName);

    // A directory, a missing file, NULLs and a name of MAX_PATH or more give
    // -1 and keep the name; nothing reaches the view.
    _log.clear();
    // 300 letters are beyond the 260 of MAX_PATH even without the directory.
    std::string longName = TESTjoin(dir, std::string(300, 'a'));
    // The cast gives all four entries one type; with a bare nullptr the list's element type could
    // not be deduced.
    for (const char *name : {dir.c_str(), "/no/such/file.ppm", (const char *)nullptr, longName.c_str()})
        EXPECT_EQ(-1, SXLLOADGRAPHICFILE(r, name)) << (name ? name : "NULL");
    EXPECT_EQ(-1, SXLLOADGRAPHICFILE(nullptr, picture.c_str()));
    EXPECT_TRUE(_log.empty());
    EXPECT_EQ(picture, r->fileName);

    // What the views answer: raster failures -1, a CGM file reported missing 2.
    _loadResult = -1;
    EXPECT_EQ(-1, SXLLOADGRAPHICFILE(r, picture.c_str()));
    EXPECT_EQ(-1, SXLLOADGRAPHICFILE(v, picture.c_str()));
    _loadResult = -2;
    EXPECT_EQ(2, SXLLOADGRAPHICFILE(v, picture.c_str()));
    _loadResult = -3;
    EXPECT_EQ(-1, SXLLOADGRAPHICFILE(v, picture.c_str()));

    // The read procedure and the dimensions are the raster view's.
    EXPECT_EQ(-1, SXLLOADGRAPHICFILEFROMPROC(v, picture.c_str(), _noImage, 0));
    // This view is of the right kind, so the -1 comes from the null image of _noImage. _loadResult
    // is still -3 but plays no part, as loadFromProc does not read it.
    EXPECT_EQ(-1, SXLLOADGRAPHICFILEFROMPROC(r, picture.c_str(), _noImage, 0));
    int16_t w = 0, h = 0;
    EXPECT_EQ(0, SXLGETGRAPHICDIMENSIONS(r, &w, &h));
    EXPECT_EQ(40, w);
    EXPECT_EQ(30, h);
    EXPECT_EQ(0, SXLGETGRAPHICDIMENSIONS(r, nullptr, nullptr));
    EXPECT_EQ(-1, SXLGETGRAPHICDIMENSIONS(v, &w, &h));

    // One static record, holding the later call's view.
    const SxlWindowRecord *a = SXLINQGRAPHICGUI(r);
    const SxlWindowRecord *b = SXLINQGRAPHICGUI(v);
    EXPECT_EQ(a, b);
    // The second call has overwritten the shared record, so a->window now shows v's window as
    // well. A caller who needs both has to copy the first before asking again.
    EXPECT_EQ(SXLINQGRAPHICHWND(v), b->window);
    EXPECT_NE(SXLINQGRAPHICHWND(r), SXLINQGRAPHICHWND(v));
    EXPECT_EQ(nullptr, b->instance);
    SXLDESTROYGRAPHIC(r);
    SXLDESTROYGRAPHIC(v);
}

TEST_F(SxlGraphicWinTest, FrameEventsAndViewNotificationsOfAHandle)
{
    _SXLGRAPHIC *g = SXLNEWGRAPHIC(ctx, "G", 0);
    ASSERT_NE(nullptr, g);
    FakeFrame *f = frame();
    FakePane *p = pane();
    _log.clear();
    // The value is a percentage: 250 reaches the view as the factor 2.5.
    f->event(SXL_GFRAME_ZOOM, 250);
    f->event(SXL_GFRAME_RESET, 0);
    f->event(SXL_GFRAME_DETAIL, 1); // not a handle's event
    EXPECT_EQ((std::vector<std::string>{"zoom 2.50", "redraw", "reset", "redraw"}), _log);
    _log.clear();
    EXPECT_EQ(0, SXLGRAPHICZOOMTOREGION(g, 1, 2, 30, 40));
    EXPECT_EQ(-1, SXLGRAPHICZOOM(nullptr, 2));
    EXPECT_EQ((std::vector<std::string>{"region 1,2,30,40", "redraw"}), _log);

    SXLADDAPPLICATIONCALLBACK(ctx, 4, _appSlot, 0);
    f->event(SXL_GFRAME_APP, 77);
    ASSERT_EQ(1u, _slots.size());
    EXPECT_EQ((std::vector<int32_t>{-4, 77, 1}), _slots[0]);
    _slots.clear();

    // Press and region: slots 1 and 2; without slot 2 the view zooms.
    _log.clear();
    p->notify(SXL_GVIEW_REGION, 5, 6, 20, 10);
    EXPECT_EQ((std::vector<std::string>{"region 5,6,20,10", "redraw"}), _log);
    // The slots are filled directly in the handle, each with its own number as data. Once slot 2
    // is set, a region goes to the callback instead of zooming, which is why the log stays empty
    // below.
    g->callbacks[1] = {_slot, 1};
    g->callbacks[2] = {_slot, 2};
    _log.clear();
    p->notify(SXL_GVIEW_PRESS, 3, 4, 0, 0);
    p->notify(SXL_GVIEW_REGION, 5, 6, 20, 10);
    EXPECT_TRUE(_log.empty());
    EXPECT_EQ((std::vector<std::vector<int32_t>>{{1, 3, 4, 0, 0}, {2, 5, 6, 20, 10}}), _slots);

    // Raster zoom notification (current, largest, smallest) sets the frame's items.
    p->notify(2, 1000, 1000, 10, 0);
    // The current zoom of 1000 equals the largest, so zooming in is switched off. In the next
    // notification 10 equals the smallest, and zooming out is switched off instead.
    EXPECT_FALSE(f->zoomIn);
    EXPECT_TRUE(f->zoomOut);
    p->notify(2, 10, 1000, 10, 0);
    EXPECT_TRUE(f->zoomIn);
    EXPECT_FALSE(f->zoomOut);
    // All three values are equal, so a view that heeded this code would switch zooming in off;
    // that it stays on shows that the code was ignored.
    p->notify(3, 1000, 1000, 1000, 0); // a CGM code: nothing for a raster view
    EXPECT_TRUE(f->zoomIn);

    // Closing the frame destroys the handle once; slot 0 is told.
    g->callbacks[0] = {[](_SXLGRAPHIC *graphic, intptr_t, int32_t, int32_t, int32_t, int32_t) -> intptr_t {
                           SXLDESTROYGRAPHIC(graphic); // a second destruction returns at once
                           _slots.push_back({0});
                           return 0;
                       },
                       0};
    _slots.clear();
    // The handle, its frame and its view are all deleted inside this call, so g, f and p are
    // dangling afterwards. The single row in _slots shows that the nested destruction did not call
    // slot 0 again, and the empty _errors that it was not reported as a dead handle.
    f->close();
    EXPECT_EQ((std::vector<std::vector<int32_t>>{{0}}), _slots);
    EXPECT_EQ(0, _liveFrames);
    EXPECT_TRUE(_errors.empty());
}

TEST_F(SxlGraphicWinTest, CgmZoomNotificationAndWindowsOfTheApplication)
{
    _SXLGRAPHIC *g = SXLNEWGRAPHIC(ctx, "V", 1);
    ASSERT_NE(nullptr, g);
    pane()->notify(3, 3000, 3000, 100, 0);
    EXPECT_FALSE(frame()->zoomIn);
    // The close event is a second way to end a handle, besides the frame's close callback; it too
    // deletes the frame.
    frame()->event(SXL_GFRAME_CLOSE, 0);
    EXPECT_EQ(0, _liveFrames);

    _log.clear();
    SxlWindowRecord record = {};
    // An arbitrary value; the fake only tests it for being non-null.
    record.window = (HWND)(intptr_t)55;
    _SXLGRAPHIC *a = SXLNEWGRAPHICFROMGUI(ctx, &record, 1);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(nullptr, a->frame);
    // With a window of the application there is no frame, and the view is made active at once.
    // Mapping and unmapping then act on the view itself.
    EXPECT_EQ((std::vector<std::string>{"inside", "active 1"}), _log);
    _log.clear();
    EXPECT_EQ(0, SXLMAPGRAPHIC(a));
    EXPECT_EQ(0, SXLUNMAPGRAPHIC(a));
    EXPECT_EQ(0, SXLENABLEGRAPHIC(a, 0));
    EXPECT_EQ(0, SXLREMOVEGRAPHICSCROLLBARS(a));
    EXPECT_EQ((std::vector<std::string>{"view show", "view hide", "active 0", "no bars"}), _log);
    EXPECT_EQ(nullptr, SXLNEWGRAPHICFROMWINDOWS(ctx, nullptr, 0));
    EXPECT_EQ(nullptr, SXLNEWGRAPHICFROMGUI(ctx, nullptr, 0));
    SXLDESTROYGRAPHIC(a);

    // A handle that is not alive is reported, never touched.
    _SXLGRAPHIC stale = {};
    SXLDESTROYGRAPHIC(&stale);
    // The list holds exactly one number, so the two calls with null windows above returned null
    // without reporting anything.
    EXPECT_EQ(std::vector<int>{8011}, _errors);
}

TEST_F(SxlGraphicWinTest, RasterScriptOpensItsFrameAndDetailWindows)
{
    // Allocated on the heap because closing the top frame at the end of the test frees it; a local
    // record could not be used here.
    _SXLEXREF *exref = (_SXLEXREF *)OScalloc(sizeof *exref);
    ASSERT_NE(nullptr, exref);
    InlineGraphic *ig = create("qor-raster", "filename=\"" + picture + "\" title=\"A figure\" width=50", exref);
    ASSERT_NE(nullptr, ig);
    // The picture is loaded before anything is shown, so a failed load leaves no window flashing
    // up. Only width was given, hence 50x0.
    EXPECT_EQ((std::vector<std::string>{"new frame raster 7", "load " + _expanded(picture) + " 50x0", "view show",
                                        "frame show A figure"}),
              _log);
    EXPECT_EQ(_SXLgraphicShowHide, exref->showHide);
    FakeFrame *top = frame();
    _log.clear();
    // Activating an instance that is already open shows and raises its frame; no second one is
    // made and nothing is loaded again.
    _SXLgraphicActivate(&view, (intptr_t)ig, exref, 7);
    EXPECT_EQ((std::vector<std::string>{"frame show A figure", "frame top A figure"}), _log);

    _log.clear();
    top->event(SXL_GFRAME_ZOOM, 150);
    EXPECT_EQ((std::vector<std::string>{"zoom 1.50", "redraw"}), _log);
    top->event(SXL_GFRAME_NEXT, 0); // raster: no picture steps
    EXPECT_EQ(2u, _log.size());

    // With detail windows on, a region opens a second frame on the same picture.
    top->event(SXL_GFRAME_DETAIL, 1);
    _log.clear();
    pane()->notify(SXL_GVIEW_REGION, 10, 20, 30, 40);
    ASSERT_EQ(2u, windows.frames.size());
    // The detail takes its picture from the first view through attachToSource, so the log below
    // has no second "load" entry.
    EXPECT_EQ(pane(0), pane(1)->source);
    EXPECT_EQ((std::vector<std::string>{"new frame raster 7", "fit", "region 10,20,30,40", "redraw", "view show",
                                        "frame show A figure"}),
              _log);
    ASSERT_NE(nullptr, ig->children);
    pane(1)->notify(SXL_GVIEW_REGION, 1, 1, 5, 5); // the detail zooms itself
    EXPECT_EQ(2u, windows.frames.size());

    // The hook hides and shows the frames of the instance and its details.
    _SXLgraphicShowHide(ctx, (intptr_t)ig, 0);
    EXPECT_FALSE(frame(0)->shown || frame(1)->shown);
    _SXLgraphicShowHide(ctx, (intptr_t)ig, 1);
    EXPECT_TRUE(frame(0)->shown && frame(1)->shown);

    // Closing the detail leaves the top; a second detail goes with the top.
    frame(1)->close();
    EXPECT_EQ(1, _liveFrames);
    EXPECT_EQ(nullptr, ig->children);
    // This detail becomes entry 2 of both vectors; entry 1 still points to the one just closed and
    // must not be used.
    pane(0)->notify(SXL_GVIEW_REGION, 10, 20, 30, 40);
    EXPECT_EQ(2, _liveFrames);
    // The instance goes together with its exref here, so the test does not call _SXLgraphicClose
    // afterwards.
    top->close(); // removes and frees the exref (the sanitizer sees a double free)
    EXPECT_EQ(0, _liveFrames);
    EXPECT_EQ(0, _livePanes);
}

TEST_F(SxlGraphicWinTest, VectorScriptTitlesFollowThePicture)
{
    InlineGraphic *ig = create("qor-vector", "filename=\"" + picture + "\"");
    ASSERT_NE(nullptr, ig);
    EXPECT_EQ("new frame vector 15", _log[0]);
    FakeFrame *f = frame();
    // The title is cut to 63 characters, which matters because the path of the scratch directory
    // can be long. The picture number is added after the cut, so "(2/5)" is not lost with a long
    // name.
    EXPECT_EQ(picture.substr(0, 63), f->title); // without a title, the file name
    _log.clear();
    pane()->notify(SXL_GVIEW_PICTURE, 2, 5, 0, 0);
    EXPECT_EQ(picture.substr(0, 63) + " (2/5)", f->title);
    // Picture 0 takes the number off the title again, but the menu is still told, as "menu 0/5" in
    // the log shows.
    pane()->notify(SXL_GVIEW_PICTURE, 0, 5, 0, 0);
    EXPECT_EQ(picture.substr(0, 63), f->title);
    f->event(SXL_GFRAME_NEXT, 0);
    f->event(SXL_GFRAME_FIRST, 0);
    f->event(SXL_GFRAME_RESET, 0);
    EXPECT_EQ((std::vector<std::string>{"menu 2/5", "menu 0/5", "next", "redraw", "first", "redraw", "reset",
                                        "redraw"}),
              _log);
    pane()->notify(3, 100, 3000, 100, 0);
    // 100 is the smallest zoom and lies below the largest, 3000, so only zooming out is switched
    // off.
    EXPECT_TRUE(f->zoomIn);
    EXPECT_FALSE(f->zoomOut);
    // The close handler takes an instance that was created without an exref.
    _SXLgraphicClose(&view, (intptr_t)ig, nullptr, 7);
    EXPECT_EQ(0, _liveFrames);
    char out[64];
    EXPECT_STREQ("T (1/3)", _SXLpictureTitle("T", 1, 3, out, sizeof out));
    EXPECT_STREQ("T", _SXLpictureTitle("T", -1, 3, out, sizeof out));
}

TEST_F(SxlGraphicWinTest, ScriptFailuresAreNumberedAndLeaveNothing)
{
    // Each row sets the load result of the fake view and names the box text that should follow: -1
    // and -3 read as an unreadable file, -4 as lack of memory. An unknown type such as qor-video
    // returns null without a box.
    struct Case {
        const char *type;
        std::string argument;
        int32_t load;
        const char *box; // expected box text part, or NULL for none
        int error;       // expected report, or 0
    } cases[] = {
        {"qor-raster", "title=x", 0, "filename attribute is missing", 0},
        {"qor-raster", "filename=\"" + picture + "\"", -1, "cannot be read", 0},
        {"qor-vector", "filename=\"" + picture + "\"", -3, "cannot be read", 0},
        {"qor-raster", "filename=\"" + picture + "\"", -4, "Out of memory", 0},
        {"qor-video", "filename=\"" + picture + "\"", 0, nullptr, 0},
    };
    for (const Case &c : cases) {
        _boxes.clear();
        _errors.clear();
        _loadResult = c.load;
        EXPECT_EQ(nullptr, create(c.type, c.argument)) << c.argument;
        if (c.box) {
            ASSERT_EQ(1u, _boxes.size()) << c.argument;
            EXPECT_NE(std::string::npos, _boxes[0].find(c.box)) << _boxes[0];
            // Failed loads name the expanded path in their box. The row without a filename has no
            // path to name, and its load value of 0 skips this check.
            if (c.load) {
                EXPECT_NE(std::string::npos, _boxes[0].find(_expanded(picture))) << _boxes[0];
            }
        } else {
            EXPECT_TRUE(_boxes.empty());
        }
        EXPECT_EQ(0, _liveFrames) << c.argument;
        EXPECT_EQ(0, _livePanes) << c.argument;
    }

    // Without the main frame: report 2253, no frame.
    _errors.clear();
    ctx->mainFrame = nullptr;
    _loadResult = 0;
    EXPECT_EQ(nullptr, create("qor-raster", "filename=\"" + picture + "\""));
    EXPECT_EQ(std::vector<int>{2253}, _errors);
    // The vector still lists deleted frames: each failed load had made its frame before failing,
    // while the missing filename, the unknown type and the missing main frame stopped earlier.
    EXPECT_TRUE(windows.frames.size() == 3u); // the three load failures only
}

// The device maker is a plain function without data, so the log it writes to is passed through
// this pointer. It points to a local of the print test, which resets it before that log goes out
// of scope.
DeviceLog *_printed = nullptr;
PrintDevice *_printer() { return new RecordingDevice(_printed); }

// Counts the entries that begin with "image "; rfind with position 0 can match only at the start,
// and each match adds 1.
size_t _images(const DeviceLog &log)
{
    size_t n = 0;
    for (const std::string &c : log.calls) n += c.rfind("image ", 0) == 0;
    return n;
}

TEST_F(SxlGraphicWinTest, PrintCommandsPrintTheLoadedFile)
{
    DeviceLog log;
    _printed = &log;
    _SXLsetPrintDeviceMaker(_printer);
    // The handle prints the file it last loaded.
    _SXLGRAPHIC *g = SXLNEWGRAPHIC(ctx, "G", 0);
    ASSERT_NE(nullptr, g);
    ASSERT_EQ(0, SXLLOADGRAPHICFILE(g, picture.c_str()));
    frame()->event(SXL_GFRAME_PRINT, 0);
    // The calls are joined only for the failure message, so that a wrong image count shows what
    // the device was asked to do.
    std::string calls;
    for (const std::string &c : log.calls) calls += "[" + c + "]";
    EXPECT_EQ(1u, _images(log)) << calls << " boxes " << (_boxes.empty() ? "" : _boxes[0]) << " errors "
                                << (_errors.empty() ? 0 : _errors[0]);
    // Having endDoc as the last entry shows that the print job was completed and not just begun.
    EXPECT_EQ("endDoc", log.calls.empty() ? "" : log.calls.back());
    SXLDESTROYGRAPHIC(g);

    // A raster script prints the file its element names.
    log.calls.clear();
    InlineGraphic *ig = create("qor-raster", "filename=\"" + picture + "\"");
    ASSERT_NE(nullptr, ig);
    // frame(0) belonged to the handle destroyed above; the frame of the script is the newest
    // entry.
    windows.frames.back()->event(SXL_GFRAME_PRINT, 0);
    EXPECT_EQ(1u, _images(log));
    _SXLgraphicClose(&view, (intptr_t)ig, nullptr, 7);
    _SXLsetPrintDeviceMaker(nullptr);
    _printed = nullptr;
}

TEST_F(SxlGraphicWinTest, TheRegisteredTypesAreTheGraphicHandlers)
{
    for (const char *name : {"qor-raster", "qor-vector"}) {
        SxlScriptFn create = nullptr, activate = nullptr, close = nullptr;
        intptr_t data = 0;
        ASSERT_EQ(0, SXLGETSCRIPTFUNCTIONS(ctx, name, &create, &activate, &close, &data));
        // The expected functions go through _SXLstored as well, so that both sides are compared in
        // the form in which the table keeps them.
        EXPECT_EQ(_SXLstored(_SXLgraphicCreate), create);
        EXPECT_EQ(_SXLstored(_SXLgraphicActivate), activate);
        EXPECT_EQ(_SXLstored(_SXLgraphicClose), close);
        // The registered data is the type name itself, the same argument that create() in the
        // fixture passes to the handler.
        EXPECT_STREQ(name, (const char *)data);
    }
}

} // namespace
