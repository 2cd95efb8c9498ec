// The text view in a real window under Wine: what it paints, what its line
// and page steps leave on the screen, colours of styles and highlighted
// hits, read back from the window's pixels and compared with the same view
// drawn into a memory context from the same top.
#include "views/tvwin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/hit.h"
#include "core/os.h"
#include "core/tree.h"
#include "tests/support/winharness.h"
#include "bookstore/annot.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"
#include "winframe/pclip.h"
#include "winframe/pg.h"

namespace {

// Wine maps its Z: drive to the Unix root by default, so adding the drive and turning the slashes
// makes a Windows path of an absolute Unix one: /a/b becomes Z:\a\b. The macro has to expand to a
// string literal, because it is joined to "Z:" by literal concatenation.
std::string SampleData()
{
    std::string p = "Z:" VIEWS_SAMPLE_DATA;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

// Joins n words with single spaces, the same on every run so that layouts repeat. As 7 and 10
// share no factor, ten steps pass through all ten words before one comes again; Words(3, 0) takes
// indexes 0, 7 and 4 and gives "alpha kappa is". A count of 0 gives an empty string. The seed
// feeds the index directly, so it must not be negative.
std::string Words(int n, int seed)
{
    static const char *w[] = {"alpha", "be", "gamma", "delta", "is", "zeta", "theta", "kappa", "mu", "omicron"};
    std::string r;
    for (int i = 0; i < n; i++) r += std::string(i ? " " : "") + w[(i * 7 + seed) % 10];
    return r;
}

// P and H begin new lines, while R has no break and stays within the line of its paragraph. R is
// the one style here that sets a colour, which lets a test find its pixels by their redness.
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
            // Section 0 gets paragraphs of 4, 15, 26 and 37 words, so short single lines and
            // wrapped paragraphs alternate in the window.
            o += "<P>" + Words(4 + (s * 5 + p * 11) % 40, s + p);
            // The second paragraph of a section has text before, inside and after its R. Its first
            // text node is therefore only the part before the red run, which matters to the tests
            // that address text nodes by number.
            if (p == 1) o += " <R>" + Words(6, s) + "</> " + Words(5, p);
            o += "</>";
        }
    }
    return o + "</>";
}

