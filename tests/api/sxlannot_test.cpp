// Annotations through the SXL interface, in-process: which files each scope
// writes and reads back, the target-text check, the stylesheet listing order,
// the note-path rule, launched objects kept apart per annotation, and a
// view's naming, popup and delete flows over a scripted view host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlannot.h"
#include "api/sxlannothost.h"
#include "api/sxlctx.h"
#include "bookstore/annot.h"
#include "bookstore/vdoc.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/bookstore/markpeer.h"
#include "tests/support/testenv.h"

namespace {

// A view's windows as a script: what the annotation code asked of them.
struct FakeHost : SxlAnnotHost {
    // Zero stands for "nothing there" in both selection and saved. A test sets them to an element
    // number before it sends an event, and selection may name a text node as well as an element.
    Eid selection = 0, saved = 0, top = 1, last = 100, rootElement = 1;
    bool bookWindow = true;
    std::vector<std::string> log;
    struct Item {
        std::string text;
        bool grey;
        int action, n;
    };
    // menuClear empties this, so it holds the entries of the latest popup. A separator is stored
    // as "-" with action 0, which lets a test check its place among the items.
    std::vector<Item> menu;
    // Counts requests to redraw the marks. A test compares it with the number of changes it made
    // through the interface.
    int rebuilds = 0;

