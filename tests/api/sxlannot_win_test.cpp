// Annotations in GUIDE's real book window under Wine: a note made from a
// selection and the kind item (the naming dialog answered, the note window
// typed into and saved, the mark in the display list, the files written), its
// deletion from the mark's popup menu, the manager's Go To moving the view's
// top, and a two-way hyperlink made in two steps and followed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlannot.h"
#include "api/sxlannothost.h"
#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "app/annot/annotmgrport.h"
#include "app/annot/ctlannot.h"
#include "app/annot/dlogannot.h"
#include "app/annot/dlogannotmgr.h"
#include "app/annot/notewin.h"
#include "app/annot/secttoc.h"
#include "app/bookwin/ftwin.h"
#include "bookstore/annot.h"
#include "bookstore/etnav.h"
#include "api/sxlexref.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/tree.h"
#include "tests/api/apiwin.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "views/tocswin.h"
#include "views/tvwin.h"
#include "winframe/pwin.h"

namespace {

TvWindow *TvOf(HWND hwnd)
{
    TvSwin *s = dynamic_cast<TvSwin *>(Pwin::fromHwnd(hwnd));
    return s ? s->owner : nullptr;
}

std::vector<DisplayBox> Boxes(TextView *view)
{
    std::vector<DisplayBox> out;
    void *d;
    if (view->list && TREEfirst(view->list->screen, nullptr))
        while (TREEnext(view->list->screen, &d)) out.push_back(*(DisplayBox *)d);
    return out;
}

// The visible top-level window of a class made by this thread, other than the frame.
HWND ThreadWindow(const char *cls)
{
    struct Find {
        const char *cls;
        HWND found;
    } f = {cls, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            Find *f = (Find *)p;
            char name[64];
            GetClassNameA(w, name, sizeof name);
            if (IsWindowVisible(w) && !lstrcmpiA(name, f->cls)) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&f);
    return f.found;
}

// What the scripted answers did, and what they are to answer.
struct Script {
    std::string name;       // typed into the naming dialog
    bool twoWay = false;
    std::string dialogSeen; // the dialog's label text
    bool menuSeen = false;
    int menuDowns = 0;      // down-arrow presses before Enter in a popup menu
    std::vector<std::string> boxes;
} _script;

void CALLBACK _answerDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND d = ThreadWindow("#32770");
    if (!d) return;
    KillTimer(nullptr, id);
    _script.dialogSeen = TWINtext(GetDlgItem(d, DLOGANNOT_LABEL));
    SetDlgItemTextA(d, DLOGANNOT_NAME, _script.name.c_str());
    if (_script.twoWay) SendMessageA(GetDlgItem(d, DLOGANNOT_TWO_WAY), BM_CLICK, 0, 0);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void CALLBACK _answerMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND m = ThreadWindow("#32768");
    if (!m) return;
    KillTimer(nullptr, id);
    _script.menuSeen = true;
    for (int i = 0; i < _script.menuDowns; i++) PostMessageA(m, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(m, WM_KEYDOWN, VK_RETURN, 0);
}

int _yes(void *, const char *text, const char *, unsigned)
{
    _script.boxes.push_back(text ? text : "");
    return IDYES;
}

class AnnotWin : public ApiWinSuite<AnnotWin> {
public:
    static constexpr const char *scratchName = "sxlannotwin";

protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, ctx);
        _script = Script();
        OSsetMessageBox(_yes);
        openGuide();
    }
    // GUIDE (opened when it is not) in a new mapped view, its text laid out.
    void openGuide()
    {
        std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
        book = SXLGETBOOK(ctx, db.c_str(), "GUIDE");
        if (!book) book = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
        ASSERT_NE(nullptr, book) << "sample books not built";
        v = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
        ASSERT_NE(nullptr, v);
        SXLMAPVIEW(v);
        text = SXLINQVIEWHWND(v);
        InvalidateRect(text, nullptr, TRUE), UpdateWindow(text);
        tv = TvOf(text);
        ASSERT_TRUE(tv && tv->view);
        w = dynamic_cast<Ftwin *>(Pwin::fromHwnd(v->bookWindow->window()));
        ASSERT_NE(nullptr, w);
        ASSERT_TRUE(TWINpumpUntil([&] { return !Boxes(tv->view).empty(); }));
    }
    void TearDown() override
    {
        OSsetMessageBox(nullptr);
        HWND shown = v && _SXLisLive(ctx, book, v) && v->bookWindow ? v->bookWindow->window() : nullptr;
        if (v && _SXLisLive(ctx, book, v)) SXLDESTROYVIEW(v);
        TWINwaitFor("the view's window gone", [&] { return !shown || !IsWindow(shown); });
    }
    // The first text box's element, or the n-th distinct one.
    Eid textElement(int n = 0)
    {
        Eid last = 0;
        for (const DisplayBox &b : Boxes(tv->view))
            if (b.kind == BOX_TEXT && b.element != last && n-- == 0) return b.element;
            else if (b.kind == BOX_TEXT)
                last = b.element;
        return 0;
    }
    // The command of the kind item of the type (event 13 add, 12 start).
    int kindCommand(const char *typeName, int event)
    {
        _SXLANNOTSCRIPT *t = _SXLfindAnnotScript(ctx, typeName);
        for (int k = 0; t && k < w->kinds->count; k++)
            if (w->kinds->kinds[k].data == (intptr_t)t && w->kinds->kinds[k].code == event) return FTW_KIND_FIRST + k;
        return 0;
    }
    // Chooses a menu command and waits for what it should do.
    void choose(int command, const char *what, const std::function<bool()> &done)
    {
        SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        TWINwaitFor(what, done);
    }
    // The element has an n-th annotation.
    bool annotated(Eid e, int32_t n = 1)
    {
        return ANNOTgetNth(book->annotations, (int32_t)e, n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr);
    }
    // The note window titled with the text, NULL when none.
    Notewin *noteWindow(const char *title)
    {
        for (HWND h = FindWindowExA(w->frame->client, nullptr, nullptr, nullptr); h;
             h = FindWindowExA(w->frame->client, h, nullptr, nullptr)) {
            Notewin *n = dynamic_cast<Notewin *>(Pwin::fromHwnd(h));
            if (n && TWINtext(h).find(title) != std::string::npos) return n;
        }
        return nullptr;
    }
    std::string noteFolder()
    {
        return TESTjoin(TESTjoin(TESTjoin(TESTjoin(*dir, "p"), "ANNOTS"), OSuserName()), "GUIDE");
    }
    void shot(const char *why)
    {
        TwinCapture c;
        if (ctx->mainFrame) TWINcapture(ctx->mainFrame->window(), &c);
        ADD_FAILURE() << why << " (screenshot " << TWINscreenshotPath() << ")";
    }
    _SXLBOOK *book = nullptr;
    _SXLVIEW *v = nullptr;
    HWND text = nullptr;
    TvWindow *tv = nullptr;
    Ftwin *w = nullptr;
};

