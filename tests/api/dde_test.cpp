// The DDE command language without DDEML: the function-call parser as a table
// of texts, and the commands over a recording host; on Windows also the
// server's execute callback over the reader's own host, with the link's
// landing read from a recording text view.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/dde/ddecmd.h"
#include "api/dde/ddefn.h"
#include "api/sxlctx.h"
#include "core/os.h"
#ifdef _WIN32
#include "api/dde/sxldde.h"
#include "tests/api/viewbook.h"
#endif
#include "tests/api/ddetexts.h"
#include "tests/support/faultsim.h"

namespace {

// Checks the DDE call parser, the commands built on it and, on Windows, the server around them.
// The parser tests compare result, name, arguments and remaining text for a table of inputs. The
// command tests run against FakeHost, which writes a line for each action asked of it, so an
// expected log fixes both the actions and their order. The server tests use a real book and
// manager; a text pane and a signal hook note in the global `_landing` what a link did. Status
// tests set the last status before each call, so that a value left by an earlier call cannot pass
// for a new one.
struct ParseCase {
    const char *text;
    // 0 when a call was parsed, -1 when the text was refused.
    int result;
    const char *name;                // NULL: no name expected
    // For a refused text, the arguments that were complete before the failure: "f(a,,b)" still
    // yields "a".
    std::vector<std::string> args;
    const char *rest;                // what is left behind the call
};

// Runs each text through _SXLDDEparse and checks the record, which is expected to exist after a
// refusal too, holding what was read up to that point.
TEST(DdeParse, TableOfCalls)
{
    // Some rules to see here: a blank before "(" stays part of the name, a doubled quote inside
    // quotes becomes one, blanks before the closing parenthesis are dropped, and ten arguments are
    // accepted while an eleventh is refused with the first ten kept.
    const ParseCase cases[] = {
        {"book(GUIDE,C:\\data)", 0, "book", {"GUIDE", "C:\\data"}, ""},
        {"[qor-script(\"qor-link target=5\")][x(1)]", 0, "qor-script", {"qor-link target=5"}, "[x(1)]"},
        {"[ f(a) ] tail", 0, "f", {"a"}, " tail"},
        {"f(\"say \"\"hi\"\" twice\")", 0, "f", {"say \"hi\" twice"}, ""},
        {"f( \"a\" , b)", 0, "f", {"a", "b"}, ""},
        {"f(a b)", 0, "f", {"a", "b"}, ""},
        {"f(a )", 0, "f", {"a"}, ""},
        {"f()", 0, "f", {}, ""},
        {"book (x)", 0, "book ", {"x"}, ""},
        {"f(a ,b)", -1, "f", {"a"}, nullptr},     // a blank, then a comma: an empty argument
        {"f(,a)", -1, "f", {}, nullptr},          // a comma that ends no argument
        {"f(a,,b)", -1, "f", {"a"}, nullptr},
        {"f(\"a\" b)", -1, "f", {"a"}, nullptr},  // a quoted argument needs "," or ")"
        {"f(\"open", -1, "f", {}, nullptr},
        {"f(a", -1, "f", {}, nullptr},            // the text ends inside the list
        {"[f(a)", -1, "f", {"a"}, nullptr},       // a missing "]"
        {"nonsense", -1, nullptr, {}, nullptr},   // no "(": stops at the end of the text
        {"(a)", -1, nullptr, {}, nullptr},
        {"", -1, nullptr, {}, nullptr},
        {"f(1,2,3,4,5,6,7,8,9,10)", 0, "f", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, ""},
        {"f(1,2,3,4,5,6,7,8,9,10,11)", -1, "f", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, nullptr},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        // The parser takes writable text, so each case gets its own copy. `rest` points into this
        // copy, which must therefore outlive the checks below.
        std::string buffer = c.text;
        _SXLDDEFUNCTION *fn = nullptr;
        char *rest = nullptr;
        EXPECT_EQ(c.result, _SXLDDEparse(&buffer[0], &fn, &rest));
        ASSERT_NE(nullptr, fn); // made also after a failure
        if (c.name) {
            ASSERT_NE(nullptr, fn->name);
            EXPECT_STREQ(c.name, fn->name);
        } else {
            EXPECT_EQ(nullptr, fn->name);
        }

        // Stops the test on a mismatch, because the loop below indexes `arguments` by the expected
        // count.
        ASSERT_EQ((int)c.args.size(), fn->count);
        for (size_t i = 0; i < c.args.size(); i++) EXPECT_EQ(c.args[i], fn->arguments[i]);
        ASSERT_NE(nullptr, rest);
        EXPECT_TRUE(rest >= &buffer[0] && rest <= &buffer[0] + buffer.size()); // never past the zero
        // The remaining text is compared only where the case gives one; the bounds check above
        // holds for refused texts too.
        if (c.rest) {
            EXPECT_STREQ(c.rest, rest);
        }
        // Refused parses are freed as well, since they also make a record.
        _SXLDDEfree(fn);
    }
}

TEST(DdeParse, ExportedFormsNeedAManager)
{
    char text[] = "f(a)";
    // Starts as a non-null value, so the check below proves that the refused call cleared it.
    _SXLDDEFUNCTION *fn = (_SXLDDEFUNCTION *)1;
    EXPECT_EQ(-1, SXLDDEPARSEFUNCTION(nullptr, text, &fn, nullptr));
    EXPECT_EQ(nullptr, fn);
    // No check follows: the call passes by returning when given neither a manager nor a record.
    SXLDDEFREEPARSEDFN(nullptr, nullptr);
}

// A refused parse leaves the last status that says why; a parse that works
// leaves it as it was.
TEST(DdeParse, RefusedParsesLeaveTheirStatus)
{
    int dummy = 0;
    _SXLDDEMGR *manager = (_SXLDDEMGR *)&dummy; // the parse reads nothing of it
    struct {
        const char *text; // NULL: no text
        bool withManager;
        int result, status;
    } cases[] = {
        {"f(a)", false, -1, SXL_STATUS_BAD_HANDLE},
        {nullptr, true, -1, SXL_STATUS_BAD_ARGUMENT},
        {"f(a", true, -1, SXL_STATUS_BAD_ARGUMENT},
        {"f(a)", true, 0, 99},
    };
    for (const auto &c : cases) {
        // The case that must leave the status alone starts from 99 and expects 99 back. The others
        // start from 0, so the expected code can only come from the call itself.
        _SXLsetStatus(c.status == 99 ? 99 : 0);
        std::string text = c.text ? c.text : "";
        _SXLDDEFUNCTION *fn = nullptr;
        EXPECT_EQ(c.result, SXLDDEPARSEFUNCTION(c.withManager ? manager : nullptr, c.text ? &text[0] : nullptr, &fn,
                                                nullptr))
            << (c.text ? c.text : "NULL");
        EXPECT_EQ(c.status, SXLGETERROR(nullptr)) << (c.text ? c.text : "NULL");
        // Runs after refused parses too, where `fn` is either NULL or a partly filled record.
        SXLDDEFREEPARSEDFN(manager, fn);
    }
}

// The callback does one whole parse and tells whether it came out complete, with the harness
// refusing allocations between runs. The text is declared inside it so that each run starts from
// an unchanged copy.
TEST(DdeParse, FailedAllocationsLeakNothing)
{
    int refused = FAULTeachAllocation([](int) {
        char text[] = "f(one,\"two\",three)";
        _SXLDDEFUNCTION *fn = nullptr;
        int result = _SXLDDEparse(text, &fn, nullptr);
        bool ok = result == 0 && fn && fn->count == 3;
        // Freed on success and failure alike, so a partly built record left by a refused
        // allocation is released before the run ends.
        _SXLDDEfree(fn);
        return ok;
    });
    EXPECT_EQ(5, refused); // the record, the name and three arguments
}

// ---- Commands --------------------------------------------------------------

_SXLBOOK *const kTopicBook = (_SXLBOOK *)0x100;
// The handles are made-up addresses, distinct so that the log can tell them apart. FakeHost
// compares them and never reads through them.
_SXLBOOK *const kOtherBook = (_SXLBOOK *)0x200;
_SXLVIEW *const kActive = (_SXLVIEW *)0x300;
// What newView returns, while activeView gives `kActive` by default; the log shows them as "made"
// and "active".
_SXLVIEW *const kMade = (_SXLVIEW *)0x400;
_SXLGRAPHIC *const kGraphic = (_SXLGRAPHIC *)0x500;

// A host that records what the commands asked of it. Evaluation gives the
// expression itself, or what `evaluations` maps it to.
class FakeHost : public DdeHost {
public:
    // One line for each logged call, in order. Lookups such as findBook, activeView and
    // rootElement write nothing, so the indexes used in the tests count only the logged calls.
    std::vector<std::string> log;
    // Keyed by the whole expression text; an expression that is not listed evaluates to itself.
    std::map<std::string, std::string> evaluations;
    std::map<std::string, _SXLBOOK *> openBooks; // "db|name" -> book
    // Cleared by a test to make that step fail. `canOpen` governs both openBook and
    // openCachedBook.
    bool canOpen = true, canMakeView = true, canLoad = true;
    // The root reported for a view. A value other than 1 plays a view rooted below the top of the
    // book.
    Eid viewRoot = 1;
    _SXLVIEW *active = kActive;

