// The graphic frame and raster view windows under Wine, in the shell's MDI
// frame: client sizes, the pixels drawn against netpbm's decoding of the
// same files, zooming, a real mouse drag and the picture menu.
#include "graphics/gwingdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/os.h"
#include "graphics/img.h"
#include "tests/graphics/imgtest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "tests/winframe/shelltest.h"
#include "winframe/menumgr.h"
#include "winframe/pdraw.h"

namespace {

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// A P6 file of maximum value 255, as the fixtures' reference decodings are.
bool _readPpm(const std::string &path, Ppm *out)
{
    std::string bytes = TESTreadFile(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return false;
    used++; // the single white space after the maximum
    if (w <= 0 || h <= 0 || bytes.size() < (size_t)used + (size_t)w * h * 3) return false;
    out->width = w;
    out->height = h;
    out->pixels.resize((size_t)w * h);
    const unsigned char *p = (const unsigned char *)bytes.data() + used;
    for (size_t i = 0; i < out->pixels.size(); i++, p += 3) out->pixels[i] = (p[0] << 16) | (p[1] << 8) | p[2];
    return true;
}

// A picture of width x height in 256 colours, each pixel unlike its neighbours.
std::string _writePattern(int width, int height)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            bytes += (char)((x % 16) * 17);
            bytes += (char)((y % 16) * 17);
            bytes += (char)0x40;
        }
    std::string path = TESTjoin(TESTscratchDir("gwingdi"), "pattern.ppm");
    EXPECT_TRUE(TESTwriteFile(path, bytes));
    return path;
}

// Client pixels at (x, y) equal the picture's pixel at (x / scale, y / scale)
// over the picture's scaled size (clipped to the capture).
int _mismatches(const TwinCapture &c, const Ppm &p, int scale)
{
    int bad = 0;
    int w = std::min(c.width, p.width * scale), h = std::min(c.height, p.height * scale);
    if (w <= 0 || h <= 0) return -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (c.at(x, y) != p.at(x / scale, y / scale)) bad++;
    return bad;
}

bool _shows(const TwinCapture &c, const Ppm &p)
{
    return _mismatches(c, p, 1) == 0;
}

std::vector<std::array<int32_t, 5>> _events;

void _record(RasterView *, int32_t event, int32_t a, int32_t b, int32_t c, int32_t d)
{
    _events.push_back({event, a, b, c, d});
}

std::vector<std::array<int32_t, 2>> _frameEvents;

void _recordFrame(void *, int32_t event, int32_t, int32_t value)
{
    _frameEvents.push_back({event, value});
}

class GraphicWindows : public testing::Test {
protected:
    ShtShell shell;

    void SetUp() override
    {
        ASSERT_TRUE(shell.ok);
        _events.clear();
        _frameEvents.clear();
    }

    // A raster frame showing the file, or NULL (the test has failed then).
    GraphicFrameWindow *open(const std::string &path)
    {
        GraphicFrameWindow *w =
            new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_RASTER, _recordFrame, nullptr);
        if (!w->make("Picture") || !w->makeRasterView(_record)) {
            ADD_FAILURE() << "no graphic frame window";
            delete w;
            return nullptr;
        }
        int32_t r = w->raster->view.load(path.c_str(), -1, -1, nullptr, nullptr);
        EXPECT_EQ(0, r) << path;
        w->showPicture();
        TWINshow(w->hwnd);
        TWINpumpFor(100);
        return w;
    }

    static RECT clientOf(HWND w)
    {
        RECT r = {0, 0, 0, 0};
        GetClientRect(w, &r);
        return r;
    }
};

TEST_F(GraphicWindows, FrameClientAreaIsThePicturesSize)
{
    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    RECT frame = clientOf(w->hwnd), view = clientOf(w->raster->hwnd);
    EXPECT_EQ(200, frame.right);
    EXPECT_EQ(100, frame.bottom);
    // No scroll bars take room from the picture.
    EXPECT_EQ(200, view.right);
    EXPECT_EQ(100, view.bottom);
    delete w;
}

