// The search strip and its dialogs under Wine: typed queries reach the
// owner's callback, keys reach the owner, texts are normalised, the field and
// the choice box stand where the layout puts them, the label greys while the
// strip is disabled, the Search History dialog lists the finds and gives
// the query back whole, and the search-form dialog builds its query from a
// fixture form file. Control state is read back; a failure leaves a capture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/search/dlogform.h"
#include "app/search/dlogsrch.h"
#include "app/search/srchtext.h"
#include "app/search/ssliver.h"
#include "core/err.h"
#include "core/ilist.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"

namespace {

// The owner window: records the keys the strip passes on.
class Owner : public Pwin {
public:
    std::vector<int> keys, chars;
    explicit Owner(Pg *g) : Pwin(g) {}
    LRESULT onKeyDown(Pmsg m) override
    {
        keys.push_back(PmsgKey(m));
        return 0;
    }
    LRESULT onChar(Pmsg m) override
    {
        chars.push_back(PmsgKey(m));
        return 0;
    }
};

struct Call {
    std::string text;
    int action;
    std::string choice;
};
std::vector<Call> _calls;
int _onSearch(const char *text, intptr_t, int action, const char *choice)
{
    _calls.push_back({text ? text : "<null>", action, choice ? choice : "<null>"});
    return 0;
}

void _type(HWND w, const std::string &text)
{
    for (char c : text) SendMessageA(w, WM_CHAR, (WPARAM)(unsigned char)c, 1);
}

void _command(HWND dialog, int id, int code = BN_CLICKED)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(dialog, id));
}

