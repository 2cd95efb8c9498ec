// The text view in a real window under Wine: what it paints, what its line
// and page steps leave on the screen, colours of styles and highlighted
// hits, read back from the window's pixels and compared with the same view
// drawn into a memory context from the same top.
#include "views/tvwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/hit.h"
#include "core/tree.h"
#include "tests/support/winharness.h"
#include "tests/views/fmttest.h"
#include "winframe/pg.h"

namespace {

std::string SampleData()
{
    std::string p = "Z:" VIEWS_SAMPLE_DATA;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

std::string Words(int n, int seed)
{
    static const char *w[] = {"alpha", "be", "gamma", "delta", "is", "zeta", "theta", "kappa", "mu", "omicron"};
    std::string r;
    for (int i = 0; i < n; i++) r += std::string(i ? " " : "") + w[(i * 7 + seed) % 10];
    return r;
}

const char *kSheet = "<style name=P><break-before>line</break-before><space-before>4</space-before>"
                     "<line-spacing>16</line-spacing><font-size>11</font-size></style>"
                     "<style name=R><foreground>#ff0000</foreground><font-size>11</font-size></style>"
                     "<style name=H><break-before>line</break-before><line-spacing>22</line-spacing>"
                     "<font-size>15</font-size><font-weight>bold</font-weight>"
                     "<icon-type>DEFAULT</icon-type><icon-position>left</icon-position></style>";

std::string Book()
{
    std::string o = "<DOC>";
    for (int s = 0; s < 12; s++) {
        o += "<H>Section " + std::to_string(s) + "</>";
        for (int p = 0; p < 4; p++) {
            o += "<P>" + Words(4 + (s * 5 + p * 11) % 40, s + p);
            if (p == 1) o += " <R>" + Words(6, s) + "</> " + Words(5, p);
            o += "</>";
        }
    }
    return o + "</>";
}

// A 32-bit top-down DIB in a memory context, filled with the window colour.
struct Memory {
    Memory(int w, int h) : width(w), height(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void **)&bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        RECT r = {0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Memory()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<uint32_t> pixels()
    {
        GdiFlush();
        std::vector<uint32_t> p(bits, bits + (size_t)width * height);
        for (uint32_t &x : p) x &= 0xFFFFFF;
        return p;
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint32_t *bits = nullptr;
};

class TextWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.book(Book()));
        ASSERT_TRUE(f.sheet(kSheet));
        HINSTANCE instance = GetModuleHandleA(nullptr);
        g = new Pg("svnixtvtest", "SvnixTvTest", instance, nullptr, "", SW_SHOW, 0);
        ASSERT_TRUE(TvWindow::registerClass(instance));
        TWINmake([&] {
            delete win;
            win = new TvWindow(g, (HWND) nullptr, WS_POPUP, 0, 0, 360, 260, 0, SampleData().c_str());
            return win->hwnd;
        });
        ASSERT_TRUE(win && win->hwnd);
        ASSERT_TRUE(win->view->setBook(f.bk, 1, f.sty));
        TWINshow(win->hwnd);
        UpdateWindow(win->hwnd);
        TWINpumpPending();
    }
    void TearDown() override
    {
        delete win;
        TWINpumpPending();
        delete g;
    }
    // The same view drawn into memory from the window view's top.
    std::vector<uint32_t> Reference(HitList *hits = nullptr)
    {
        int32_t w, h;
        win->host->clientSize(&w, &h);
        Memory m(w, h);
        TvWinSurface surface(g, nullptr);
        surface.useDC(m.dc);
        TvWinHost host(nullptr, SampleData().c_str());
        host.width = w, host.height = h;
        TextView v(&surface, &host, 0);
        v.onSize(w, h);
        v.setBook(f.bk, 1, f.sty);
        v.onSize(w, h);
        v.top = win->view->top;
        v.clearDisplayList();
        v.hits = hits;
        v.onPaint(0, 0, w, h, false);
        return m.pixels();
    }
    static int Differing(const TwinCapture &c, const std::vector<uint32_t> &ref)
    {
        if (c.pixels.size() != ref.size()) return -1;
        int n = 0;
        for (size_t i = 0; i < ref.size(); i++) n += c.pixels[i] != ref[i];
        return n;
    }
    // The rows where the pixels differ, for the failure message.
    static std::string Where(const TwinCapture &c, const std::vector<uint32_t> &ref)
    {
        int lo = -1, hi = -1, left = c.width, right = -1;
        for (size_t i = 0; i < ref.size() && i < c.pixels.size(); i++)
            if (c.pixels[i] != ref[i]) {
                int y = (int)i / c.width, x = (int)i % c.width;
                if (lo < 0) lo = y;
                hi = y, left = std::min(left, x), right = std::max(right, x);
            }
        return "rows " + std::to_string(lo) + ".." + std::to_string(hi) + " columns " + std::to_string(left) + ".." +
               std::to_string(right);
    }
    FmtFixture f{"tvwin"};
    Pg *g = nullptr;
    TvWindow *win = nullptr;
};

TEST_F(TextWindow, FirstPaintEqualsTheMemoryDrawing)
{
    std::vector<uint32_t> ref = Reference();
    TwinCapture c;
    bool same = TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) { return Differing(k, ref) == 0; });
    EXPECT_TRUE(same) << Differing(c, ref) << " pixels differ";
    // Not an empty window: text in the window-text colour is there.
    RECT all = {0, 0, c.width, c.height};
    EXPECT_GT(c.countOther(all, GetSysColor(COLOR_WINDOW)), 500);
}

