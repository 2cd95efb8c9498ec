// Journals over real views under Wine: the sample book GUIDE in a book window
// of the reader's main frame, a journal window recording as the view scrolls
// and playing the places back (read back from the text view's top), a
// snapshot of the active book window, the frame's and the collection
// window's journal events, and help topics opening views of the help book.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/sxl.h"
#include "api/sxlannot.h"
#include "api/sxlannothost.h"
#include "app/annot/annotmgrport.h"
#include "app/annot/dlogannotmgr.h"
#include "app/annot/notewin.h"
#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "api/sxlscript.h"
#include "api/sxlview.h"
#include "app/bookwin/ftwin.h"
#include "app/collection/bwin.h"
#include "app/journal/hwin.h"
#include "app/mainframe/appframe.h"
#include "app/settings/settings.h"
#include "bookstore/etnav.h"
#include "bookstore/hist.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "style/sty.h"
#include "tests/api/apiwin.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "views/tvwin.h"
#include "winframe/pg.h"
#include "winframe/pwin.h"

namespace {

// The reader's windows of one kind on the frame's MDI client.
template <class W>
std::vector<W *> Children(HWND client)
{
    std::vector<W *> found;
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (W *w = dynamic_cast<W *>(Pwin::fromHwnd(h))) found.push_back(w);
    return found;
}

Eid TopOf(_SXLVIEW *v)
{
    TvSwin *s = dynamic_cast<TvSwin *>(Pwin::fromHwnd(SXLINQVIEWHWND(v)));
    return s && s->owner && s->owner->view ? s->owner->view->top.element : 0;
}

int Recorders(_SXLCONTEXT *c, intptr_t value)
{
    int n = 0;
    intptr_t k = 0, v = 0;
    if (HASHfirstLong(c->recorders))
        while (HASHnextLong(c->recorders, &k, &v)) n += v == value;
    return n;
}

void Command(HWND w, int id) { SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(w, id)); }

class SxlHistWin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A data folder of its own, with the stylesheet of help topic views.
        namespace fs = std::filesystem;
        dir = new std::string(TESTscratchDir("sxlhistwin"));
        data = new std::string(TESTjoin(*dir, "data"));
        fs::copy(TESTsourcePath("sample/data"), *data, fs::copy_options::recursive);
        fs::copy_file(TESTjoin(*data, "STYLES/fulltext.V"), TESTjoin(*data, "STYLES/help.rev.V"));
        // A view whose sections are revealed in a sub-view of their own stylesheet.
        fs::copy_file(TESTjoin(*data, "STYLES/fulltext.V"), TESTjoin(*data, "STYLES/sect.V"));
        TESTwriteFile(TESTjoin(*data, "STYLES/reveal.V"),
                      "<sheet>\n<style name=SECT><script>qor-reveal</script></style>\n</sheet>\n");
        // An INI file, so that the frame has a settings store.
        std::string ini = TESTjoin(*dir, "sorvanix.ini");
        TESTwriteFile(ini, "[Journal Tool]\r\n[General Preferences]\r\nConfirm Exit=1\r\n");
        OSsetIniFile(ini.c_str());
        if (!ctx) ctx = APIWINnewContext(*data, *dir);
    }
    static void TearDownTestSuite()
    {
        SXLDESTROYCONTEXT(ctx);
        ctx = nullptr;
        delete dir;
        delete data;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, ctx);
        frame = APPFRAMEof(ctx->mainFrame);
        ASSERT_NE(nullptr, frame);
        db = TESTsourcePath("build/native/sample/data/LinuxDoc");
        book = SXLGETBOOK(ctx, db.c_str(), "GUIDE");
        if (!book) book = SXLNEWBOOK(ctx, db.c_str(), "GUIDE", nullptr, 0, 0);
        ASSERT_NE(nullptr, book) << "sample books not built";
    }
    PrefStore *store() { return (PrefStore *)ctx->gui->settings; }
    // A new journal window made through the API, over the frame.
    Hwin *newJournal()
    {
        size_t before = Children<Hwin>(frame->client).size();
        if (SXLSHOWHISTWINDOW(ctx, 0) != 0) return nullptr;
        TWINwaitFor("a new journal window", [&] { return Children<Hwin>(frame->client).size() == before + 1; });
        std::vector<Hwin *> all = Children<Hwin>(frame->client);
        return all.size() == before + 1 ? all.front() : nullptr;
    }
    static _SXLCONTEXT *ctx;
    static std::string *dir, *data;
    AppFrame *frame = nullptr;
    std::string db;
    _SXLBOOK *book = nullptr;
};
_SXLCONTEXT *SxlHistWin::ctx = nullptr;
std::string *SxlHistWin::dir = nullptr;
std::string *SxlHistWin::data = nullptr;