// At zoom 1.0 the view shows the decoded pixels exactly; at zoom 2.0 each
// pixel becomes a 2 x 2 block.
TEST_F(GraphicWindows, PixelsEqualNetpbmsDecodingAtZoomOneAndTwo)
{
    for (const char *name : {"ppm61.ppm", "ging61.gif", "cprgb_none_B.tif"}) {
        SCOPED_TRACE(name);
        Ppm ref;
        ASSERT_TRUE(_readPpm(IMGTESTfixture(std::string(name) + ".ref.ppm"), &ref)) << "netpbm's decoding is missing";
        GraphicFrameWindow *w = open(IMGTESTfixture(name));
        ASSERT_TRUE(w);
        TwinCapture c;
        bool ok = TWINcaptureUntil(w->raster->hwnd, &c, [&](const TwinCapture &t) { return _shows(t, ref); });
        EXPECT_TRUE(ok) << _mismatches(c, ref, 1) << " pixels differ at zoom 1; view " << w->raster->view.viewWidth
                        << " x " << w->raster->view.viewHeight;
        EXPECT_GE(c.width, ref.width);
        EXPECT_GE(c.height, ref.height);

        w->raster->view.zoomBy(2.0);
        int32_t ow = ref.width * 2, oh = ref.height * 2;
        w->logic.outerSize(&ow, &oh);
        w->logic.clampToParent(ow, oh);
        TWINpumpFor(100);
        EXPECT_DOUBLE_EQ(2.0, w->raster->view.zoom);
        ok = TWINcaptureUntil(w->raster->hwnd, &c, [&](const TwinCapture &t) {
            return t.width >= ref.width * 2 && t.height >= ref.height * 2 && _mismatches(t, ref, 2) == 0;
        });
        EXPECT_TRUE(ok) << _mismatches(c, ref, 2) << " pixels differ at zoom 2 in a " << c.width << " x " << c.height
                        << " view";
        delete w;
    }
}