TEST_F(AnnotWin, NoteFromASelectionIsSavedMarkedAndDeletedFromItsPopup)
{
    Eid e = textElement();
    ASSERT_NE(0u, e);
    Eid at = ETnearestElement(book->book, e);
    ASSERT_TRUE(v->textView->setSelection(e, 0, e, 2));
    int command = kindCommand("note", 13);
    ASSERT_NE(0, command);

    // The kind item asks for the name; OK makes the note and opens its window.
    _script.name = "Budget";
    SetTimer(nullptr, 0, 50, _answerDialog);
    choose(command, "the named note", [&] { return !_script.dialogSeen.empty() && annotated(at); });
    EXPECT_FALSE(_script.dialogSeen.empty()) << "the naming dialog did not open";
    const char *title = nullptr, *targetType = nullptr, *targetValue = nullptr;
    ASSERT_TRUE(ANNOTgetNth(book->annotations, (int32_t)at, 1, &title, nullptr, nullptr, nullptr, nullptr,
                            &targetType, &targetValue));
    EXPECT_STREQ("Budget", title);
    EXPECT_STREQ("qor-note", targetType);
    HWND note = FindWindowExA(w->frame->client, nullptr, nullptr, nullptr);
    Notewin *nw = nullptr;
    for (; note; note = FindWindowExA(w->frame->client, note, nullptr, nullptr))
        if ((nw = dynamic_cast<Notewin *>(Pwin::fromHwnd(note)))) break;
    ASSERT_NE(nullptr, nw) << "no note window";
    EXPECT_NE(std::string::npos, TWINtext(nw->hwnd).find("Budget"));

    // Typed text saved: the file holds it with CR LF line ends.
    SetFocus(nw->edit);
    for (char c : std::string("Line one\rtwo")) SendMessageA(nw->edit, WM_CHAR, (WPARAM)(unsigned char)c, 0);
    SendMessageA(nw->hwnd, WM_COMMAND, MAKEWPARAM(CMD_SAVE, 0), 0);
    std::string file = TESTjoin(noteFolder(), "budget.1");
    EXPECT_EQ("Line one\r\ntwo", TESTreadFile(file));
    EXPECT_NE(std::string::npos, TESTreadFile(TESTjoin(noteFolder(), "INDEX.CAT")).find("Budget"));

    // The display list shows the mark at the element (the note window moved
    // off the text first: covered lines are not laid out).
    MoveWindow(nw->hwnd, 0, 420, 300, 120, TRUE);
    InvalidateRect(text, nullptr, TRUE);
    UpdateWindow(text);
    DisplayBox mark = {};
    bool marked = TWINpumpUntil([&] {
        for (const DisplayBox &b : Boxes(tv->view))
            if (b.kind == BOX_ANNOT_MARK && b.element == at) return mark = b, true;
        return false;
    });
    if (!marked) shot("no annotation mark");
    ASSERT_TRUE(marked);

    // A right press on the mark opens its popup: Open, then Delete; Delete asks, Yes removes.
    _script.menuDowns = 2;
    SetTimer(nullptr, 0, 50, _answerMenu);
    int x = (mark.left + mark.right) / 2, y = (mark.lineTop + mark.bottom) / 2;
    SendMessageA(text, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(text, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    TWINwaitFor("the note deleted from its popup", [&] { return _script.menuSeen && _script.boxes.size() == 1 && !annotated(at); });
    EXPECT_TRUE(_script.menuSeen) << "no popup menu over the mark";
    ASSERT_EQ(1u, _script.boxes.size()) << "the deletion was not asked";
    EXPECT_NE(std::string::npos, _script.boxes[0].find("Budget"));
    EXPECT_FALSE(ANNOTgetNth(book->annotations, (int32_t)at, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr));
    EXPECT_EQ(0, OSfileType(file.c_str())) << "the note file stays";
    EXPECT_EQ(std::string::npos, TESTreadFile(TESTjoin(noteFolder(), "INDEX.CAT")).find("Budget"));
    EXPECT_FALSE(IsWindow(note)) << "the note window stays open";
}

TEST_F(AnnotWin, ManagerGoToMovesTheViewsTop)
{
    Eid last = ETlastDescendant(book->book, 1);
    Eid goal = ETnearestElement(book->book, last / 2);
    ASSERT_EQ(0, SXLADDANNOTATION(book, goal, "Far away", 0, "bookmark", "", ""));
    ASSERT_EQ(0, SXLMAPANNOTWINDOW(v));
    SxlAnnotHost *h = _SXLannotHost(v);
    ASSERT_TRUE(h && h->manager);
    DlogAnnotMgr *m = static_cast<AnnotMgrPort *>(h->manager)->dialog;
    ASSERT_TRUE(m && IsWindow(m->hwnd));
    HWND list = GetDlgItem(m->hwnd, ANNOTMGR_LIST);
    std::vector<std::string> rows = TWINlistItems(list);
    int row = -1;
    for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
        const AnnotListItem *it = (const AnnotListItem *)TWINlistData(list, i);
        if (it && it->row && it->row->element == (uint32_t)goal) row = i;
    }
    ASSERT_GE(row, 0) << "no row for the bookmark";
    SendMessageA(list, LB_SETCURSEL, (WPARAM)row, 0);
    SendMessageA(m->hwnd, WM_COMMAND, MAKEWPARAM(ANNOTMGR_GOTO, BN_CLICKED), (LPARAM)GetDlgItem(m->hwnd, ANNOTMGR_GOTO));
    auto atGoal = [&] {
        Eid t = tv->view->top.element;
        return t >= goal && t <= ETlastDescendant(book->book, goal);
    };
    TWINwaitFor("the view at the bookmark", atGoal);
    Eid top = tv->view->top.element;
    EXPECT_TRUE(top >= goal && top <= ETlastDescendant(book->book, goal)) << "top " << top << " goal " << goal;
    SXLDELETEANNOTATION(book, goal, "Far away");
}

TEST_F(AnnotWin, TwoWayHyperlinkInTwoStepsIsFollowed)
{
    Eid a = textElement(0), b = textElement(3);
    ASSERT_TRUE(a && b && a != b);
    Eid from = ETnearestElement(book->book, a), to = ETnearestElement(book->book, b);
    ASSERT_NE(from, to);
    // Step one: the start item copies the selection's place.
    ASSERT_TRUE(v->textView->setSelection(a, 0, a, 2));
    int start = kindCommand("hyperlink", 12), end = kindCommand("hyperlink", 13);
    ASSERT_TRUE(start && end);
    Eid s = 0, se = 0;
    int32_t so = 0, seo = 0;
    choose(start, "the selection's place saved", [&] { return tv->view->getSavedLocation(&s, &so, &se, &seo); });
    ASSERT_TRUE(tv->view->getSavedLocation(&s, &so, &se, &seo));
    EXPECT_EQ(a, s);
    // Step two at the other end: named two-way, two links each aiming at the other.
    ASSERT_TRUE(v->textView->setSelection(b, 0, b, 2));
    _script.name = "Both ways";
    _script.twoWay = true;
    SetTimer(nullptr, 0, 50, _answerDialog);
    choose(end, "the named link", [&] { return !_script.dialogSeen.empty() && annotated(from); });
    EXPECT_FALSE(_script.dialogSeen.empty()) << "the naming dialog did not open";
    const char *type = nullptr, *value = nullptr;
    ASSERT_TRUE(ANNOTgetNth(book->annotations, (int32_t)from, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &type,
                            &value));
    EXPECT_STREQ("qor-link", type);
    EXPECT_EQ("target=" + std::to_string(to), std::string(value));
    ASSERT_TRUE(ANNOTgetNth(book->annotations, (int32_t)to, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &type,
                            &value));
    EXPECT_EQ("target=" + std::to_string(from), std::string(value));
    EXPECT_NE(std::string::npos, TESTreadFile(TESTjoin(noteFolder(), "INDEX.CAT")).find("Both ways"));

    // Followed: the view's top moves to the other end.
    Eid opened = tv->view->top.element;
    ASSERT_EQ(0, SXLSCROLLVIEW(v, ETlastDescendant(book->book, 1), 0));
    TWINwaitFor("the view moved to the book's end", [&] { return tv->view->top.element != opened; });
    ASSERT_EQ(0, SXLLAUNCHANNOT(v, from, "Both ways"));
    // The target's line comes to the top: the target itself when it starts a
    // line, else the line that holds its text (an inline element starts none).
    Eid top = 0;
    int32_t firstLine = INT32_MAX, targetLine = INT32_MAX;
    auto lines = [&] {
        top = tv->view->top.element;
        firstLine = INT32_MAX, targetLine = INT32_MAX;
        for (const DisplayBox &b : Boxes(tv->view)) {
            if (b.kind != BOX_TEXT || b.top < 0) continue;
            firstLine = std::min(firstLine, (int32_t)b.lineTop);
            if (b.element >= to && b.element <= ETlastDescendant(book->book, to))
                targetLine = std::min(targetLine, (int32_t)b.lineTop);
        }
        return firstLine == targetLine && firstLine != INT32_MAX;
    };
    TWINwaitFor("the link's target on the top line", lines);
    lines();
    EXPECT_EQ(firstLine, targetLine) << "top " << top << " target " << to;
    SXLDELETEANNOTATION(book, from, "Both ways");
    SXLDELETEANNOTATION(book, to, "Both ways");
}

} // namespace

