// The search controller's run logic over a fake panel and dialog: what the
// owner's callback receives, what is recorded as past searches, what the
// dialog's list holds and what goes back to the panel when the dialog hides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/search/srchctl.h"
#include "core/ilist.h"

namespace {

// One callback invocation as the tests compare it. A null text or choice is stored as the marker
// "<null>", so an expected row can tell a null query, as a clear sends, from an empty one, as an
// empty find sends.
struct Call {
    std::string text; // "<null>" for NULL
    int action;
    std::string choice;
    bool operator==(const Call &o) const { return text == o.text && action == o.action && choice == o.choice; }
};

// Building a std::string from a null pointer is undefined, so null has to be mapped before it is
// stored or compared.
std::string _s(const char *t) { return t ? t : "<null>"; }

// Stands in for the search panel with plain fields that a test sets and reads directly.
class FakePanel : public SearchPanel {
public:
    std::string text;
    bool enabled = true, shown = true;
    const char *choice = nullptr;
    int selects = 0;
    // The pointer refers to the text member itself, so it holds only until text is next changed.
    const char *getText() override { return text.c_str(); }
    const char *setText(int *status, const char *t, int) override
    {
        // A disabled panel refuses text. Opening the dialog disables the panel, so a query can
        // only come back from the dialog if the controller enables the panel before it sets the
        // text.
        if (!enabled) {
            if (status) *status = SRCH_DISABLED;
            return nullptr;
        }
        text = t ? t : "";
        if (status) *status = 0;
        return nullptr;
    }
    // Only a selection on an enabled panel is counted; the comma expression counts it and yields
    // status 0.
    int selectText() override { return enabled ? (selects++, 0) : SRCH_DISABLED; }
    void setEnabled(bool f) override { enabled = f; }
    bool isEnabled() override { return enabled; }
    bool isShown() override { return shown; }
    const char *selectedChoice() override { return choice; }
};

// The Search History dialog as the controller sees it; `list` is its list box.
class FakeDialog : public SearchDialog {
public:
    SearchCtl *ctl;
    std::string edit;
    std::vector<std::string> list;
    // Index into list, -1 while nothing is listed.
    int selected = -1;
    bool shown = false;
    // -1 means that no call has set the buttons yet, which keeps "never set" apart from the flag
    // 0.
    int enabled = -1;
    explicit FakeDialog(SearchCtl *c) : ctl(c) {}
    int hideDialog() override
    {
        // The dialog already counts as hidden when the controller is told, and the edit still
        // holds its text, so the controller can fetch it from there for the panel.
        shown = false;
        ctl->dialogHidden();
        return 0;
    }
    int open(int32_t, int32_t, int enable, int show) override
    {
        enabled = enable;
        shown = show != 0;
        return 0;
    }
    // Find: the edit's text with action 0.
    int run() override { return ctl->run(edit.c_str(), SRCH_FIND, nullptr); }
    const char *getText() override { return edit.c_str(); }
    int selectText() override { return 0; }
    int setText(const char *t) override
    {
        edit = t ? t : "";
        return 0;
    }
    int clearText() override
    {
        edit.clear();
        return 0;
    }
    // A double-click: the selected past search goes into the edit and runs as action 5.
    int runSelected() override
    {
        // With nothing selected the edit keeps its text and that is what runs.
        if (selected >= 0) edit = list[selected];
        return ctl->run(edit.c_str(), SRCH_LIST_FIND, nullptr);
    }
    int takeSelected() override { return 0; }
    int updateButtons() override { return 0; }
    void enableButtons(int flag) override { enabled = flag; }
    int addPast(const char *t) override
    {
        list.push_back(t);
        // The newest entry becomes the selected one, so a double-click straight after opening runs
        // the most recent past search.
        selected = (int)list.size() - 1;
        return 0;
    }
    // The dialog's Close: hide, then action 4.
    void close()
    {
        // Hiding comes first, so the controller has handled the hidden dialog before the owner's
        // callback hears of the close.
        hideDialog();
        ctl->run(nullptr, SRCH_CLOSE, nullptr);
    }
};

// Builds fake dialogs on request and can be told to fail. Each dialog built overwrites made, so a
// test that goes through made drives the latest one.
class FakeMaker : public SearchDialogMaker {
public:
    FakeDialog *made = nullptr;
    bool failHistory = false;
    int formStatus = -1; // -1: no form dialog
    SearchDialog *makeHistory(int *status, SearchCtl *ctl) override
    {
        // The failure is shown by the null result alone; status is left as the caller set it.
        if (failHistory) return nullptr;
        *status = 0;
        return made = new FakeDialog(ctl);
    }
    SearchDialog *makeForm(int *status, SearchCtl *ctl, const char *) override
    {
        // A negative formStatus gives no dialog at all, while any other value gives a dialog
        // together with that status, so a test can pair an existing dialog with a failing status.
        if (formStatus < 0) return nullptr;
        *status = formStatus;
        return made = new FakeDialog(ctl);
    }
};

// Global because the callback is a plain function; the Fixture constructor empties it so that no
// calls leak from one case to the next.
std::vector<Call> _calls;
int _record(const char *text, intptr_t data, int action, const char *choice)
{
    // 77 is the value given to setCallback, and it must arrive unchanged with each call.
    EXPECT_EQ(77, data);
    _calls.push_back({_s(text), action, _s(choice)});
    return 0;
}

// Copies the controller's past searches, oldest first. The list counts from 1, hence the loop
// bounds.
std::vector<std::string> _past(SearchCtl &c)
{
    std::vector<std::string> r;
    for (int i = 1; i <= ILISTcount(c.past); i++) r.push_back(ILISTnameAt(c.past, i));
    return r;
}

// The member order matters: ctl takes the addresses of status and panel, so both are declared
// before it. Were status declared after ctl, its initialiser would overwrite what the controller's
// constructor stored. Members are destroyed in reverse, so ctl also goes before the panel and
// maker it uses.
struct Fixture {
    FakePanel panel;
    FakeMaker maker;
    int status = -1;
    SearchCtl ctl{&status, nullptr, nullptr, &panel};
    Fixture()
    {
        _calls.clear();
        ctl.setCallback(_record, 77);
        ctl.setMaker(&maker);
    }
};

// One step of a run sequence.
enum Op { PANEL_FIND, RUN, OPEN, DIALOG_FIND, DIALOG_EDIT, DIALOG_DBLCLK, DIALOG_CLOSE };
// text is read by PANEL_FIND, RUN and DIALOG_EDIT, action by RUN alone; the other steps ignore
// both.
struct Step {
    Op op;
    const char *text;
    int action;
};

} // namespace

