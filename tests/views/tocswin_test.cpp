// The TOC window under Wine: the outline's pictures and hit columns as
// pixels, the current mark only while the window is active, real clicks on
// pictures and titles, select mode, and key steps, each read back from the
// window's client area and compared with the same view drawn into memory.
#include "views/tocswin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/winharness.h"
#include "tests/views/toctest.h"
#include "winframe/pg.h"
#include "winframe/swingeo.h"

namespace {

// Titles indented so that the hit columns left of them fit in the window.
const char *kSheet = "<style name=T><break-before>line</break-before><font-size>12</font-size>"
                     "<line-spacing>22</line-spacing><left-indent>40</left-indent></style>"
                     "<style name=ST><break-before>line</break-before><left-indent>60</left-indent>"
                     "<line-spacing>20</line-spacing><font-size>10</font-size></style>"
                     "<style name=CH><title-tag>T</title-tag></style>"
                     "<style name=SEC><title-tag>ST</title-tag></style>"
                     "<style name=\"#TOC-ANNOT\"><foreground>#ff0000</foreground><font-size>8</font-size>"
                     "<line-spacing>12</line-spacing></style>";

std::string SampleData()
{
    std::string p = "Z:" VIEWS_SAMPLE_DATA;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

// The host of a view drawn into memory.
class MemoryHost : public TocHost {
public:
    MemoryHost(TvWinSurface *s, int32_t w, int32_t h) : surface(s), pictures(nullptr, SampleData().c_str())
    {
        pictures.width = w, pictures.height = h;
    }
    void clientSize(int32_t *w, int32_t *h) override { pictures.clientSize(w, h); }
    intptr_t getBitmap(const char *p, int32_t *w, int32_t *h) override { return pictures.getBitmap(p, w, h); }
    const char *dataDir() override { return pictures.dataDir(); }
    void setScroll(int, int32_t, int32_t, int32_t) override {}
    void scrollClient(int32_t) override {}
    void beep() override {}
    void invalidateRect(int32_t, int32_t, int32_t, int32_t) override {}
    void eraseRect(int32_t l, int32_t t, int32_t r, int32_t b) override { surface->erase(l, t, r, b); }
    void fillHighlight(int32_t l, int32_t t, int32_t r, int32_t b) override
    {
        TOCSWINfillHighlight(surface, l, t, r, b);
    }
    void useHighlightText() override { TOCSWINuseHighlightText(surface); }
    TvWinSurface *surface;
    TvWinHost pictures;
};

// The pixels of a BMP file as 0x00RRGGBB, top row first.
std::vector<uint32_t> BitmapPixels(const std::string &path, int *w, int *h)
{
    HBITMAP b = (HBITMAP)LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    std::vector<uint32_t> p;
    BITMAP info;
    if (!b || !GetObjectA(b, sizeof info, &info)) return p;
    *w = info.bmWidth, *h = info.bmHeight;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = *w, bi.bmiHeader.biHeight = -*h;
    bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
    p.resize((size_t)*w * *h);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, b, 0, (UINT)*h, p.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(b);
    for (uint32_t &x : p) x &= 0xFFFFFF;
    return p;
}

bool IsRed(uint32_t p) { return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110; }

class TocWindowTest : public ::testing::Test {
protected:
    // The book shown: three chapters (TOCTEST_BOOK).
    virtual bool MakeBook() { return f.book(TOCTEST_BOOK, TOCTEST_OUTLINE); }
    void SetUp() override
    {
        ASSERT_TRUE(MakeBook());
        ASSERT_TRUE(f.sheet(kSheet));
        HINSTANCE instance = GetModuleHandleA(nullptr);
        g = new Pg("svnixtoctest", "SvnixTocTest", instance, nullptr, "", SW_SHOW, 0);
        g->setDataDir(SampleData().c_str());
        parent = new Pwin(g);
        parent->x = 40, parent->y = 40, parent->width = 320, parent->height = 300;
        ASSERT_NE(nullptr, TWINmake([&] {
            return parent->create("svnix_toctest_host", "toc host", WS_POPUP | WS_CLIPCHILDREN, nullptr, "arrow");
        }));
        win = TocWindow::create(g, parent);
        ASSERT_NE(nullptr, win);
        EXPECT_EQ(win, parent->clientView);
        win->move(0, 0);
        win->resize(300, 280);
        ShowWindow(win->hwnd, SW_SHOW);
        TWINshow(parent->hwnd);
        ASSERT_TRUE(win->view->setBook(f.bk, 1, "TOC", f.sty, (intptr_t)this, _click, nullptr));
        // The process's first paint of a scrolling view is dropped.
        for (int i = 0; i < 2; i++) {
            InvalidateRect(win->hwnd, nullptr, TRUE);
            UpdateWindow(win->hwnd);
        }
        TWINpumpPending();
    }
    void TearDown() override
    {
        delete win;
        delete parent;
        TWINpumpPending();
        delete g;
    }
    static void _click(TocView *, intptr_t data, Eid element, int count)
    {
        ((TocWindowTest *)data)->clicks.push_back({element, count});
    }
    // The window's view drawn afresh into memory: the same entries opened,
    // selected and current, the same top, modes and hits.
    std::vector<uint32_t> Reference()
    {
        int32_t w, h;
        win->host->clientSize(&w, &h);
        TwinMemory m(w, h);
        TvWinSurface surface(g, nullptr);
        surface.useDC(m.dc);
        MemoryHost host(&surface, w, h);
        TocView v(&surface, &host);
        v.setTextLookup(nullptr, nullptr);
        v.onSize(w, h);
        EXPECT_TRUE(v.setBook(f.bk, 1, "TOC", f.sty, 0, nullptr, nullptr));
        TocView &src = *win->view;
        for (TocEntry *e = src.sentinel->firstChild; e; e = TocView::nextEntry(e)) {
            TocEntry *c = v.findEntry(e->element, nullptr);
            if (!c) continue;
            if ((e->flags & TOC_EXPANDED) && !(c->flags & TOC_EXPANDED)) v.expandEntry(c);
            if (!(e->flags & TOC_EXPANDED) && (c->flags & TOC_EXPANDED)) v.collapseEntry(c);
        }
        for (TocEntry *e = src.sentinel->firstChild; e; e = TocView::nextEntry(e)) {
            TocEntry *c = v.findEntry(e->element, nullptr);
            if (c) c->flags = (uint8_t)((c->flags & ~TOC_SELECTED) | (e->flags & TOC_SELECTED));
        }
        v.displayFlags = src.displayFlags;
        v.hits = src.hits;
        v.current = src.current ? v.findEntry(src.current->element, nullptr) : nullptr;
        v.currentEntryElement = src.currentEntryElement;
        v.active = src.active;
        v.top = v.findEntry(src.top->element, nullptr);
        v.onPaint(0, 0, w, h);
        return m.pixels();
    }
    static int Differing(const TwinCapture &c, const std::vector<uint32_t> &ref)
    {
        if (c.pixels.size() != ref.size()) return -1;
        int n = 0;
        for (size_t i = 0; i < ref.size(); i++) n += (c.pixels[i] & 0xFFFFFF) != ref[i];
        return n;
    }
    bool CaptureLikeReference(TwinCapture *c)
    {
        std::vector<uint32_t> ref = Reference();
        bool same = TWINcaptureUntil(win->hwnd, c, [&](const TwinCapture &k) { return Differing(k, ref) == 0; });
        if (!same) ADD_FAILURE() << Differing(*c, ref) << " pixels differ from a fresh drawing";
        return same;
    }
    // A marked line as the system's lists draw a selected item: mostly the
    // highlight colour, the title in the highlight-text colour, and no pixel
    // of the normal text colour left inside.
    static void ExpectMarkedAsAList(const TwinCapture &c, RECT band)
    {
        int area = (band.right - band.left) * (band.bottom - band.top);
        EXPECT_GT(c.count(band, GetSysColor(COLOR_HIGHLIGHT)), area / 2);
        EXPECT_GT(c.count(band, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10) << "no title in the highlight-text colour";
        EXPECT_EQ(0, c.count(band, GetSysColor(COLOR_WINDOWTEXT))) << "text of the normal colour inside the mark";
    }
    static int Differing(const TwinCapture &c, const TwinCapture &d)
    {
        std::vector<uint32_t> ref;
        for (uint32_t p : d.pixels) ref.push_back(p & 0xFFFFFF);
        return Differing(c, ref);
    }
    // Makes the window active and lets the paint that clears its activation state run.
    void Activate()
    {
        win->setActive(1);
        InvalidateRect(win->hwnd, nullptr, TRUE);
        UpdateWindow(win->hwnd);
        TWINpumpPending();
    }
    POINT Screen(int32_t x, int32_t y)
    {
        POINT p = {x, y};
        ClientToScreen(win->hwnd, &p);
        return p;
    }
    TocEntry *Entry(const char *name, int nth) { return win->view->findEntry(f.find(name, nth), nullptr); }

    TocFixture f{"tocswin"};
    Pg *g = nullptr;
    Pwin *parent = nullptr;
    TocWindow *win = nullptr;
    std::vector<std::pair<Eid, int>> clicks;
};

TEST_F(TocWindowTest, PicturesAndHitColumnsStandAtTheirPlaces)
{
    win->view->collapseEntry(Entry("CH", 2)); // One open (minus), Two closed (plus), Three without children
    // Without an index each entry counts only its own element's hits.
    HitList *hits = TOCTESThitsOn({{f.find("CH", 1), 7}, {f.find("SEC", 1), 45}, {f.find("CH", 2), 123}});
    win->view->showHitCounts(hits, 1);
    InvalidateRect(win->hwnd, nullptr, TRUE);
    UpdateWindow(win->hwnd);
    TwinCapture c;
    ASSERT_TRUE(CaptureLikeReference(&c));
    int pw = 0, ph = 0, mw = 0, mh = 0;
    std::vector<uint32_t> plus = BitmapPixels(SampleData() + "\\BITMAPS\\plus.BMP", &pw, &ph);
    std::vector<uint32_t> minus = BitmapPixels(SampleData() + "\\BITMAPS\\minus.BMP", &mw, &mh);
    ASSERT_FALSE(plus.empty());
    ASSERT_FALSE(minus.empty());
    ASSERT_NE(plus, minus);
    uint32_t window = TWINrgb(GetSysColor(COLOR_WINDOW));
    struct {
        const char *name;
        int nth;
        const std::vector<uint32_t> *picture;
        const char *count; // hit text, a blank for none
    } lines[] = {{"CH", 1, &minus, "7"}, {"SEC", 1, nullptr, "45"}, {"SEC", 2, nullptr, " "},
                 {"CH", 2, &plus, "123"},  {"CH", 3, nullptr, " "}};
    for (const auto &l : lines) {
        SCOPED_TRACE(std::string(l.name) + " " + std::to_string(l.nth));
        TocEntry *e = Entry(l.name, l.nth);
        ASSERT_NE(nullptr, e);
        EXPECT_STREQ(l.count, e->hitText);
        // The picture: 1 pixel right of the column, which ends 20 pixels left
        // of the title; its bottom row on the baseline. Black stays black,
        // white is the window colour.
        ASSERT_EQ(pw, mw);
        ASSERT_EQ(ph, mh);
        int x0 = e->titleX - TOC_COLUMN_GAP + 1, y0 = e->baseline - ph + 1;
        int mismatched = 0, ink = 0;
        for (int y = 0; y < ph; y++)
            for (int x = 0; x < pw; x++) {
                uint32_t want = l.picture ? ((*l.picture)[y * pw + x] == 0 ? 0u : window) : window;
                ink += want == 0;
                mismatched += c.at(x0 + x, y0 + y) != want;
            }
        EXPECT_EQ(0, mismatched);
        if (l.picture) {
            EXPECT_GT(ink, 5);
        }
        // The count: red, right-aligned in the column that ends 20 pixels left of the title.
        int right = -1, red = 0;
        for (int y = e->lineTop; y <= e->baseline + 3 && y < c.height; y++)
            for (int x = 0; x < e->titleX; x++)
                if (IsRed(c.at(x, y))) red++, right = std::max(right, x);
        if (*l.count != ' ') {
            EXPECT_GT(red, 8);
            // The count ends clear of the entry's box.
            EXPECT_LE(right, e->titleX - TOC_COLUMN_GAP - TOC_HIT_ICON_GAP);
            EXPECT_GE(right, e->titleX - TOC_COLUMN_GAP - TOC_HIT_ICON_GAP - 3);
        } else {
            EXPECT_EQ(0, red);
        }
    }
    // No red anywhere from the first title on: titles keep their own colour.
    int redTitles = 0;
    for (int y = 0; y < c.height; y++)
        for (int x = Entry("CH", 1)->titleX; x < c.width; x++) redTitles += IsRed(c.at(x, y));
    EXPECT_EQ(0, redTitles);
    // A NULL list blanks every count.
    win->view->showHitCounts(nullptr, 1);
    UpdateWindow(win->hwnd);
    ASSERT_TRUE(TWINcapture(win->hwnd, &c));
    int left = 0;
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) left += IsRed(c.at(x, y));
    EXPECT_EQ(0, left);
    HITfree(hits);
}

TEST_F(TocWindowTest, TheCurrentMarkShowsOnlyWhileActive)
{
    uint32_t highlight = TWINrgb(GetSysColor(COLOR_HIGHLIGHT));
    auto marked = [&](const TwinCapture &k) {
        RECT all = {0, 0, k.width, k.height};
        return k.count(all, GetSysColor(COLOR_HIGHLIGHT));
    };
    win->view->setCurrentElement(f.find("P", 3)); // inside Gamma: Gamma's entry is current
    TocEntry *e = Entry("SEC", 3);
    ASSERT_EQ(e, win->view->current);
    UpdateWindow(win->hwnd);
    TwinCapture c;
    ASSERT_TRUE(CaptureLikeReference(&c));
    EXPECT_EQ(0, marked(c)); // inactive: no mark
    Activate();
    ASSERT_TRUE(CaptureLikeReference(&c));
    RECT line = {TOCTESTbandLeft(e), std::max(e->titleTop, e->lineTop), win->view->layoutWidth, e->lineBottom};
    ExpectMarkedAsAList(c, line);
    EXPECT_EQ(marked(c), c.count(line, GetSysColor(COLOR_HIGHLIGHT))); // nowhere else
    EXPECT_EQ(highlight, c.at(line.left + 1, line.top + 1));
    // Marked again (as a repaint of the entry does), the line looks the same.
    win->view->paintEntry(e);
    TwinCapture again;
    ASSERT_TRUE(TWINcapture(win->hwnd, &again));
    EXPECT_EQ(0, Differing(again, c)) << "drawing the mark again changed the line";
    win->setActive(0);
    UpdateWindow(win->hwnd);
    ASSERT_TRUE(CaptureLikeReference(&c));
    EXPECT_EQ(0, marked(c));
}

TEST_F(TocWindowTest, ARealClickOnAPlusOpensTheEntry)
{
    win->view->collapseEntry(Entry("CH", 2));
    Activate();
    TocEntry *two = Entry("CH", 2);
    ASSERT_NE(nullptr, two);
    ASSERT_FALSE(two->flags & TOC_EXPANDED);
    TwinCapture c;
    ASSERT_TRUE(CaptureLikeReference(&c));
    POINT p = Screen(two->titleX - TOC_COLUMN_GAP + 5, two->baseline - 4);
    TwinInput in;
    in.click(p.x, p.y).wait(100);
    in.start();
    in.join();
    EXPECT_TRUE(TWINpumpUntil([&] { return (two->flags & TOC_EXPANDED) != 0; }));
    EXPECT_TRUE(clicks.empty()); // a click left of the title reports nothing
    UpdateWindow(win->hwnd);
    ASSERT_NE(nullptr, Entry("SEC", 3)); // Gamma is shown now
    ASSERT_TRUE(CaptureLikeReference(&c));
}

TEST_F(TocWindowTest, ClicksOnTitlesReportTheElementAndTheCount)
{
    Activate();
    TocEntry *beta = Entry("SEC", 2);
    ASSERT_NE(nullptr, beta);
    POINT p = Screen(beta->titleX + 6, (beta->titleTop + beta->titleBottom) / 2);
    TwinInput in;
    in.click(p.x, p.y).wait(900).click(p.x, p.y).click(p.x, p.y).wait(100);
    in.start();
    in.join();
    EXPECT_TRUE(TWINpumpUntil([&] { return clicks.size() >= 3; }));
    // A single click, then a double click: its press and its double click.
    std::vector<std::pair<Eid, int>> want = {{beta->element, 1}, {beta->element, 1}, {beta->element, 2}};
    EXPECT_EQ(want, clicks);
    EXPECT_TRUE(Entry("CH", 1)->flags & TOC_EXPANDED); // titles do not toggle
}

TEST_F(TocWindowTest, SelectModeMarksTheShownSubtree)
{
    win->view->setSelectMode(true);
    Activate();
    TocEntry *one = Entry("CH", 1);
    POINT p = Screen(one->titleX + 6, (one->titleTop + one->titleBottom) / 2);
    TwinInput in;
    in.click(p.x, p.y).wait(100);
    in.start();
    in.join();
    EXPECT_TRUE(TWINpumpUntil([&] { return (one->flags & TOC_SELECTED) != 0; }));
    EXPECT_TRUE(clicks.empty()); // select mode reports nothing
    for (auto s : {Entry("SEC", 1), Entry("SEC", 2)}) EXPECT_TRUE(s->flags & TOC_SELECTED);
    EXPECT_FALSE(Entry("CH", 2)->flags & TOC_SELECTED);
    TwinCapture c;
    ASSERT_TRUE(TWINcapture(win->hwnd, &c));
    // Each selected line carries the mark and nothing else does.
    int inside = 0, all = 0;
    for (auto s : {one, Entry("SEC", 1), Entry("SEC", 2)}) {
        RECT r = {TOCTESTbandLeft(s), s->lineTop, win->view->layoutWidth, s->lineBottom};
        inside += c.count(r, GetSysColor(COLOR_HIGHLIGHT));
        ExpectMarkedAsAList(c, r);
    }
    RECT whole = {0, 0, c.width, c.height};
    all = c.count(whole, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(all, inside);
    // The marks drawn on the click are the ones a fresh paint draws.
    std::vector<uint32_t> ref = Reference();
    EXPECT_EQ(0, Differing(c, ref));
}

TEST_F(TocWindowTest, KeysAndBarStepTheOutlineAndBeepAtTheEnds)
{
    Activate();
    SetFocus(win->hwnd);
    TocView &v = *win->view;
    ASSERT_EQ(0, v.lineOfEntry(v.top));
    SendMessageA(win->hwnd, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(1, win->host->beeps);
    SendMessageA(win->hwnd, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(1, v.lineOfEntry(v.top));
    SendMessageA(win->hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(2, v.lineOfEntry(v.top));
    EXPECT_EQ(2, win->vert.position); // the bar follows the top line
    UpdateWindow(win->hwnd);
    TwinCapture c;
    ASSERT_TRUE(CaptureLikeReference(&c));
    SendMessageA(win->hwnd, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(v.lineCount() - 1, v.lineOfEntry(v.top));
    SendMessageA(win->hwnd, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(2, win->host->beeps);
    SendMessageA(win->hwnd, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(0, v.lineOfEntry(v.top));
    UpdateWindow(win->hwnd);
    ASSERT_TRUE(CaptureLikeReference(&c));
    int32_t minW, minH, maxW, maxH;
    win->getSizeLimits(&minW, &minH, &maxW, &maxH);
    EXPECT_EQ(200, minW);
    EXPECT_EQ(200, minH);
    EXPECT_EQ(-1, maxW);
    EXPECT_EQ(-1, maxH);
}

TEST_F(TocWindowTest, LineStepsMoveThePixelsAndLeaveAFreshPaint)
{
    win->resize(300, 75); // three lines and a part
    UpdateWindow(win->hwnd);
    win->view->setCurrentElement(f.find("P", 2)); // Beta carries the current mark
    win->view->setSelectMode(false);
    Activate();
    TwinCapture c;
    ASSERT_TRUE(CaptureLikeReference(&c));
    TocView &v = *win->view;
    int steps[] = {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_UP, VK_UP};
    int n = 0;
    for (int key : steps) {
        SCOPED_TRACE("step " + std::to_string(n++) + " top line " + std::to_string(v.lineOfEntry(v.top)));
        int scrolls = win->host->scrolls;
        SendMessageA(win->hwnd, WM_KEYDOWN, key, 0);
        EXPECT_EQ(scrolls + 1, win->host->scrolls); // the pixels were moved, not painted again
        UpdateWindow(win->hwnd);
        TWINpumpPending();
        ASSERT_TRUE(TWINcapture(win->hwnd, &c));
        std::vector<uint32_t> ref = Reference();
        ASSERT_EQ(0, Differing(c, ref));
    }
    EXPECT_EQ(0, v.lineOfEntry(v.top));
}

// An outline long enough that one more entry seldom moves the thumb.
class LongTocWindowTest : public TocWindowTest {
protected:
    bool MakeBook() override
    {
        std::string book = "<DOC>";
        std::vector<std::pair<std::string, int>> toc;
        for (int c = 0; c < 600; c++) {
            book += "<CH><T>Chapter " + std::to_string(c) + "</><SEC><ST>A</><P>a</></><SEC><ST>B</><P>b</></></>";
            toc.insert(toc.end(), {{"CH", 1}, {"SEC", 2}, {"SEC", 2}});
        }
        return f.book(book + "</>", toc);
    }
    // The pixels of the vertical scroll bar as the screen holds them.
    std::vector<uint32_t> Bar() { return TWINscrollBarPixels(win->hwnd, OBJID_VSCROLL); }
};

// Expanding entries sets the bar without drawing it unless its thumb moves:
// after each the bar holds the outline's place and looks as a redraw draws it.
TEST_F(LongTocWindowTest, TheScrollBarShowsTheOutlineAfterEveryExpansion)
{
    TocView &v = *win->view;
    for (TocEntry *e = v.sentinel->firstChild; e; e = e->next) v.collapseEntry(e);
    ASSERT_EQ(600, v.sentinel->shown);
    // Some way down, so the thumb is off the top.
    for (int i = 0; i < 200; i++) SendMessageA(win->hwnd, WM_KEYDOWN, VK_DOWN, 0);
    UpdateWindow(win->hwnd);
    int n = 0, moved = 0, thumb = -1;
    for (TocEntry *e = v.sentinel->firstChild; e && n < 60; e = e->next, n++) {
        v.expandEntry(e);
        UpdateWindow(win->hwnd);
        TWINpumpPending();
        SwgBar want = SWGbar(win->vert);
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_POS | SIF_RANGE;
        ASSERT_TRUE(GetScrollInfo(win->hwnd, SB_VERT, &si));
        ASSERT_EQ(want.thumb, si.nPos) << "expansion " << n;
        ASSERT_EQ(want.rangeMax, si.nMax) << "expansion " << n;
        std::vector<uint32_t> shown = Bar();
        ASSERT_FALSE(shown.empty());
        RedrawWindow(win->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_TRUE(shown == Bar()) << "the bar after expansion " << n << " is not what a redraw draws";
        SCROLLBARINFO sb = {};
        sb.cbSize = sizeof sb;
        ASSERT_TRUE(GetScrollBarInfo(win->hwnd, OBJID_VSCROLL, &sb));
        moved += thumb >= 0 && sb.xyThumbTop != thumb;
        thumb = sb.xyThumbTop;
    }
    EXPECT_EQ(720, v.sentinel->shown);
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, n / 2);
}

TEST_F(TocWindowTest, ACopyRepeatsTheOutlineAndAnEmptyCopyIgnoresEvents)
{
    win->view->setCurrentElement(f.find("P", 2)); // Beta
    TocWindow *copy = TocWindow::copyOf(g, parent, win, nullptr);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(win->view->lineCount(), copy->view->lineCount());
    EXPECT_TRUE(copy->view->findEntry(f.find("SEC", 2), nullptr)->flags & TOC_SELECTED);
    delete copy;
    TocWindow *empty = TocWindow::copyOf(g, parent, nullptr, nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->view->surface);
    SendMessageA(empty->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 10));
    SendMessageA(empty->hwnd, WM_KEYDOWN, VK_DOWN, 0);
    InvalidateRect(empty->hwnd, nullptr, TRUE);
    UpdateWindow(empty->hwnd);
    EXPECT_EQ(0, empty->host->beeps);
    delete empty;
}

} // namespace
