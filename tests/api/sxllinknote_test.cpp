// The link and note inline types in-process, over view panes that record
// what they are asked: the window letters' choices, roots and targets found
// by id or attribute, the link's failures as boxes; a note's file path,
// editability, loading, saving and closing from either side; book callbacks
// and the redraw of every view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlannot.h"
#include "api/sxlannothost.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlhist.h"
#include "api/sxllinkh.h"
#include "api/sxlnoteh.h"
#include "api/sxlscript.h"
#include "api/sxlview.h"
#include "bookstore/etnav.h"
#include "bookstore/hist.h"
#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/api/viewbook.h"
#include "tests/support/testenv.h"

namespace {

struct Log {
    std::vector<Eid> scrolls;
    int rebuilds = 0;
    std::vector<std::string> notes; // what the note windows were asked
};
Log *_log = nullptr;

// The text view: it records the jumps asked of it; with a view it moves
// there and reports the move as the real one does.
class Text : public NullTextPane {
public:
    Eid top = 2;
    _SXLVIEW *moves = nullptr;
    void rebuild() override { _log->rebuilds++; }
    void scrollTo(Eid e, bool, bool) override
    {
        _log->scrolls.push_back(e);
        if (!moves) return;
        top = e;
        _SXLviewMoved(moves, e, 0);
    }
    Eid topElement() override { return top; }
};

// Only the top element matters to a link (its back list).
struct TopHost : NullAnnotHost {
    Eid top = 2;
    void visibleRange(Eid *t, Eid *l) override
    {
        if (t) *t = top;
        if (l) *l = top;
    }
};

class NoteWindow : public SxlNoteWindow {
public:
    SxlNoteEventFn events;
    intptr_t data;
    bool saveWorks = true;
    NoteWindow(const char *title, SxlNoteEventFn fn, intptr_t d) : events(fn), data(d)
    {
        _log->notes.push_back(std::string("title ") + title);
    }
    ~NoteWindow() override { _log->notes.push_back("destroyed"); }
    void setEditable(bool flag) override { _log->notes.push_back(flag ? "editable" : "read-only"); }
    void setHeader(const char *owner, bool isPublic, const char *) override
    {
        _log->notes.push_back(std::string("header ") + owner + (isPublic ? " public" : " private"));
    }
    bool loadFile(const char *path) override { return _log->notes.push_back(std::string("load ") + path), true; }
    bool saveFile(const char *path) override
    {
        _log->notes.push_back(std::string("save ") + path);
        return saveWorks;
    }
    void show() override { _log->notes.push_back("show"); }
    void hide() override { _log->notes.push_back("hide"); }
    void toTop() override { _log->notes.push_back("top"); }
};
NoteWindow *_lastNote = nullptr;
SxlNoteWindow *_makeNote(_SXLCONTEXT *, const char *title, SxlNoteEventFn fn, intptr_t data)
{
    return _lastNote = new NoteWindow(title, fn, data);
}

std::vector<std::string> _boxes;
int _boxHook(void *, const char *text, const char *, unsigned)
{
    _boxes.push_back(text ? text : "");
    return 1;
}
std::vector<int> _errors;
intptr_t _errorSeen(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t number, intptr_t, intptr_t)
{
    _errors.push_back((int)number);
    return 0;
}
int _notesClosed = 0;
intptr_t _noteClosedSlot(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return ++_notesClosed, 0; }

std::vector<std::vector<intptr_t>> _commands; // slot 4: data and the four values
intptr_t _commandSeen(_SXLCONTEXT *, intptr_t data, intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    _commands.push_back({data, a, b, c, d});
    return 0;
}

class LinkNoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log = Log();
        _log = &log;
        _boxes.clear();
        _errors.clear();
        _notesClosed = 0;
        dir = TESTscratchDir("sxllinknote");
        db = TESTjoin(dir, "db");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        // b: 1 R, 2 S, 3 P(id=p1), 4 "x", 5 P, 6 "y", 7 S, 8 P(id=p2), 9 "z".
        ASSERT_TRUE(BOOKTESTwrite(db, "b", "<R><S><P id=p1>x</><P>y</></><S><P id=p2>z</></></>"));
        ASSERT_TRUE(BOOKTESTwrite(db, "c", "<R><S><P>w</></></>"));
        for (const char *b : {"b", "c"}) {
            std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), b), "STYLES");
            ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
            ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "fulltext.V"), "<sheet>\n<style name=P></style>\n</sheet>\n"));
        }
        std::string data = TESTsourcePath("sample/data");
        ctx = SXLNEWCONTEXTFROMGUI("test", "Test", data.c_str(), TESTjoin(dir, "p").c_str(),
                                   TESTjoin(dir, "q").c_str(), 0, nullptr);
        ASSERT_NE(nullptr, ctx);
        ERRsetErrorsFile(TESTsourcePath("sample/data/config/C/ERRORS.TXT").c_str());
        SXLSETERRCALLBACK(ctx, _errorSeen, 0);
        ctx->callbacks[SXL_SLOT_NOTE_CLOSED] = {_noteClosedSlot, 0};
        OSsetMessageBox(_boxHook);
        _SXLsetNoteWindowMaker(_makeNote);
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_NE(nullptr, book);
        view = _SXLbuildView(book, nullptr, new Text, nullptr, "fulltext", 1, nullptr, 0, 0x01);
        ASSERT_NE(nullptr, view);
        _SXLsetAnnotHost(view, &host);
    }
    void TearDown() override
    {
        if (view) _SXLsetAnnotHost(view, nullptr);
        SXLDESTROYCONTEXT(ctx);
        _SXLsetNoteWindowMaker(nullptr);
        OSsetMessageBox(nullptr);
        _log = nullptr;
    }
    intptr_t link(const char *argument) { return _SXLlinkCreate(view, 0, nullptr, 3, argument); }
    bool boxed(const char *words)
    {
        for (const std::string &b : _boxes)
            if (b.find(words) != std::string::npos) return true;
        return false;
    }
    Log log;
    TopHost host;
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    _SXLVIEW *view = nullptr;
};