class TextWindow : public ::testing::Test {
protected:
    // The book shown: a dozen short sections.
    virtual std::string Content() { return Book(); }
    // The order matters: book and sheet are loaded first, the class is registered before a window
    // is made of it, and the book is set before the window is shown, so that the first paint
    // already has text to draw. When an assertion fails here, TearDown still runs and meets null
    // pointers for whatever was not made.
    void SetUp() override
    {
        ASSERT_TRUE(f.book(Content()));
        ASSERT_TRUE(f.sheet(kSheet));
        HINSTANCE instance = GetModuleHandleA(nullptr);
        g = new Pg("svnixtvtest", "SvnixTvTest", instance, nullptr, "", SW_SHOW, 0);
        ASSERT_TRUE(TvWindow::registerClass(instance));
        TWINmake([&] {
            // The factory drops the window of an earlier call before it makes another, so calling
            // it again leaves no second window behind.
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
    // The window goes before the Pg it was constructed with, and the pump between them delivers
    // what its destruction left in the queue. The book and sheet belong to the fixture member f,
    // which is destroyed after this method and so outlives the window.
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
        // The client size is asked for, not taken from the 360 by 260 of the constructor, because
        // the scroll bar takes part of the width and Differing needs bitmaps of equal size.
        win->host->clientSize(&w, &h);
        TwinMemory m(w, h);
        TvWinSurface surface(g, nullptr);
        surface.useDC(m.dc);
        TvWinHost host(nullptr, SampleData().c_str());
        // This host has no window to measure, so its size is set by hand.
        host.width = w, host.height = h;
        TextView v(&surface, &host, 0);
        v.onSize(w, h);
        v.setBook(f.bk, 1, f.sty);
        v.onSize(w, h);
        // Only the position is taken over from the window's view. The reference thus has no
        // scrolling history, and pixels that a step left stale in the window show up as
        // differences.
        v.top = win->view->top;
        // Drops whatever was laid out from the initial top, so that the paint below starts from
        // the copied one.
        v.clearDisplayList();
        v.hits = hits;
        v.onPaint(0, 0, w, h, false);
        return m.pixels();
    }
    static int Differing(const TwinCapture &c, const std::vector<uint32_t> &ref)
    {
        // Bitmaps of different sizes give -1, which fails a comparison with 0 just as differing
        // pixels do.
        if (c.pixels.size() != ref.size()) return -1;
        int n = 0;
        for (size_t i = 0; i < ref.size(); i++) n += c.pixels[i] != ref[i];
        return n;
    }
    // The rows where the pixels differ, for the failure message.
    static std::string Where(const TwinCapture &c, const std::vector<uint32_t> &ref)
    {
        // The starting values lie outside the bitmap, so the first differing pixel replaces all
        // four. Without any difference the message shows rows -1..-1.
        int lo = -1, hi = -1, left = c.width, right = -1;
        for (size_t i = 0; i < ref.size() && i < c.pixels.size(); i++)
            if (c.pixels[i] != ref[i]) {
                // The pixels are stored row by row: with a width of 360, index 725 is row 2,
                // column 5.
                int y = (int)i / c.width, x = (int)i % c.width;
                if (lo < 0) lo = y;
                // Rows are visited from the top down, so the latest one is also the lowest,
                // whereas columns start over in each row and need a minimum and a maximum.
                hi = y, left = std::min(left, x), right = std::max(right, x);
            }
        return "rows " + std::to_string(lo) + ".." + std::to_string(hi) + " columns " + std::to_string(left) + ".." +
               std::to_string(right);
    }
    FmtFixture f{"tvwin"};
    // Both pointers start as null so that TearDown can delete them after a SetUp that stopped
    // early.
    Pg *g = nullptr;
    TvWindow *win = nullptr;
};

TEST_F(TextWindow, FirstPaintEqualsTheMemoryDrawing)
{
    // The reference is drawn once, before the captures, since nothing here scrolls the view and
    // its top stays put.
    std::vector<uint32_t> ref = Reference();
    TwinCapture c;
    bool same = TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) { return Differing(k, ref) == 0; });
    EXPECT_TRUE(same) << Differing(c, ref) << " pixels differ";
    // Not an empty window: text in the window-text colour is there.
    RECT all = {0, 0, c.width, c.height};
    // Two blank drawings would be equal as well, so this asks for more than 500 pixels that are
    // not background.
    EXPECT_GT(c.countOther(all, GetSysColor(COLOR_WINDOW)), 500);
}

TEST_F(TextWindow, StepsLeaveWhatAJumpToTheSameTopDraws)
{
    TwinCapture c;
    std::vector<uint32_t> first = Reference();
    // Waits for the first paint to be complete, so that a difference found later comes from a step
    // and not from a window still being drawn.
    ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) { return Differing(k, first) == 0; }));
    // Thirty steps in all, with changes of direction, so that strips are exposed at the bottom and
    // at the top and line steps start from places that page steps reached.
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
            // One capture without retries: the pixels must be right as soon as the step has been
            // handled, and waiting could hide a late repaint.
            ASSERT_TRUE(TWINcapture(win->hwnd, &c));
            std::vector<uint32_t> ref = Reference();
            // Stops at the first wrong step, because the following ones would build on damaged
            // pixels and report the same damage again.
            ASSERT_EQ(0, Differing(c, ref)) << Where(c, ref) << " step " << n << " (code " << s.code << ") top element "
                                            << win->view->top.element << " offset " << win->view->top.offset;
        }
    // A view that ignored the messages would match its reference every time, so the top must have
    // left the first element.
    EXPECT_GT(win->view->top.element, 1u);
}

// A book long enough that most steps leave the thumb on the same pixels.
class LongTextWindow : public TextWindow {
protected:
    // Paragraphs of 3 to 11 words, 3000 of them, so that one line step is a tiny part of the
    // scroll range.
    std::string Content() override
    {
        std::string o = "<DOC>";
        for (int p = 0; p < 3000; p++) o += "<P>" + Words(3 + p % 9, p) + "</>";
        return o + "</>";
    }
    // The pixels of the vertical scroll bar as the screen holds them.
    std::vector<uint32_t> Bar() { return TWINscrollBarPixels(win->hwnd, OBJID_VSCROLL); }
};

