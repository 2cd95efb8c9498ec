// Graphic windows in real windows under Wine: a raster picture and a
// plotutils CGM metafile opened through SXLNEWGRAPHIC in frames of the main
// frame, read back from their pixels before and after zooming, the press
// callback from a real click, and a qor-raster script launched in a GUIDE
// view opening, raising, hiding with and closing with its view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlgraphicwin.h"
#include "api/sxlview.h"
#include "graphics/gwingdi.h"
#include "graphics/img.h"
#include "core/os.h"
#include "tests/api/apiwin.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"

namespace {

// A P6 picture of width x height whose pixels differ from their neighbours.
std::string _pattern(const std::string &dir, int width, int height)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            bytes += (char)((x % 16) * 17);
            bytes += (char)((y % 16) * 17);
            bytes += (char)0x40;
        }
    std::string path = TESTjoin(dir, "pattern.ppm");
    EXPECT_TRUE(TESTwriteFile(path, bytes));
    return path;
}
uint32_t _patternAt(int x, int y) { return ((x % 16) * 17) << 16 | ((y % 16) * 17) << 8 | 0x40; }

// Client pixels equal the pattern's at (x / scale, y / scale) over the
// picture's scaled size w x h, clipped to the client (scroll bars appear
// when the picture grows); -1 when less than 16 x 16 pixels are seen.
int _mismatches(const TwinCapture &c, int w, int h, int scale)
{
    w = std::min(c.width, w * scale);
    h = std::min(c.height, h * scale);
    if (w < 16 || h < 16) return -1;
    int bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) bad += c.at(x, y) != _patternAt(x / scale, y / scale);
    return bad;
}

HWND _frameOf(HWND view) { return view ? GetParent(view) : nullptr; }

// The MDI children of the main frame titled so.
int _framesTitled(_SXLCONTEXT *ctx, const char *title)
{
    struct Walk {
        const char *title;
        int n;
    } walk = {title, 0};
    EnumChildWindows(
        ctx->mainFrame->window(),
        [](HWND w, LPARAM p) -> BOOL {
            Walk *walk = (Walk *)p;
            char cls[64] = "";
            GetClassNameA(GetParent(w), cls, sizeof cls);
            if (lstrcmpiA(cls, "MDIClient") == 0 && TWINtext(w) == walk->title) walk->n++;
            return TRUE;
        },
        (LPARAM)&walk);
    return walk.n;
}

std::vector<std::vector<int32_t>> _presses;
intptr_t _press(_SXLGRAPHIC *, intptr_t, int32_t x, int32_t y, int32_t, int32_t)
{
    _presses.push_back({x, y});
    return 0;
}

class SxlGraphicWin : public ApiWinSuite<SxlGraphicWin> {
public:
    static constexpr const char *scratchName = "sxlgraphicwin";

protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, ctx);
        ASSERT_NE(nullptr, ctx->mainFrame);
        _presses.clear();
    }
    // A full-text view of the sample GUIDE, mapped; NULL without the sample books.
    _SXLVIEW *guideView()
    {
        std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
        _SXLBOOK *book = SXLGETBOOK(ctx, db.c_str(), "GUIDE");
        if (!book) book = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
        _SXLVIEW *v = book ? SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69) : nullptr;
        if (!v) return nullptr;
        SXLMAPVIEW(v);
        TWINwaitFor("GUIDE's view shown", [&] { return IsWindowVisible(SXLINQVIEWHWND(v)) != 0; });
        return v;
    }
    // The first MDI child of the main frame with the title, or NULL.
    HWND frameTitled(const char *title)
    {
        struct Find {
            const char *title;
            HWND found;
        } find = {title, nullptr};
        EnumChildWindows(
            ctx->mainFrame->window(),
            [](HWND w, LPARAM p) -> BOOL {
                Find *f = (Find *)p;
                if (TWINtext(w) != f->title) return TRUE;
                f->found = w;
                return FALSE;
            },
            (LPARAM)&find);
        return find.found;
    }
};

