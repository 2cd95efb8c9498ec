// Painted runs of the sample GUIDE under Wine: the first screens of three
// sections, read back from the window's pixels. Runs of one line never
// overlap, and where the source has a space between two runs (a change of
// face in the middle of a sentence) the ink of the two is apart.
#include "views/tvwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "core/os.h"
#include "core/tree.h"
#include "style/fnreg.h"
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

} // namespace
