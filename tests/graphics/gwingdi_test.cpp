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
    static SIZE outerOf(HWND w)
    {
        RECT r = {0, 0, 0, 0};
        GetWindowRect(w, &r);
        return {r.right - r.left, r.bottom - r.top};
    }
    // The outer size of a window of w's style around a client of width x height.
    static SIZE outerFor(HWND w, int width, int height)
    {
        RECT r = {0, 0, width, height};
        AdjustWindowRectEx(&r, (DWORD)GetWindowLongPtrA(w, GWL_STYLE), FALSE,
                           (DWORD)GetWindowLongPtrA(w, GWL_EXSTYLE));
        return {r.right - r.left, r.bottom - r.top};
    }
    // An INI file of the text for the test (the program's section is
    // written as SECTION), made the program's.
    std::string useIni(const std::string &text)
    {
        std::string body = text;
        for (size_t at = body.find("SECTION"); at != std::string::npos; at = body.find("SECTION"))
            body.replace(at, 7, shell.g->instanceName);
        std::string ini = TESTjoin(TESTscratchDir("gwingdiini"), "sorvanix.ini");
        EXPECT_TRUE(TESTwriteFile(ini, body));
        EXPECT_TRUE(OSsetIniFile(ini.c_str()));
        return ini;
    }
    // A raster frame under key showing the file at the size asked for
    // (-1: none), the default size read from the INI file; NULL on failure.
    GraphicFrameWindow *openSized(const std::string &path, int32_t width, int32_t height, const char *key = nullptr)
    {
        auto *w = new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_RASTER, _recordFrame, nullptr, key);
        if (!w->make("Sized") || !w->makeRasterView(_record)) {
            ADD_FAILURE() << "no graphic frame window";
            delete w;
            return nullptr;
        }
        EXPECT_EQ(0, w->raster->load(path.c_str(), width, height)) << path;
        w->showPicture();
        TWINshow(w->hwnd);
        TWINpumpPending();
        return w;
    }
    // The view's bars as its window style shows them.
    static bool hasBar(HWND view, DWORD bar) { return (GetWindowLongPtrA(view, GWL_STYLE) & bar) != 0; }
};