    bool hasTextView() override { return true; }
    Eid selectionStart() override { return selection; }
    Eid savedLocationStart() override { return saved; }
    void clearSavedLocation() override { saved = 0; }
    void visibleRange(Eid *t, Eid *l) override { *t = top, *l = last; }
    Eid root() override { return rootElement; }
    void rebuild() override { rebuilds++; }
    int scrollTo(Eid e) override
    {
        log.push_back("scroll " + std::to_string(e));
        return 0;
    }
    void setActivateCallback(AnnotSet *) override {}
    void startWait() override {}
    void endWait() override {}
    void menuClear() override { menu.clear(); }
    void menuSeparator() override { menu.push_back({"-", false, 0, 0}); }
    void menuItem(const char *text, bool grey, int action, int n) override { menu.push_back({text, grey, action, n}); }
    void menuPopup() override {}
    bool hasBookWindow() override { return bookWindow; }
    // A null name is logged as "(null)" and an empty one as nothing between the brackets. The
    // naming test needs the two apart: the first question comes with an empty name, the repeat
    // after an empty answer with none.
    void askNewAnnotation(const char *display, bool link, const char *name, bool taken) override
    {
        log.push_back(std::string("ask ") + display + (link ? " link" : "") + " [" + (name ? name : "(null)") + "]" +
                      (taken ? " taken" : ""));
    }
    void confirmDeleteAnnotation(const char *linkType, const char *title) override
    {
        log.push_back(std::string("confirm ") + linkType + " " + title);
    }
    void selectAnnotation(AnnotSet *, Eid e) override { log.push_back("select " + std::to_string(e)); }
    void enableObjectCommand(int command, bool on) override
    {
        log.push_back(std::to_string(command) + (on ? " on" : " off"));
    }
    bool hasOwnerWindow() override { return true; }
    // No manager can come from this host. ManagerHost overrides this for the test that needs one.
    SxlAnnotManagerPort *makeManager(const char *, AnnotSet *, SxlAnnotActionFn, SxlAnnotClosedFn, _SXLVIEW *) override
    {
        return nullptr;
    }
};

// Inline objects opened by launches.
int _created = 0, _activated = 0, _closed = 0;
// The counter doubles as the returned object value, so the first launch yields 1 and the second 2:
// nonzero and different for each object.
intptr_t _openCreate(_SXLVIEW *, intptr_t, void *, Eid, const char *) { return ++_created; }
intptr_t _openActivate(_SXLVIEW *, intptr_t, void *, Eid) { return ++_activated; }
intptr_t _openClose(_SXLVIEW *, intptr_t, void *, Eid) { return ++_closed; }

int _slot8 = 0;
// Counts its calls and deletes nothing itself, so after a deletion request an unchanged annotation
// count shows that the callback ran in place of the built-in deletion.
intptr_t _onDelete(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return ++_slot8; }

// Each test gets a context over scratch folders, one small book "b" and a hand-made view whose
// windows are played by FakeHost. SetUp builds the context and then calls open; reopen swaps book
// and view for new ones while the folders, the context and the host stay.
class SxlAnnotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These counters are globals shared by all the tests of the process, so they start again
        // from zero here.
        _created = _activated = _closed = _slot8 = 0;
        dir = TESTscratchDir("sxlannot");
        db = TESTjoin(dir, "db");
        priv = TESTjoin(dir, "p");
        pub = TESTjoin(dir, "q");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        // Elements: 1 R, 2 P, 3 text, 4 Q, 5 text.
        ASSERT_TRUE(BOOKTESTwrite(db, "b", "<R><P>x</><Q>y</></>"));
        ctx = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), priv.c_str(), pub.c_str(), 0);
        ASSERT_NE(nullptr, ctx);
        open();
    }
    void TearDown() override
    {
        closeView();
        SXLDESTROYCONTEXT(ctx);
    }
    // Also called by reopen, so everything that belongs to one opening of the book is set here:
    // the view, its entry in the book's table and the host's link to the annotation set.
    void open()
    {
        book = SXLNEWBOOK(ctx, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_NE(nullptr, book);
        // The view module owns listed views: it frees them with the book.
        view = (_SXLVIEW *)OScalloc(sizeof(_SXLVIEW));
        ASSERT_NE(nullptr, view);
        // The allocation is zeroed, so the fields not set here read as null or 0. The tags mark
        // the block as a live view for the interface.
        view->tag[0] = view->tag[1] = SXL_TAG_ALIVE;
        view->book = book;
        ASSERT_TRUE(HASHput(book->views, "v|1", (intptr_t)view));
        // The set belongs to the book just opened. Without this line the host would keep pointing
        // at the previous book's set after a reopen.
        host.annotSet = book->annotations;
        _SXLsetAnnotHost(view, &host);
    }
    // The fixture's view is not one the views module made: it leaves the
    // book's table before the book (which destroys its views) goes.
    void closeView()
    {
        _SXLannotForgetView(view);
        // The host is a member of the fixture and not the view's property, so it is detached here
        // before the book or the context is destroyed.
        _SXLsetAnnotHost(view, nullptr);
    }
    // The order matters: the view leaves the book first, then the book goes, then both are made
    // anew. The annotations in memory go with the old book, so what a test finds afterwards was
    // read from the files. Text pointers into the old set are no longer usable.
    void reopen()
    {
        closeView();
        SXLDESTROYBOOK(book);
        open();
    }
    // Builds <public or private folder>/ANNOTS/<user>/b/INDEX.CAT for the current user. It returns
    // the path whether or not the file exists, so tests also use it to check that a scope was not
    // written.
    std::string file(bool isPublic)
    {
        return TESTjoin(TESTjoin(TESTjoin(TESTjoin(isPublic ? pub : priv, "ANNOTS"), OSuserName()), "b"), "INDEX.CAT");
    }
    // n starts at 0, so an element without annotations counts as 0.
    int count(Eid e)
    {
        int32_t n = 0;
        ANNOTsummarize(book->annotations, (int32_t)e, nullptr, &n, nullptr);
        return n;
    }
    // n counts from 1, and the newest annotation of the element comes first: after adding "plain"
    // and then "odd", number 1 is "odd". A missing one gives an empty string. The result is a
    // copy, so it outlives a later deletion or reopen.
    std::string titleAt(Eid e, int n)
    {
        const char *t = nullptr;
        ANNOTgetNth(book->annotations, (int32_t)e, n, &t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return t ? t : "";
    }
    // Same numbering as titleAt, but returns the target value, such as "target=4" for a hyperlink.
    std::string valueAt(Eid e, int n)
    {
        const char *v = nullptr;
        ANNOTgetNth(book->annotations, (int32_t)e, n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &v);
        return v ? v : "";
    }
    std::string dir, db, priv, pub;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    _SXLVIEW *view = nullptr;
    FakeHost host;
};

bool _has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ---- Files of a book ------------------------------------------------------------------------

TEST_F(SxlAnnotTest, EachScopeWritesItsOwnFileAndBothReadBackAtOpening)
{
    ASSERT_EQ(0, SXLADDANNOTATION(book, 2, "pubmark", 1, "bookmark", "", ""));
    EXPECT_TRUE(_has(TESTreadFile(file(true)), "pubmark"));
    // OSfileType gives 0 when nothing exists at the path and 1 for a file. The public add must not
    // create the private file as a side effect.
    EXPECT_EQ(0, OSfileType(file(false).c_str()));
    ASSERT_EQ(0, SXLADDANNOTATION(book, 4, "privmark", 0, "bookmark", "", ""));
    std::string publicText = TESTreadFile(file(true)), privateText = TESTreadFile(file(false));
    EXPECT_TRUE(_has(privateText, "privmark"));
    EXPECT_FALSE(_has(privateText, "pubmark"));
    EXPECT_FALSE(_has(publicText, "privmark"));
    EXPECT_EQ(2, host.rebuilds); // the view shows both elements

    // An apostrophe in a target changes nothing.
    {
        // The block ends the life of r after the two refused adds, the first with apostrophes in
        // the target value and the second with one in the target type.
        BookTestReports r;
        EXPECT_EQ(-1, SXLADDANNOTATION(book, 2, "bad", 0, "note", "qor-note", "filename='x'"));
        EXPECT_EQ(-1, SXLADDANNOTATION(book, 2, "bad", 0, "note", "qor'note", ""));
        EXPECT_TRUE(r.has(SXL_ERR_APOSTROPHE));
    }
    EXPECT_EQ(1, count(2));
    // The whole text is compared, so a refused add must leave the saved file as it was, not just
    // the set in memory.
    EXPECT_EQ(privateText, TESTreadFile(file(false)));

    // SXLSAVEANNOTATIONS: negative scope the public ones, zero the private ones.
    std::string a = TESTjoin(dir, "a.cat"), z = TESTjoin(dir, "z.cat");
    ASSERT_EQ(0, SXLSAVEANNOTATIONS(book, -1, a.c_str()));
    ASSERT_EQ(0, SXLSAVEANNOTATIONS(book, 0, z.c_str()));
    EXPECT_TRUE(_has(TESTreadFile(a), "pubmark"));
    EXPECT_FALSE(_has(TESTreadFile(a), "privmark"));
    EXPECT_TRUE(_has(TESTreadFile(z), "privmark"));
    EXPECT_FALSE(_has(TESTreadFile(z), "pubmark"));

    // Another user's public file is read too.
    std::string other = TESTjoin(TESTjoin(TESTjoin(pub, "ANNOTS"), "zoe"), "b");
    ASSERT_GE(OSmakeDirs(other.c_str()), 0);
    // The set gets the name and revision of the open book because its file is to be read back
    // together with that book.
    AnnotSet *s = ANNOTnewSet(nullptr, "b", (int16_t)ETgetRevision(book->book, 0));
    ASSERT_EQ(0, ANNOTadd(s, 4, "zoes", "zoe", 0, 5, "bookmark", "", ""));
    ASSERT_EQ(0, ANNOTsave(s, TESTjoin(other, "INDEX.CAT").c_str(), 4));
    ANNOTfreeSet(s);

    reopen();
    EXPECT_EQ("pubmark", titleAt(2, 1));
    // Element 4 now carries "privmark" from the user's private file and "zoes" from the other
    // user's public file.
    EXPECT_EQ(2, count(4));
    SxlAnnotInfo info{};
    // The sequence has to be started for an element before its entries are fetched. Each further
    // call fills info with the next entry, and a nonzero result ends the loop.
    ASSERT_EQ(0, SXLSTARTANNOTATIONSEQUENCE(book, 4));
    std::vector<std::string> seen;
    while (SXLNEXTANNOTATIONSEQUENCE(book, &info) == 0) seen.push_back(std::string(info.title) + "/" + info.owner);
    EXPECT_EQ(2u, seen.size());
    ASSERT_EQ(0, SXLGETANNOTATIONINFO(book, &info, 2, 1));
    EXPECT_EQ(1, info.isPublic);
    EXPECT_STREQ("bookmark", info.linkType);
    // Element 2 has one annotation, so asking for number 2 fails.
    EXPECT_EQ(-1, SXLGETANNOTATIONINFO(book, &info, 2, 2));

    EXPECT_EQ(0, SXLCLEARANNOTATIONS(book));
    EXPECT_EQ(0, count(2));
    EXPECT_TRUE(_has(TESTreadFile(file(true)), "pubmark")); // clearing saves nothing
    // The set was emptied in memory, so the one annotation now counted at element 2 is "pubmark",
    // coming back from the file.
    EXPECT_EQ(0, SXLLOADANNOTATIONS(book, file(true).c_str()));
    EXPECT_EQ(1, count(2));
    EXPECT_EQ(-1, SXLCREATEANNOTATIONWINDOW(0, 0, 0));
}

// ---- Stylesheets ------------------------------------------------------------------------------

TEST_F(SxlAnnotTest, StylesheetsListTheReadersNamesFirst)
{
    std::string styles = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "STYLES");
    ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
    // The names differ in the case of name and extension, and two must be left out: "#hidden.V"
    // for its leading # and "readme.txt" for its extension. "toc" and "print" occur with two
    // extensions each and so belong in two lists.
    for (const char *n : {"zeta.V", "print.V", "Alpha.V", "toc.V", "FullText.v", "beta.V", "#hidden.V", "toc.TV",
                          "mine.tv", "print.PV", "readme.txt"})
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, n), "<sheet></sheet>\n"));
    Ilist *v = ILISTnew(0, 1, nullptr, nullptr), *tv = ILISTnew(0, 1, nullptr, nullptr),
          *pv = ILISTnew(0, 1, nullptr, nullptr);
    ASSERT_EQ(0, _SXLlistStyleSheets(book, v, tv, pv));
    char buffer[256];
    // FullText, toc and print come first in that fixed order, and the rest follow by name: Alpha,
    // beta, zeta. The extension is stripped. In the next list the same rule puts toc before mine,
    // although m sorts before t.
    EXPECT_STREQ("FullText toc print Alpha beta zeta", ILISTjoinNames(v, buffer, sizeof buffer, " "));
    EXPECT_STREQ("toc mine", ILISTjoinNames(tv, buffer, sizeof buffer, " "));
    EXPECT_STREQ("print", ILISTjoinNames(pv, buffer, sizeof buffer, " "));
    // The lists were made by the test, which therefore has to destroy them; the listing call just
    // fills them.
    ILISTdestroy(v);
    ILISTdestroy(tv);
    ILISTdestroy(pv);
}

