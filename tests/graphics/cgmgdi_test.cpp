// The "cgm" window in a graphic frame under Wine: the picture beside plotutils' rendering of
// the same metafile, the rubber band driven by real mouse input, a resize
// that keeps the zoom, and device-font text asked for in pixels.
#include "graphics/cgmgdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/os.h"
#include "graphics/gwingdi.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "tests/winframe/shelltest.h"
#include "winframe/fonts.h"
#include "winframe/gdifonts.h"

namespace {

// Runs the CGM view in real windows and judges it by captured pixels, simulated mouse input and
// the notices it sends. The fixture's open() builds the frame, the font host, the fonts and the
// view in that order and loads a metafile at 400 x 400. Tests then capture the window, turn the
// capture into ink flags and compare those with a reference picture or a size. Notices collect in
// one list for the whole file, so a test clears it just before the input it wants to judge.
struct Notice {
    int32_t code, a, b, c, d;
};
// The callback has no link to the fixture, so it writes here; SetUp empties the list to keep
// notices of one test out of the next.
std::vector<Notice> notices;
void onNotify(CgmView *, int32_t code, int32_t a, int32_t b, int32_t c, int32_t d)
{
    notices.push_back({code, a, b, c, d});
}

// A 1-bit PBM (P4) as ink flags, top row first.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> on;
    // Coordinates outside the picture read as no ink, so callers may probe past the edges, as
    // inkShare does with its reach.
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[(size_t)y * width + x]; }
};

// Returns false for a wrong magic number or when the file holds fewer bytes than its size needs;
// in the latter case width and height are already set while `on` is not, so the result must not be
// used.
bool readPbm(const std::string &path, Ink *out)
{
    std::string b = TESTreadFile(path);
    if (b.size() < 3 || b[0] != 'P' || b[1] != '4') return false;
    size_t p = 2;
    // Skips white space and comments before the digits: "P4 # x", a line end and "9 2" give 9 and
    // then 2. A missing number reads as 0.
    auto number = [&]() {
        while (p < b.size() && (isspace((unsigned char)b[p]) || b[p] == '#')) {
            if (b[p] == '#')
                while (p < b.size() && b[p] != '\n') p++;
            else
                p++;
        }
        int v = 0;
        while (p < b.size() && isdigit((unsigned char)b[p])) v = v * 10 + (b[p++] - '0');
        return v;
    };
    out->width = number();
    out->height = number();
    // One single white-space byte parts the height from the raster. Skipping more would swallow
    // raster bytes that happen to have the value of a blank.
    p++;
    // Rows are padded to whole bytes: a width of 9 takes 2 bytes.
    int row = (out->width + 7) / 8;
    if (b.size() < p + (size_t)row * out->height) return false;
    out->on.assign((size_t)out->width * out->height, 0);
    // The leftmost pixel sits in the highest bit: x = 9 reads byte 1 of its row, shifted right by
    // 7 - 1 = 6.
    for (int y = 0; y < out->height; y++)
        for (int x = 0; x < out->width; x++)
            out->on[(size_t)y * out->width + x] = (b[p + (size_t)y * row + x / 8] >> (7 - x % 8)) & 1;
    return true;
}

// Sums the three colour bytes without weights, so the order of the channels in the captured value
// does not matter.
Ink inkOf(const TwinCapture &c)
{
    Ink ink;
    ink.width = c.width, ink.height = c.height;
    ink.on.resize((size_t)c.width * c.height);
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            uint32_t v = c.at(x, y);
            int lum = ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
            // Dark means a sum below 384: pure red (255) counts as ink, yellow (510) and white
            // (765) do not.
            ink.on[(size_t)y * c.width + x] = lum < 3 * 128;
        }
    return ink;
}

