// Painted runs of the sample GUIDE under Wine: the first screens of three
// sections, read back from the window's pixels. Runs of one line never
// overlap, and where the source has a space between two runs (a change of
// face in the middle of a sentence) the ink of the two is apart. Highlights
// of hits and selections lie over the ink of the characters they mark.
#include "views/tvwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/qry.h"
#include "core/os.h"
#include "core/tree.h"
#include "style/fnreg.h"
#include "tests/bookstore/searchtest.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "tests/views/fmttest.h"
#include "winframe/pg.h"

namespace {

std::string Windows(const std::string &path)
{
    std::string p = "Z:" + path;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

struct PaintedRun {
    DisplayBox box;
    std::string text;
    int firstInk = -1, lastInk = -1;
};

class PaintedRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        FNinstall();
        // Entity texts and icons come from the sample data directory.
        OSinit(Windows(TESTsourcePath("sample/data")).c_str());
        std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
        bk = ETopenBook(db.c_str(), "GUIDE", 0);
        ASSERT_NE(nullptr, bk) << "GUIDE is not built in " << db;
        std::string styles = TESTsourcePath("sample/data/STYLES");
        sty = STYload(styles.c_str(), (styles + "/fulltext.V").c_str());
        ASSERT_NE(nullptr, sty);
        HINSTANCE instance = GetModuleHandleA(nullptr);
        g = new Pg("svnixtvrun", "SvnixTvRun", instance, nullptr, "", SW_SHOW, 0);
        ASSERT_TRUE(TvWindow::registerClass(instance));
        std::string data = Windows(TESTsourcePath("sample/data"));
        TWINmake([&] {
            win = new TvWindow(g, (HWND) nullptr, WS_POPUP, 0, 0, 720, 560, 0, data.c_str());
            return win->hwnd;
        });
        ASSERT_TRUE(win && win->hwnd);
        ASSERT_TRUE(win->view->setBook(bk, 1, sty));
        TWINshow(win->hwnd);
        UpdateWindow(win->hwnd);
        TWINpumpPending();
    }
    void TearDown() override
    {
        delete win;
        TWINpumpPending();
        delete g;
        STYdestroy(sty);
        ETcloseBook(bk);
    }
    // The text boxes on the screen, each with its ink columns in the capture.
    std::vector<PaintedRun> Runs(const TwinCapture &c)
    {
        std::vector<PaintedRun> runs;
        void *d;
        if (TREEfirst(win->view->list->screen, nullptr))
            while (TREEnext(win->view->list->screen, &d)) {
                DisplayBox *b = (DisplayBox *)d;
                if (b->kind != BOX_TEXT && b->kind != BOX_TEXT_BEFORE && b->kind != BOX_TEXT_AFTER) continue;
                PaintedRun r;
                r.box = *b;
                r.text = win->view->boxText(b, nullptr).substr(0, (size_t)b->length);
                int x0 = std::max(0, b->left - win->view->horizontalOffset);
                int x1 = std::min(c.width, b->right - win->view->horizontalOffset);
                // Below the descenders of the line above, down to this line's own.
                int y0 = std::max(0, b->top + b->extra + 1), y1 = std::min(c.height - 1, b->bottom + b->extra);
                for (int x = x0; x < x1; x++)
                    for (int y = y0; y <= y1; y++) {
                        uint32_t p = c.at(x, y);
                        int lum = (int)(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
                        if (lum > 140) continue;
                        if (r.firstInk < 0) r.firstInk = x;
                        r.lastInk = x;
                        break;
                    }
                runs.push_back(r);
            }
        std::sort(runs.begin(), runs.end(), [](const PaintedRun &a, const PaintedRun &b) {
            return a.box.bottom != b.box.bottom ? a.box.bottom < b.box.bottom : a.box.left < b.box.left;
        });
        return runs;
    }
    EtBook *bk = nullptr;
    StyleSheet *sty = nullptr;
    Pg *g = nullptr;
    TvWindow *win = nullptr;
};

TEST_F(PaintedRuns, NeighboursOfALineNeitherOverlapNorTouchAcrossASpace)
{
    for (const char *title : {"Introduction", "Special Characters", "Further Information"}) {
        SCOPED_TRACE(title);
        Eid s = FMTTESTsection(bk, title);
        ASSERT_NE(0u, s);
        win->view->goToElement(s, true);
        UpdateWindow(win->hwnd);
        TWINpumpPending();
        TwinCapture c;
        std::vector<PaintedRun> runs;
        std::string missing;
        // The capture shows the layout's ink once every run with text has some.
        ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) {
            runs = Runs(k);
            missing.clear();
            for (const PaintedRun &r : runs)
                if (r.text.find_first_not_of(' ') != std::string::npos && r.firstInk < 0 &&
                    r.box.bottom + r.box.extra < k.height)
                    missing += "\"" + r.text + "\" ";
            return !runs.empty() && missing.empty();
        })) << "runs without ink: " << missing;
        int pairs = 0, spaced = 0;
        for (size_t i = 1; i < runs.size(); i++) {
            const PaintedRun &a = runs[i - 1], &b = runs[i];
            if (a.box.bottom != b.box.bottom || a.lastInk < 0 || b.firstInk < 0) continue;
            pairs++;
            std::string where = "\"" + a.text + "\" [" + std::to_string(a.box.left) + "," + std::to_string(a.box.right) +
                                ") ink " + std::to_string(a.firstInk) + "-" + std::to_string(a.lastInk) + " | \"" +
                                b.text + "\" [" + std::to_string(b.box.left) + "," + std::to_string(b.box.right) +
                                ") ink " + std::to_string(b.firstInk) + "-" + std::to_string(b.lastInk) + " kinds " +
                                std::to_string(a.box.kind) + "," + std::to_string(b.box.kind) + " at y " +
                                std::to_string(a.box.bottom);
            EXPECT_LE(a.box.right, b.box.left) << "boxes overlap: " << where;
            EXPECT_LT(a.lastInk, b.firstInk) << "ink overlaps: " << where;
            bool space = (!a.text.empty() && a.text.back() == ' ') || (!b.text.empty() && b.text[0] == ' ');
            if (!space) continue;
            spaced++;
            // A space of the faces used is three pixels or more at this size.
            EXPECT_GE(b.firstInk - a.lastInk, 3) << "no gap where the source has a space: " << where;
        }
        EXPECT_GT(pairs, 3) << "too few neighbouring runs to check";
        EXPECT_GT(spaced, 1);
    }
}