// Steps set the bar without drawing it unless its thumb moves: after every
// step the bar holds the view's place and looks as a full redraw draws it.
TEST_F(LongTextWindow, TheScrollBarShowsWhereEveryStepLeft)
{
    // These add up to 107 steps, including the jumps to both ends and line steps back from the
    // bottom.
    struct {
        WPARAM code;
        int times;
    } steps[] = {{SB_PAGEDOWN, 40}, {SB_LINEDOWN, 30}, {SB_PAGEUP, 15}, {SB_BOTTOM, 1}, {SB_LINEUP, 20}, {SB_TOP, 1}};
    int n = 0, moved = 0;
    int thumb = -1;
    for (const auto &s : steps)
        for (int i = 0; i < s.times; i++, n++) {
            SendMessageA(win->hwnd, WM_VSCROLL, s.code, 0);
            UpdateWindow(win->hwnd);
            TWINpumpPending();
            SCROLLINFO si = {};
            si.cbSize = sizeof si;
            si.fMask = SIF_POS;
            ASSERT_TRUE(GetScrollInfo(win->hwnd, SB_VERT, &si));
            const TextView *v = win->view;
            // These kinds of box belong to the end of an element, after its content. The place in
            // the book is then that of the element's last descendant, not of the element itself,
            // which would put the bar too far back.
            bool atEnd = v->top.kind >= BOX_RULE_COLUMN && v->top.kind <= BOX_SPACE_AFTER;
            Eid at = atEnd ? ETlastDescendant(f.bk, v->top.element) : v->top.element;
            // Elements count from 1 and the bar from 0, so a view that starts at element 1 has
            // position 0.
            ASSERT_EQ((int)(at - 1), si.nPos) << "step " << n << " (code " << s.code << ")";
            // The bar has to be read before the redraw below, which would replace a stale thumb
            // and leave nothing to detect.
            std::vector<uint32_t> shown = Bar();
            ASSERT_FALSE(shown.empty());
            // RDW_FRAME includes the non-client area, where the bar lies, and RDW_UPDATENOW paints
            // before the call returns. It also means that the next step starts from a correctly
            // drawn bar, so a mismatch belongs to that step.
            RedrawWindow(win->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            ASSERT_TRUE(shown == Bar()) << "the bar after step " << n << " (code " << s.code
                                        << ") is not what a redraw draws";
            SCROLLBARINFO sb = {};
            sb.cbSize = sizeof sb;
            ASSERT_TRUE(GetScrollBarInfo(win->hwnd, OBJID_VSCROLL, &sb));
            // The first step has no earlier thumb to compare with; the -1 keeps it from counting
            // as a move.
            moved += thumb >= 0 && sb.xyThumbTop != thumb;
            thumb = sb.xyThumbTop;
        }
    // The thumb did move now and then, and did not on every step.
    EXPECT_GT(moved, 3);
    // With 107 steps the limit is 53, so from 4 to 52 moves pass. Outside that range, one of the
    // two cases, a thumb that moves or one that stays, would hardly have been tried.
    EXPECT_LT(moved, n / 2);
}

// Collects the boxes of red runs from the display list and then sorts every red pixel of the
// capture into inside or outside them. This catches a colour that leaks into the following text as
// well as one that is not applied.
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
            // A text box refers to a text node, which has no style name of its own here, so the
            // name is looked up on its parent.
            if (b->kind == BOX_TEXT && !strcmp(ETgetName(f.bk, ETparent(f.bk, b->element)), "R"))
                red.push_back(RECT{b->left, b->top, b->right, b->bottom + b->extra});
        }
    ASSERT_FALSE(red.empty());
    // The bounds leave room for smoothed edges: pure red (255, 0, 0) passes, black fails for want
    // of red, and red half blended with white (255, 128, 128) fails on green and blue.
    auto isRed = [](uint32_t p) { return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90; };
    int inside = 0, outside = 0;
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            if (!isRed(c.at(x, y))) continue;
            bool in = false;
            // The right and bottom edges are included and one column is added on the left, as
            // glyphs may reach slightly beyond their measured box.
            for (const RECT &r : red) in = in || (x >= r.left - 1 && x <= r.right && y >= r.top && y <= r.bottom);
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(0, outside);
}