// Plays each row's steps on a new fixture, then compares all that can be seen from outside. In the
// double-click row, RUN records "x", OPEN lists it as entry 0, and the double-click runs that
// entry: the callback gets "x" with action 0 again, and both lists hold "x" twice.
TEST(SearchCtlTest, RunSequencesReachTheCallbackAndThePastSearches)
{
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<Call> calls;
        std::vector<std::string> past, dialogList;
        std::string last, panelText;
    } cases[] = {
        {"same query twice is recorded twice",
         {{PANEL_FIND, "printer", 0}, {PANEL_FIND, "printer", 0}, {OPEN, nullptr, 0}},
         {{"printer", 0, "<null>"}, {"printer", 0, "<null>"}},
         {"printer", "printer"}, {"printer", "printer"}, "printer", "printer"},
        {"empty find calls back and records nothing",
         {{PANEL_FIND, "", 0}},
         {{"", 0, "<null>"}}, {}, {}, "", ""},
        {"clear drops the last query, next and previous keep it",
         {{RUN, "a", 0}, {RUN, nullptr, 2}, {RUN, nullptr, 3}, {RUN, "b", 0}, {RUN, nullptr, 1}},
         {{"a", 0, "<null>"}, {"<null>", 2, "<null>"}, {"<null>", 3, "<null>"}, {"b", 0, "<null>"},
          {"<null>", 1, "<null>"}},
         {"a", "b"}, {}, "<null>", ""},
        {"next keeps the last query",
         {{RUN, "a", 0}, {RUN, nullptr, 2}}, {{"a", 0, "<null>"}, {"<null>", 2, "<null>"}}, {"a"}, {}, "a", ""},
        {"a list double-click arrives as a find and is recorded again",
         {{RUN, "x", 0}, {OPEN, nullptr, 0}, {DIALOG_DBLCLK, nullptr, 0}},
         {{"x", 0, "<null>"}, {"x", 0, "<null>"}}, {"x", "x"}, {"x", "x"}, "x", ""},
        {"finds of the dialog are listed in order and close hands the text back",
         {{OPEN, nullptr, 0}, {DIALOG_EDIT, "one", 0}, {DIALOG_FIND, nullptr, 0}, {DIALOG_EDIT, "two", 0},
          {DIALOG_FIND, nullptr, 0}, {DIALOG_EDIT, "three", 0}, {DIALOG_FIND, nullptr, 0}, {DIALOG_CLOSE, nullptr, 0}},
         {{"one", 0, "<null>"}, {"two", 0, "<null>"}, {"three", 0, "<null>"}, {"<null>", 4, "<null>"}},
         {"one", "two", "three"}, {"one", "two", "three"}, "three", "three"},
        {"hiding with an empty edit leaves the panel text",
         {{PANEL_FIND, "kept", 0}, {OPEN, nullptr, 0}, {DIALOG_EDIT, "", 0}, {DIALOG_CLOSE, nullptr, 0}},
         {{"kept", 0, "<null>"}, {"<null>", 4, "<null>"}}, {"kept"}, {"kept"}, "kept", "kept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_EQ(0, f.status);
        for (const Step &s : c.steps) {
            switch (s.op) {
            case PANEL_FIND:
                f.panel.text = s.text;
                ASSERT_EQ(0, f.ctl.find());
                break;
            // Goes straight to the controller, so the panel's text stays as it was.
            case RUN: f.ctl.run(s.text, s.action, nullptr); break;
            case OPEN: ASSERT_EQ(0, f.ctl.openDialog(-1, -1, 1)); break;
            // The dialog steps use made without a check, so a row must have an OPEN before them.
            case DIALOG_FIND: f.maker.made->run(); break;
            case DIALOG_EDIT: f.maker.made->edit = s.text; break;
            case DIALOG_DBLCLK: f.maker.made->runSelected(); break;
            case DIALOG_CLOSE: f.maker.made->close(); break;
            }
        }
        EXPECT_EQ(c.calls, _calls);
        EXPECT_EQ(c.past, _past(f.ctl));
        // Rows without an OPEN step never build a dialog and have no list to compare.
        if (f.maker.made) {
            EXPECT_EQ(c.dialogList, f.maker.made->list);
        }
        EXPECT_EQ(c.last, _s(f.ctl.lastQuery()));
        EXPECT_EQ(c.panelText, f.panel.text);
    }
}