// Share of a's ink outside `skip` that lies within `reach` pixels of b's ink.
double inkShare(const Ink &a, const Ink &b, RECT skip, int reach, int *count)
{
    int total = 0, close = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            if (!a.at(x, y) || (x >= skip.left && x < skip.right && y >= skip.top && y < skip.bottom)) continue;
            total++;
            bool found = false;
            // Searches a square of 2 * reach + 1 pixels a side and stops at the first hit; a reach
            // of 2 means at most 25 probes.
            for (int dy = -reach; dy <= reach && !found; dy++)
                for (int dx = -reach; dx <= reach && !found; dx++) found = b.at(x + dx, y + dy);
            if (found) close++;
        }
    *count = total;
    // Without ink the share is 0, so an empty picture fails a check for a minimum share instead of
    // dividing by zero.
    return total ? (double)close / total : 0;
}

// The box is half-open like other RECTs, so right - left is the width of the ink. Without ink the
// start values remain and right lies below left.
RECT inkBox(const Ink &a, RECT within)
{
    RECT r = {100000, 100000, -1, -1};
    for (int y = within.top; y < within.bottom; y++)
        for (int x = within.left; x < within.right; x++)
            if (a.at(x, y)) {
                r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

class CgmWindows : public testing::Test {
protected:
    ShtShell shell;
    GraphicFrameWindow *frame = nullptr;
    CgmWindow *win = nullptr;
    PgdiFontHost *host = nullptr;
    Pfonts *fonts = nullptr;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // shell without checking it again.
        ASSERT_TRUE(shell.ok);
        notices.clear();
    }
    void TearDown() override
    {
        // The frame goes first, because its view was given the fonts, and the fonts were made on
        // the host. Deleting a null pointer does nothing, so this also works when a test stopped
        // before making them.
        delete frame; // and its view's window
        delete fonts;
        delete host;
    }
    // A graphic frame whose "cgm" view shows the file at 400 x 400.
    void open(const std::string &path)
    {
        MoveWindow(shell.frame->hwnd, 0, 0, 900, 740, TRUE); // room for the picture
        TWINpumpFor(50);
        frame = new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_VECTOR, nullptr, nullptr);
        ASSERT_TRUE(frame->make("CGM"));
        host = new PgdiFontHost(shell.g.get());
        fonts = new Pfonts(host, false);
        win = frame->makeCgmView(fonts, onNotify);
        ASSERT_TRUE(win);
        ASSERT_EQ(win->view->load(path.c_str(), 400, 400), 0) << path;
        frame->showPicture();
        TWINshow(frame->hwnd);
        TWINpumpFor(200);
        RECT r = {0, 0, 0, 0};
        GetClientRect(win->hwnd, &r);
        ASSERT_EQ(r.right, 400) << "the frame fits its view's picture";
        ASSERT_EQ(r.bottom, 400);
    }
    // Waits until more than 200 pixels are not white, so that a window still blank is not judged;
    // false means that the picture did not turn up.
    bool capture(TwinCapture *c)
    {
        return TWINcaptureUntil(win->hwnd, c, [](const TwinCapture &t) {
            RECT all = {0, 0, t.width, t.height};
            return t.countOther(all, RGB(255, 255, 255), 40) > 200;
        });
    }
};

TEST_F(CgmWindows, PictureMatchesPlotutils)
{
    Ink peerInk;
    ASSERT_TRUE(readPbm(CGM_PLOT_PICTURE, &peerInk)) << "plot's rendering is missing: " << CGM_PLOT_PICTURE;
    open(TESTjoin(CGM_PEER_DIR, "shapes.bin.cgm"));
    TwinCapture c;
    ASSERT_TRUE(capture(&c)) << "the picture is not shown";
    ASSERT_EQ(c.width, 400);
    ASSERT_EQ(c.height, 400);
    Ink ours = inkOf(c);
    // The text "Hi" at (1, 3) of the drawing: the stroke fonts differ.
    RECT text = {150, 118, 195, 157};
    int n1 = 0, n2 = 0;
    // Both directions are needed: the first share falls when we draw something plot does not, the
    // second when we leave something out.
    double a = inkShare(ours, peerInk, text, 2, &n1), b = inkShare(peerInk, ours, text, 2, &n2);
    EXPECT_GT(n1, 500);
    EXPECT_GE(a, 0.95) << n1 << " ink pixels of ours";
    EXPECT_GE(b, 0.95) << n2 << " ink pixels of plot's";
    // Now the rectangle left out above is the one looked at: the glyphs differ in shape, but their
    // boxes must agree within 4 pixels on every side.
    RECT ob = inkBox(ours, text), pb = inkBox(peerInk, text);
    EXPECT_LE(std::abs(ob.left - pb.left), 4);
    EXPECT_LE(std::abs(ob.right - pb.right), 4);
    EXPECT_LE(std::abs(ob.top - pb.top), 4);
    EXPECT_LE(std::abs(ob.bottom - pb.bottom), 4);
}