// ---- Highlights over the painted characters ----------------------------------

// The columns of a box's rows in a capture that hold ink, and those that hold
// the highlight colour.
struct BoxColumns {
    int x0 = 0, x1 = 0;       // the box on the screen, x1 exclusive
    std::vector<bool> ink, lit;
};

BoxColumns Columns(const TwinCapture &c, const DisplayBox &b, int32_t horizontal)
{
    BoxColumns r;
    r.x0 = std::max(0, b.left - horizontal - 8), r.x1 = std::min(c.width, b.right - horizontal + 8);
    int y0 = std::max(0, b.top + b.extra + 1), y1 = std::min(c.height - 1, b.bottom + b.extra);
    uint32_t highlight = TWINrgb(GetSysColor(COLOR_HIGHLIGHT));
    for (int x = r.x0; x < r.x1; x++) {
        bool ink = false, lit = false;
        for (int y = y0; y <= y1; y++) {
            uint32_t p = c.at(x, y);
            int lum = (int)(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
            ink |= lum <= 140;
            lit |= p == highlight && y > y0 + 1 && y < y1 - 1; // clear of the lines above and below
        }
        r.ink.push_back(ink), r.lit.push_back(lit);
    }
    return r;
}

// The highlighted columns as [first, last]; -1, -1 when none.
std::pair<int, int> Lit(const BoxColumns &k)
{
    std::pair<int, int> r = {-1, -1};
    for (int x = k.x0; x < k.x1; x++)
        if (k.lit[(size_t)(x - k.x0)]) {
            if (r.first < 0) r.first = x;
            r.second = x;
        }
    return r;
}

// Blank columns of the plain capture from x0 to x1 inclusive.
bool Blank(const BoxColumns &k, int x0, int x1)
{
    for (int x = std::max(x0, k.x0); x <= std::min(x1, k.x1 - 1); x++)
        if (k.ink[(size_t)(x - k.x0)]) return false;
    return true;
}

// The widest run of blank columns between ink columns from x0 to x1.
int WidestGap(const BoxColumns &k, int x0, int x1)
{
    int widest = 0, gap = -1;
    for (int x = std::max(x0, k.x0); x <= std::min(x1, k.x1 - 1); x++) {
        if (k.ink[(size_t)(x - k.x0)]) {
            widest = std::max(widest, gap);
            gap = 0;
        } else if (gap >= 0)
            gap++;
    }
    return widest;
}

// The first screen of GUIDE's "The Preamble", painted, then the run that
// starts with the words given.
class PaintedPreamble : public PaintedRuns {
protected:
    void SetUp() override
    {
        PaintedRuns::SetUp();
        if (HasFatalFailure()) return;
        Eid s = FMTTESTsection(bk, "The Preamble");
        ASSERT_NE(0u, s);
        win->view->goToElement(s, true);
        UpdateWindow(win->hwnd);
        TWINpumpPending();
        ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &plain, [&](const TwinCapture &k) {
            runs = Runs(k);
            return !runs.empty() && runs.back().firstInk >= 0;
        }));
    }
    const PaintedRun *run(const char *start)
    {
        for (const PaintedRun &r : runs)
            if (r.text.find(start) == 0) return &r;
        return nullptr;
    }
    TwinCapture plain;
    std::vector<PaintedRun> runs;
};