TEST_F(LinkNoteTest, LinksInTheSameWindowScrollItToTheTarget)
{
    struct {
        const char *argument;
        Eid scrolled; // 0: none
    } cases[] = {
        {"target=8", 8},                       // no window: a
        {"target=5 window=x", 5},              // unknown letter: a
        {"target=8 window=Current", 8},        // c
        {"tname=id tvalue=p2 window=a", 8},    // by attribute
        {"tname=ID tvalue=p1", 3},             // the attribute name in any case
    };
    for (const auto &c : cases) {
        log.scrolls.clear();
        EXPECT_EQ(0, link(c.argument)) << c.argument << ": the view's own link keeps no instance";
        ASSERT_EQ(1u, log.scrolls.size()) << c.argument;
        EXPECT_EQ(c.scrolled, log.scrolls[0]) << c.argument;
    }
    EXPECT_TRUE(_boxes.empty());
    // The place before the first jump went into the back list, once.
    ASSERT_NE(nullptr, view->backList);
    EXPECT_EQ(2, HISTgetElement(view->backList, 1));
}

std::vector<int32_t> _recorded; // what the recording journal window was given
class ElementJournal : public NullJournal {
public:
    bool recordEntry(const char *, int16_t, const char *, const char *, int16_t, const char *, int32_t,
                     int32_t element, int64_t) override
    {
        _recorded.push_back(element);
        return true;
    }
};

// A followed link puts the place it leaves into the source view's back list
// alone; a recording journal gets only the place the link goes to.
TEST_F(LinkNoteTest, ALinksSourceGoesToTheBackListNotToTheJournals)
{
    _recorded.clear();
    _SXLsetJournalMaker([](_SXLCONTEXT *, const char *) -> SxlJournal * { return new ElementJournal; });
    ASSERT_EQ(0, SXLSHOWHISTWINDOW(ctx, 0));
    intptr_t key = 0, value = 0, window = 0;
    HASHfirstLong(ctx->recorders);
    while (HASHnextLong(ctx->recorders, &key, &value))
        if (value == SXL_REC_JOURNAL_OFF) window = key;
    ASSERT_NE(0, window);
    _SXLjournalEvent((SxlJournal *)window, ctx, 0, 0, 0); // Record
    Text *text = new Text;
    _SXLVIEW *moving = _SXLbuildView(book, nullptr, text, nullptr, "fulltext", 1, nullptr, 0, 0x01);
    ASSERT_NE(nullptr, moving);
    text->moves = moving;
    _SXLsetAnnotHost(moving, &host);
    EXPECT_EQ(0, _SXLlinkCreate(moving, 0, nullptr, 3, "target=8"));
    EXPECT_EQ((std::vector<int32_t>{8}), _recorded);
    ASSERT_EQ(2, HISTcount(moving->backList));
    EXPECT_EQ(2, HISTgetElement(moving->backList, 1)) << "the place the link left";
    EXPECT_EQ(8, HISTgetElement(moving->backList, 2));
    // Following it again from there: the source 8 is the last entry already.
    EXPECT_EQ(0, _SXLlinkCreate(moving, 0, nullptr, 3, "target=5"));
    EXPECT_EQ((std::vector<int32_t>{8, 5}), _recorded);
    EXPECT_EQ(3, HISTcount(moving->backList));
    _SXLsetAnnotHost(moving, nullptr);
    SXLDESTROYVIEW(moving);
    _SXLsetJournalMaker(nullptr);
}