class SsliverTest : public testing::Test {
protected:
    std::unique_ptr<Pg> g;
    Owner *owner = nullptr;
    SSliver *strip = nullptr;
    HINSTANCE lib = nullptr;
    void SetUp() override
    {
        _calls.clear();
        ERRsetMessagesFile(TESTsourcePath("sample/data/config/C/MSGS.TXT").c_str());
        g.reset(new Pg("svnixtest", "SvnixTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0));
        lib = LoadLibraryExA(TESTbinaryPath("resources/sxrENU.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, lib);
        g->resourceInstance = lib;
        owner = new Owner(g.get());
        owner->x = 60;
        owner->y = 60;
        owner->width = 600;
        owner->height = 300;
        ASSERT_NE(nullptr, TWINmake([&] {
            return owner->create("srch_owner", "owner", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, "arrow");
        }));
        TWINshow(owner->hwnd);
        int st = -1;
        strip = SSLIVERcreate(&st, nullptr, owner, "Find:");
        ASSERT_EQ(0, st);
        ASSERT_NE(nullptr, strip);
        strip->setSearchCallback(_onSearch, 0);
        strip->show();
        TWINpumpPending();
    }
    void TearDown() override
    {
        delete strip;
        delete owner;
        TWINpumpPending();
        g.reset();
        if (lib) FreeLibrary(lib);
    }
    RECT fieldRect() { return TWINrectIn(strip->edit, strip->hwnd); }
    DlogSearchHist *dialog() { return dynamic_cast<DlogSearchHist *>(strip->controller->dialog); }
};

} // namespace

TEST_F(SsliverTest, TypedQueriesAndKeys)
{
    _type(strip->edit, "printer");
    SendMessageA(strip->edit, WM_CHAR, VK_RETURN, 1);
    ASSERT_EQ(1u, _calls.size());
    EXPECT_EQ("printer", _calls[0].text);
    EXPECT_EQ(0, _calls[0].action);
    EXPECT_EQ("<null>", _calls[0].choice);
    DWORD start = 9, end = 9;
    SendMessageA(strip->edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(0u, start); // Enter selected the whole field
    EXPECT_EQ(7u, end);
    EXPECT_STREQ("printer", strip->lastQuery());
    EXPECT_EQ(GetFocus(), strip->edit);
    EXPECT_TRUE(strip->hasFocus());

    // Down goes to the owner and leaves the caret; other keys reach the field too.
    SendMessageA(strip->edit, EM_SETSEL, 3, 3);
    SendMessageA(strip->edit, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageA(strip->edit, WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ((std::vector<int>{VK_DOWN, VK_END}), owner->keys);
    SendMessageA(strip->edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(7u, start); // End moved the caret, Down did not
    // Tab without a choice box goes to the owner.
    SendMessageA(strip->edit, WM_CHAR, VK_TAB, 1);
    EXPECT_EQ((std::vector<int>{VK_TAB}), owner->chars);
}

TEST_F(SsliverTest, TextsAreNormalisedAndRefusedWhileDisabled)
{
    int st = -1;
    strip->setText(&st, "a\r\nb", 1);
    EXPECT_EQ(0, st);
    EXPECT_EQ("a b", TWINtext(strip->edit));
    const char *prev = strip->setText(&st, "\nword", 0);
    EXPECT_STREQ("a b", prev);
    EXPECT_EQ("word", TWINtext(strip->edit));
    SendMessageA(strip->edit, EM_SETSEL, 4, 4);
    EXPECT_EQ(0, strip->insertText("s\r\n", 0));
    EXPECT_EQ("words ", TWINtext(strip->edit));
    std::string longText(3000, 'q');
    strip->setText(&st, longText.c_str(), 0);
    EXPECT_EQ(longText, strip->getText()); // no 511-character cut
    strip->setEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(strip->edit));
    EXPECT_EQ(nullptr, strip->setText(&st, "x", 0));
    EXPECT_EQ(SRCH_DISABLED, st);
    EXPECT_EQ(SRCH_DISABLED, strip->insertText("x", 0));
    EXPECT_EQ(SRCH_DISABLED, strip->selectText());
    EXPECT_EQ(SRCH_DISABLED, strip->find());
    EXPECT_EQ(longText, TWINtext(strip->edit));
    strip->setEnabled(true);
    EXPECT_EQ(0, strip->clearText());
    EXPECT_EQ("", TWINtext(strip->edit));
}

TEST_F(SsliverTest, FieldAndChoiceBoxFollowTheLayout)
{
    RECT client;
    GetClientRect(strip->hwnd, &client);
    EXPECT_EQ(strip->stripHeight, client.bottom);
    RECT ownerClient;
    GetClientRect(owner->hwnd, &ownerClient);
    EXPECT_EQ(ownerClient.right, client.right);
    SrchLayout want = SRCHlayout(client.right, 10, strip->labelWidth, false, 0);
    RECT f = fieldRect();
    EXPECT_EQ(want.fieldX, f.left);
    EXPECT_EQ(want.fieldWidth, f.right - f.left);
    EXPECT_EQ(4, f.top);
    EXPECT_EQ(strip->stripHeight - 7, f.bottom - f.top);

    Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
    for (int i = 1; i <= 12; i++) ILISTappend(names, ("Collection " + std::to_string(i)).c_str(), nullptr);
    EXPECT_EQ(SRCH_BAD_ARGUMENT, strip->setChoiceList(1, names, ""));
    EXPECT_EQ(nullptr, strip->choice);
    ASSERT_EQ(0, strip->setChoiceList(1, names, "Scope:"));
    ASSERT_NE(nullptr, strip->choice);
    EXPECT_EQ(12, SendMessageA(strip->choice, CB_GETCOUNT, 0, 0));
    EXPECT_STREQ("Collection 1", strip->selectedChoice());
    EXPECT_EQ(SSLIVER_CHOICE_ID, GetDlgCtrlID(strip->choice));
    struct {
        int32_t w;
    } widths[] = {{600}, {300}, {120}};
    for (auto &c : widths) {
        SCOPED_TRACE(c.w);
        strip->resize(c.w, strip->stripHeight);
        TWINpumpPending();
        want = SRCHlayout(c.w, 10, strip->labelWidth, true, strip->choiceLabelWidth);
        f = fieldRect();
        RECT b = TWINrectIn(strip->choice, strip->hwnd);
        EXPECT_EQ(want.fieldWidth, f.right - f.left);
        EXPECT_EQ(want.choiceX, b.left);
        if (c.w < strip->labelWidth + 20 + 250) {
            EXPECT_EQ(100, f.right - f.left);
        }
    }
    // Enter in the choice box runs the field's query with the scope; Tab goes to the owner.
    strip->resize(600, strip->stripHeight);
    SendMessageA(strip->choice, CB_SETCURSEL, 11, 0);
    int st;
    strip->setText(&st, "scoped", 0);
    SendMessageA(strip->choice, WM_CHAR, VK_RETURN, 1);
    ASSERT_EQ(1u, _calls.size());
    EXPECT_EQ("scoped", _calls[0].text);
    EXPECT_EQ("Collection 12", _calls[0].choice);
    SendMessageA(strip->edit, WM_CHAR, VK_TAB, 1);
    EXPECT_EQ(GetFocus(), strip->choice);
    EXPECT_EQ(0, strip->setChoiceList(0, nullptr, nullptr));
    EXPECT_FALSE(IsWindowVisible(strip->choice));
    EXPECT_EQ(nullptr, strip->selectedChoice());
    ILISTdestroy(names);
}

TEST_F(SsliverTest, TheLabelGreysWhileDisabled)
{
    RECT labelBox = {10, 0, 10 + strip->labelWidth, strip->stripHeight - 2};
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT), grey = GetSysColor(COLOR_BTNSHADOW);
    TwinCapture cap;
    EXPECT_TRUE(TWINcaptureUntil(strip->hwnd, &cap, [&](const TwinCapture &c) { return c.count(labelBox, text) > 10; }));
    EXPECT_EQ(0, cap.count(labelBox, grey));
    strip->setEnabled(false);
    EXPECT_TRUE(TWINcaptureUntil(strip->hwnd, &cap, [&](const TwinCapture &c) { return c.count(labelBox, grey) > 10; }));
    EXPECT_EQ(0, cap.count(labelBox, text));
    // The frame line along the top edge.
    RECT top = {0, 0, cap.width, 1};
    EXPECT_EQ(cap.width, cap.count(top, GetSysColor(COLOR_WINDOWFRAME)));
}

TEST_F(SsliverTest, SearchHistoryListsFindsAndGivesTheQueryBack)
{
    int st;
    for (const char *q : {"one", "two", "three"}) {
        strip->setText(&st, q, 0);
        ASSERT_EQ(0, strip->find());
    }
    ASSERT_EQ(0, strip->openDialog(100, 100, 1));
    DlogSearchHist *d = dialog();
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(d->hwnd);
    TWINpumpPending();
    TwinCapture cap; // left as the screenshot when a check fails
    TWINcapture(d->hwnd, &cap);
    EXPECT_TRUE(IsWindowVisible(d->hwnd));
    EXPECT_FALSE(strip->isEnabled());
    EXPECT_FALSE(IsWindowEnabled(strip->edit));
    HWND list = GetDlgItem(d->hwnd, SRCHDLG_PAST), edit = GetDlgItem(d->hwnd, SRCHDLG_EDIT);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), TWINlistItems(list));
    EXPECT_EQ("three", TWINtext(edit));
    // A find in the dialog: the callback, the list grows, the four buttons on.
    SetWindowTextA(edit, "four");
    _command(d->hwnd, SRCHDLG_FIND);
    EXPECT_EQ("four", _calls.back().text);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four"}), TWINlistItems(list));
    for (int id = SRCHDLG_FIND; id <= SRCHDLG_NEXT; id++) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d->hwnd, id)));
    // Clear: empty edit, action 1, buttons off; the edit's changes switch Find and Clear.
    _command(d->hwnd, SRCHDLG_CLEAR);
    EXPECT_EQ(1, _calls.back().action);
    EXPECT_EQ("", TWINtext(edit));
    for (int id = SRCHDLG_FIND; id <= SRCHDLG_NEXT; id++) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d->hwnd, id)));
    SetWindowTextA(edit, "x"); // EN_CHANGE
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d->hwnd, SRCHDLG_FIND)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d->hwnd, SRCHDLG_CLEAR)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d->hwnd, SRCHDLG_NEXT)));
    // A selection change takes the past search; a double-click runs it as a find.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    _command(d->hwnd, SRCHDLG_PAST, LBN_SELCHANGE);
    EXPECT_EQ("two", TWINtext(edit));
    _command(d->hwnd, SRCHDLG_PAST, LBN_DBLCLK);
    EXPECT_EQ("two", _calls.back().text);
    EXPECT_EQ(0, _calls.back().action);
    EXPECT_EQ(5, (int)TWINlistItems(list).size());
    _command(d->hwnd, SRCHDLG_NEXT);
    EXPECT_EQ(2, _calls.back().action);
    _command(d->hwnd, SRCHDLG_PREVIOUS);
    EXPECT_EQ(3, _calls.back().action);
    // Close: hidden, action 4, the text back in the enabled panel.
    _command(d->hwnd, SRCHDLG_CLOSE);
    EXPECT_EQ(4, _calls.back().action);
    EXPECT_FALSE(IsWindowVisible(d->hwnd));
    EXPECT_TRUE(strip->isEnabled());
    EXPECT_EQ("two", TWINtext(strip->edit));

    // A 600-character query goes through the dialog whole, also by the system menu's close.
    std::string longQuery;
    for (int i = 0; i < 100; i++) longQuery += "word" + std::to_string(i % 10) + " ";
    ASSERT_EQ(600u, longQuery.size());
    strip->setText(&st, longQuery.c_str(), 0);
    ASSERT_EQ(0, strip->openDialog(-1, -1, 1));
    EXPECT_EQ(longQuery, TWINtext(edit));
    SendMessageA(d->hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(d->hwnd)); // hidden, kept
    EXPECT_EQ(longQuery, TWINtext(strip->edit));
    // Hiding with an empty edit leaves the panel's text.
    ASSERT_EQ(0, strip->openDialog(-1, -1, 1));
    SetWindowTextA(edit, "");
    _command(d->hwnd, SRCHDLG_CLOSE);
    EXPECT_EQ(longQuery, TWINtext(strip->edit));
    // A query the owner ran itself joins the list.
    EXPECT_EQ(0, strip->addQuery("own"));
    EXPECT_EQ("own", TWINlistItems(list).back());
}