// ---- Note paths -------------------------------------------------------------------------------

TEST_F(SxlAnnotTest, NotePathsStayInsideTheAnnotsFolders)
{
    std::string me = OSuserName();
    std::string privNotes = TESTjoin(TESTjoin(TESTjoin(priv, "ANNOTS"), me), "b");
    std::string pubAnnots = TESTjoin(pub, "ANNOTS");
    // A bare filename resolves to <folder>/ANNOTS/<owner>/<book>/<filename>, the genre choosing
    // the folder in any letter case, and another owner's note is not editable. A quoted full path
    // is accepted when it lies below an ANNOTS folder. Refused are separators in a filename or
    // owner, ".." as an owner or inside a full path, a path outside the folders, the ANNOTS folder
    // itself and an argument without a filename.
    struct {
        std::string argument;
        bool ok;
        std::string path;
        bool editable;
    } cases[] = {
        {"filename=n.1 owner=" + me + " genre=private", true, TESTjoin(privNotes, "n.1"), true},
        {"filename=n.1 owner=zoe genre=PUBLIC", true, TESTjoin(TESTjoin(TESTjoin(pubAnnots, "zoe"), "b"), "n.1"),
         false},
        {"filename=..\\x owner=" + me, false, "", false},
        {"filename=a\\b owner=" + me, false, "", false},
        {"filename=a/b owner=" + me, false, "", false},
        {"filename=n.1 owner=..", false, "", false},
        {"filename=n.1 owner=a\\b", false, "", false},
        {"filename=\"" + TESTjoin(TESTjoin(pubAnnots, "zoe"), "x.1") + "\"", true,
         TESTjoin(TESTjoin(pubAnnots, "zoe"), "x.1"), true},
        {"filename=\"" + TESTjoin(dir, "x.1") + "\"", false, "", false},
        {"filename=\"" + TESTjoin(pubAnnots, "..") + "/x.1\"", false, "", false},
        {"filename=\"" + pubAnnots + "\"", false, "", false},
        {"owner=" + me, false, "", false},
    };
    for (auto &c : cases) {
        char path[PATH_SIZE];
        // Starts as true, so the false expected for zoe's note can come only from the call.
        bool editable = true;
        bool ok = _SXLnotePath(ctx, c.argument.c_str(), "b", path, sizeof path, &editable);
        EXPECT_EQ(c.ok, ok) << c.argument;
        // For a refused argument the result alone is checked; path and editable carry no
        // expectation then.
        if (ok && c.ok) {
            // Paths keep their internal form; compare as the system would.
            std::string got = path, want = c.path;
            for (char &ch : got)
                if (ch == '\\') ch = '/';
            for (char &ch : want)
                if (ch == '\\') ch = '/';
            EXPECT_EQ(want, got) << c.argument;
            EXPECT_EQ(c.editable, editable) << c.argument;
        }
    }
}