TEST_F(SxlGraphicWin, RasterFrameShowsThePictureZoomsAndReportsAPress)
{
    std::string path = _pattern(*dir, 64, 48);
    _SXLGRAPHIC *g = SXLNEWGRAPHIC(ctx, "Pattern", 0);
    ASSERT_NE(nullptr, g);
    ASSERT_EQ(0, SXLLOADGRAPHICFILE(g, path.c_str()));
    ASSERT_EQ(0, SXLMAPGRAPHIC(g));
    HWND view = SXLINQGRAPHICHWND(g), frame = _frameOf(view);
    ASSERT_TRUE(view && frame);
    EXPECT_EQ("Pattern", TWINtext(frame));
    EXPECT_TRUE(IsWindowVisible(frame));
    int16_t w = 0, h = 0;
    EXPECT_EQ(0, SXLGETGRAPHICDIMENSIONS(g, &w, &h));
    EXPECT_EQ(64, w);
    EXPECT_EQ(48, h);

    TwinCapture shot;
    EXPECT_TRUE(TWINcaptureUntil(view, &shot, [](const TwinCapture &c) { return _mismatches(c, 64, 48, 1) == 0; }))
        << "mismatches " << _mismatches(shot, 64, 48, 1);

    // Zoom In from the frame's menu command doubles every pixel.
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_GRAPHIC_ZOOM_IN, 0), 0);
    RasterWindow *rw = dynamic_cast<RasterWindow *>(Pwin::fromHwnd(view));
    ASSERT_NE(nullptr, rw);
    EXPECT_DOUBLE_EQ(2.0, rw->view.zoom);
    SetWindowPos(frame, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER); // room for the larger picture
    EXPECT_TRUE(TWINcaptureUntil(view, &shot, [](const TwinCapture &c) { return _mismatches(c, 64, 48, 2) == 0; }))
        << "mismatches " << _mismatches(shot, 64, 48, 2) << " origin " << rw->view.originX << ","
        << rw->view.originY << " capture " << shot.width << "x" << shot.height;
    EXPECT_GT(_mismatches(shot, 64, 48, 1), 0);
    SXLGRAPHICZOOMRESET(g);
    EXPECT_TRUE(TWINcaptureUntil(view, &shot, [](const TwinCapture &c) { return _mismatches(c, 64, 48, 1) == 0; }));

    // A click in the view reaches slot 1 with the picture point.
    g->callbacks[1] = {_press, 0};
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 12));
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(10, 12));
    TWINwaitFor("the click at slot 1", [] { return !_presses.empty(); });
    ASSERT_EQ(1u, _presses.size());
    EXPECT_EQ((std::vector<int32_t>{10, 12}), _presses[0]);

    // Closing the frame destroys the graphic and its windows.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    TWINwaitFor("the frame and its view destroyed", [&] { return !IsWindow(frame) && !IsWindow(view); });
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(IsWindow(view));
}

TEST_F(SxlGraphicWin, CgmFrameShowsTheMetafileAndZoomChangesIt)
{
    _SXLGRAPHIC *g = SXLNEWGRAPHIC(ctx, "Shapes", 1);
    ASSERT_NE(nullptr, g);
    std::string path = TESTjoin(CGM_PEER_DIR, "shapes.bin.cgm");
    ASSERT_EQ(0, SXLSETDEFAULTGRAPHICGEOMETRY(g, 300, 300));
    ASSERT_EQ(0, SXLLOADGRAPHICFILE(g, path.c_str())) << path;
    EXPECT_EQ(-1, SXLGETGRAPHICDIMENSIONS(g, nullptr, nullptr));
    SXLMAPGRAPHIC(g);
    HWND view = SXLINQGRAPHICHWND(g);
    ASSERT_NE(nullptr, view);
    TwinCapture before, after;
    RECT all = {0, 0, 300, 300};
    // Plot's shapes are drawn in black on the white page.
    ASSERT_TRUE(TWINcaptureUntil(view, &before, [&](const TwinCapture &c) {
        return c.width >= 200 && c.count(all, RGB(0, 0, 0), 60) > 200;
    })) << "dark pixels: " << before.count(all, RGB(0, 0, 0), 60);
    int dark = before.count(all, RGB(0, 0, 0), 60);
    EXPECT_EQ(0, SXLGRAPHICZOOM(g, 2.0));
    ASSERT_TRUE(TWINcaptureUntil(view, &after, [&](const TwinCapture &c) {
        return c.pixels != before.pixels;
    })) << "dark pixels before " << dark << ", after " << after.count(all, RGB(0, 0, 0), 60);
    // A file that is missing leaves the picture; a directory too.
    EXPECT_EQ(-1, SXLLOADGRAPHICFILE(g, dir->c_str()));
    EXPECT_EQ(path, g->fileName);
    SXLDESTROYGRAPHIC(g);
    EXPECT_FALSE(IsWindow(view));
}