// Maximized, the frame keeps the view at the picture's size and shows the
// workspace colour around it, with a 3-pixel black line along its right and
// bottom edges; restored, the frame fits the picture again.
TEST_F(GraphicWindows, MaximizedFrameShowsTheSurroundAndFrameLine)
{
    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    SendMessageA(w->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    TWINpumpFor(100);
    ASSERT_TRUE(IsZoomed(w->hwnd));
    EXPECT_TRUE(w->logic.paintsSurround());
    RECT view = clientOf(w->raster->hwnd), client = clientOf(w->hwnd);
    EXPECT_EQ(200, view.right);
    EXPECT_EQ(100, view.bottom);
    ASSERT_GT(client.right, 210);
    ASSERT_GT(client.bottom, 110);
    uint32_t work = TWINrgb(GetSysColor(COLOR_APPWORKSPACE));
    RECT right = {200, 0, 203, 103}, below = {0, 100, 203, 103};
    RECT beside = {203, 0, client.right, client.bottom}, under = {0, 103, 203, client.bottom};
    TwinCapture c;
    bool ok = TWINcaptureUntil(w->hwnd, &c, [&](const TwinCapture &t) {
        return t.countOther(right, 0) == 0 && t.countOther(below, 0) == 0 && t.countOther(beside, work) == 0 &&
               t.countOther(under, work) == 0;
    });
    EXPECT_TRUE(ok) << "pixels off the frame line: " << c.countOther(right, 0) + c.countOther(below, 0)
                    << "; off the workspace colour: " << c.countOther(beside, work) + c.countOther(under, work);

    SendMessageA(w->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    TWINpumpFor(100);
    EXPECT_FALSE(w->logic.paintsSurround());
    client = clientOf(w->hwnd);
    EXPECT_EQ(200, client.right);
    EXPECT_EQ(100, client.bottom);
    delete w;
}

// A picture narrower than a frame can be. A user's resize asks the window
// for its tracking sizes (WM_GETMINMAXINFO, set up as the system sets it up)
// and keeps the new size within them: widened by 300 pixels, the frame stops
// at the system's least width, the view keeps the picture's size, and the
// room beside it shows the workspace colour, with the 3-pixel black line
// along the view's right and bottom edges.
TEST_F(GraphicWindows, FrameAtItsLeastWidthShowsTheSurround)
{
    const int pw = 24, ph = 100;
    GraphicFrameWindow *w = open(_writePattern(pw, ph));
    ASSERT_TRUE(w);
    RECT outer;
    GetWindowRect(w->hwnd, &outer);
    int least = GetSystemMetrics(SM_CXMIN);
    int width = outer.right - outer.left, height = outer.bottom - outer.top;
    ASSERT_LT(width, least) << "the picture's frame is not narrower than the least width";
    MINMAXINFO info = {};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    SendMessageA(w->hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    EXPECT_EQ(least, info.ptMaxTrackSize.x) << "the largest tracking width";
    int wanted = std::max<int>(info.ptMinTrackSize.x, std::min<int>(info.ptMaxTrackSize.x, width + 300));
    int tall = std::max<int>(info.ptMinTrackSize.y, std::min<int>(info.ptMaxTrackSize.y, height));
    SetWindowPos(w->hwnd, nullptr, 0, 0, wanted, tall, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    TWINpumpFor(100);
    RECT now;
    GetWindowRect(w->hwnd, &now);
    EXPECT_EQ(least, now.right - now.left) << "the resize did not stop at the least width";
    EXPECT_TRUE(w->logic.paintsSurround());
    RECT view = clientOf(w->raster->hwnd), client = clientOf(w->hwnd);
    EXPECT_EQ(pw, view.right);
    EXPECT_EQ(ph, view.bottom);
    ASSERT_GT(client.right, pw + 3) << "no room beside the picture";
    uint32_t work = TWINrgb(GetSysColor(COLOR_APPWORKSPACE));
    RECT right = {pw, 0, pw + 3, std::min<LONG>(ph + 3, client.bottom)};
    RECT beside = {pw + 3, 0, client.right, client.bottom};
    TwinCapture c;
    bool ok = TWINcaptureUntil(w->hwnd, &c, [&](const TwinCapture &t) {
        return t.countOther(right, 0) == 0 && t.countOther(beside, work) == 0;
    });
    EXPECT_TRUE(ok) << "pixels off the frame line: " << c.countOther(right, 0)
                    << "; off the workspace colour: " << c.countOther(beside, work) << " (client " << client.right
                    << " x " << client.bottom << ")";
    if (client.bottom > ph + 3) {
        RECT below = {0, ph, pw + 3, ph + 3}, under = {0, ph + 3, client.right, client.bottom};
        EXPECT_EQ(0, c.countOther(below, 0)) << "the line below the view";
        EXPECT_EQ(0, c.countOther(under, work)) << "the workspace colour below the line";
    }
    delete w;
}

// A drag with the real mouse reports the band once released, and the band's
// exclusive-or outline leaves nothing behind.
TEST_F(GraphicWindows, MouseDragReportsTheBandAndLeavesNoTrace)
{
    std::string path = _writePattern(200, 100);
    Ppm ref;
    ASSERT_TRUE(_readPpm(path, &ref));
    GraphicFrameWindow *w = open(path);
    ASSERT_TRUE(w);
    TwinCapture c;
    ASSERT_TRUE(TWINcaptureUntil(w->raster->hwnd, &c, [&](const TwinCapture &t) { return _shows(t, ref); }))
        << "the picture is not shown";
    POINT origin = {0, 0};
    ClientToScreen(w->raster->hwnd, &origin);
    TwinInput input;
    input.moveTo(origin.x + 20, origin.y + 15)
        .wait(50)
        .leftDown()
        .wait(50)
        .moveTo(origin.x + 40, origin.y + 30)
        .wait(50)
        .moveTo(origin.x + 80, origin.y + 60)
        .wait(50)
        .leftUp()
        .wait(50);
    input.start();
    input.join();
    TWINpumpUntil([] {
        for (const auto &e : _events)
            if (e[0] == RVIEW_EVENT_REGION) return true;
        return false;
    });
    const std::array<int32_t, 5> *band = nullptr;
    for (const auto &e : _events)
        if (e[0] == RVIEW_EVENT_REGION) band = &e;
    ASSERT_TRUE(band) << "no band was reported (" << _events.size() << " events)";
    EXPECT_EQ(20, (*band)[1]);
    EXPECT_EQ(15, (*band)[2]);
    EXPECT_EQ(60, (*band)[3]);
    EXPECT_EQ(45, (*band)[4]);
    EXPECT_EQ(-1, w->raster->view.bandWidth);
    ASSERT_TRUE(TWINcapture(w->raster->hwnd, &c));
    EXPECT_EQ(0, _mismatches(c, ref, 1)) << "the band's outline was left on the picture";
    delete w;
}

// First and Previous are off at the first picture, Next at the last; menu
// commands become the frame's events and check the zoom detail chosen,
// which stays checked when the frame is activated again. The menus are the
// graphic frames' own (vector and raster), which the frame's menu takes
// while one is active.
TEST_F(GraphicWindows, PictureMenuStatesAndZoomDetail)
{
    // The language library's menus for this test (the shell's test library has none of them).
    std::string dll = GWIN_SXR_DLL;
    for (char &c : dll)
        if (c == '/') c = '\\';
    HMODULE library = LoadLibraryExA(("Z:" + dll).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(library) << "the language library is missing: " << dll;
    struct Restore {
        Pg *g;
        HINSTANCE old;
        HMODULE library;
        ~Restore()
        {
            g->resourceInstance = old;
            FreeLibrary(library);
        }
    } restore{shell.g.get(), shell.g->resourceInstance, library};
    shell.g->resourceInstance = library;
    // The picture steps are items of the vector frame's menu.
    auto *vector = new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_VECTOR, _recordFrame, nullptr);
    ASSERT_TRUE(vector->make("Vector"));
    vector->showPicture();
    TWINpumpPending();
    HMENU bar = GetMenu(shell.frame->hwnd);
    ASSERT_TRUE(bar);
    ASSERT_EQ("&First", TWINmenuText(bar, GFRAME_CMD_FIRST)) << "the vector frame's menu is not shown";
    struct {
        int32_t current, count;
        bool first, previous, next;
    } cases[] = {{1, 3, false, false, true},
                 {2, 3, true, true, true},
                 {3, 3, true, true, false},
                 {1, 1, false, false, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.current) + " of " + std::to_string(k.count));
        vector->logic.updatePictureMenu(k.current, k.count);
        EXPECT_EQ(k.first, !(TWINmenuState(bar, GFRAME_CMD_FIRST) & MF_GRAYED));
        EXPECT_EQ(k.previous, !(TWINmenuState(bar, GFRAME_CMD_PREVIOUS) & MF_GRAYED));
        EXPECT_EQ(k.next, !(TWINmenuState(bar, GFRAME_CMD_NEXT) & MF_GRAYED));
    }
    delete vector;

    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)w->hwnd, 0);
    TWINpumpPending();
    bar = GetMenu(shell.frame->hwnd);
    ASSERT_TRUE(bar);
    ASSERT_EQ("&New View", TWINmenuText(bar, GFRAME_CMD_NEW_VIEW))
        << "the raster frame's menu is not shown (menu index " << w->menuIndex << ", status " << w->status << ")";
    EXPECT_EQ("&Original Size", TWINmenuText(bar, GFRAME_CMD_ORIGINAL_SIZE));

    // Commands come with the Win32 packing; a foreign one goes on to the default handling.
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(GFRAME_CMD_NEW_VIEW, 0), 0);
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(GFRAME_CMD_NEXT, 0), 0);
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(9999, 0), 0);
    ASSERT_EQ(2u, _frameEvents.size()) << "a foreign command was taken, or a command was lost";
    EXPECT_EQ(GFRAME_EVENT_DETAIL, _frameEvents[0][0]);
    EXPECT_EQ(1, _frameEvents[0][1]);
    EXPECT_EQ(GFRAME_EVENT_NEXT, _frameEvents[1][0]);

    // Choosing the detail checks its item and unchecks the other.
    EXPECT_TRUE(TWINmenuState(bar, GFRAME_CMD_NEW_VIEW) & MF_CHECKED);
    EXPECT_FALSE(TWINmenuState(bar, GFRAME_CMD_REPLACE_VIEW) & MF_CHECKED);

    // Another graphic window comes to the front (Replace View checked in
    // its menu), then this one again: New View is still checked.
    GraphicFrameWindow *other = open(_writePattern(60, 40));
    ASSERT_TRUE(other);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)other->hwnd, 0);
    TWINpumpPending();
    HMENU otherBar = GetMenu(shell.frame->hwnd);
    EXPECT_TRUE(TWINmenuState(otherBar, GFRAME_CMD_REPLACE_VIEW) & MF_CHECKED);
    EXPECT_FALSE(TWINmenuState(otherBar, GFRAME_CMD_NEW_VIEW) & MF_CHECKED);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)w->hwnd, 0);
    TWINpumpPending();
    bar = GetMenu(shell.frame->hwnd);
    EXPECT_TRUE(TWINmenuState(bar, GFRAME_CMD_NEW_VIEW) & MF_CHECKED);
    EXPECT_FALSE(TWINmenuState(bar, GFRAME_CMD_REPLACE_VIEW) & MF_CHECKED);

    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(GFRAME_CMD_REPLACE_VIEW, 0), 0);
    EXPECT_FALSE(TWINmenuState(bar, GFRAME_CMD_NEW_VIEW) & MF_CHECKED);
    EXPECT_TRUE(TWINmenuState(bar, GFRAME_CMD_REPLACE_VIEW) & MF_CHECKED);
    delete other;
    delete w;
}