// ---- Launching ------------------------------------------------------------------------------------

TEST_F(SxlAnnotTest, AnnotationsWithCollidingDottedNamesOpenTwoObjects)
{
    // Registers the target type "t-open" with its three handlers: create for a first launch,
    // activate for a repeated one, close when the object goes.
    ASSERT_EQ(0, SXLADDSCRIPT(ctx, "t-open", _SXLstored(_openCreate), _SXLstored(_openActivate),
                              _SXLstored(_openClose), 0));
    // Joined with a dot, owner "a.b" with title "c" and owner "a" with title "b.c" both give
    // "a.b.c". A launched object stored under such a joined key would be taken for the other
    // annotation's.
    ASSERT_EQ(0, ANNOTadd(book->annotations, 2, "c", "a.b", 1, 1, "bookmark", "t-open", "x"));
    ASSERT_EQ(0, ANNOTadd(book->annotations, 2, "b.c", "a", 1, 1, "bookmark", "t-open", "y"));
    EXPECT_EQ(0, _SXLlaunchNthAnnotation(view, 2, 1));
    EXPECT_EQ(0, _SXLlaunchNthAnnotation(view, 2, 2));
    // Two creations and no activation show that the second launch did not find the first one's
    // object.
    EXPECT_EQ(2, _created);
    EXPECT_EQ(0, _activated);
    EXPECT_EQ(0, SXLLAUNCHANNOT(view, 2, "c")); // the same one again is activated
    EXPECT_EQ(2, _created);
    EXPECT_EQ(1, _activated);
    // An empty target type, an unknown one, no such title.
    ASSERT_EQ(0, ANNOTadd(book->annotations, 4, "plain", nullptr, 1, 1, "bookmark", "", ""));
    ASSERT_EQ(0, ANNOTadd(book->annotations, 4, "odd", nullptr, 1, 1, "bookmark", "no-such-type", ""));
    EXPECT_EQ(-1, SXLLAUNCHANNOT(view, 4, "plain"));
    EXPECT_EQ(-1, SXLLAUNCHANNOT(view, 4, "none"));
    EXPECT_EQ(-1, SXLLAUNCHANNOT(view, 4, nullptr));
    EXPECT_EQ(-1, _SXLlaunchNthAnnotation(view, 4, 1)); // 4251, "odd" is the newest
    // Deleting closes each launched object.
    EXPECT_EQ(0, SXLDELETEANNOTATION(book, 2, "c"));
    EXPECT_EQ(0, SXLDELETEANNOTATION(book, 2, "b.c"));
    // One close per deleted annotation: the object activated in between is still a single object,
    // so its second launch adds no second close.
    EXPECT_EQ(2, _closed);
    EXPECT_EQ(-1, SXLDELETEANNOTATION(book, 2, "c"));
}