// Follows the query from panel to dialog and back: while the dialog is open the panel is disabled
// and find() takes the dialog's text.
TEST(SearchCtlTest, TheDialogHoldsTheQueryWhileOpen)
{
    Fixture f;
    f.panel.text = "abc";
    f.panel.choice = "All Books";
    EXPECT_EQ(SRCH_NO_DIALOG, f.ctl.enableDialogButtons(1));
    EXPECT_EQ(SRCH_NO_DIALOG, f.ctl.clearDialogText());
    ASSERT_EQ(0, f.ctl.openDialog(10, 20, 0));
    EXPECT_EQ("abc", f.maker.made->edit); // the panel's text went to the dialog
    EXPECT_FALSE(f.panel.enabled);
    EXPECT_EQ(0, f.maker.made->enabled);
    // The owner's find while the dialog is in use runs the dialog's query, without the panel's choice.
    f.maker.made->edit = "from dialog";
    EXPECT_EQ(0, f.ctl.find());
    ASSERT_EQ(1u, _calls.size());
    EXPECT_EQ((Call{"from dialog", 0, "<null>"}), _calls[0]);
    EXPECT_EQ(0, f.ctl.clearDialogText());
    EXPECT_EQ("", f.maker.made->edit);
    f.maker.made->close();
    // The panel's own find again carries the choice; hidden or disabled gives 30.
    f.panel.text = "q";
    EXPECT_EQ(0, f.ctl.find());
    EXPECT_EQ((Call{"q", 0, "All Books"}), _calls.back());
    // One selection in all: the find made through the dialog did not select the panel's text.
    EXPECT_EQ(1, f.panel.selects);
    f.panel.shown = false;
    EXPECT_EQ(SRCH_DISABLED, f.ctl.find());
    // Shown again, so that the next refusal comes from the disabled state alone.
    f.panel.shown = true;
    f.panel.enabled = false;
    EXPECT_EQ(SRCH_DISABLED, f.ctl.find());
}