// Pixels of the capture that differ from the picture's part seen from
// (ox, oy) at an integer zoom.
int _regionMismatches(const TwinCapture &c, const Ppm &p, int ox, int oy, int zoom, int w, int h)
{
    int bad = 0;
    for (int y = 0; y < h && y < c.height; y++)
        for (int x = 0; x < w && x < c.width; x++)
            if (c.at(x, y) != p.at(ox + x / zoom, oy + y / zoom)) bad++;
    return bad;
}

// New View: a second frame's view is a detail of the first, shows the
// chosen part enlarged while the first marks that part with an
// exclusive-or rectangle, follows the activation with its palette flag,
// and keeps showing the picture when its source is closed first.
TEST_F(GraphicWindows, DetailViewsShowTheRegionAndOutliveTheirSource)
{
    std::string path = _writePattern(200, 100);
    Ppm ref;
    ASSERT_TRUE(_readPpm(path, &ref));
    GraphicFrameWindow *a = open(path);
    ASSERT_TRUE(a);
    SetWindowPos(a->hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    auto *b = new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_RASTER, _recordFrame, nullptr);
    ASSERT_TRUE(b->make("Detail"));
    ASSERT_TRUE(b->makeDetailView(a->raster, _record));
    EXPECT_EQ(&a->raster->view, b->raster->view.source);
    b->showPicture();
    SetWindowPos(b->hwnd, nullptr, 0, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    TWINshow(b->hwnd);
    TWINpumpFor(100);
    RasterView &detail = b->raster->view;
    ASSERT_EQ(200, detail.viewWidth);
    ASSERT_EQ(100, detail.viewHeight);
    // Enlarged the picture needs both bars: a frame larger by their room
    // keeps a view of 200 x 100 (a whole part of 50 x 25 image pixels).
    int32_t ow = 200 + GetSystemMetrics(SM_CXVSCROLL), oh = 100 + GetSystemMetrics(SM_CYHSCROLL);
    b->logic.outerSize(&ow, &oh);
    SetWindowPos(b->hwnd, nullptr, 0, 0, ow, oh, SWP_NOMOVE | SWP_NOZORDER);
    TWINpumpFor(100);
    ASSERT_TRUE(detail.zoomToRegion(40, 20, 50, 25));
    TWINpumpFor(100);
    EXPECT_DOUBLE_EQ(4.0, detail.zoom);
    EXPECT_EQ(40, detail.originX);
    EXPECT_EQ(20, detail.originY);
    EXPECT_TRUE(detail.hbarShown && detail.vbarShown);
    int32_t vw = detail.viewWidth, vh = detail.viewHeight;
    EXPECT_EQ(200, vw);
    EXPECT_EQ(100, vh);
    InvalidateRect(b->raster->hwnd, nullptr, FALSE);
    TwinCapture c;
    bool ok = TWINcaptureUntil(b->raster->hwnd, &c,
                               [&](const TwinCapture &t) { return _regionMismatches(t, ref, 40, 20, 4, vw, vh) == 0; });
    EXPECT_TRUE(ok) << _regionMismatches(c, ref, 40, 20, 4, vw, vh) << " pixels of the detail differ";

    // The source shows the mark on the edges of the part the detail shows
    // (at (40, 20), a quarter of the detail's size) and nothing else.
    ASSERT_TRUE(TWINcapture(a->raster->hwnd, &c));
    int mw = vw / 4, mh = vh / 4, onEdges = 0, elsewhere = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++) {
            bool edge = (x >= 40 && x < 40 + mw && (y == 20 || y == 20 + mh - 1)) ||
                        (y >= 20 && y < 20 + mh && (x == 40 || x == 40 + mw - 1));
            if (c.at(x, y) != ref.at(x, y)) (edge ? onEdges : elsewhere)++;
        }
    EXPECT_GT(onEdges, mw) << "no mark in the source";
    EXPECT_EQ(0, elsewhere);
    // A repaint of the source draws the picture and the mark once more.
    InvalidateRect(a->raster->hwnd, nullptr, FALSE);
    UpdateWindow(a->raster->hwnd);
    TwinCapture again;
    ASSERT_TRUE(TWINcapture(a->raster->hwnd, &again));
    EXPECT_EQ(c.pixels, again.pixels);

    // The palette hand-over follows the MDI activation.
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)a->hwnd, 0);
    TWINpumpPending();
    EXPECT_TRUE(a->raster->surface->usePalette);
    EXPECT_FALSE(b->raster->surface->usePalette);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)b->hwnd, 0);
    TWINpumpPending();
    EXPECT_FALSE(a->raster->surface->usePalette);
    EXPECT_TRUE(b->raster->surface->usePalette);

    // The source goes first: the detail lets it go and still shows its part.
    delete a;
    TWINpumpFor(100);
    EXPECT_EQ(nullptr, detail.source);
    InvalidateRect(b->raster->hwnd, nullptr, FALSE);
    ok = TWINcaptureUntil(b->raster->hwnd, &c,
                          [&](const TwinCapture &t) { return _regionMismatches(t, ref, 40, 20, 4, vw, vh) == 0; });
    EXPECT_TRUE(ok) << _regionMismatches(c, ref, 40, 20, 4, vw, vh) << " pixels of the detail differ after its source";
    detail.zoomBy(0.5);
    UpdateWindow(b->raster->hwnd);
    delete b;
}