// ---- Naming ------------------------------------------------------------------------------------------

TEST_F(SxlAnnotTest, NamingAsksAgainForEmptyOrTakenNamesAndMakesANote)
{
    // The type is found by "NOTE" although its name is shown as "Note" and stored as "note": the
    // search ignores letter case.
    _SXLANNOTSCRIPT *note = _SXLfindAnnotScript(ctx, "NOTE");
    ASSERT_NE(nullptr, note);
    host.selection = 0;
    // Event 13 starts the naming for the kind of annotation passed with it. Without a selection
    // the event still counts as handled, but no question is asked.
    EXPECT_TRUE(_SXLannotViewEvent(view, 13, (intptr_t)note, 0));
    EXPECT_TRUE(host.log.empty()); // nothing selected
    host.selection = 3;             // the text node inside element 2
    _SXLannotViewEvent(view, 13, (intptr_t)note, 0);
    // Event 8 brings the typed name and a scope number. Across these tests 2 means public, -1
    // private and two-way, and -2 public and two-way.
    _SXLannotViewEvent(view, 8, (intptr_t) "", 2);
    // Each quote or apostrophe becomes an underscore, turning My "n'ote" into My _n_ote_. A
    // changed name is not added but offered again for approval; the next event sends it back as
    // offered and is accepted.
    _SXLannotViewEvent(view, 8, (intptr_t) "My \"n'ote\"", 2);
    _SXLannotViewEvent(view, 8, (intptr_t) "My _n_ote_", 2);
    // One question comes from event 13, one from the empty name and one from the altered name. The
    // accepted name asks nothing more.
    ASSERT_EQ(3u, host.log.size());
    EXPECT_EQ("ask Note []", host.log[0]);
    EXPECT_EQ("ask Note [(null)] taken", host.log[1]);
    EXPECT_EQ("ask Note [My _n_ote_] taken", host.log[2]);
    ASSERT_EQ(1, count(2));
    EXPECT_EQ("My _n_ote_", titleAt(2, 1));
    // The note has an empty file of its own in the public folder.
    std::string value = valueAt(2, 1);
    EXPECT_TRUE(_has(value, "genre=\"public\"")) << value;
    // The note's value is resolved through the same path rule that opening uses. The path is kept,
    // since the test later checks that this very file is gone.
    char path[PATH_SIZE];
    bool editable = false;
    ASSERT_TRUE(_SXLnotePath(ctx, value.c_str(), "b", path, sizeof path, &editable));
    EXPECT_EQ(1, OSfileType(path));
    EXPECT_TRUE(editable);
    EXPECT_TRUE(_has(TESTreadFile(file(true)), "My _n_ote_"));

    // SXLADDANNOTATIONASUSER finds the type in any case, checks no name.
    EXPECT_EQ(-1, SXLADDANNOTATIONASUSER(view, 4, "x", 0, "sticky"));
    // The same title goes in twice at element 4 and both stay, which is why the count below is 2.
    EXPECT_EQ(0, SXLADDANNOTATIONASUSER(view, 4, "mark", 0, "BookMark"));
    EXPECT_EQ(0, SXLADDANNOTATIONASUSER(view, 4, "mark", 0, "bookmark"));
    EXPECT_EQ(2, count(4));

    // Deleting the note from the mark's popup asks first, then removes its file.
    ASSERT_EQ(0, ANNOTadd(book->annotations, 2, "zoes", "zoe", 0, 1, "bookmark", "", ""));
    host.log.clear();
    _SXLannotActivated(view, 2, 1);
    ASSERT_EQ(3u, host.menu.size()) << "zoe's bookmark offers nothing, the own note open and delete";
    EXPECT_EQ("-", host.menu[0].text);
    EXPECT_EQ(SXL_ANNOT_MENU_OPEN, host.menu[1].action);
    EXPECT_EQ(2, host.menu[1].n);
    EXPECT_FALSE(host.menu[1].grey);
    EXPECT_EQ(SXL_ANNOT_MENU_DELETE, host.menu[2].action);
    // Choosing delete just records the annotation and asks. The removal waits for event 11, which
    // stands for the confirmed answer.
    _SXLannotMenuChosen(view, host.menu[2].action, host.menu[2].n);
    ASSERT_EQ(1u, host.log.size());
    EXPECT_EQ("confirm note My _n_ote_", host.log[0]);
    EXPECT_EQ(2, count(2)); // nothing yet
    // Carries out the pending deletion: the annotation, the note's own file and its entry in the
    // public index all go, while zoe's bookmark stays.
    _SXLannotViewEvent(view, 11, 0, 0);
    EXPECT_EQ(1, count(2));
    EXPECT_EQ(0, OSfileType(path));
    EXPECT_FALSE(_has(TESTreadFile(file(true)), "My _n_ote_"));
    _SXLannotViewEvent(view, 11, 0, 0); // no pending deletion: nothing
    EXPECT_EQ(1, count(2));

    // The manager's delete of another user's row is refused; slot 8 takes over deletions.
    _SXLannotManagerAction(view, 2, "zoes", "zoe", 2, nullptr);
    EXPECT_EQ(1, count(2));
    SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_ANNOT_DELETE, _onDelete, 0);
    host.selection = 4;
    // Element 4 has two annotations of the user's own, which could be deleted. The registered
    // callback is called once instead, and both remain.
    _SXLannotViewCommand(view, CMD_DELETE_OBJECT);
    EXPECT_EQ(1, _slot8);
    EXPECT_EQ(2, count(4));
}