TEST_F(SsliverTest, SearchFormsBuildTheirQuery)
{
    std::string dir = TESTscratchDir("ssliver_forms"), file = TESTjoin(dir, "book.qrs");
    ASSERT_TRUE(TESTwriteFile(file, "<FUNCTION name=Subject>\n<FIELD variable=name title=Name>\n"
                                    "<FIELD variable=year title=Year>\n<QUERY>$name and $year</QUERY>\n"));
    strip->setOptions(SSLIVER_OPT_FORMS, file.c_str());
    int st;
    strip->setText(&st, "typed", 0);
    ASSERT_EQ(0, strip->openDialog(80, 80, 1));
    DlogForm *d = dynamic_cast<DlogForm *>(strip->controller->dialog);
    ASSERT_NE(nullptr, d);
    ASSERT_TRUE(d->hwnd);
    TWINpumpPending();
    TwinCapture cap; // left as the screenshot when a check fails
    TWINcapture(d->hwnd, &cap);
    HWND forms = GetDlgItem(d->hwnd, FORMDLG_FORMS);
    EXPECT_EQ(2, SendMessageA(forms, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, SendMessageA(forms, CB_GETCURSEL, 0, 0));
    // The standard form holds the panel's text.
    ASSERT_TRUE(GetDlgItem(d->hwnd, FORMDLG_EDIT0));
    EXPECT_EQ("Find:", TWINtext(GetDlgItem(d->hwnd, FORMDLG_LABEL0)));
    EXPECT_EQ("typed", TWINtext(GetDlgItem(d->hwnd, FORMDLG_EDIT0)));
    EXPECT_EQ(nullptr, GetDlgItem(d->hwnd, FORMDLG_EDIT0 + 1));
    RECT before;
    GetWindowRect(d->hwnd, &before);
    // The Subject form: two fields, the dialog taller, Find off while a field is empty.
    SendMessageA(forms, CB_SETCURSEL, 1, 0);
    _command(d->hwnd, FORMDLG_FORMS, CBN_SELCHANGE);
    HWND name = GetDlgItem(d->hwnd, FORMDLG_EDIT0), year = GetDlgItem(d->hwnd, FORMDLG_EDIT0 + 1);
    ASSERT_TRUE(name);
    ASSERT_TRUE(year);
    EXPECT_EQ("Name:", TWINtext(GetDlgItem(d->hwnd, FORMDLG_LABEL0)));
    EXPECT_EQ("Year:", TWINtext(GetDlgItem(d->hwnd, FORMDLG_LABEL0 + 1)));
    RECT after;
    GetWindowRect(d->hwnd, &after);
    EXPECT_EQ(d->rowHeight + 6, (after.bottom - after.top) - (before.bottom - before.top));
    TWINcapture(d->hwnd, &cap);
    HWND find = GetDlgItem(d->hwnd, SRCHDLG_FIND);
    EXPECT_FALSE(IsWindowEnabled(find));
    SetWindowTextA(name, "printers");
    EXPECT_FALSE(IsWindowEnabled(find));
    SetWindowTextA(year, "1990");
    EXPECT_TRUE(IsWindowEnabled(find));
    EXPECT_EQ(nullptr, d->getText()); // only the standard form gives a text
    _calls.clear();
    _command(d->hwnd, SRCHDLG_FIND);
    ASSERT_EQ(1u, _calls.size());
    EXPECT_EQ("printers and 1990", _calls[0].text);
    HWND past = GetDlgItem(d->hwnd, SRCHDLG_PAST);
    EXPECT_EQ((std::vector<std::string>{"Subject(printers,1990)"}), TWINlistItems(past));
    // Enter in the first field moves to the second; in the last it runs the form.
    SetFocus(name);
    SendMessageA(name, WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(GetFocus(), year);
    SendMessageA(year, WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(2u, _calls.size());
    // Tab and Shift+Tab move between the fields only, never past the ends.
    SendMessageA(year, WM_CHAR, VK_TAB, 1);
    EXPECT_EQ(GetFocus(), year);
    {
        TwinKeys keys;
        keys.press(VK_SHIFT);
        SendMessageA(year, WM_CHAR, VK_TAB, 1);
        EXPECT_EQ(GetFocus(), name);
        SendMessageA(name, WM_CHAR, VK_TAB, 1);
        EXPECT_EQ(GetFocus(), name);
    }
    SendMessageA(name, WM_CHAR, VK_TAB, 1);
    EXPECT_EQ(GetFocus(), year);
    // The fields are subclassed by the dialog's procedure.
    EXPECT_EQ((LONG_PTR)DlogForm::editCtlWndProc, GetWindowLongPtrA(name, GWLP_WNDPROC));
    // Back to the standard form, then the recorded label fills Subject again.
    SendMessageA(forms, CB_SETCURSEL, 0, 0);
    _command(d->hwnd, FORMDLG_FORMS, CBN_SELCHANGE);
    SetWindowTextA(GetDlgItem(d->hwnd, FORMDLG_EDIT0), "other");
    SendMessageA(past, LB_SETCURSEL, 0, 0);
    _command(d->hwnd, SRCHDLG_PAST, LBN_SELCHANGE);
    EXPECT_EQ(1, SendMessageA(forms, CB_GETCURSEL, 0, 0));
    EXPECT_EQ("printers", TWINtext(GetDlgItem(d->hwnd, FORMDLG_EDIT0)));
    EXPECT_EQ("1990", TWINtext(GetDlgItem(d->hwnd, FORMDLG_EDIT0 + 1)));
    // An empty second value is recorded as one space and comes back as one.
    SetWindowTextA(GetDlgItem(d->hwnd, FORMDLG_EDIT0 + 1), "");
    EXPECT_EQ(0, d->runForm(1));
    EXPECT_EQ("Subject(printers, )", TWINlistItems(past).back());
    SendMessageA(past, LB_SETCURSEL, 2, 0);
    _command(d->hwnd, SRCHDLG_PAST, LBN_SELCHANGE);
    EXPECT_EQ(" ", TWINtext(GetDlgItem(d->hwnd, FORMDLG_EDIT0 + 1)));
    // A query over the limit is refused with a box, not cut.
    {
        TwinBoxes boxes;
        std::string big(1100, 'b');
        SetWindowTextA(GetDlgItem(d->hwnd, FORMDLG_EDIT0), big.c_str());
        size_t before = _calls.size();
        EXPECT_NE(0, d->runForm(1));
        EXPECT_EQ(before, _calls.size());
        ASSERT_EQ(1u, boxes.boxes.size());
    }
    _command(d->hwnd, SRCHDLG_CLOSE);
    EXPECT_TRUE(strip->isEnabled());
}