TEST_F(GraphicWindows, FrameClientAreaIsThePicturesSize)
{
    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    RECT frame = clientOf(w->hwnd), view = clientOf(w->raster->hwnd);
    EXPECT_EQ(200, frame.right);
    EXPECT_EQ(100, frame.bottom);
    // The outer size adds the caption and the sizing border to the picture's.
    SIZE outer = outerOf(w->hwnd), wanted = outerFor(w->hwnd, 200, 100);
    EXPECT_EQ(wanted.cx, outer.cx);
    EXPECT_EQ(wanted.cy, outer.cy);
    EXPECT_GT(outer.cy, 100 + GetSystemMetrics(SM_CYCAPTION) - 2) << "the frame has no caption";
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
    ASSERT_LT(outerFor(w->hwnd, pw, ph).cx, least) << "the picture's frame is not narrower than the least width";
    // A window with a caption is never narrower than the least tracking width.
    EXPECT_EQ(std::max(least, GetSystemMetrics(SM_CXMINTRACK)), width);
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
    ASSERT_EQ("&First", TWINmenuText(bar, CMD_GRAPHIC_FIRST)) << "the vector frame's menu is not shown";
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
        EXPECT_EQ(k.first, !(TWINmenuState(bar, CMD_GRAPHIC_FIRST) & MF_GRAYED));
        EXPECT_EQ(k.previous, !(TWINmenuState(bar, CMD_GRAPHIC_PREVIOUS) & MF_GRAYED));
        EXPECT_EQ(k.next, !(TWINmenuState(bar, CMD_GRAPHIC_NEXT) & MF_GRAYED));
    }
    delete vector;

    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)w->hwnd, 0);
    TWINpumpPending();
    bar = GetMenu(shell.frame->hwnd);
    ASSERT_TRUE(bar);
    ASSERT_EQ("&New View", TWINmenuText(bar, CMD_GRAPHIC_NEW_VIEW))
        << "the raster frame's menu is not shown (menu index " << w->menuIndex << ", status " << w->status << ")";
    EXPECT_EQ("&Original Size", TWINmenuText(bar, CMD_GRAPHIC_ORIGINAL_SIZE));

    // Commands come with the Win32 packing; a foreign one is answered as not
    // handled (81), so that the main frame hands it on to the application.
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_GRAPHIC_NEW_VIEW, 0), 0));
    EXPECT_EQ(0, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_GRAPHIC_NEXT, 0), 0));
    EXPECT_EQ(GFRAME_NOT_HANDLED, SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(9999, 0), 0));
    ASSERT_EQ(2u, _frameEvents.size()) << "a foreign command was taken, or a command was lost";
    EXPECT_EQ(GFRAME_EVENT_DETAIL, _frameEvents[0][0]);
    EXPECT_EQ(1, _frameEvents[0][1]);
    EXPECT_EQ(GFRAME_EVENT_NEXT, _frameEvents[1][0]);

    // Choosing the detail checks its item and unchecks the other.
    EXPECT_TRUE(TWINmenuState(bar, CMD_GRAPHIC_NEW_VIEW) & MF_CHECKED);
    EXPECT_FALSE(TWINmenuState(bar, CMD_GRAPHIC_REPLACE_VIEW) & MF_CHECKED);

    // Another graphic window comes to the front (Replace View checked in
    // its menu), then this one again: New View is still checked.
    GraphicFrameWindow *other = open(_writePattern(60, 40));
    ASSERT_TRUE(other);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)other->hwnd, 0);
    TWINpumpPending();
    HMENU otherBar = GetMenu(shell.frame->hwnd);
    EXPECT_TRUE(TWINmenuState(otherBar, CMD_GRAPHIC_REPLACE_VIEW) & MF_CHECKED);
    EXPECT_FALSE(TWINmenuState(otherBar, CMD_GRAPHIC_NEW_VIEW) & MF_CHECKED);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)w->hwnd, 0);
    TWINpumpPending();
    bar = GetMenu(shell.frame->hwnd);
    EXPECT_TRUE(TWINmenuState(bar, CMD_GRAPHIC_NEW_VIEW) & MF_CHECKED);
    EXPECT_FALSE(TWINmenuState(bar, CMD_GRAPHIC_REPLACE_VIEW) & MF_CHECKED);

    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CMD_GRAPHIC_REPLACE_VIEW, 0), 0);
    EXPECT_FALSE(TWINmenuState(bar, CMD_GRAPHIC_NEW_VIEW) & MF_CHECKED);
    EXPECT_TRUE(TWINmenuState(bar, CMD_GRAPHIC_REPLACE_VIEW) & MF_CHECKED);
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
    ASSERT_TRUE(detail.zoomToRegion(40, 20, 50, 25));
    TWINpumpFor(100);
    // Enlarged the picture needs both bars: a frame larger by their room
    // keeps a view of 200 x 100 (a whole part of 50 x 25 image pixels).
    // (Not before the zoom: a frame is never larger than its picture.)
    int32_t ow = 200 + GetSystemMetrics(SM_CXVSCROLL), oh = 100 + GetSystemMetrics(SM_CYHSCROLL);
    b->logic.outerSize(&ow, &oh);
    SetWindowPos(b->hwnd, nullptr, 0, 0, ow, oh, SWP_NOMOVE | SWP_NOZORDER);
    TWINpumpFor(100);
    // A resize shows the picture from its corner again: back to the region.
    EXPECT_EQ(0, detail.originX);
    detail.setOrigin(40, 20);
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