TEST_F(CgmWindows, RubberBandByMouseAndResizeKeepsTheZoom)
{
    open(TESTjoin(CGM_PEER_DIR, "shapes.bin.cgm"));
    TwinCapture c;
    ASSERT_TRUE(capture(&c));
    POINT o = {0, 0};
    ClientToScreen(win->hwnd, &o);
    TwinInput click;
    // The button goes up 2 pixels right of and 1 below the place where it went down. So small a
    // move has to count as a click, not as a region.
    click.moveTo(o.x + 100, o.y + 100).wait(50).leftDown().wait(50).moveTo(o.x + 102, o.y + 101).wait(50).leftUp().wait(50);
    notices.clear();
    click.start();
    click.join();
    auto has = [](int32_t code) {
        for (const Notice &n : notices)
            if (n.code == code) return true;
        return false;
    };
    ASSERT_TRUE(TWINpumpUntil([&] { return has(CGMVIEW_NOTIFY_CLICK); }))
        << notices.size() << " notices, magnification " << win->view->magnification() << " band " << win->view->band[0]
        << " hit " << (WindowFromPoint(POINT{o.x + 100, o.y + 100}) == win->hwnd) << " at " << o.x << "," << o.y;
    EXPECT_FALSE(has(CGMVIEW_NOTIFY_REGION));
    TwinInput drag;
    // Pressed at (50,60) and released at (150,140). The region comes back as left, top, width and
    // height: 50, 60, 150 - 50 = 100 and 140 - 60 = 80.
    drag.moveTo(o.x + 50, o.y + 60).wait(50).leftDown().wait(50).moveTo(o.x + 100, o.y + 90).wait(50)
        .moveTo(o.x + 150, o.y + 140).wait(50).leftUp().wait(50);
    notices.clear();
    drag.start();
    drag.join();
    ASSERT_TRUE(TWINpumpUntil([&] { return has(CGMVIEW_NOTIFY_REGION); }));
    Notice region = {};
    for (const Notice &n : notices)
        if (n.code == CGMVIEW_NOTIFY_REGION) region = n;
    EXPECT_EQ(region.a, 50);
    EXPECT_EQ(region.b, 60);
    EXPECT_EQ(region.c, 100);
    EXPECT_EQ(region.d, 80);
    // The band stays drawn: its outline is on the window.
    ASSERT_TRUE(TWINcapture(win->hwnd, &c));
    // One row of 100 pixels along the top of the band. Asking for just over 30 of them leaves room
    // for an outline with gaps.
    RECT edge = {50, 60, 150, 61};
    EXPECT_GT(c.countOther(edge, RGB(255, 255, 255), 40), 30) << "the band's top edge";
    // The owner zooms to the region; a resize keeps that zoom.
    win->view->zoomToRegion(region.a, region.b, region.c, region.d);
    EXPECT_GT(win->view->magnification(), 2.0);
    // The zoom is the scale: pixels per metafile unit on each axis.
    ZvView *kv = win->view->display->kitView;
    // Both are pixels for 100 metafile units, taken before the resize so that the same measure can
    // be compared after it.
    double sx = ZV_SCALE_DIST(kv, 100.0), sy = ZV_SCALE_HEIGHT(kv, 100.0);
    double left = ZV_SCALE2CGM(kv, 0, 0);
    MoveWindow(frame->hwnd, 0, 0, 320, 370, TRUE);
    TWINpumpFor(200);
    EXPECT_NEAR(ZV_SCALE_DIST(kv, 100.0), sx, sx * 0.001);
    EXPECT_NEAR(ZV_SCALE_HEIGHT(kv, 100.0), sy, sy * 0.001);
    // The tolerance is one pixel in metafile units: if 100 units take 250 pixels, 100 / 250 allows
    // 0.4 units.
    EXPECT_NEAR(ZV_SCALE2CGM(kv, 0, 0), left, 100.0 / sx) << "the left edge stays";
}