namespace {

// An element's link in the same window moves the view and Go Back returns;
// one with window n opens EXAMPLE in a book window of its own, scrolled to
// the target, raised on the next launch and closed with the source view.
TEST_F(AnnotWin, LinksMoveTheViewOrOpenATiedWindow)
{
    Eid before = tv->view->top.element;
    Eid last = ETlastDescendant(book->book, 1);
    Eid goal = ETnearestElement(book->book, last / 2);
    std::string argument = "target=" + std::to_string(goal);
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 3, "qor-link", argument.c_str()));
    TWINwaitFor("the view at the link's target", [&] {
        Eid t = tv->view->top.element;
        return t >= goal && t <= ETlastDescendant(book->book, goal);
    });
    Eid top = tv->view->top.element;
    EXPECT_TRUE(top >= goal && top <= ETlastDescendant(book->book, goal)) << "top " << top << " goal " << goal;
    EXPECT_EQ(nullptr, _SXLfindExref(v, 3)) << "a link in the same window keeps nothing";
    EXPECT_EQ(0, SXLVIEWGOBACK(v));
    TWINwaitFor("the view back where it was", [&] { return tv->view->top.element == before; });
    EXPECT_EQ(before, tv->view->top.element);

    std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
    ASSERT_EQ(nullptr, _SXLfindBook(ctx, db.c_str(), "EXAMPLE"));
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 3, "qor-link", "book=EXAMPLE window=n target=5"));
    TWINwaitFor("EXAMPLE open in a window tied to the link", [&] {
        return _SXLfindBook(ctx, db.c_str(), "EXAMPLE") && _SXLfindExref(v, 3);
    });
    _SXLBOOK *example = _SXLfindBook(ctx, db.c_str(), "EXAMPLE");
    ASSERT_NE(nullptr, example) << "EXAMPLE was not opened";
    ASSERT_NE(nullptr, _SXLfindExref(v, 3));
    intptr_t value = 0;
    _SXLVIEW *target = nullptr;
    ASSERT_TRUE(HASHfirst(example->views));
    while (HASHnext(example->views, nullptr, &value))
        if (value) target = (_SXLVIEW *)value;
    ASSERT_TRUE(target && target->bookWindow);
    EXPECT_TRUE(IsWindowVisible(target->bookWindow->window()));
    TvWindow *ttv = TvOf(SXLINQVIEWHWND(target));
    ASSERT_TRUE(ttv && ttv->view);
    Eid ttop = ttv->view->top.element;
    EXPECT_TRUE(ttop >= 5 && ttop <= ETlastDescendant(example->book, 5)) << "top " << ttop;
    // The second launch raises the same view.
    EXPECT_EQ(0, _SXLlaunchElementScript(v, 3, "qor-link", "book=EXAMPLE window=n target=5"));
    EXPECT_TRUE(_SXLisLive(ctx, example, target));
    // Closing the source closes the tied view and the book it opened.
    HWND targetWindow = target->bookWindow->window();
    SXLDESTROYVIEW(v);
    v = nullptr;
    TWINwaitFor("the tied window and its book closed",
                [&] { return !IsWindow(targetWindow) && !_SXLfindBook(ctx, db.c_str(), "EXAMPLE"); });
    EXPECT_FALSE(IsWindow(targetWindow));
    EXPECT_EQ(nullptr, _SXLfindBook(ctx, db.c_str(), "EXAMPLE"));
}

} // namespace