// Record, scroll GUIDE to three sections, Stop: three rows with the book's
// title and the sections' text; then the view is moved away and stepping
// back and playing on the timer of the settings store's interval bring it
// to each recorded place again.
TEST_F(SxlHistWin, ScrollingAViewOfGuideAddsRowsAndPlayingMovesItBack)
{
    ASSERT_NE(nullptr, store());
    store()->setInt(PREF_GROUP_JOURNAL, PREF_JRNL_STYLE, 1);    // the list unfolded
    store()->setInt(PREF_GROUP_JOURNAL, PREF_JRNL_INTERVAL, 1); // one second
    _SXLVIEW *v = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
    ASSERT_NE(nullptr, v);
    SXLMAPVIEW(v);
    TWINwaitFor("the view shown at its top", [&] { return IsWindowVisible(SXLINQVIEWHWND(v)) && TopOf(v) != 0; });
    Hwin *w = newJournal();
    ASSERT_NE(nullptr, w);
    EXPECT_FALSE(w->collapsed) << "Initial Style 1 of the settings store unfolds the list";
    Command(w->hwnd, JRN_RECORD);
    EXPECT_EQ(1, Recorders(ctx, SXL_REC_JOURNAL_ON));

    EtBook *et = book->book;
    std::vector<Eid> sections;
    for (Eid e = 2; e <= ETlastDescendant(et, 1) && sections.size() < 3; e++)
        if (ETgetName(et, e) && strcmp(ETgetName(et, e), "SECT") == 0) sections.push_back(e);
    ASSERT_EQ(3u, sections.size());
    std::vector<Eid> tops;
    for (Eid s : sections) {
        ASSERT_EQ(0, SXLSCROLLVIEW(v, s, 1));
        TWINwaitFor("the view at a new top, recorded", [&] {
            return TopOf(v) != 0 && (tops.empty() || TopOf(v) != tops.back()) &&
                   HISTcount(w->journal) >= (int32_t)tops.size() + 1;
        });
        tops.push_back(TopOf(v));
    }
    EXPECT_NE(tops[0], tops[1]);
    EXPECT_NE(tops[1], tops[2]);
    Command(w->hwnd, JRN_STOP);
    TwinCapture shot;
    TWINcapture(frame->hwnd, &shot); // written out when the test fails
    EXPECT_EQ(0, Recorders(ctx, SXL_REC_JOURNAL_ON));
    ASSERT_EQ(3, w->pane->rowCount());
    ASSERT_EQ(3, HISTcount(w->journal));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ((int32_t)tops[i], HISTgetElement(w->journal, i + 1));
        char text[SXL_TITLE_TEXT + 1];
        _SXLelementText(et, tops[i], text, (int16_t)sizeof text);
        EXPECT_EQ(_SXLpositionTitle("GUIDE", text), HISTgetTitle(w->journal, i + 1)) << i;
        EXPECT_STREQ("GUIDE", w->pane->rows[i]->text[0]) << i;
        EXPECT_GT(strlen(w->pane->rows[i]->text[1]), 4u) << i;
    }

    // Away from the places; Previous twice shows entries 2 and 1.
    ASSERT_EQ(0, SXLSCROLLVIEW(v, 1, 1));
    Command(w->hwnd, JRN_PREV);
    EXPECT_EQ(tops[1], TopOf(v));
    Command(w->hwnd, JRN_PREV);
    EXPECT_EQ(tops[0], TopOf(v));
    EXPECT_EQ(3, HISTcount(w->journal)) << "nothing is recorded while stopped";

    // Play: entry 1, then 2 and 3 on the timer.
    std::vector<Eid> seen;
    Command(w->hwnd, JRN_PLAY);
    TWINpumpUntil(
        [&] {
            Eid t = TopOf(v);
            if (seen.empty() || seen.back() != t) seen.push_back(t);
            return SendMessageA(GetDlgItem(w->hwnd, JRN_PLAY), BM_GETCHECK, 0, 0) == BST_UNCHECKED;
        },
        8000);
    EXPECT_EQ(tops, seen);
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(GetDlgItem(w->hwnd, JRN_PLAY), BM_GETCHECK, 0, 0));

    // A snapshot takes the active book window's place.
    SendMessageA(frame->client, WM_MDIACTIVATE, (WPARAM)v->bookWindow->window(), 0);
    ASSERT_EQ(0, SXLSCROLLVIEW(v, sections[1], 1));
    Command(w->hwnd, JRN_CMD_SNAPSHOT);
    ASSERT_EQ(4, HISTcount(w->journal));
    EXPECT_EQ((int32_t)TopOf(v), HISTgetElement(w->journal, 4));
    int32_t root = 0;
    EXPECT_STREQ("fulltext", HISTgetView(w->journal, 4, &root));
    EXPECT_EQ(1, root);
    w->modified = false; // closes without the question
    SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
    TWINwaitFor("the journal's recorder gone", [&] { return Recorders(ctx, SXL_REC_JOURNAL_OFF) == 0; });
    EXPECT_EQ(0, Recorders(ctx, SXL_REC_JOURNAL_OFF));
    SXLDESTROYVIEW(v);
}