TEST_F(LinkNoteTest, LinkFailuresAreBoxedAndOpenNothing)
{
    // Another book in the same window.
    EXPECT_EQ(0, link("book=c window=c target=2"));
    EXPECT_TRUE(boxed("must stay in the same book")) << (_boxes.empty() ? "" : _boxes[0]);
    EXPECT_TRUE(log.scrolls.empty());
    // A book nobody has.
    _boxes.clear();
    EXPECT_EQ(0, link("book=nosuch target=2"));
    EXPECT_TRUE(boxed("nosuch"));
    // A root that names nothing; a root id past the book.
    for (const char *a : {"rname=id rvalue=none", "root=99", "root=2x"}) {
        _boxes.clear();
        EXPECT_EQ(0, link(a)) << a;
        EXPECT_TRUE(boxed("root element")) << a;
    }
    // A target that names nothing: boxed, the view stays.
    _boxes.clear();
    EXPECT_EQ(0, link("tname=id tvalue=none"));
    EXPECT_TRUE(boxed("target element"));
    EXPECT_TRUE(log.scrolls.empty());
    // A target outside the view's root: beeps, no scroll.
    _SXLVIEW *sub = _SXLbuildView(book, nullptr, new Text, nullptr, "fulltext", 7, nullptr, 0, 0);
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(0, _SXLlinkCreate(sub, 0, nullptr, 8, "root=7 target=3"));
    EXPECT_TRUE(log.scrolls.empty());
    // A new view that cannot be made (no window side here): boxed, the instance freed.
    _boxes.clear();
    EXPECT_EQ(0, link("target=8 window=n"));
    EXPECT_TRUE(boxed("fulltext"));
}

TEST_F(LinkNoteTest, ElementsAreFoundByIdOrAttribute)
{
    bool asked = false;
    EXPECT_EQ(8u, _SXLlinkElement(book->book, "root=8", "root", "rname", "rvalue", &asked));
    EXPECT_TRUE(asked);
    EXPECT_EQ(3u, _SXLlinkElement(book->book, "rname=id rvalue=p1", "root", "rname", "rvalue", &asked));
    EXPECT_EQ(0u, _SXLlinkElement(book->book, "rname=id rvalue=P1", "root", "rname", "rvalue", &asked))
        << "values compare exactly";
    EXPECT_TRUE(asked);
    EXPECT_EQ(0u, _SXLlinkElement(book->book, "window=n", "root", "rname", "rvalue", &asked));
    EXPECT_FALSE(asked);
}