TEST(SearchCtlTest, ALongQuerySurvivesTheDialogRoundTrip)
{
    Fixture f;
    std::string longQuery(600, 'w');
    // Two words of 300 and 299 letters; the query must pass through the dialog, the callback and
    // the panel without being cut or split.
    longQuery[300] = ' ';
    f.panel.text = longQuery;
    ASSERT_EQ(0, f.ctl.openDialog(-1, -1, 1));
    EXPECT_EQ(longQuery, f.maker.made->edit);
    f.maker.made->run();
    f.maker.made->close();
    EXPECT_EQ(longQuery, f.panel.text);
    EXPECT_EQ(longQuery, _calls[0].text);
}

TEST(SearchCtlTest, FormLabelsAreRecordedWithTheirFormIndex)
{
    Fixture f;
    int status = -1;
    // An empty label is a bad argument and gives -2, unlike -1 for a label that was never
    // recorded.
    EXPECT_EQ(-2, f.ctl.pastFormIndex(&status, ""));
    EXPECT_EQ(SRCH_BAD_ARGUMENT, status);
    f.ctl.runForm("printers and 1990", SRCH_FIND, 1, "Subject(printers,1990)", 3);
    f.ctl.runForm("x", SRCH_FIND, 0, "Other(x)", 2); // not recorded
    f.ctl.run("Subject(printers,1990)", SRCH_FIND, nullptr); // the same text typed: index 0 now
    EXPECT_EQ((std::vector<std::string>{"Subject(printers,1990)", "Subject(printers,1990)"}), _past(f.ctl));
    // Both entries have the same text, and the later one, typed without a form, decides the index.
    EXPECT_EQ(0, f.ctl.pastFormIndex(&status, "Subject(printers,1990)"));
    EXPECT_EQ(0, status);
    EXPECT_EQ(-1, f.ctl.pastFormIndex(&status, "Other(x)"));
    // A query the owner ran itself is recorded without a callback.
    size_t calls = _calls.size();
    EXPECT_EQ(0, f.ctl.recordPast("elsewhere"));
    EXPECT_EQ(SRCH_BAD_ARGUMENT, f.ctl.recordPast(""));
    // Neither the recorded query nor the refused empty one reached the callback.
    EXPECT_EQ(calls, _calls.size());
    EXPECT_EQ(0, f.ctl.pastFormIndex(&status, "elsewhere"));
    EXPECT_EQ("printers and 1990", _calls[0].text); // the query went to the owner, the label to the list
    // recordPast("elsewhere") added to the past searches but left the last query as it was.
    EXPECT_EQ("Subject(printers,1990)", _s(f.ctl.lastQuery()));
}

TEST(SearchCtlTest, TheFormDialogIsKeptOnlyWithStatusZeroOr35)
{
    // The cast gives the braced list a single element type, which the range loop needs.
    for (int formStatus : {0, (int)SRCH_NO_FORMS, 1}) {
        SCOPED_TRACE(formStatus);
        Fixture f;
        f.maker.formStatus = formStatus;
        ASSERT_EQ(0, f.ctl.setFormFile("book.qrs"));
        f.ctl.run("before", SRCH_FIND, nullptr);
        ASSERT_EQ(0, f.ctl.openDialog(-1, -1, 1));
        ASSERT_NE(nullptr, f.ctl.dialog);
        EXPECT_EQ((std::vector<std::string>{"before"}), f.maker.made->list); // past searches carried over
    }
    Fixture f;
    f.maker.failHistory = true;
    EXPECT_EQ(SRCH_NO_DIALOG_MADE, f.ctl.openDialog(-1, -1, 1));
    // When no dialog can be made the panel must stay usable, or there would be nowhere left to
    // type a query.
    EXPECT_TRUE(f.panel.enabled);
}