// Marks three words, compares with a fresh drawing that has the same hits, then removes them. The
// last comparison with the first capture shows whether highlighting leaves traces.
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
        // The hits lie on the first, third and fifth word of the paragraph, so that unmarked words
        // between them must stay unhighlighted.
        h.element = (uint32_t)p, h.word = ETgetWordNumber(f.bk, p) + i * 2, h.lenFlags = 1;
    }
    win->view->setHits(hits);
    TWINpumpPending();
    ASSERT_TRUE(TWINcapture(win->hwnd, &shown));
    EXPECT_GT(Differing(shown, before.pixels), 50); // the hits are highlighted
    EXPECT_EQ(0, Differing(shown, Reference(hits))); // as a fresh drawing with the hits highlights them
    // The view keeps a pointer to the list, so it is taken away before the list is freed at the
    // end.
    win->view->setHits(nullptr);
    TWINpumpPending();
    ASSERT_TRUE(TWINcapture(win->hwnd, &after));
    EXPECT_EQ(0, Differing(after, before.pixels));
    HITfree(hits);
}

// ---- Input, selection and copy ---------------------------------------------------

// The CF_TEXT of the clipboard as another process reads it; "" with its
// exit status in *status when it has none.
std::string ClipboardOfAnotherProcess(int *status)
{
    char file[MAX_PATH];
    GetTempPathA(sizeof file, file);
    strcat(file, "tvclip.txt");
    // Both paths are quoted because either may contain spaces, the temporary directory in
    // particular.
    std::string cmd = std::string("\"") + VIEWS_CLIPREAD + "\" \"" + file + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes its command line as a non-const pointer, so it gets a writable copy
    // with its own terminating zero.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    *status = -1;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return "";
    // Pumping while it runs: the clipboard's owner is this thread.
    while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        TWINpumpPending();
    // The 99 stays only if the exit code cannot be read. Together with the -1 for a process that
    // did not start, it keeps both failures apart from the 0 that the callers expect.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    *status = (int)code;
    // Binary mode keeps the CR LF pairs, which the copy test compares byte by byte.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    DeleteFileA(file);
    return ss.str();
}

// A point of the window's client area on the screen.
POINT OnScreen(HWND w, int32_t x, int32_t y)
{
    POINT p = {x, y};
    ClientToScreen(w, &p);
    return p;
}