// A section revealed from a view reaches the recording journal window as a
// launch entry naming the type and the sub-view's title; with the sub-view
// closed, playing that entry reveals the section again.
TEST_F(SxlHistWin, ARevealIsRecordedAndPlayingItRevealsAgain)
{
    _SXLVIEW *v = SXLNEWVIEW(book, "reveal", nullptr, "reveal", 1, nullptr, 0, 0x41);
    ASSERT_NE(nullptr, v);
    SXLMAPVIEW(v);
    Hwin *w = newJournal();
    ASSERT_NE(nullptr, w);
    Command(w->hwnd, JRN_RECORD);
    EtBook *et = book->book;
    Eid section = 0;
    for (Eid e = 2; e <= ETlastDescendant(et, 1) && !section; e++)
        if (ETgetName(et, e) && strcmp(ETgetName(et, e), "SECT") == 0) section = e;
    ASSERT_NE(0u, section);
    ASSERT_EQ(0, SXLLAUNCHSCRIPT(v, section));
    TWINwaitFor("the reveal's sub-view", [&] { return _SXLfindView(ctx, nullptr, "GUIDE", "sect", section) != nullptr; });
    _SXLVIEW *sub = _SXLfindView(ctx, nullptr, "GUIDE", "sect", section);
    ASSERT_NE(nullptr, sub) << "the reveal opened no sub-view";
    Command(w->hwnd, JRN_STOP);
    int32_t launch = 0;
    for (int32_t i = 1; i <= HISTcount(w->journal); i++)
        if (HISTgetGenre(w->journal, i) == SXL_GENRE_LAUNCH) launch = i;
    ASSERT_NE(0, launch) << "no launch entry among " << HISTcount(w->journal);
    EXPECT_EQ((int32_t)section, HISTgetElement(w->journal, launch));
    EXPECT_EQ(_SXLlaunchTitle("GUIDE", "qor-reveal", "SECT"), HISTgetTitle(w->journal, launch));
    SXLDESTROYVIEW(sub);
    TWINwaitFor("the sub-view gone", [&] { return _SXLfindView(ctx, nullptr, "GUIDE", "sect", section) == nullptr; });
    ASSERT_EQ(nullptr, _SXLfindView(ctx, nullptr, "GUIDE", "sect", section));

    SxlJournal *journal = nullptr;
    intptr_t k = 0, value = 0;
    if (HASHfirstLong(ctx->recorders))
        while (HASHnextLong(ctx->recorders, &k, &value))
            if (value == SXL_REC_JOURNAL_OFF) journal = (SxlJournal *)k;
    ASSERT_NE(nullptr, journal);
    _SXLjournalEvent(journal, ctx, 2, (intptr_t)w->journal, launch);
    TWINwaitFor("the played launch's sub-view", [&] { return _SXLfindView(ctx, nullptr, "GUIDE", "sect", section) != nullptr; });
    sub = _SXLfindView(ctx, nullptr, "GUIDE", "sect", section);
    EXPECT_NE(nullptr, sub) << "playing the launch revealed nothing";
    if (sub) SXLDESTROYVIEW(sub);
    w->modified = false;
    HWND journalWindow = w->hwnd;
    SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
    TWINwaitFor("the journal window closed", [&] { return !IsWindow(journalWindow); });
    SXLDESTROYVIEW(v);
}