TEST_F(TextWindow, StepsLeaveWhatAJumpToTheSameTopDraws)
{
    TwinCapture c;
    std::vector<uint32_t> first = Reference();
    ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) { return Differing(k, first) == 0; }));
    struct {
        WPARAM code;
        int times;
    } steps[] = {{SB_LINEDOWN, 12}, {SB_PAGEDOWN, 3}, {SB_LINEUP, 9}, {SB_LINEDOWN, 4}, {SB_PAGEUP, 2}};
    int n = 0;
    for (const auto &s : steps)
        for (int i = 0; i < s.times; i++, n++) {
            SendMessageA(win->hwnd, WM_VSCROLL, s.code, 0);
            UpdateWindow(win->hwnd); // pages invalidate; line steps paint at once
            TWINpumpPending();
            ASSERT_TRUE(TWINcapture(win->hwnd, &c));
            std::vector<uint32_t> ref = Reference();
            ASSERT_EQ(0, Differing(c, ref)) << Where(c, ref) << " step " << n << " (code " << s.code << ") top element "
                                            << win->view->top.element << " offset " << win->view->top.offset;
        }
    EXPECT_GT(win->view->top.element, 1u);
}

TEST_F(TextWindow, RedRunsAreRedInsideTheirBoxesOnly)
{
    TwinCapture c;
    std::vector<uint32_t> ref = Reference();
    ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) { return Differing(k, ref) == 0; }));
    std::vector<RECT> red;
    void *d;
    if (TREEfirst(win->view->list->screen, nullptr))
        while (TREEnext(win->view->list->screen, &d)) {
            DisplayBox *b = (DisplayBox *)d;
            if (b->kind == BOX_TEXT && !strcmp(ETgetName(f.bk, ETparent(f.bk, b->element)), "R"))
                red.push_back(RECT{b->left, b->top, b->right, b->bottom + b->extra});
        }
    ASSERT_FALSE(red.empty());
    auto isRed = [](uint32_t p) { return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90; };
    int inside = 0, outside = 0;
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            if (!isRed(c.at(x, y))) continue;
            bool in = false;
            for (const RECT &r : red) in = in || (x >= r.left - 1 && x <= r.right && y >= r.top && y <= r.bottom);
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(0, outside);
}

TEST_F(TextWindow, HitsShownThenClearedGiveBackThePixels)
{
    TwinCapture before, shown, after;
    std::vector<uint32_t> ref = Reference();
    ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &before, [&](const TwinCapture &k) { return Differing(k, ref) == 0; }));
    Eid p = f.find("P", 2);
    HitList *hits = HITnew(nullptr);
    hits->count = 3, hits->span = 1, hits->pages = HITnewPages(3);
    for (int i = 0; i < 3; i++) {
        Hit &h = HITat(hits->pages, i);
        h.element = (uint32_t)p, h.word = ETgetWordNumber(f.bk, p) + i * 2, h.lenFlags = 1;
    }
    win->view->setHits(hits);
    TWINpumpPending();
    ASSERT_TRUE(TWINcapture(win->hwnd, &shown));
    EXPECT_GT(Differing(shown, before.pixels), 50); // the hits are highlighted
    EXPECT_EQ(0, Differing(shown, Reference(hits))); // as a fresh drawing with the hits highlights them
    win->view->setHits(nullptr);
    TWINpumpPending();
    ASSERT_TRUE(TWINcapture(win->hwnd, &after));
    EXPECT_EQ(0, Differing(after, before.pixels));
    HITfree(hits);
}

} // namespace