TEST_F(TextWindow, ADragOfRealMouseInputSelectsAndClearingGivesThePixelsBack)
{
    TwinCapture before, selected, after;
    std::vector<uint32_t> ref = Reference();
    ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &before, [&](const TwinCapture &k) { return Differing(k, ref) == 0; }));
    win->swin->setActive(1);
    TextView &v = *win->view;
    Eid from = f.textNode(2), to = f.textNode(3); // the first section's paragraphs
    int32_t x0, y0, x1, y1;
    ASSERT_TRUE(TVTESTpointAt(v, from, 3, &x0, &y0));
    ASSERT_TRUE(TVTESTpointAt(v, to, 2, &x1, &y1));
    POINT a = OnScreen(win->hwnd, x0, y0), b = OnScreen(win->hwnd, x1, y1);
    TwinInput input;
    // The pauses and the stop halfway give the window separate moves to handle, as a hand would,
    // instead of one jump from press to release.
    input.moveTo(a.x, a.y).wait(50).leftDown().wait(50).moveTo((a.x + b.x) / 2, (a.y + b.y) / 2).wait(50)
        .moveTo(b.x, b.y).wait(50).leftUp().wait(100);
    input.start();
    input.join();
    TWINpumpFor(100);
    Eid se = 0, ee = 0;
    int32_t so = 0, eo = 0;
    ASSERT_TRUE(v.getSelection(&se, &so, &ee, &eo));
    EXPECT_EQ((std::vector<int32_t>{(int32_t)from, 3, (int32_t)to, 2}), (std::vector<int32_t>{(int32_t)se, so, (int32_t)ee, eo}));
    ASSERT_TRUE(TWINcapture(win->hwnd, &selected));
    // Only the selected parts of the boxes changed, and they show the highlight colour.
    std::vector<RECT> parts;
    for (const DisplayBox &box : TVTESTboxes(v, true)) {
        DisplayBox part;
        // The clipped part is moved down by extra at both edges to get the rows where it is
        // painted.
        if (box.kind == BOX_TEXT && v.clipBoxToRange(&box, &v.selection.start, &v.selection.end, &part))
            parts.push_back(RECT{part.left, part.top + part.extra, part.right, part.bottom + part.extra});
    }
    ASSERT_FALSE(parts.empty());
    int highlighted = 0, outside = 0;
    // A system colour has blue in its high byte and the capture has red there, so it is converted
    // before pixels are compared.
    uint32_t hl = TWINrgb(GetSysColor(COLOR_HIGHLIGHT));
    for (int y = 0; y < selected.height; y++)
        for (int x = 0; x < selected.width; x++) {
            bool in = false;
            for (const RECT &r : parts) in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            // Inside, only exact highlight pixels count, since the glyphs have other colours;
            // outside, any change from the earlier capture is an error.
            if (in) highlighted += selected.at(x, y) == hl;
            else outside += selected.at(x, y) != before.at(x, y);
        }
    EXPECT_EQ(0, outside);
    EXPECT_GT(highlighted, 200);
    // Clearing: a click on the empty margin.
    POINT m = OnScreen(win->hwnd, 3, 3);
    TwinInput click;
    click.click(m.x, m.y).wait(100);
    click.start();
    click.join();
    TWINpumpFor(100);
    EXPECT_FALSE(v.getSelection(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(TWINcapture(win->hwnd, &after));
    EXPECT_EQ(0, Differing(after, before.pixels));
}

TEST_F(TextWindow, CopiesReachAnotherProcessInEveryFormat)
{
    TextView &v = *win->view;
    Eid first = f.textNode(2), second = f.textNode(3);
    const char *firstText = ETgetText(f.bk, first);
    ASSERT_TRUE(firstText);
    std::string one = firstText, two = ETgetText(f.bk, second);
    // The end offset names the last selected character, hence size minus one. The selection covers
    // the heading, the first paragraph and the second one up to its red run.
    v.setSelection(f.textNode(1), 0, second, (int32_t)two.size() - 1);
    // The kind is a pair of bits: 1 adds the tags and 2 adds the line breaks, so 0 is bare text
    // and 3 has both.
    for (int kind = 0; kind < 4; kind++) {
        std::string text;
        ASSERT_TRUE(v.copySelectionText(kind & 1, kind & 2, &text));
        // PclipCopyOut gets one byte more than the text for a terminator, and the resize after it
        // drops that byte again.
        std::string expected((size_t)text.size() + 1, '\0');
        PclipCopyOut(&expected[0], text.c_str(), (int32_t)text.size());
        expected.resize(text.size());
        v.copy(kind);
        int status;
        std::string read = ClipboardOfAnotherProcess(&status);
        EXPECT_EQ(0, status) << kind;
        EXPECT_EQ(expected, read) << kind;
        // The value above comes from the view's own text, so an error in that text would pass.
        // These literals check the format independently of it.
        if (kind == 1) {
            EXPECT_EQ("<H>Section 0</H><P>" + one + "</P><P>" + two + "</P>", read);
        } else if (kind == 2) {
            EXPECT_EQ("Section 0\r\n\r\n" + one + "\r\n\r\n" + two, read);
        } else if (kind == 3) {
            EXPECT_EQ("<H>Section 0</H>\r\n\r\n<P>" + one + "\r\n</P>\r\n\r\n<P>" + two + "</P>", read);
        }
    }
    // The copied location goes to the context's named data and comes back.
    v.copy(4);
    Eid se = 0, ee = 0;
    // No valid offset is -9, so a value that was not filled in shows up in the comparison.
    int32_t so = -9, eo = -9;
    ASSERT_TRUE(v.getSavedLocation(&se, &so, &ee, &eo));
    EXPECT_EQ((std::vector<int32_t>{(int32_t)f.textNode(1), 0, (int32_t)second, (int32_t)two.size() - 1}),
              (std::vector<int32_t>{(int32_t)se, so, (int32_t)ee, eo}));
    void *record = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(g->getNamedData("SGML_LOC", &record, &length));
    // The stored length includes the terminating zero. The record is handed to the caller, who
    // frees it with OSfree.
    EXPECT_EQ(strlen((const char *)record) + 1, length);
    OSfree(record);
    v.clearSavedLocation();
    EXPECT_FALSE(v.getSavedLocation(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(TextWindow, ADragHeldBelowScrollsUntilReleasedOutside)
{
    TwinCapture c;
    std::vector<uint32_t> ref = Reference();
    ASSERT_TRUE(TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &k) { return Differing(k, ref) == 0; }));
    TextView &v = *win->view;
    int32_t x0, y0;
    ASSERT_TRUE(TVTESTpointAt(v, f.textNode(2), 1, &x0, &y0));
    RECT client;
    GetClientRect(win->hwnd, &client);
    // One point lies 4 pixels above the bottom edge and one 6 pixels below it, so the drag is
    // under way before the pointer leaves the window.
    POINT a = OnScreen(win->hwnd, x0, y0), inside = OnScreen(win->hwnd, x0, client.bottom - 4),
          below = OnScreen(win->hwnd, x0, client.bottom + 6);
    Eid top = v.top.element;
    // Held 600 ms just below the window, then released there: the drag
    // loop runs inside the move's handler until the release arrives.
    TwinInput input;
    input.moveTo(a.x, a.y).wait(50).leftDown().wait(50).moveTo(inside.x, inside.y).wait(50).moveTo(below.x, below.y)
        .wait(600).leftUp().wait(100);
    DWORD started = GetTickCount();
    input.start();
    input.join();
    TWINpumpFor(200);
    EXPECT_GE(GetTickCount() - started, 600u);
    EXPECT_FALSE(v.autoScroll);
    EXPECT_GT(v.top.element, top + 4); // about twenty line steps
    Eid stopped = v.top.element;
    // Another 300 ms of pumping gives scrolling that had survived the release time to move the
    // top.
    TWINpumpFor(300);
    EXPECT_EQ(stopped, v.top.element); // it stopped with the release
    EXPECT_TRUE(v.selection.flags & TV_SEL_PRESENT);
    EXPECT_GT(v.selection.end.element, f.textNode(6));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TextWindow, TheHandOverAnAnnotationMarkTheDefaultOverText)
{
    AnnotSet *notes = ANNOTnewSet("notes", "b", 1);
    Eid p = f.find("P", 1);
    ASSERT_EQ(0, ANNOTadd(notes, (int32_t)p, "a note", nullptr, 0, 0, "", "", ""));
    win->view->setActivateCallback(nullptr, notes);
    // The annotation was added after the first layout, so the view is built again to get a box for
    // its mark.
    win->view->rebuild();
    TwinCapture c;
    TWINcaptureUntil(win->hwnd, &c, [&](const TwinCapture &) { return (win->view->mode & TV_MODE_VALID) != 0; });
    const DisplayBox *mark = nullptr, *text = nullptr;
    // The two pointers refer into this local copy, so they stay valid while the pointer moves
    // below are handled.
    std::vector<DisplayBox> boxes = TVTESTboxes(*win->view, true);
    for (const DisplayBox &b : boxes) {
        if (b.kind == BOX_ANNOT_MARK && !mark) mark = &b;
        if (b.kind == BOX_TEXT && b.element == f.textNode(3) && !text) text = &b;
    }
    ASSERT_TRUE(mark && text);
    POINT m = OnScreen(win->hwnd, (mark->left + mark->right) / 2, (mark->top + mark->bottom) / 2);
    POINT t = OnScreen(win->hwnd, text->left + 3, text->bottom - 3);
    for (const auto &step : {std::make_pair(m, "hand"), std::make_pair(t, "arrow")}) {
        TwinInput move;
        move.moveTo(step.first.x, step.first.y).wait(100);
        move.start();
        move.join();
        TWINpumpFor(100);
        EXPECT_STREQ(step.second, win->swin->cursorName);
    }
    // The set is detached from the view before it is freed, as the view was given only a pointer
    // to it.
    win->view->setActivateCallback(nullptr, nullptr);
    ANNOTfreeSet(notes);
}

} // namespace