TEST_F(CgmWindows, DeviceFontHeightIsAskedInPixels)
{
    std::string path = TESTjoin(TESTscratchDir("cgmgdi"), "font.cgm");
    // An extent of 400 on a view of 400 pixels makes one unit one pixel, so CHARHEIGHT 20 asks for
    // 20 pixels.
    ASSERT_TRUE(TESTwriteFile(path, "BEGMF 'f'; MFVERSION 1; VDCTYPE real; FONTLIST 'Liberation Sans';\n"
                                    "BEGPIC 'p'; VDCEXT (0,0) (400,400); BEGPICBODY;\n"
                                    "CHARHEIGHT 20; TEXT (50,200) final 'HHHH';\nENDPIC; ENDMF;\n"));
    open(path);
    TwinCapture c;
    // Four letters have little ink, so this waits for 20 pixels and not for the 200 that capture()
    // wants.
    ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &c, [](const TwinCapture &t) {
        RECT all = {0, 0, t.width, t.height};
        return t.countOther(all, RGB(255, 255, 255), 40) > 20;
    }));
    ASSERT_TRUE(win->surface->font);
    int32_t ascent = win->surface->font->metrics().ascent;
    EXPECT_GE(ascent, 15);
    EXPECT_LE(ascent, 21) << "20 pixels, not 20 points";
    // The capital's ink: about 0.73 of 20 pixels (about 19 at 20 points).
    Ink ink = inkOf(c);
    RECT r = inkBox(ink, {0, 0, 400, 400});
    EXPECT_GE(r.bottom - r.top, 12);
    EXPECT_LE(r.bottom - r.top, 17);
}

// A surface that notes the busy state while the parse draws.
class BusyProbe : public CgmPdrawSurface {
public:
    // Hands the real surface's draw and fonts to its own base, so that each override can count the
    // call and then still draw.
    BusyProbe(const CgmPdrawSurface &real, Pg *g) : CgmPdrawSurface(real.draw, real.fonts), g(g) {}
    Pg *g;
    int calls = 0, busy = 0, waitCursor = 0;
    // Runs before the base call, so the busy count and the cursor are read at the moment of
    // drawing. The test wants both tallies to equal `calls`.
    void note()
    {
        calls++;
        if (g->busyCount > 0) busy++;
        if (GetCursor() == LoadCursor(nullptr, IDC_WAIT)) waitCursor++;
    }
    // These four overrides are the ones counted; drawing through other calls of the surface goes
    // by unnoticed.
    void drawPolyline(const CgmDevPoint *p, int32_t n) override { note(), CgmPdrawSurface::drawPolyline(p, n); }
    void drawPolygon(const CgmDevPoint *p, int32_t n) override { note(), CgmPdrawSurface::drawPolygon(p, n); }
    void fillPolygon(const CgmDevPoint *p, int32_t n) override { note(), CgmPdrawSurface::fillPolygon(p, n); }
    void drawLine(int32_t a, int32_t b, int32_t c, int32_t d) override { note(), CgmPdrawSurface::drawLine(a, b, c, d); }
};