// The frame is a window the user handles: caption, system menu, sizing
// border and maximize box (no minimize box). Dragged by its caption it
// moves, dragged by its corner it shrinks, a double click on the caption
// maximizes it, and "Close" of its system menu closes it.
TEST_F(GraphicWindows, FrameIsMovedSizedMaximizedAndClosedByTheUser)
{
    useIni("");
    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    DWORD style = (DWORD)GetWindowLongPtrA(w->hwnd, GWL_STYLE);
    const DWORD wanted = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                         WS_MAXIMIZEBOX;
    EXPECT_EQ(wanted, style & wanted) << std::hex << style;
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    int closes = 0;
    w->setCloseCallback([](intptr_t data) { ++*(int *)data; }, (intptr_t)&closes);
    SetWindowPos(w->hwnd, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    TWINpumpPending();
    const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT before = TWINrectIn(w->hwnd, shell.frame->client);
    RECT screen = TWINrectIn(w->hwnd, nullptr);
    // Move: the caption dragged by (40, 30).
    int cx = (screen.left + screen.right) / 2, cy = screen.top + frameY + caption / 2;
    TwinInput move;
    move.moveTo(cx, cy).wait(50).leftDown().wait(50).moveTo(cx + 20, cy + 15).wait(50).moveTo(cx + 40, cy + 30)
        .wait(50).leftUp().wait(50);
    {
        TwinModalGuard guard("moving the frame");
        move.start();
        move.join();
        EXPECT_TRUE(TWINpumpUntil([&] { return TWINrectIn(w->hwnd, shell.frame->client).left == before.left + 40; }));
        EXPECT_FALSE(guard.fired());
    }
    RECT moved = TWINrectIn(w->hwnd, shell.frame->client);
    EXPECT_EQ(before.left + 40, moved.left);
    EXPECT_EQ(before.top + 30, moved.top);
    // Size: the bottom-right corner dragged by (-60, -30); the view follows
    // and now needs its bars.
    screen = TWINrectIn(w->hwnd, nullptr);
    int rx = screen.right - frameX / 2 - 1, ry = screen.bottom - frameY / 2 - 1;
    TwinInput size;
    size.moveTo(rx, ry).wait(50).leftDown().wait(50).moveTo(rx - 30, ry - 15).wait(50).moveTo(rx - 60, ry - 30)
        .wait(50).leftUp().wait(50);
    SIZE outer = outerOf(w->hwnd);
    {
        TwinModalGuard guard("sizing the frame");
        size.start();
        size.join();
        EXPECT_TRUE(TWINpumpUntil([&] { return outerOf(w->hwnd).cx == outer.cx - 60; }));
        EXPECT_FALSE(guard.fired());
    }
    EXPECT_EQ(outer.cx - 60, outerOf(w->hwnd).cx);
    EXPECT_EQ(outer.cy - 30, outerOf(w->hwnd).cy);
    EXPECT_EQ(140, clientOf(w->hwnd).right);
    EXPECT_TRUE(TWINpumpUntil([&] { return hasBar(w->raster->hwnd, WS_HSCROLL); }));
    // Maximize: a double click on the caption.
    screen = TWINrectIn(w->hwnd, nullptr);
    cx = (screen.left + screen.right) / 2, cy = screen.top + frameY + caption / 2;
    TwinInput maximize;
    maximize.moveTo(cx, cy).wait(50).leftDown().leftUp().wait(20).leftDown().leftUp().wait(50);
    maximize.start();
    maximize.join();
    EXPECT_TRUE(TWINpumpUntil([&] { return IsZoomed(w->hwnd) != 0; })) << "the frame was not maximized";
    EXPECT_TRUE(w->logic.maximized);
    EXPECT_TRUE(w->logic.paintsSurround());
    EXPECT_EQ(200, clientOf(w->raster->hwnd).right) << "the view keeps the picture's size";
    SendMessageA(shell.frame->client, WM_MDIRESTORE, (WPARAM)w->hwnd, 0);
    TWINpumpPending();
    ASSERT_FALSE(IsZoomed(w->hwnd));
    // Close: the system menu at the caption's left end, then its "Close".
    screen = TWINrectIn(w->hwnd, nullptr);
    TwinInput close;
    close.click(screen.left + frameX + GetSystemMetrics(SM_CXSMICON) / 2 + 1, screen.top + frameY + caption / 2)
        .wait(300).key('C').wait(50);
    {
        TwinModalGuard guard("the frame's system menu");
        close.start();
        close.join();
        EXPECT_TRUE(TWINpumpUntil([&] { return closes > 0; })) << "the system menu did not close the frame";
        EXPECT_FALSE(guard.fired());
    }
    EXPECT_EQ(1, closes);
    delete w;
}

// The first size is the one asked for: by the caller, else by the INI
// file's "raster" placement, else the picture's own.
TEST_F(GraphicWindows, FirstSizeIsTheCallersTheIniFilesOrThePictures)
{
    std::string path = _writePattern(200, 100);
    struct {
        const char *ini;
        int32_t width, height;   // asked for by the caller (-1 none)
        int32_t clientW, clientH; // the frame's client size
    } cases[] = {
        {"", 300, 150, 300, 150},
        {"[SECTION]\r\nraster=5 6 280 140\r\n", -1, -1, 280, 140},
        {"[SECTION]\r\nraster=5 6 280 140\r\n", 250, -1, 250, 140},
        {"", -1, -1, 200, 100},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.ini) + " asked " + std::to_string(k.width) + " x " + std::to_string(k.height));
        useIni(k.ini);
        GraphicFrameWindow *w = openSized(path, k.width, k.height);
        ASSERT_TRUE(w);
        SIZE outer = outerOf(w->hwnd), expected = outerFor(w->hwnd, k.clientW, k.clientH);
        EXPECT_EQ(expected.cx, outer.cx);
        EXPECT_EQ(expected.cy, outer.cy);
        EXPECT_EQ(k.clientW, clientOf(w->hwnd).right);
        EXPECT_EQ(k.clientH, clientOf(w->hwnd).bottom);
        delete w;
    }
}