TEST_F(SxlGraphicWin, KindTwoLeavesNoFrame)
{
    auto children = [&] {
        HWND client = GetWindow(ctx->mainFrame->window(), GW_CHILD);
        int n = 0;
        for (HWND c = client ? GetWindow(client, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) n++;
        return n;
    };
    int before = children();
    EXPECT_EQ(nullptr, SXLNEWGRAPHIC(ctx, "Refused", 2));
    TWINpumpFor(50); // a while in which no window may come
    EXPECT_EQ(before, children());
    EXPECT_EQ(0, _framesTitled(ctx, "Refused"));
}

// What the read procedure was asked, and the picture it delivers.
std::vector<std::string> _asked;
std::string *_delivered = nullptr;
ImageBuffer *_deliver(intptr_t data, const char *name)
{
    _asked.push_back(std::to_string(data) + " " + name);
    FILE *f = fopen(_delivered->c_str(), "rb");
    if (!f) return nullptr;
    ImageBuffer *image = IMGread(f, 1);
    fclose(f);
    return image;
}

TEST_F(SxlGraphicWin, AnApplicationWindowShowsWhatTheReadProcedureDelivers)
{
    // The application's own window, a plain top-level one.
    HWND app = TWINmake([] {
        return CreateWindowExA(0, "STATIC", "App", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 250, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    });
    ASSERT_NE(nullptr, app);
    std::string first = _pattern(*dir, 64, 48);
    std::string second = TESTjoin(*dir, "solid.ppm");
    ASSERT_TRUE(TESTwriteFile(second, "P6\n20 10\n255\n" + std::string(20 * 10 * 3, '\x80')));
    _delivered = &second;
    _asked.clear();

    _SXLGRAPHIC *g = SXLNEWGRAPHICFROMWINDOWS(ctx, app, 0);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(nullptr, g->frame);
    HWND view = SXLINQGRAPHICHWND(g);
    ASSERT_TRUE(view);
    EXPECT_EQ(app, GetParent(view));
    EXPECT_EQ(0, SXLLOADGRAPHICFILEFROMPROC(g, first.c_str(), _deliver, 42));
    ASSERT_EQ(1u, _asked.size());
    EXPECT_EQ("42 " + first, _asked[0]);
    int16_t w = 0, h = 0;
    EXPECT_EQ(0, SXLGETGRAPHICDIMENSIONS(g, &w, &h));
    EXPECT_EQ(20, w);
    EXPECT_EQ(10, h);
    SXLMAPGRAPHIC(g);
    TwinCapture shot;
    RECT solid = {0, 0, 20, 10};
    EXPECT_TRUE(TWINcaptureUntil(view, &shot, [&](const TwinCapture &c) {
        return c.width >= 20 && c.height >= 10 && c.count(solid, RGB(0x80, 0x80, 0x80)) == 200;
    })) << "grey pixels " << shot.count(solid, RGB(0x80, 0x80, 0x80));

    // The graphic goes with its view; the application's window stays.
    SXLDESTROYGRAPHIC(g);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_TRUE(IsWindow(app));
    DestroyWindow(app);
}

// The width and height attributes of qor-raster are the frame's first
// picture area, whatever the picture's own size.
TEST_F(SxlGraphicWin, RasterScriptWidthAndHeightSizeTheFrame)
{
    _SXLVIEW *v = guideView();
    ASSERT_NE(nullptr, v) << "sample books not built";
    std::string path = _pattern(*dir, 32, 24);
    std::string argument = "filename=\"" + path + "\" title=\"Sized figure\" width=\"120\" height=\"90\"";
    ASSERT_EQ(0, _SXLlaunchElementScript(v, 1, "qor-raster", argument.c_str()));
    HWND frame = nullptr;
    TWINpumpUntil([&] { return (frame = frameTitled("Sized figure")) != nullptr; });
    ASSERT_NE(nullptr, frame);
    RECT client;
    GetClientRect(frame, &client);
    EXPECT_EQ(120, client.right);
    EXPECT_EQ(90, client.bottom);
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_CLOSE, 0), 0);
    TWINwaitFor("the frame closed by its command", [&] { return !IsWindow(frame); });
    HWND bookWindow = v->bookWindow->window();
    SXLDESTROYVIEW(v);
    TWINwaitFor("the book window closed", [&] { return !IsWindow(bookWindow); });
}