// The frame's New Journal and Open Journal commands and the collection
// window's journal events each make a journal window; Open runs its file
// dialog (cancelled here).
TEST_F(SxlHistWin, FrameAndCollectionWindowEventsMakeJournalWindows)
{
    size_t before = Children<Hwin>(frame->client).size();
    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(CMD_NEW_JOURNAL, 0), 0);
    TWINwaitFor("the New Journal window", [&] { return Children<Hwin>(frame->client).size() == before + 1; });
    EXPECT_EQ(before + 1, Children<Hwin>(frame->client).size());

    std::vector<Bwin *> collections = Children<Bwin>(frame->client);
    ASSERT_FALSE(collections.empty());
    collections.front()->raise(BWIN_EVENT_COMMAND, 0, 0, 0);
    TWINwaitFor("the collection window's journal", [&] { return Children<Hwin>(frame->client).size() == before + 2; });
    EXPECT_EQ(before + 2, Children<Hwin>(frame->client).size());
    {
        // Sub-event 1 opens a journal: its file dialog comes up and is cancelled.
        TwinModalGuard guard("journal open dialog", 8000);
        std::atomic<bool> stop{false};
        std::thread closer([&] {
            while (!stop) {
                HWND d = FindWindowA("#32770", nullptr);
                if (d && GetWindowThreadProcessId(d, nullptr) == GetWindowThreadProcessId(frame->hwnd, nullptr))
                    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                Sleep(100);
            }
        });
        collections.front()->raise(BWIN_EVENT_COMMAND, 0, 1, 0);
        stop = true;
        closer.join();
        EXPECT_FALSE(guard.fired());
    }
    TWINwaitFor("the journal of the cancelled open", [&] { return Children<Hwin>(frame->client).size() == before + 3; });
    EXPECT_EQ(before + 3, Children<Hwin>(frame->client).size());
    for (Hwin *w : Children<Hwin>(frame->client)) SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
    TWINwaitFor("every journal window closed", [&] { return Children<Hwin>(frame->client).empty(); });
    EXPECT_EQ(0u, Children<Hwin>(frame->client).size());
    EXPECT_EQ(0, Recorders(ctx, SXL_REC_JOURNAL_OFF) + Recorders(ctx, SXL_REC_JOURNAL_ON));
}