TEST_F(SxlAnnotTest, TwoWayHyperlinkPointsBothWays)
{
    _SXLANNOTSCRIPT *link = _SXLfindAnnotScript(ctx, "hyperlink");
    ASSERT_NE(nullptr, link);
    // The start item saved element 2; the target is selected at element 4.
    host.saved = 2;
    host.selection = 5;
    _SXLannotViewEvent(view, 13, (intptr_t)link, 0);
    ASSERT_EQ(1u, host.log.size());
    EXPECT_EQ("ask Hyperlink link []", host.log[0]);
    _SXLannotViewEvent(view, 8, (intptr_t) "there", -1); // private, two-way
    ASSERT_EQ(1, count(2));
    ASSERT_EQ(1, count(4));
    EXPECT_EQ("target=4", valueAt(2, 1));
    EXPECT_EQ("target=2", valueAt(4, 1));
    EXPECT_EQ(0, host.saved); // the copied location is used up
    // The values matched in memory; reading them again after a reopen shows that both ends were
    // also saved.
    reopen();
    EXPECT_EQ("target=4", valueAt(2, 1));
    EXPECT_EQ("target=2", valueAt(4, 1));

    // One-way: a single annotation.
    host.saved = 4;
    host.selection = 2;
    _SXLannotViewEvent(view, 13, (intptr_t)link, 0);
    _SXLannotViewEvent(view, 8, (intptr_t) "back", 2);
    EXPECT_EQ(2, count(4));
    EXPECT_EQ(1, count(2));
}