TEST_F(LinkNoteTest, OwnNoteOpensEditableAndSavesInItsFolder)
{
    std::string user = OSuserName();
    std::string folder = TESTjoin(TESTjoin(TESTjoin(TESTjoin(dir, "p"), "ANNOTS"), user), "b");
    std::string file = TESTjoin(folder, "budget.1");
    ASSERT_GE(OSmakeDirs(folder.c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(file, "old text\r\n"));
    std::string argument = "title=\"Budget\" filename=\"budget.1\" owner=\"" + user + "\" genre=\"private\"";
    _SXLEXREF *x = (_SXLEXREF *)OScalloc(sizeof(_SXLEXREF));
    NoteInstance *n = (NoteInstance *)_SXLnoteCreate(view, 0, x, 3, argument.c_str());
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(_SXLnoteShowHide, x->showHide);
    file = n->path; // the path layer's separators
    EXPECT_EQ(1, OSfileType(file.c_str())) << "the note is the file written in the owner's folder";
    std::vector<std::string> opened = {"title Budget (" + user + ")", "editable", "header " + user + " private",
                                       "load " + file, "show"};
    EXPECT_EQ(opened, log.notes);
    _errors.clear();
    // Save reaches the window with the path; a failed save is reported with it.
    log.notes.clear();
    _SXLnoteEvent((intptr_t)n, SXL_NOTE_EV_SAVE, 0);
    _lastNote->saveWorks = false;
    _SXLnoteEvent((intptr_t)n, SXL_NOTE_EV_SAVE, 0);
    EXPECT_EQ((std::vector<std::string>{"save " + file, "save " + file}), log.notes);
    EXPECT_EQ((std::vector<int>{2002}), _errors);
    // Activate raises; show/hide follow the book window.
    log.notes.clear();
    _SXLnoteActivate(view, (intptr_t)n, x, 3);
    _SXLnoteShowHide(ctx, (intptr_t)n, 0);
    _SXLnoteShowHide(ctx, (intptr_t)n, 1);
    EXPECT_EQ((std::vector<std::string>{"show", "top", "hide", "show"}), log.notes);
    // An application command from the window: slot 4 with the value, the
    // view and the main window's record.
    _commands.clear();
    ctx->callbacks[SXL_SLOT_COMMAND] = {_commandSeen, 5};
    _SXLnoteEvent((intptr_t)n, SXL_NOTE_EV_COMMAND, 77);
    ASSERT_EQ(1u, _commands.size());
    EXPECT_EQ((std::vector<intptr_t>{5, 77, (intptr_t)view, (intptr_t)SXLINQGUI(ctx), 0}), _commands[0]);
    EXPECT_NE(0, _commands[0][3]) << "the main window's record";
    ctx->callbacks[SXL_SLOT_COMMAND] = {nullptr, 0};
    // Closed from the reference's side: the window goes once, slot 6 hears of it.
    log.notes.clear();
    _SXLnoteClose(view, (intptr_t)n, x, 3);
    EXPECT_EQ((std::vector<std::string>{"destroyed"}), log.notes);
    EXPECT_EQ(1, _notesClosed);
    OSfree(x);
}

TEST_F(LinkNoteTest, AnotherOwnersNoteIsReadOnlyAndNeverSaved)
{
    std::string argument = "title=\"Theirs\" filename=\"t.1\" owner=\"someone-else\" genre=\"public\"";
    NoteInstance *n = (NoteInstance *)_SXLnoteCreate(view, 0, nullptr, 3, argument.c_str());
    ASSERT_NE(nullptr, n);
    EXPECT_EQ("read-only", log.notes[1]);
    EXPECT_EQ("header someone-else public", log.notes[2]);
    EXPECT_EQ("", std::string(n->path));
    log.notes.clear();
    _SXLnoteEvent((intptr_t)n, SXL_NOTE_EV_SAVE, 0);
    EXPECT_TRUE(log.notes.empty()) << "a read-only note is never written";
    std::string folder = TESTjoin(TESTjoin(TESTjoin(TESTjoin(dir, "q"), "ANNOTS"), "someone-else"), "b");
    EXPECT_EQ(0, OSfileType(folder.c_str())) << "nothing is made in another user's folder";
    // Closed by its user: the window's closing event ends the note.
    _SXLnoteEvent((intptr_t)n, SXL_NOTE_EV_CLOSING, 0);
    EXPECT_EQ(1, _notesClosed);
}

TEST_F(LinkNoteTest, NoteWithoutAcceptableFileOpensNothing)
{
    for (const char *a : {"title=x owner=me", "title=x filename=\"..\\x\" owner=me", "title=x filename=\"a\\b\""}) {
        _boxes.clear();
        log.notes.clear();
        EXPECT_EQ(0, _SXLnoteCreate(view, 0, nullptr, 3, a)) << a;
        EXPECT_EQ(1u, _boxes.size()) << a;
        EXPECT_TRUE(log.notes.empty()) << a;
        if (!strstr(a, "filename")) {
            EXPECT_TRUE(boxed("filename")) << a;
        }
    }
    // Without a window maker of its own the note needs the main frame.
    _SXLsetNoteWindowMaker(nullptr);
    _errors.clear();
    EXPECT_EQ(0, _SXLnoteCreate(view, 0, nullptr, 3, "title=x filename=y owner=me"));
    EXPECT_EQ((std::vector<int>{2253}), _errors);
}

// A note launched from an annotation stays in the book's references; the
// book's teardown closes it once, with its view.
TEST_F(LinkNoteTest, LaunchedNoteClosesWithTheBook)
{
    ASSERT_EQ(0, SXLADDANNOTATIONASUSER(view, 3, "memo", 0, "note"));
    int made = 0, destroyed = 0;
    for (const std::string &s : log.notes) made += s.rfind("title ", 0) == 0, destroyed += s == "destroyed";
    EXPECT_EQ(1, made) << "a new note opens at once";
    EXPECT_EQ(0, destroyed);
    _SXLsetAnnotHost(view, nullptr);
    SXLDESTROYBOOK(book);
    view = nullptr;
    destroyed = 0;
    for (const std::string &s : log.notes) destroyed += s == "destroyed";
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, _notesClosed);
}