// With GUIDE as the help book: the frame's first help command ("ReaderGuide")
// opens its default view at the root; a topic opens a help view rooted at the
// element carrying the topic's ID, titled by the topic.
TEST_F(SxlHistWin, HelpTopicsOpenTheHelpBookAtTheTopic)
{
    SXLSETBOOKDATABASES(ctx, db.c_str());
    SXLSETOPTION(ctx, 6, (intptr_t) "GUIDE");
    _SXLBOOK *help = _SXLhelpBook(ctx);
    ASSERT_EQ(book, help) << "GUIDE, open already, is the help book";
    size_t before = Children<Ftwin>(frame->client).size();
    SendMessageA(frame->hwnd, WM_COMMAND, MAKEWPARAM(CMD_HELP_READER_GUIDE, 0), 0);
    TWINwaitFor("the help book's window", [&] { return Children<Ftwin>(frame->client).size() == before + 1; });
    EXPECT_EQ(before + 1, Children<Ftwin>(frame->client).size());
    _SXLVIEW *guide = _SXLfindView(ctx, nullptr, "GUIDE", "fulltext", 1);
    ASSERT_NE(nullptr, guide);

    Eid target = SXLGETELEMENT(help, "ID", "sgml");
    ASSERT_NE(0u, target);
    EXPECT_EQ(target, _SXLtopicElement(help, "nothing,sgml"));
    EXPECT_EQ(0, _SXLhelpTopic(ctx, "nothing,sgml"));
    TWINwaitFor("the help topic's view", [&] { return _SXLfindView(ctx, nullptr, "GUIDE", "help.rev", target) != nullptr; });
    _SXLVIEW *topic = _SXLfindView(ctx, nullptr, "GUIDE", "help.rev", target);
    ASSERT_NE(nullptr, topic);
    char title[256] = "";
    GetWindowTextA(topic->bookWindow->window(), title, sizeof title);
    EXPECT_STREQ("Help - nothing,sgml", title);
    EXPECT_TRUE(IsWindowVisible(topic->bookWindow->window()));
    SXLDESTROYVIEW(topic);

    // A journal window's help event and an annotation manager's help action
    // open the same topic.
    for (int from = 0; from < 2; from++) {
        SCOPED_TRACE(from == 0 ? "journal event 5" : "manager action 5");
        if (from == 0) _SXLjournalEvent(nullptr, ctx, 5, (intptr_t) "nothing,sgml", 0);
        else _SXLannotManagerAction(guide, 5, "nothing,sgml", "", 0, nullptr);
        TWINwaitFor("the help topic's view", [&] { return _SXLfindView(ctx, nullptr, "GUIDE", "help.rev", target) != nullptr; });
        topic = _SXLfindView(ctx, nullptr, "GUIDE", "help.rev", target);
        EXPECT_NE(nullptr, topic);
        if (topic) SXLDESTROYVIEW(topic);
    }
    SXLDESTROYVIEW(guide);
}