TEST_F(SxlAnnotTest, OpenSpReadsBothLinksOfATwoWayHyperlink)
{
    if (TESTisWin64()) GTEST_SKIP() << "the peer runs natively";
    _SXLANNOTSCRIPT *link = _SXLfindAnnotScript(ctx, "hyperlink");
    host.saved = 2;
    host.selection = 4;
    _SXLannotViewEvent(view, 13, (intptr_t)link, 0);
    _SXLannotViewEvent(view, 8, (intptr_t) "to and fro", -2); // public, two-way
    // The saved index is parsed by an outside SGML parser against this DTD, so the file is checked
    // by something other than the code that wrote it.
    const std::string dtd = peerAnnotListDtd();
    std::vector<std::string> esis;
    std::string errors;
    ASSERT_TRUE(peerParse(TESTscratchDir("sxlannot_peer"), dtd, file(true), &esis, &errors))
        << "onsgmls is not installed (scripts/setup installs it)";
    EXPECT_EQ("", errors);
    // Each LINK: its SOURCE value (the element) and TARGET value (the other's).
    std::vector<std::string> values;
    // The prefix "AVALUE CDATA " is 13 characters long, so substr(13) leaves the bare value. rfind
    // with position 0 matches at the start of the line only.
    for (const std::string &line : esis)
        if (line.rfind("AVALUE CDATA ", 0) == 0) values.push_back(esisText(line.substr(13)));
    // Sorting frees the check from the order in which the two links are written.
    std::sort(values.begin(), values.end());
    EXPECT_EQ((std::vector<std::string>{"2", "4", "target=2", "target=4"}), values);
    EXPECT_EQ(0, OSfileType(file(false).c_str()));
}

TEST_F(SxlAnnotTest, VirtualDocumentKeepsEachSubDocumentsAnnotationsInItsOwnFile)
{
    // A virtual document "v" of the books "a" (elements 1..4) and "b".
    ASSERT_TRUE(BOOKTESTwrite(db, "a", "<R><P>x</><Q>y</></>"));
    ASSERT_TRUE(BOOKTESTwrite(db, "c", "<R><P>u</><Q>w</></>"));
    std::string vdir = TESTjoin(TESTjoin(db, "BOOKS"), "v");
    ASSERT_GE(OSmakeDirs(vdir.c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(vdir, "v.VDD"), "<VDOC>\n<SUBDOC name=a>\n<SUBDOC name=c>\n</VDOC>\n"));
    _SXLBOOK *v = SXLNEWBOOK(ctx, db.c_str(), "v", nullptr, 0, 0);
    ASSERT_NE(nullptr, v);
    // Filled in the order of the SUBDOC lines: subs[0] is "a" and subs[1] is "c".
    EtBook *subs[2] = {};
    ASSERT_TRUE(VDOClist(v->book, subs, nullptr, nullptr));
    Eid c2 = 0;
    ASSERT_TRUE(VDOCtoVirtual(subs[1], 2, v->book, &c2));
    // Elements are numbered in a row inside a sub-document, so element 4 lies two after element 2,
    // whose virtual number was just found.
    Eid inC = c2 + 2; // element 4 of "c"
    ASSERT_EQ(0, SXLADDANNOTATION(v, inC, "in c", 0, "bookmark", "", ""));
    auto privFile = [&](const char *bookName) {
        return TESTjoin(TESTjoin(TESTjoin(TESTjoin(priv, "ANNOTS"), OSuserName()), bookName), "INDEX.CAT");
    };
    // "a" received no annotation, so no file may appear for it.
    EXPECT_EQ(0, OSfileType(privFile("a").c_str()));
    ASSERT_EQ(1, OSfileType(privFile("c").c_str()));
    // The sub-document's file reads with its own numbering.
    AnnotSet *plain = ANNOTnewSet(nullptr, "c", (int16_t)ETgetRevision(subs[1], 0));
    ASSERT_EQ(0, ANNOTload(plain, privFile("c").c_str()));
    // The file must hold 4, the number within "c", and not the shifted number used when adding.
    // Otherwise "c" opened alone would show the mark at the wrong place.
    EXPECT_TRUE(ANNOThasAny(plain, 4));
    ANNOTfreeSet(plain);
    // And back at the shifted element when the virtual document opens again.
    SXLDESTROYBOOK(v);
    v = SXLNEWBOOK(ctx, db.c_str(), "v", nullptr, 0, 0);
    ASSERT_NE(nullptr, v);
    EXPECT_TRUE(ANNOThasAny(v->annotations, (int32_t)inC));
    // Element 4 of the virtual document lies in "a". A mark there would mean the number from the
    // file was used without being shifted.
    EXPECT_FALSE(ANNOThasAny(v->annotations, 4));
    SXLDESTROYBOOK(v);
}

TEST_F(SxlAnnotTest, ANameWithNothingAskedForAddsNothing)
{
    _SXLANNOTSCRIPT *mark = _SXLfindAnnotScript(ctx, "bookmark");
    host.selection = 2;
    _SXLannotViewEvent(view, 13, (intptr_t)mark, 0); // asked at element 2
    host.selection = 0;
    // The second request has no element and must drop the one remembered from the first. If it did
    // not, the name sent next would make a bookmark at element 2.
    _SXLannotViewEvent(view, 13, (intptr_t)mark, 0); // asked with nothing selected
    _SXLannotViewEvent(view, 8, (intptr_t) "stray", 2);
    EXPECT_EQ(0, count(0));
    EXPECT_EQ(0, count(2));
    EXPECT_EQ(0, OSfileType(file(true).c_str()));
}