// A frame with a key comes up at the place stored under it and, when it
// goes, stores its place and picture area there again.
TEST_F(GraphicWindows, PlacementIsReadAndSavedUnderTheFramesKey)
{
    std::string ini = useIni("[SECTION]\r\nraster=12 14 150 90\r\n");
    GraphicFrameWindow *w = openSized(_writePattern(200, 100), -1, -1, "raster");
    ASSERT_TRUE(w);
    RECT r = TWINrectIn(w->hwnd, shell.frame->client);
    EXPECT_EQ(12, r.left);
    EXPECT_EQ(14, r.top);
    EXPECT_EQ(150, clientOf(w->hwnd).right);
    EXPECT_EQ(90, clientOf(w->hwnd).bottom);
    SIZE outer = outerFor(w->hwnd, 170, 95);
    SetWindowPos(w->hwnd, nullptr, 30, 40, outer.cx, outer.cy, SWP_NOZORDER);
    TWINpumpPending();
    delete w;
    char value[100] = "";
    GetPrivateProfileStringA(shell.g->instanceName, "raster", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ("30 40 170 95", value);
    // Without a key nothing is written.
    w = openSized(_writePattern(200, 100), -1, -1);
    ASSERT_TRUE(w);
    delete w;
    GetPrivateProfileStringA(shell.g->instanceName, "raster", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ("30 40 170 95", value);
}

// The view takes the focus that the frame is given, and its keys scroll it.
TEST_F(GraphicWindows, ViewTakesTheFocusAndItsKeys)
{
    useIni("");
    GraphicFrameWindow *w = openSized(_writePattern(200, 100), 100, 50);
    ASSERT_TRUE(w);
    SetFocus(w->hwnd);
    TWINpumpPending();
    EXPECT_EQ(w->raster->hwnd, GetFocus());
    EXPECT_EQ(0, w->raster->view.originY);
    TwinInput keys;
    keys.key(VK_NEXT).wait(50);
    keys.start();
    keys.join();
    EXPECT_TRUE(TWINpumpUntil([&] { return w->raster->view.originY > 0; })) << "Page Down did not reach the view";
    delete w;
}

// The bars the picture needs in a client of 200 x 100, once settled.
TEST_F(GraphicWindows, ScrollBarsAreTheOnesThePictureNeeds)
{
    useIni("");
    struct {
        int width, height;
        bool horizontal, vertical;
    } cases[] = {
        {210, 80, true, false},
        {200, 100, false, false},
        {180, 120, false, true},
        {190, 120, true, true}, // beside the vertical bar the width no longer fits
        {300, 200, true, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        GraphicFrameWindow *w = openSized(_writePattern(k.width, k.height), 200, 100);
        ASSERT_TRUE(w);
        EXPECT_EQ(200, clientOf(w->hwnd).right);
        EXPECT_EQ(100, clientOf(w->hwnd).bottom);
        HWND v = w->raster->hwnd;
        bool settled = TWINpumpUntil(
            [&] { return hasBar(v, WS_HSCROLL) == k.horizontal && hasBar(v, WS_VSCROLL) == k.vertical; }, 2000);
        EXPECT_TRUE(settled) << "horizontal " << hasBar(v, WS_HSCROLL) << ", vertical " << hasBar(v, WS_VSCROLL);
        // A picture that the view now holds whole on an axis lost that bar's room only.
        RECT c = clientOf(v);
        EXPECT_EQ(k.vertical ? 200 - GetSystemMetrics(SM_CXVSCROLL) : 200, c.right);
        EXPECT_EQ(k.horizontal ? 100 - GetSystemMetrics(SM_CYHSCROLL) : 100, c.bottom);
        delete w;
    }
}

// The main frame's activation reaches the view (its palette hand-over),
// and an activation refreshes whether the frame is maximized.
TEST_F(GraphicWindows, FrameActivationAndMaximizedStateReachTheView)
{
    useIni("");
    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    ASSERT_EQ(w, shell.frame->activeChild());
    SendMessageA(shell.frame->hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(0, w->raster->active);
    EXPECT_FALSE(w->raster->surface->usePalette);
    SendMessageA(shell.frame->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(1, w->raster->active);
    EXPECT_TRUE(w->raster->surface->usePalette);
    // A maximized frame loses its place when another one is activated: the
    // client restores it and maximizes the other one without a system command.
    GraphicFrameWindow *other = open(_writePattern(60, 40));
    ASSERT_TRUE(other);
    SendMessageA(other->hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    TWINpumpPending();
    ASSERT_TRUE(IsZoomed(other->hwnd));
    ASSERT_TRUE(other->logic.maximized);
    SendMessageA(shell.frame->client, WM_MDIACTIVATE, (WPARAM)w->hwnd, 0);
    TWINpumpPending();
    EXPECT_EQ(IsZoomed(w->hwnd) != 0, w->logic.maximized) << "zoomed " << (IsZoomed(w->hwnd) != 0);
    EXPECT_EQ(IsZoomed(other->hwnd) != 0, other->logic.maximized) << "zoomed " << (IsZoomed(other->hwnd) != 0);
    SendMessageA(shell.frame->client, WM_MDIRESTORE, (WPARAM)w->hwnd, 0);
    delete other;
    delete w;
}

// The view shows the cross cursor.
TEST_F(GraphicWindows, ViewShowsTheCrossCursor)
{
    useIni("");
    GraphicFrameWindow *w = open(_writePattern(200, 100));
    ASSERT_TRUE(w);
    POINT o = {0, 0};
    ClientToScreen(w->raster->hwnd, &o);
    TwinInput input;
    input.moveTo(o.x + 50, o.y + 50).wait(50).moveTo(o.x + 60, o.y + 55).wait(50);
    input.start();
    input.join();
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    EXPECT_TRUE(TWINpumpUntil([&] { return GetCursor() == cross; }))
        << "the cursor over the view is not the cross: " << GetCursor() << " class "
        << (void *)GetClassLongPtrA(w->raster->hwnd, GCLP_HCURSOR) << " cross " << cross << " under the mouse "
        << (WindowFromPoint(POINT{o.x + 60, o.y + 55}) == w->raster->hwnd);
    delete w;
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
    // The stored size is the frame's first picture area.
    EXPECT_EQ(321, clientOf(w->hwnd).right);
    EXPECT_EQ(123, clientOf(w->hwnd).bottom);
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
    v->showPicture();
    EXPECT_EQ(250, clientOf(v->hwnd).right);
    EXPECT_EQ(123, clientOf(v->hwnd).bottom);
    delete v;
    useIni("");
}

} // namespace