// F1 typed in the annotation manager and in a note window opens the help
// book at each window's topic.
TEST_F(SxlHistWin, F1InTheManagerAndInANoteOpensTheirHelpTopics)
{
    SXLSETBOOKDATABASES(ctx, db.c_str());
    SXLSETOPTION(ctx, 6, (intptr_t) "GUIDE");
    ASSERT_EQ(book, _SXLhelpBook(ctx));
    _SXLVIEW *v = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
    ASSERT_NE(nullptr, v);
    SXLMAPVIEW(v);
    Eid at = SXLGETELEMENT(book, "ID", "sgml");
    ASSERT_EQ(0, SXLADDANNOTATIONASUSER(v, at, "Helped", 0, "note"));
    std::vector<Notewin *> notes = Children<Notewin>(frame->client);
    ASSERT_EQ(1u, notes.size());
    Notewin *n = notes[0];
    ASSERT_EQ(0, SXLMAPANNOTWINDOW(v));
    SxlAnnotHost *h = _SXLannotHost(v);
    ASSERT_TRUE(h && h->manager);
    DlogAnnotMgr *m = static_cast<AnnotMgrPort *>(h->manager)->dialog;
    ASSERT_TRUE(m && IsWindow(m->hwnd));
    struct {
        const char *topic;
        HWND window, focus;
    } cases[] = {
        {ANNOTMGR_HELP_TOPIC, m->hwnd, GetDlgItem(m->hwnd, ANNOTMGR_LIST)},
        {NOTEWIN_HELP_TOPIC, ctx->mainFrame->window(), n->edit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.topic);
        Eid element = _SXLtopicElement(book, c.topic);
        ASSERT_EQ(nullptr, _SXLfindView(ctx, nullptr, "GUIDE", "help.rev", element));
        SetForegroundWindow(c.window);
        if (c.focus == n->edit) SendMessageA(frame->client, WM_MDIACTIVATE, (WPARAM)n->hwnd, 0);
        SetFocus(c.focus);
        TwinInput in;
        in.wait(200).key(VK_F1);
        in.start(200);
        in.join();
        _SXLVIEW *topic = nullptr;
        TwinCapture shot;
        if (!TWINpumpUntil([&] { return (topic = _SXLfindView(ctx, nullptr, "GUIDE", "help.rev", element)); }))
            TWINcapture(c.window, &shot);
        ASSERT_NE(nullptr, topic);
        char title[256] = "";
        GetWindowTextA(topic->bookWindow->window(), title, sizeof title);
        EXPECT_EQ("Help - " + std::string(c.topic), title);
        SXLDESTROYVIEW(topic);
        TWINwaitFor("the topic's view gone", [&] { return _SXLfindView(ctx, nullptr, "GUIDE", "help.rev", element) == nullptr; });
    }
    SXLDELETEANNOTATION(book, at, "Helped");
    SXLDESTROYVIEW(v);
}


// A view's stylesheet measures lengths in the display's pixels; one loaded
// without the scaling flag (as printing loads them), even a copy of the
// view's, keeps them in points.
TEST_F(SxlHistWin, ViewSheetsScaleLengthsToTheDisplayOthersKeepPoints)
{
    double ppp = SXLGUIpixelsPerPoint(ctx->gui);
    ASSERT_GT(ppp, 1.0);
    _SXLVIEW *v = SXLNEWVIEW(book, "fulltext", nullptr, "fulltext", 1, nullptr, 0, 0x69);
    ASSERT_NE(nullptr, v);
    EXPECT_DOUBLE_EQ(ppp, v->styleSheet->displayScale);
    StyleSheet *plain = _SXLloadStyleSheet(book, "fulltext", PATHtemplate(PATH_STYLE_V, nullptr), nullptr, 0);
    ASSERT_NE(nullptr, plain);
    EXPECT_DOUBLE_EQ(1.0, plain->displayScale);
    // A length in both: the same points, the device value scaled.
    bool compared = false;
    for (Eid e = 1; e <= ETlastDescendant(book->book, 1) && !compared; e++) {
        ComputedStyle *a = STYgetStyle(v->styleSheet, nullptr, book->book, e);
        if (!a || STYpoints(a, STY_LEFT_INDENT) < 10) continue;
        int16_t points = STYpoints(a, STY_LEFT_INDENT), scaled = STYdevice(a, STY_LEFT_INDENT);
        ComputedStyle *b = STYgetStyle(plain, nullptr, book->book, e);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(points, STYpoints(b, STY_LEFT_INDENT));
        EXPECT_EQ(points, STYdevice(b, STY_LEFT_INDENT));
        EXPECT_NEAR(points * ppp, scaled, 1.0);
        compared = true;
    }
    EXPECT_TRUE(compared) << "no element of GUIDE has a left indent of 10 points or more";
    STYdestroy(plain);
    SXLDESTROYVIEW(v);
}

} // namespace