// The "cgm" view shows the cross cursor, and the busy cursor while it parses.
TEST_F(CgmWindows, CrossCursorAndTheBusyCursorWhileParsing)
{
    open(TESTjoin(CGM_PEER_DIR, "shapes.bin.cgm"));
    TwinCapture c;
    ASSERT_TRUE(capture(&c));
    POINT o = {0, 0};
    ClientToScreen(win->hwnd, &o);
    TwinInput input;
    input.moveTo(o.x + 50, o.y + 50).wait(50).moveTo(o.x + 60, o.y + 55).wait(50);
    input.start();
    input.join();
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    EXPECT_TRUE(TWINpumpUntil([&] { return GetCursor() == cross; })) << "the cursor over the view is not the cross";
    // A parse of the whole picture, drawn through the probe.
    BusyProbe probe(*win->surface, shell.g.get());
    CgmSurface *kept = win->view->display->surface;
    win->view->display->surface = &probe;
    ASSERT_EQ(0, shell.g->busyCount);
    win->view->parse(nullptr);
    // Put back before the checks on the probe, which ends with this test while the view lives on
    // until TearDown.
    win->view->display->surface = kept;
    ASSERT_GT(probe.calls, 0) << "the parse drew nothing";
    EXPECT_EQ(probe.calls, probe.busy) << "drawing outside the busy state";
    EXPECT_EQ(probe.calls, probe.waitCursor) << "drawing without the wait cursor";
    EXPECT_EQ(0, shell.g->busyCount);
}

// The CGM frame reads its first size from the INI file's "vector"
// placement and stores its own there when it goes; the main frame's
// activation reaches its view.
TEST_F(CgmWindows, VectorPlacementIsReadAndSaved)
{
    std::string ini = TESTjoin(TESTscratchDir("cgmgdiini"), "sorvanix.ini");
    // The section bears the instance's name, and the value reads x, y, width, height, as the
    // checks on the frame show.
    ASSERT_TRUE(TESTwriteFile(ini, std::string("[") + shell.g->instanceName + "]\r\nvector=20 30 333 222\r\n"));
    ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    MoveWindow(shell.frame->hwnd, 0, 0, 900, 740, TRUE);
    TWINpumpFor(50);
    frame = new GraphicFrameWindow(shell.g.get(), shell.frame, FRAME_VECTOR, nullptr, nullptr, "vector");
    ASSERT_TRUE(frame->make("CGM"));
    host = new PgdiFontHost(shell.g.get());
    fonts = new Pfonts(host, false);
    win = frame->makeCgmView(fonts, onNotify);
    ASSERT_TRUE(win);
    // No size is asked for with 0 x 0, so the view's defaults have to come from the placement, 333
    // x 222.
    ASSERT_EQ(0, win->load(TESTjoin(CGM_PEER_DIR, "shapes.bin.cgm").c_str(), 0, 0));
    EXPECT_EQ(333, win->view->defaultWidth);
    EXPECT_EQ(222, win->view->defaultHeight);
    frame->showPicture();
    TWINshow(frame->hwnd);
    TWINpumpPending();
    // The position is measured within the main frame's client area, the size on the frame's own
    // client area, so borders and caption are not part of 333 x 222.
    RECT r = TWINrectIn(frame->hwnd, shell.frame->client), client;
    GetClientRect(frame->hwnd, &client);
    EXPECT_EQ(20, r.left);
    EXPECT_EQ(30, r.top);
    EXPECT_EQ(333, client.right);
    EXPECT_EQ(222, client.bottom);
    SendMessageA(shell.frame->hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(0, win->active);
    SendMessageA(shell.frame->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(1, win->active);
    SetWindowPos(frame->hwnd, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    TWINpumpPending();
    // The placement is stored when the frame goes, so the delete must come before the read. The
    // null pointer keeps TearDown from deleting the frame again.
    delete frame;
    frame = nullptr;
    char value[100] = "";
    GetPrivateProfileStringA(shell.g->instanceName, "vector", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ("40 50 333 222", value);
    // The file stays set as the INI file after this test; emptying it keeps the placement away
    // from later tests.
    ASSERT_TRUE(TESTwriteFile(ini, ""));
}

} // namespace