namespace {

// The book window lends its section dialogs a copy of the TOC in select
// mode, a child of the book window, and takes it back.
TEST_F(AnnotWin, SectionSelectionTocIsLentAndTakenBack)
{
    Pwin *lent = nullptr;
    _SXLviewEvent(v->bookWindow, 7, 1, (intptr_t)&lent, 0);
    ASSERT_NE(nullptr, lent);
    TocWindow *copy = dynamic_cast<TocWindow *>(lent);
    ASSERT_TRUE(copy && copy->view);
    HWND hwnd = copy->hwnd;
    EXPECT_EQ(w->hwnd, GetParent(hwnd));
    EXPECT_NE(hwnd, v->tocView->window());
    EXPECT_GT(copy->view->lineCount(), 3);
    SectTocPane *pane = SECTTOCnew(lent);
    ASSERT_NE(nullptr, pane);
    EXPECT_EQ(hwnd, pane->window());
    EXPECT_FALSE(pane->hasSelection());
    copy->view->setSelected(copy->view->elementAtLine(1), true);
    EXPECT_TRUE(pane->hasSelection());
    delete pane;
    // A second lend gives the same copy.
    Pwin *again = nullptr;
    _SXLviewEvent(v->bookWindow, 7, 1, (intptr_t)&again, 0);
    EXPECT_EQ(lent, again);
    _SXLviewEvent(v->bookWindow, 7, 0, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(nullptr, v->selectionToc);
}

} // namespace

namespace {

// A note kept over closing and reopening the book: its mark is shown again
// and a double click on the mark opens the note.
TEST_F(AnnotWin, NoteSurvivesReopeningAndOpensFromItsMark)
{
    Eid at = ETnearestElement(book->book, textElement());
    ASSERT_EQ(0, SXLADDANNOTATIONASUSER(v, at, "Keep", 0, "note"));
    Notewin *n = noteWindow("Keep");
    ASSERT_NE(nullptr, n) << "a new note opens at once";
    SendMessageA(n->hwnd, WM_CLOSE, 0, 0);
    TWINwaitFor("the note window closed", [&] { return noteWindow("Keep") == nullptr; });
    ASSERT_EQ(nullptr, noteWindow("Keep"));
    std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
    SXLDESTROYVIEW(v);
    SXLDESTROYBOOK(book);
    v = nullptr;
    TWINwaitFor("GUIDE closed", [&] { return _SXLfindBook(ctx, db.c_str(), "GUIDE") == nullptr; });

    openGuide();
    const char *title = nullptr;
    ASSERT_TRUE(ANNOTgetNth(book->annotations, (int32_t)at, 1, &title, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr));
    EXPECT_STREQ("Keep", title);
    DisplayBox mark = {};
    ASSERT_TRUE(TWINpumpUntil([&] {
        for (const DisplayBox &b : Boxes(tv->view))
            if (b.kind == BOX_ANNOT_MARK && b.element == at) return mark = b, true;
        return false;
    })) << "no mark after reopening";
    int x = (mark.left + mark.right) / 2, y = (mark.lineTop + mark.bottom) / 2;
    SendMessageA(text, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(text, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    SendMessageA(text, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(text, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    TWINwaitFor("the mark's note window", [&] { return noteWindow("Keep") != nullptr; });
    EXPECT_NE(nullptr, noteWindow("Keep")) << "the mark's double click opened no note";
    SXLDELETEANNOTATION(book, at, "Keep");
    EXPECT_EQ(nullptr, noteWindow("Keep")) << "deleting the note closes its window";
}

} // namespace