ImageBuffer *_pictureOf(void *data, const char *)
{
    FILE *f = fopen(((std::string *)data)->c_str(), "rb");
    if (!f) return nullptr;
    ImageBuffer *image = IMGread(f, 1);
    fclose(f);
    return image;
}

// The default size of a raster window is the size of the last one, stored
// under "raster" in the program's section of its INI file; a picture can come
// from the caller's procedure in place of a file.
TEST_F(GraphicWindows, PlacementDefaultsAndPicturesFromAProcedure)
{
    std::string dir = TESTscratchDir("gwingdiini");
    std::string ini = TESTjoin(dir, "sorvanix.ini");
    ASSERT_TRUE(TESTwriteFile(ini, std::string("[") + shell.g->instanceName + "]\r\nraster=10 20 321 123\r\n"));
    ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    std::string path = _writePattern(60, 40);
    Ppm ref;
    ASSERT_TRUE(_readPpm(path, &ref));
    auto *w = new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_RASTER, _recordFrame, nullptr);
    ASSERT_TRUE(w->make("Procedure"));
    ASSERT_TRUE(w->makeRasterView(_record));
    EXPECT_TRUE(w->raster->loadFromProc(_pictureOf, &path, TESTjoin(dir, "missing.ppm").c_str()));
    EXPECT_EQ(321, w->raster->view.defaultWidth);
    EXPECT_EQ(123, w->raster->view.defaultHeight);
    EXPECT_EQ(60, w->raster->view.imageWidth);
    w->showPicture();
    TWINshow(w->hwnd);
    TwinCapture c;
    bool ok = TWINcaptureUntil(w->raster->hwnd, &c, [&](const TwinCapture &t) { return _shows(t, ref); });
    EXPECT_TRUE(ok) << _mismatches(c, ref, 1) << " pixels differ";
    delete w;
    // A size given by the caller wins over the stored one.
    auto *v = new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_RASTER, _recordFrame, nullptr);
    ASSERT_TRUE(v->make("Given"));
    ASSERT_TRUE(v->makeRasterView(_record));
    EXPECT_EQ(0, v->raster->load(path.c_str(), 250, -1));
    EXPECT_EQ(250, v->raster->view.defaultWidth);
    EXPECT_EQ(123, v->raster->view.defaultHeight);
    delete v;
}

} // namespace