TEST_F(SxlAnnotTest, ObjectCommandsAndManagerWithoutWindows)
{
    ASSERT_EQ(0, ANNOTadd(book->annotations, 2, "mine", nullptr, 1, 1, "bookmark", "", ""));
    host.selection = 2;
    _SXLannotObjectCommands(view, 1);
    // The log is in call order, so later entries override earlier ones: with an annotation at the
    // selection, 477 ends on and 476 off.
    EXPECT_EQ((std::vector<std::string>{"476 on", "477 off", "477 on", "476 off"}), host.log);
    host.log.clear();
    _SXLannotObjectCommands(view, 0);
    EXPECT_EQ((std::vector<std::string>{"476 off", "477 off"}), host.log);
    // No GUI object: no manager.
    EXPECT_EQ(2, SXLMAPANNOTWINDOW(view));
    EXPECT_EQ(-1, SXLUNMAPANNOTWINDOW(view));
    // Go to inside and outside the view's root.
    host.log.clear();
    // Element 2 holds just itself and text node 3. Action 0, the manager's go to, therefore
    // scrolls for 2 and does nothing for 4.
    host.rootElement = 2;
    _SXLannotManagerAction(view, 0, "mine", "", 2, nullptr);
    _SXLannotManagerAction(view, 0, "mine", "", 4, nullptr); // 2263
    EXPECT_EQ((std::vector<std::string>{"scroll 2"}), host.log);
    // Starts as -1, so the 0 checked below must have been written by action 6, which answers that
    // element 4 is outside the root.
    int32_t out = -1;
    _SXLannotManagerAction(view, 6, "", "", 4, &out);
    EXPECT_EQ(0, out);
}

// A manager made for a view whose marks show no set of their own yet.
struct ManagerPort : SxlAnnotManagerPort {
    int refresh() override { return 0; }
    void show() override {}
    void hide() override {}
};
struct ManagerHost : FakeHost {
    std::vector<AnnotSet *> activated; // the sets the marks were given
    AnnotSet *made = nullptr;          // the set the manager was made with
    void setActivateCallback(AnnotSet *set) override { activated.push_back(set); }
    SxlAnnotManagerPort *makeManager(const char *, AnnotSet *set, SxlAnnotActionFn, SxlAnnotClosedFn,
                                     _SXLVIEW *) override
    {
        made = set;
        // ManagerPort does nothing when called; it exists so that the host has a manager other
        // than null.
        return new ManagerPort;
    }
};

// Manager action 7 gives the marks the manager's own set (never none);
// action 6 tells whether an element lies within the view (its TOC pane's
// current entry, else its root).
TEST_F(SxlAnnotTest, ManagerActionsSixAndSevenUseTheViewAndTheManagersSet)
{
    ManagerHost mh;
    mh.annotSet = nullptr; // as the window side makes it
    _SXLsetAnnotHost(view, &mh);
    int dummy;
    // A pointer to a local int passes the test for a GUI object. It is taken back right after
    // mapping, so that neither the later actions nor the destruction of the context finds it.
    ctx->gui = (SxlGui *)&dummy; // the manager needs a GUI object; nothing draws
    ASSERT_EQ(0, SXLMAPANNOTWINDOW(view));
    ctx->gui = nullptr;
    ASSERT_NE(nullptr, mh.made);
    EXPECT_EQ(book->annotations, mh.made);
    // Mapping may already have given the marks a set, so the record is emptied and what follows
    // counts action 7 alone.
    mh.activated.clear();
    int32_t out = 0;
    _SXLannotManagerAction(view, 7, "", "", 0, &out);
    EXPECT_EQ(std::vector<AnnotSet *>{book->annotations}, mh.activated);
    // The host began with no set. Action 7 stores the manager's set in it as well as passing it to
    // the marks, and asks for one rebuild.
    EXPECT_EQ(book->annotations, mh.annotSet);
    EXPECT_EQ(1, mh.rebuilds);
    // Within the root (the view has no TOC pane).
    mh.rootElement = 4;
    out = -1;
    _SXLannotManagerAction(view, 6, "", "", 5, &out);
    EXPECT_EQ(1, out);
    _SXLannotManagerAction(view, 6, "", "", 2, &out);
    EXPECT_EQ(0, out);
    _SXLannotManagerClosed(view);
    EXPECT_EQ(nullptr, mh.manager);
    // mh is local to this test while the view lives on into TearDown, so the view gets the
    // fixture's host back before mh goes out of scope.
    _SXLsetAnnotHost(view, &host);
}

} // namespace