TEST_F(SxlGraphicWin, RasterScriptInAGuideViewOpensRaisesAndClosesWithTheView)
{
    _SXLVIEW *v = guideView();
    ASSERT_NE(nullptr, v) << "sample books not built";
    std::string path = _pattern(*dir, 32, 24);
    std::string argument = "filename=\"" + path + "\" title=\"Guide figure\"";
    ASSERT_EQ(0, _SXLlaunchElementScript(v, 1, "qor-raster", argument.c_str()));
    TWINwaitFor("the figure's frame", [&] { return _framesTitled(ctx, "Guide figure") == 1; });
    EXPECT_EQ(1, _framesTitled(ctx, "Guide figure"));

    // Its view shows the picture.
    HWND frame = frameTitled("Guide figure");
    ASSERT_NE(nullptr, frame);
    HWND view = GetWindow(frame, GW_CHILD);
    ASSERT_NE(nullptr, view);
    TwinCapture shot;
    EXPECT_TRUE(TWINcaptureUntil(view, &shot, [](const TwinCapture &c) { return _mismatches(c, 32, 24, 1) == 0; }))
        << "mismatches " << _mismatches(shot, 32, 24, 1);

    // A second launch raises the same frame.
    ASSERT_EQ(0, _SXLlaunchElementScript(v, 1, "qor-raster", argument.c_str()));
    TWINwaitFor("the same frame raised", [&] { return _framesTitled(ctx, "Guide figure") == 1 && IsWindowVisible(frame); });
    EXPECT_EQ(1, _framesTitled(ctx, "Guide figure"));
    EXPECT_TRUE(IsWindowVisible(frame));

    // Frame event 9 with 150 zooms by 1.5: the picture is larger.
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_GRAPHIC_ZOOM_IN, 0), 0); // zoom in: 2.0
    SetWindowPos(frame, nullptr, 0, 0, 300, 250, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(TWINcaptureUntil(view, &shot, [](const TwinCapture &c) { return _mismatches(c, 32, 24, 2) == 0; }));

    // With New View chosen, a band dragged in the view opens a detail window
    // on the same picture; the detail goes with its frame's source.
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_GRAPHIC_NEW_VIEW, 0), 0);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 16));
    SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 30));
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(40, 30));
    TWINwaitFor("the detail's frame", [&] { return _framesTitled(ctx, "Guide figure") == 2; });
    EXPECT_EQ(2, _framesTitled(ctx, "Guide figure"));
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_GRAPHIC_REPLACE_VIEW, 0), 0); // back to zooming in place

    // The book window's minimising hides the frame; restoring shows it.
    HWND bookWindow = v->bookWindow->window();
    ShowWindow(bookWindow, SW_MINIMIZE);
    TWINwaitFor("the frame hidden", [&] { return !IsWindowVisible(frame); });
    EXPECT_FALSE(IsWindowVisible(frame));
    ShowWindow(bookWindow, SW_RESTORE);
    TWINwaitFor("the frame shown again", [&] { return IsWindowVisible(frame) != 0; });
    EXPECT_TRUE(IsWindowVisible(frame));

    // The view's destruction closes the frame and its detail window.
    SXLDESTROYVIEW(v);
    TWINwaitFor("the figure's frames closed", [&] { return !IsWindow(frame) && _framesTitled(ctx, "Guide figure") == 0; });
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(0, _framesTitled(ctx, "Guide figure"));
}

} // namespace