TEST_F(LinkNoteTest, BookCallbacksAndRedrawOfEveryView)
{
    auto fn = [](_SXLBOOK *, intptr_t, intptr_t, intptr_t) -> intptr_t { return 0; };
    EXPECT_EQ(-1, SXLADDBOOKCALLBACK(nullptr, 0, fn, 1));
    EXPECT_EQ(-1, SXLADDBOOKCALLBACK(book, 2, fn, 1));
    EXPECT_EQ(0, SXLADDBOOKCALLBACK(book, 1, fn, 7));
    EXPECT_EQ(7, book->tocData);
    EXPECT_EQ(0, SXLADDBOOKCALLBACK(book, 0, nullptr, 0));
    EXPECT_EQ(nullptr, book->closeCallback);
    ASSERT_NE(nullptr, _SXLbuildView(book, nullptr, new Text, nullptr, "fulltext", 2, nullptr, 0, 0));
    log.rebuilds = 0;
    EXPECT_EQ(0, SXLREDRAWALLVIEWS(book));
    EXPECT_EQ(2, log.rebuilds);
    EXPECT_EQ(0, SXLREDRAWALLVIEWS(nullptr));
}


// A click on a LinuxDoc reference in the sample books with the sample
// stylesheet: the reference's script goes to the label that carries its id.
// GUIDE's two references to "How LinuxDoc-Tools Works" come before their
// label and carry its id, the one to "Internal Cross-References" comes after
// it; so does EXAMPLE's.
TEST(LinuxDocReferences, AClickOnAReferenceGoesToItsLabel)
{
    Log log;
    _log = &log;
    std::string dir = TESTscratchDir("sxlguideref"), data = TESTsourcePath("sample/data");
    std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
    _SXLCONTEXT *ctx = SXLNEWCONTEXTFROMGUI("test", "Test", data.c_str(), TESTjoin(dir, "p").c_str(),
                                            TESTjoin(dir, "q").c_str(), 0, nullptr);
    ASSERT_NE(nullptr, ctx);
    _boxes.clear();
    OSsetMessageBox(_boxHook);
    TopHost host;
    for (const auto &c : {std::make_pair("GUIDE", 3), std::make_pair("EXAMPLE", 1)}) {
        SCOPED_TRACE(c.first);
        _SXLBOOK *book = SXLNEWBOOK(ctx, db.c_str(), c.first, nullptr, 0, 0);
        ASSERT_NE(nullptr, book) << c.first << " is not built in " << db;
        _SXLVIEW *view = _SXLbuildView(book, nullptr, new Text, nullptr, "fulltext", 1, nullptr, 0, 0x01);
        ASSERT_NE(nullptr, view);
        _SXLsetAnnotHost(view, &host);
        EtBook *b = book->book;
        int refs = 0;
        for (Eid e = 1; e <= ETlastDescendant(b, 1); e++) {
            if (ETisText(b, e) || strcmp(ETgetName(b, e), "REF") != 0) continue;
            refs++;
            char id[64] = "", labelId[64] = "";
            ASSERT_NE(nullptr, ETgetAttribute(b, e, "ID", id, sizeof id, CHARupper)) << e;
            log.scrolls.clear();
            _SXLelementScriptHook(view, e, 1);
            ASSERT_EQ(1u, log.scrolls.size()) << "reference " << e << " to " << id << " went nowhere"
                                              << (_boxes.empty() ? "" : ": " + _boxes.back());
            Eid to = log.scrolls[0];
            EXPECT_STREQ("LABEL", ETgetName(b, to)) << "reference " << e << " to " << id << " went to " << to;
            ETgetAttribute(b, to, "ID", labelId, sizeof labelId, CHARupper);
            EXPECT_STREQ(id, labelId) << "reference " << e << " went to " << to;
        }
        EXPECT_EQ(c.second, refs);
        _SXLsetAnnotHost(view, nullptr);
    }
    EXPECT_TRUE(_boxes.empty()) << _boxes.front();
    SXLDESTROYCONTEXT(ctx);
    OSsetMessageBox(nullptr);
    _log = nullptr;
}

} // namespace