// A search hit's highlight lies over its word as painted: the space before
// the word is clear of the highlight and no space lies inside it. The hit is
// the last word of a long run, where characters drawn apart from where they
// were measured have moved furthest.
TEST_F(PaintedPreamble, AHitsHighlightLiesOverItsWord)
{
    SearchBook sb;
    ASSERT_TRUE(sb.open(TESTsourcePath("build/native/sample/data/LinuxDoc"), "GUIDE"));
    int32_t flags = 0;
    HitList *hits = QRYrun(sb.index, "DTD", &flags);
    ASSERT_NE(nullptr, hits);
    const PaintedRun *r = run("The elements should go");
    ASSERT_NE(nullptr, r);
    ASSERT_NE(std::string::npos, r->text.find("linuxdoc DTD"));
    BoxColumns ink = Columns(plain, r->box, win->view->horizontalOffset);
    win->view->setHits(hits);
    TwinCapture marked;
    std::pair<int, int> lit;
    std::string where;
    EXPECT_TRUE(TWINcaptureUntil(win->hwnd, &marked, [&](const TwinCapture &k) {
        lit = Lit(Columns(k, r->box, win->view->horizontalOffset));
        where = "\"" + r->text + "\" [" + std::to_string(r->box.left) + "," + std::to_string(r->box.right) +
                ") highlight " + std::to_string(lit.first) + "-" + std::to_string(lit.second) + ", ink to " +
                std::to_string(r->lastInk);
        return lit.first >= 0;
    })) << "no highlight: " << where;
    if (lit.first >= 0) {
        EXPECT_FALSE(Blank(ink, lit.first, lit.first + 2)) << "the highlight starts before its word: " << where;
        EXPECT_TRUE(Blank(ink, lit.first - 2, lit.first - 1)) << "the highlight starts inside a word: " << where;
        EXPECT_LT(WidestGap(ink, lit.first, lit.second), 2) << "a space lies inside the highlight: " << where;
        EXPECT_GE(r->lastInk, lit.second) << "the highlight ends past the run's ink: " << where;
    }
    win->view->setHits(nullptr);
    QRYfreeResult(hits);
}

// A selection dragged with the mouse from the middle of a line into the next
// one: the highlight of its first line covers the line's ink to its end, and
// no more.
TEST_F(PaintedPreamble, TheFirstLineOfADraggedSelectionIsHighlightedToItsEnd)
{
    const PaintedRun *first = run("The elements should go"), *next = nullptr;
    ASSERT_NE(nullptr, first);
    for (const PaintedRun &r : runs)
        if (!next && r.box.bottom > first->box.bottom) next = &r;
    ASSERT_NE(nullptr, next);
    // From the start of "more" (the fifth word) to the middle of the next line.
    size_t more = first->text.find(" more ");
    ASSERT_NE(std::string::npos, more);
    BoxColumns ink = Columns(plain, first->box, win->view->horizontalOffset);
    int x = first->firstInk;
    for (int spaces = 0; x < ink.x1 && spaces < 4; x++) // past four gaps of two blank columns or more
        if (Blank(ink, x, x + 1) && !Blank(ink, x - 1, x - 1)) spaces++;
    while (x < ink.x1 && Blank(ink, x, x)) x++;
    POINT from = {x + 1, (first->box.top + first->box.bottom) / 2};
    POINT to = {(next->box.left + next->box.right) / 2 - win->view->horizontalOffset,
                (next->box.top + next->box.bottom) / 2};
    ClientToScreen(win->hwnd, &from);
    ClientToScreen(win->hwnd, &to);
    TwinInput drag;
    drag.moveTo(from.x, from.y).leftDown().wait(50).moveTo((from.x + to.x) / 2, to.y).wait(50).moveTo(to.x, to.y)
        .wait(50).leftUp();
    drag.start();
    drag.join();
    TwinCapture marked;
    std::pair<int, int> lit;
    std::string where;
    EXPECT_TRUE(TWINcaptureUntil(win->hwnd, &marked, [&](const TwinCapture &k) {
        lit = Lit(Columns(k, first->box, win->view->horizontalOffset));
        where = "\"" + first->text + "\" [" + std::to_string(first->box.left) + "," +
                std::to_string(first->box.right) + ") highlight " + std::to_string(lit.first) + "-" +
                std::to_string(lit.second) + ", ink to " + std::to_string(first->lastInk) + ", pressed at " +
                std::to_string(x + 1);
        return lit.first >= 0 && lit.second >= first->lastInk;
    })) << "the highlight ends before the line's ink: " << where;
    // It ends where the ink does (the last character's side bearing apart), and
    // starts over the word pressed on.
    EXPECT_LE(lit.second - first->lastInk, 3) << "the highlight ends past the line's ink: " << where;
    EXPECT_TRUE(Blank(ink, lit.first - 2, lit.first - 1)) << "the highlight starts inside a word: " << where;
    EXPECT_FALSE(Blank(ink, lit.first, lit.first + 2)) << "the highlight starts before its word: " << where;
}

} // namespace