    const char *text(int id) override { return DDETESTtext(id); }
    char *evaluate(_SXLBOOK *book, Eid element, const char *expression, char *buffer, int size) override
    {
        // Logged before the replacement is looked up, so the log shows the expression as asked and
        // not its value.
        log.push_back("eval " + _name(book) + " " + std::to_string(element) + " " + expression);
        auto it = evaluations.find(expression);
        std::string v = it == evaluations.end() ? expression : it->second;
        // Cut to leave room for the terminating zero: a size of 64 keeps at most 63 characters.
        // The copy below takes the zero along.
        v = v.substr(0, (size_t)size - 1);
        memcpy(buffer, v.c_str(), v.size() + 1);
        return buffer;
    }
    const char *bookName(_SXLBOOK *b) override { return b == kTopicBook ? "GUIDE" : "EXAMPLE"; }
    const char *bookDatabase(_SXLBOOK *) override { return "C:\\coll"; }
    _SXLBOOK *findBook(_SXLCONTEXT *, const char *db, const char *name) override
    {
        // A book not registered here counts as closed, which leads a link to openBook.
        auto it = openBooks.find(std::string(db) + "|" + name);
        return it == openBooks.end() ? nullptr : it->second;
    }
    _SXLBOOK *openBook(_SXLCONTEXT *, const char *db, const char *name) override
    {
        log.push_back(std::string("open ") + db + " " + name);
        // Gives the other book whatever name was asked for, while openCachedBook gives the topic
        // book. The two ways of opening can so be told apart in the log.
        return canOpen ? kOtherBook : nullptr;
    }
    _SXLBOOK *openCachedBook(_SXLCONTEXT *, const char *db, const char *name) override
    {
        log.push_back(std::string("cache ") + db + " " + name);
        return canOpen ? kTopicBook : nullptr;
    }
    void closeCachedBook(_SXLBOOK *b) override { log.push_back("uncache " + _name(b)); }
    Eid findElement(_SXLBOOK *b, const char *name, const char *value) override
    {
        log.push_back("element " + _name(b) + " " + name + "=" + value);
        // The same element for any name and value; the tests look for this 42 in the reset that
        // follows.
        return 42;
    }
    _SXLVIEW *activeView(_SXLBOOK *) override { return active; }
    _SXLVIEW *newView(_SXLBOOK *b, const char *styles, const char *title, Eid root, int32_t flags) override
    {
        // The fields are book, style, title, root element and flags, in that order.
        log.push_back("view " + _name(b) + " " + styles + " " + title + " " + std::to_string(root) + " " +
                      std::to_string(flags));
        return canMakeView ? kMade : nullptr;
    }
    void resetView(_SXLVIEW *v, Eid root) override { log.push_back(_view(v) + " reset " + std::to_string(root)); }
    Eid rootElement(_SXLVIEW *) override { return viewRoot; }
    void scrollView(_SXLVIEW *v, Eid t, uint8_t forward) override
    {
        // The forward flag is written as a number, so that "mode 0" can be compared as text.
        log.push_back(_view(v) + " scroll " + std::to_string(t) + " mode " + std::to_string(forward));
    }
    void showView(_SXLBOOK *b, _SXLVIEW *v) override { log.push_back(_view(v) + " show in " + _name(b)); }
    _SXLGRAPHIC *newGraphic(_SXLCONTEXT *, const char *title, bool vector) override
    {
        log.push_back(std::string("graphic ") + title + (vector ? " vector" : " raster"));
        return kGraphic;
    }
    bool loadGraphic(_SXLGRAPHIC *, const char *path) override
    {
        log.push_back(std::string("load ") + path);
        return canLoad;
    }
    void mapGraphic(_SXLGRAPHIC *) override { log.push_back("map graphic"); }
    void destroyGraphic(_SXLGRAPHIC *) override { log.push_back("destroy graphic"); }
    void startWait(_SXLCONTEXT *) override { log.push_back("wait"); }
    void endWait(_SXLCONTEXT *) override { log.push_back("end wait"); }
    void errorBox(const char *message) override { log.push_back(std::string("box ") + message); }
    void quit() override { log.push_back("quit"); }
    void raiseMainWindow(_SXLCONTEXT *) override { log.push_back("raise"); }

private:
    static std::string _name(_SXLBOOK *b)
    {
        return b == kTopicBook ? "GUIDE" : b == kOtherBook ? "EXAMPLE" : b ? "?" : "none";
    }
    static std::string _view(_SXLVIEW *v) { return v == kActive ? "active" : v == kMade ? "made" : "?"; }
};

using Log = std::vector<std::string>;

// The log shows the steps of a plain link: the whole command is evaluated, then the target "7" by
// itself, and a new view is made and scrolled before it is shown. The wait brackets the work, and
// the main window is raised only after it ends.
TEST(DdeCommands, LinkWithOnlyATargetOpensAFullTextViewOfTheTopicBook)
{
    FakeHost host;
    // Registered under the database and name the host reports for the topic book, so a lookup
    // finds it open and no "open" line appears.
    host.openBooks["C:\\coll|GUIDE"] = kTopicBook;
    EXPECT_EQ(1, DDEcmdRun(&host, nullptr, kTopicBook, 1, "qor-link target=7"));
    EXPECT_EQ((Log{"eval GUIDE 1 qor-link target=7", "wait", "eval GUIDE 1 7", "view GUIDE fulltext GUIDE 1 35",
                   "made scroll 7 mode 0", "made show in GUIDE", "end wait", "raise"}),
              host.log);
}

// Both "window=a" and "window=active" send the link to the active view. The cases differ in
// whether that view is reset, scrolled or both before it is shown.
TEST(DdeCommands, LinkPlaces)
{
    struct Case {
        const char *args;
        Eid viewRoot;
        Log tail; // what follows the view's making
    } cases[] = {
        // A root and a target: reset to the root, no scroll.
        {"qor-link root=5 target=7 window=a", 1, {"active reset 5", "active show in GUIDE"}},
        // A target in a view rooted below the book: reset to the book first.
        {"qor-link target=7 window=active", 9, {"active reset 1", "active scroll 7 mode 0", "active show in GUIDE"}},
        // Names and values look the elements up.
        {"qor-link rname=id rvalue=intro window=a", 1,
         {"element GUIDE id=intro", "active reset 42", "active show in GUIDE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        FakeHost host;
        host.openBooks["C:\\coll|GUIDE"] = kTopicBook;
        host.viewRoot = c.viewRoot;
        EXPECT_EQ(1, DDEcmdRun(&host, nullptr, kTopicBook, 1, c.args));
        Log got;
        // Keeps only the lines that begin with "active" or "element"; `rfind` with position 0 is a
        // test for a prefix. Evaluations and wait lines are checked in full by other tests.
        for (const std::string &line : host.log)
            if (line.rfind("active", 0) == 0 || line.rfind("element", 0) == 0) got.push_back(line);
        EXPECT_EQ(c.tail, got);
    }
}

TEST(DdeCommands, LinkDefaultsAndFailures)
{
    {   // Without a topic book a link names its book and database or fails.
        FakeHost host;
        EXPECT_EQ(0, DDEcmdRun(&host, nullptr, nullptr, 1, "qor-link target=3"));
        EXPECT_EQ("box BOOK and DATABASE are required parameters for DDE-based qor-link.", host.log[1]);
    }
    {   // Another book is opened, the places are evaluated there, showtoc=off drops the TOC.
        FakeHost host;
        // The replacement proves where the places come from: the command says root=2, but
        // evaluation in the opened book at element 4 turns it into root=3. The value "3" is then
        // evaluated at element 1, and the view is made at 3 and reset to 3.
        host.evaluations["book=EXAMPLE database=D:\\x showtoc=off root=2"] = "root=3";
        EXPECT_EQ(1, DDEcmdRun(&host, nullptr, nullptr, 4,
                               "qor-link book=EXAMPLE database=D:\\x showtoc=off root=2"));
        EXPECT_EQ((Log{"wait", "open D:\\x EXAMPLE",
                       "eval EXAMPLE 4 book=EXAMPLE database=D:\\x showtoc=off root=2", "eval EXAMPLE 1 3",
                       "view EXAMPLE fulltext EXAMPLE 3 3", "made reset 3", "made show in EXAMPLE", "end wait",
                       "raise"}),
                  host.log);
    }
    // The words that turn the table of contents off are taken in any letter case. The flags are 35
    // with it and 3 without, a difference of 32.
    const struct {
        const char *showtoc;
        bool toc;
    } tocs[] = {{"no", false}, {"False", false}, {"OFF", false}, {"on", true}, {"", true}, {"yes", true}};
    for (const auto &t : tocs) {
        FakeHost host;
        std::string cmd = std::string("qor-link book=B collection=C showtoc=") + t.showtoc;
        // The empty entry stands for a command with no showtoc at all, which keeps the table of
        // contents.
        if (!t.showtoc[0]) cmd = "qor-link book=B collection=C";
        DDEcmdRun(&host, nullptr, nullptr, 1, cmd.c_str());
        EXPECT_EQ(std::string("view EXAMPLE fulltext B 1 ") + (t.toc ? "35" : "3"), host.log[3]) << t.showtoc;
    }
    {   // A book that cannot be opened; a view that cannot be made.
        FakeHost host;
        host.canOpen = false;
        EXPECT_EQ(0, DDEcmdRun(&host, nullptr, nullptr, 1, "qor-link book=B database=D"));
        EXPECT_EQ("box Couldn't open book B in database D", host.log[2]);
        FakeHost h2;
        h2.canMakeView = false;
        EXPECT_EQ(0, DDEcmdRun(&h2, nullptr, nullptr, 1, "qor-link book=B database=D"));
        EXPECT_EQ("box Couldn't open view", h2.log[4]);
        EXPECT_EQ("end wait", h2.log.back()); // no raise after a failure
    }
}

// A plain file name is looked for in the figures folder of the topic book, a path with a drive is
// used as it is, and without a book the name is passed on unchanged. A missing title becomes
// "Untitled". When loading fails, the graphic is destroyed before the box appears, and the main
// window is not raised.
TEST(DdeCommands, Graphics)
{
    struct Case {
        _SXLBOOK *book;
        const char *command;
        bool loads;
        Log log;
    } cases[] = {
        {kTopicBook, "qor-raster filename=fig.ppm title=T", true,
         {"eval GUIDE 1 qor-raster filename=fig.ppm title=T", "wait", "graphic T raster", "load C:\\coll/books/GUIDE/figures/fig.ppm", "map graphic", "end wait", "raise"}},
        {kTopicBook, "qor-vector filename=D:\\pic.cgm", true,
         {"eval GUIDE 1 qor-vector filename=D:\\pic.cgm", "wait", "graphic Untitled vector", "load D:\\pic.cgm", "map graphic", "end wait", "raise"}},
        {nullptr, "qor-raster filename=fig.ppm", false,
         {"wait", "graphic Untitled raster", "load fig.ppm", "destroy graphic",
          "box Couldn't find graphic in file 'fig.ppm'", "end wait"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        FakeHost host;
        host.canLoad = c.loads;
        EXPECT_EQ(c.loads ? 1 : 0, DDEcmdRun(&host, nullptr, c.book, 1, c.command));
        EXPECT_EQ(c.log, host.log);
    }
}

TEST(DdeCommands, ExecuteRunsScriptCallsInOrderAndStopsAtAFailure)
{
    FakeHost host;
    // The call in the middle is not a script and is passed over without ending the run, so both
    // graphics are mapped.
    char text[] = "[qor-script(\"qor-raster filename=a\")][other(1)][qor-script(\"qor-raster filename=b\")]";
    EXPECT_EQ(1, DDEcmdExecute(&host, nullptr, nullptr, text));
    EXPECT_EQ(2, std::count(host.log.begin(), host.log.end(), std::string("map graphic")));

    FakeHost failing;
    // The first load fails and ends the run: "load a" appears once and "load b" not at all.
    failing.canLoad = false;
    char two[] = "[qor-script(\"qor-raster filename=a\")][qor-script(\"qor-raster filename=b\")]";
    EXPECT_EQ(0, DDEcmdExecute(&failing, nullptr, nullptr, two));
    EXPECT_EQ(1, std::count(failing.log.begin(), failing.log.end(), std::string("load a")));
    EXPECT_EQ(0, std::count(failing.log.begin(), failing.log.end(), std::string("load b")));

    // A parse error stops the loop; what ran before stays the result.
    FakeHost broken;
    // The first call is complete and runs; the second lacks its closing parenthesis. The result
    // stays 1 from the first.
    char bad[] = "[qor-script(\"qor-raster filename=a\")][qor-script(x";
    EXPECT_EQ(1, DDEcmdExecute(&broken, nullptr, nullptr, bad));

    // Words that run nothing: the quit asks the loop to end and is not acknowledged.
    FakeHost quitting;
    char quit[] = "[qor-script(\"qor-quit\")]";
    EXPECT_EQ(0, DDEcmdExecute(&quitting, nullptr, nullptr, quit));
    EXPECT_EQ((Log{"quit"}), quitting.log);
    FakeHost launching;
    // Evaluation would write a line if there were a topic book; with none, an empty log shows that
    // these words asked nothing of the host.
    char launch[] = "[qor-script(\"qor-launch cmd=calc\")][qor-script(\"qor-note filename=x\")]";
    EXPECT_EQ(0, DDEcmdExecute(&launching, nullptr, nullptr, launch));
    EXPECT_TRUE(launching.log.empty());
}

TEST(DdeCommands, ScriptElementIsTheNumberOfItsSecondArgument)
{
    FakeHost host;
    // The leading blank checks that the number is still read as 17.
    host.evaluations["ID(x)"] = " 17";
    char text[] = "[qor-script(\"qor-quit\", \"ID(x)\")]";
    DDEcmdExecute(&host, nullptr, kTopicBook, text);
    // The second argument is evaluated first, at element 1, and gives 17. The script itself is
    // then evaluated at element 17, and only after that does the quit run.
    EXPECT_EQ((Log{"eval GUIDE 1 ID(x)", "eval GUIDE 17 qor-quit", "quit"}), host.log);
    // Without a book the number is 0 even for the plain digit "5"; with a book, an empty result
    // also gives 0.
    EXPECT_EQ(0u, DDEcmdNumber(&host, nullptr, "5"));
    host.evaluations["e"] = "";
    EXPECT_EQ(0u, DDEcmdNumber(&host, kTopicBook, "e"));
}

TEST(DdeCommands, RequestsAndTopics)
{
    FakeHost host;
    host.evaluations["BOOKNAME()"] = "GUIDE";
    char answer[64];
    char eval[] = "qor-eval(\"BOOKNAME()\")";
    // The result is the length of the answer without its zero: 5 for "GUIDE".
    EXPECT_EQ(5, DDEcmdRequest(&host, kTopicBook, eval, answer, sizeof answer));
    EXPECT_STREQ("GUIDE", answer);
    char plain[] = "qor-eval(\"BOOKNAME()\")";
    EXPECT_EQ(10, DDEcmdRequest(&host, nullptr, plain, answer, sizeof answer)); // no book: the text itself
    EXPECT_STREQ("BOOKNAME()", answer);
    char other[] = "Topics";
    // An item that is not a qor-eval call gives 0, as does the empty expression below.
    EXPECT_EQ(0, DDEcmdRequest(&host, kTopicBook, other, answer, sizeof answer));
    char empty[] = "qor-eval(\"\")";
    EXPECT_EQ(0, DDEcmdRequest(&host, nullptr, empty, answer, sizeof answer));

    // A topic needs a complete call with nothing behind it. "x()" is accepted without a book,
    // "book" must name both book and database, and another name with arguments is refused.
    struct TopicCase {
        const char *topic;
        int result;
        bool book;
    } topics[] = {{"book(GUIDE,C:\\coll)", 0, true}, {"x()", 0, false}, {"book(GUIDE)", -1, false},
                  {"nonsense", -1, false},           {"list(a,b)", -1, false}, {"book(GUIDE,C:\\coll) more", -1, false}};
    for (const TopicCase &t : topics) {
        SCOPED_TRACE(t.topic);
        std::string text = t.topic;
        // Starts as a non-null value, so the cases without a book prove that the function clears
        // it, whether it accepts or refuses the topic.
        _SXLBOOK *book = (_SXLBOOK *)1;
        EXPECT_EQ(t.result, DDEcmdOpenTopic(&host, nullptr, &text[0], &book));
        EXPECT_EQ(t.book, book != nullptr);
    }
    FakeHost refusing;
    // A well-formed topic whose book cannot be opened must be refused like a malformed one.
    refusing.canOpen = false;
    std::string text = "book(NONE,C:\\coll)";
    _SXLBOOK *book = nullptr;
    EXPECT_EQ(-1, DDEcmdOpenTopic(&refusing, nullptr, &text[0], &book));
}

#ifdef _WIN32
// The text view of a view a link goes to: where it was sent, and with which
// forward flag.
struct Landing {
    // Each scroll as the target element and its forward flag, in the order of the calls.
    std::vector<std::pair<Eid, bool>> scrolls;
    int waits = 0, ends = 0;
} _landing;
// Overrides only scrollTo and leaves the rest to NullTextPane. The first flag of the call is not
// recorded.
class LandingText : public NullTextPane {
public:
    void scrollTo(Eid e, bool, bool forward) override { _landing.scrolls.push_back({e, forward}); }
};
// A plain function used as the signal hook, so it counts in the global `_landing`; signals other
// than the two waits are ignored.
void _waitSeen(_SXLCONTEXT *, int signal, int32_t)
{
    if (signal == SXL_SIGNAL_WAIT_BEGIN) _landing.waits++;
    if (signal == SXL_SIGNAL_WAIT_END) _landing.ends++;
}

// "qor-link target=N window=active" on a book topic, through the server's
// execute callback and the reader's own host: the active view goes to the
// target as SXLSCROLLVIEW mode 0 does, under the context's wait cursor.
TEST(DdeServer, ALinkLandsOnItsTargetInModeZeroUnderTheWaitCursor)
{
    ViewBook made;
    // Counting the start tags from 1 in document order, target 5 is the second S.
    made.open("ddeserver", "<R><S><P>x</><P>y</></><S><P>z</></></>",
              "<sheet>\n<style name=P><font-size>12</font-size></style>\n</sheet>\n");
    _SXLDDEMGR *manager = SXLDDENEWMGR(GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, manager);
    ASSERT_EQ(0, SXLDDEOPENSERVICE(manager, made.ctx, "SVNIXTEST"));
    _SXLVIEW *v = _SXLbuildView(made.book, nullptr, new LandingText, nullptr, "fulltext", 1, nullptr, 0, 0);
    ASSERT_NE(nullptr, v);
    // The command names the active view, so the recording view must be made active before the
    // command runs.
    ASSERT_EQ(0, SXLSETACTIVEVIEW(made.book, v));
    // Cleared, and the hook set, only after the view is built, so that just the effects of the
    // link are counted.
    _landing = Landing();
    _SXLsetSignalHook(_waitSeen);
    char command[] = "[qor-script(\"qor-link target=5 window=active\")]";
    // The book travels as an integer in the callback's third argument. The result 1 says the
    // command was carried out.
    EXPECT_EQ(1, QORDDESERVEREXECUTECALLBACK(manager, nullptr, (intptr_t)made.book, nullptr, command, 0));
    // Taken off before the checks and the teardown, so that signals from destroying the objects
    // are not counted.
    _SXLsetSignalHook(nullptr);
    // One single scroll, with the forward flag false, is what mode 0 means here.
    EXPECT_EQ((std::vector<std::pair<Eid, bool>>{{5, false}}), _landing.scrolls);
    EXPECT_EQ(1, _landing.waits);
    EXPECT_EQ(1, _landing.ends);
    // The link must reuse the active view rather than put a new one in its place.
    EXPECT_EQ(v, SXLINQACTIVEVIEW(made.book));
    SXLDESTROYVIEW(v);
    // The manager was opened on the context, so it is destroyed before the context is.
    SXLDDEDESTROYMGR(manager);
    SXLDESTROYCONTEXT(made.ctx);
}

// Each refused call of the DDE manager leaves the last status that says why;
// one that works leaves it as it was.
TEST(DdeServer, RefusedCallsLeaveTheirStatus)
{
    ViewBook made;
    made.open("ddestatus", "<R><P>x</></>", "<sheet>\n</sheet>\n");
    _SXLDDEMGR *manager = SXLDDENEWMGR(GetModuleHandleA(nullptr));
    ASSERT_NE(nullptr, manager);
    // The string handle belongs to the manager's DDEML instance, so it must be freed with the same
    // instance while the manager still exists.
    HSZ topic = DdeCreateStringHandleA(SXLDDEINQMGRIDINST(manager), "statustopic", CP_WINANSI);
    ASSERT_NE(nullptr, topic);
    // An arbitrary value that stands for "the call did not touch the status".
    const int UNTOUCHED = 99;
    // The rows share one manager and depend on their order: the first good service makes the
    // second one a refusal, and the topic is looked up and closed in vain before it is opened with
    // book 7, which the next row reads back.
    struct Case {
        const char *what;
        // Tells whether the call returned what was expected; the status it leaves is checked apart
        // from that.
        std::function<bool()> call;
        int status;
    } cases[] = {
        {"new manager: no instance", [] { return SXLDDENEWMGR(nullptr) == nullptr; }, SXL_STATUS_BAD_ARGUMENT},
        {"service: no manager", [&] { return SXLDDEOPENSERVICE(nullptr, made.ctx, "SVNIXSTATUS") == -1; },
         SXL_STATUS_BAD_HANDLE},
        {"service: no name", [&] { return SXLDDEOPENSERVICE(manager, made.ctx, nullptr) == -1; },
         SXL_STATUS_BAD_ARGUMENT},
        {"service", [&] { return SXLDDEOPENSERVICE(manager, made.ctx, "SVNIXSTATUS") == 0; }, UNTOUCHED},
        {"service: a second one", [&] { return SXLDDEOPENSERVICE(manager, made.ctx, "SVNIXOTHER") == -1; },
         SXL_STATUS_BAD_ARGUMENT},
        {"topic: not opened", [&] { return SXLDDEISSERVERTOPICDEFINED(manager, topic) == -1; }, SXL_STATUS_NOT_FOUND},
        {"close topic: not opened", [&] { return SXLDDECLOSESERVERTOPIC(manager, topic) == -1; },
         SXL_STATUS_NOT_FOUND},
        {"topic: none", [&] { return SXLDDEOPENSERVERTOPIC(manager, nullptr, 0) == -1; }, SXL_STATUS_BAD_ARGUMENT},
        {"topic", [&] { return SXLDDEOPENSERVERTOPIC(manager, topic, 7) == 0; }, UNTOUCHED},
        {"topic's book", [&] { return SXLDDEINQSERVERTOPICBOOK(manager, topic) == 7; }, UNTOUCHED},
        {"timeout: no manager", [] { return SXLDDESETCLIENTTIMEOUT(nullptr, 100) == -1; }, SXL_STATUS_BAD_HANDLE},
        {"timeout", [&] { return SXLDDESETCLIENTTIMEOUT(manager, 2000) == 0; }, UNTOUCHED},
        {"client: no such service", [&] { return SXLDDENEWCLIENTCONV(manager, "SVNIXNONE", "System") == nullptr; },
         SXL_STATUS_GUI},
        {"client: no topic", [&] { return SXLDDENEWCLIENTCONV(manager, "SVNIXSTATUS", nullptr) == nullptr; },
         SXL_STATUS_BAD_ARGUMENT},
        {"execute: no conversation", [&] { return SXLDDEEXECUTECLIENTCOMMAND(manager, nullptr, "[x()]") == -1; },
         SXL_STATUS_BAD_HANDLE},
        {"request: no conversation", [&] { return SXLDDEREQUESTCLIENTITEM(manager, nullptr, "Status") == nullptr; },
         SXL_STATUS_BAD_HANDLE},
        {"callbacks: no manager", [] { return SXLDDEADDSTDCALLBACKS(nullptr) == -1; }, SXL_STATUS_BAD_HANDLE},
    };
    for (const Case &c : cases) {
        // A call that should succeed starts from 99 and must leave it. One that should be refused
        // starts from 0, so its code cannot be left over from the row before.
        _SXLsetStatus(c.status == UNTOUCHED ? UNTOUCHED : 0);
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(c.status, SXLGETERROR(nullptr)) << c.what;
    }
    // The topic opened in the table is still open, so closing it now succeeds, where the same call
    // was refused earlier.
    EXPECT_EQ(0, SXLDDECLOSESERVERTOPIC(manager, topic));
    DdeFreeStringHandle(SXLDDEINQMGRIDINST(manager), topic);
    SXLDDEDESTROYMGR(manager);
    SXLDESTROYCONTEXT(made.ctx);
}
#endif

} // namespace
