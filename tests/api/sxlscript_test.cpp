// The view dispatcher's remaining entries, the position and selection hooks,
// element scripts with their popup and object commands, and the reports of
// what a view shows, over panes that record what the API asks of them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlgoback.h"
#include "api/sxlgui.h"
#include "api/sxlhist.h"
#include "api/sxlreport.h"
#include "api/sxlscript.h"
#include "api/sxlview.h"
#include "api/sxlviewcmd.h"
#include "bookstore/hist.h"
#include "core/hash.h"
#include "core/os.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/api/viewbook.h"
#include "tests/views/tvfake.h"
#include "bookstore/etnav.h"

namespace {

// What the panes and the window were asked.
struct Log {
    std::vector<std::string> calls;
    std::vector<std::string> boxes;        // the book window's boxes
    std::map<int, bool> objects;           // enableObjectCommand
    Eid selection = 0;                     // the selection's start (0: none)
    int kind = 0;                          // the selection's kind
    bool exportFails = false;
    void add(const std::string &s) { calls.push_back(s); }
    std::string joined() const
    {
        std::string out;
        for (const std::string &c : calls) out += (out.empty() ? "" : "|") + c;
        return out;
    }
};

// A laid-out window: the ids of the top and bottom element and a box per id.
class Geometry : public SxlGeometrySource {
public:
    Eid top = 0, bottom = 0;
    std::map<Eid, std::vector<int32_t>> rects;
    Eid topElement() override { return top; }
    Eid bottomElement() override { return bottom; }
    bool elementRect(Eid e, int32_t *l, int32_t *t, int32_t *w, int32_t *h) override
    {
        auto it = rects.find(e);
        if (it == rects.end()) return false;
        *l = it->second[0], *t = it->second[1], *w = it->second[2], *h = it->second[3];
        return true;
    }
    int32_t elementHeight(Eid e, int32_t width) override { return (int32_t)e * 100 + width; }
    bool isElementVisible(Eid e) override { return e >= top && e <= bottom; }
};

class Text : public NullTextPane {
public:
    Log *log;
    Geometry *geo;
    Text(Log *l, Geometry *g) : log(l), geo(g) {}
    bool reset(Eid root, StyleSheet *, bool) override { return log->add("reset " + std::to_string(root)), true; }
    void scrollTo(Eid e, bool, bool forward) override
    {
        log->add("scroll " + std::to_string(e) + (forward ? " f" : " b"));
    }
    bool getSelection(Eid *s, int32_t *so, Eid *e, int32_t *eo) override
    {
        if (!log->selection) return false;
        *s = *e = log->selection, *so = *eo = -3;
        return true;
    }
    int copy(int kind) override { return log->add("copy " + std::to_string(kind)), 0; }
    SxlGeometrySource *geometry() override { return geo; }
    int selectionKind() override { return log->kind; }
    void scriptMenu(bool launch, bool activate, bool close) override
    {
        log->add(std::string("menu ") + (launch ? "L" : "-") + (activate ? "A" : "-") + (close ? "C" : "-"));
    }
};

class Toc : public NullTocPane {
public:
    Log *log;
    explicit Toc(Log *l) : log(l) {}
    int reset(EtBook *, Eid, const char *name, StyleSheet *) override
    {
        return log->add(std::string("toc reset ") + (name ? name : "-")), 0;
    }
    void setCurrentElement(Eid e) override { log->add("current " + std::to_string(e)); }
    void scrollToElement(Eid e) override { log->add("toc scroll " + std::to_string(e)); }
    void setSelectMode(bool on) override { log->add(on ? "select on" : "select off"); }
    bool exportSections(int how, const char *file) override
    {
        log->add("export " + std::to_string(how) + " " + (file ? file : "clipboard"));
        return !log->exportFails;
    }
};

class Window : public NullBookWindow {
public:
    Log *log;
    explicit Window(Log *l) : log(l) {}
    void enableGoBack(bool flag) override { log->add(flag ? "back on" : "back off"); }
    void errorMessage(const char *text) override { log->boxes.push_back(text); }
    void enableObjectCommand(int command, bool flag) override { log->objects[command] = flag; }
};

const char *const SHEET = "<sheet>\n<style name=P><font-size>12</font-size></style>\n"
                          "<style name=I><script>t-object arg of i</script></style>\n"
                          "<style name=U><script>t-unknown x</script></style>\n</sheet>\n";

// The inline type "t-object": what the external-reference protocol asks of it.
struct Objects {
    int created = 0, activated = 0, closed = 0;
    std::string argument;
};
Objects _objects;
intptr_t _create(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid element, const char *argument)
{
    _objects.created++;
    _objects.argument = argument ? argument : "";
    return (intptr_t)element;
}
intptr_t _activate(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid) { return _objects.activated++, 0; }
intptr_t _close(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid) { return _objects.closed++, 0; }

std::vector<std::string> _messageBoxes;
int _answer = 6;
int _box(void *, const char *text, const char *, unsigned) { return _messageBoxes.push_back(text), _answer; }

std::vector<std::vector<intptr_t>> _slotCalls;
intptr_t _slot(_SXLCONTEXT *, intptr_t data, intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    _slotCalls.push_back({data, a, b, c, d});
    return 0;
}
std::vector<std::vector<intptr_t>> _positions;
intptr_t _position(_SXLVIEW *, intptr_t, intptr_t element, intptr_t reason, intptr_t)
{
    _positions.push_back({element, reason});
    return 0;
}

class SxlScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // R 1, S 2, P 3 (x 4), I 5 (y 6), U 7 (z 8), S 9, P 10 (w 11)
        ViewBook made;
        made.open("sxlscript", "<R><S><P id=p1 kind=first>x</><I>y</><U>z</></><S><P>w</></></>", SHEET);
        dir = made.dir, db = made.db, ctx = made.ctx, book = made.book;
        ASSERT_NE(nullptr, book);
        _objects = Objects();
        _messageBoxes.clear();
        _slotCalls.clear();
        _positions.clear();
        _answer = 6;
        auto fn = [](auto f) { return reinterpret_cast<SxlScriptFn>(reinterpret_cast<void (*)()>(f)); };
        ASSERT_EQ(0, SXLADDSCRIPT(ctx, "t-object", fn(_create), fn(_activate), fn(_close), 0));
    }
    void TearDown() override
    {
        withBoxes(false);
        SXLDESTROYCONTEXT(ctx);
    }
    // Error boxes and questions need a GUI object and its notices; the
    // headless build shows them through the message-box seam.
    void withBoxes(bool on)
    {
        if (on) {
            static int dummy;
            ctx->gui = (SxlGui *)&dummy;
            ctx->errorNotice = SXLGUInewNotice(nullptr, 128, 1, nullptr);
            ctx->confirmNotice = SXLGUInewNotice(nullptr, 16, 5, nullptr);
            OSsetMessageBox(_box);
        } else if (ctx && ctx->gui) {
            SXLGUIdeleteNotice(ctx->errorNotice);
            SXLGUIdeleteNotice(ctx->confirmNotice);
            ctx->errorNotice = ctx->confirmNotice = nullptr;
            ctx->gui = nullptr;
            OSsetMessageBox(nullptr);
        }
    }
    _SXLVIEW *make(int32_t flags = 0, bool toc = false, bool window = true)
    {
        return _SXLbuildView(book, window ? new Window(&log) : nullptr, new Text(&log, &geo),
                             toc ? new Toc(&log) : nullptr, "fulltext", 1, nullptr, 0, flags);
    }
    void command(_SXLVIEW *v, int id) { _SXLviewEvent(v->bookWindow, 0, id, 0, 0); }
    std::string dir, db;
    _SXLCONTEXT *ctx = nullptr;
    _SXLBOOK *book = nullptr;
    Log log;
    Geometry geo;
};

// The commands of the book window and the ones only applications send,
// each read back from the pane it acts on.
TEST_F(SxlScriptTest, CommandsReachTheirPanes)
{
    _SXLVIEW *v = make(SXL_VIEW_TWO_PANES, true);
    ASSERT_NE(nullptr, v);
    ASSERT_NE(nullptr, v->tocView);
    struct {
        int command;
        const char *calls;
    } cases[] = {
        {121, "copy 2"}, {126, "copy 3"}, {482, "copy 1"}, {483, "copy 0"},
        {489, "select on"}, {490, "select off"}, {486, ""}, {999, ""},
    };
    for (const auto &c : cases) {
        log.calls.clear();
        command(v, c.command);
        EXPECT_EQ(c.calls, log.joined()) << c.command;
    }
    // Without a TOC pane the select mode does nothing.
    _SXLVIEW *single = make();
    log.calls.clear();
    command(single, 489);
    EXPECT_EQ("", log.joined());
}

// Another main stylesheet keeps the element that was at the top; a TOC
// stylesheet goes to the TOC pane; other lists do nothing.
TEST_F(SxlScriptTest, RestyleKeepsTheTopElement)
{
    _SXLVIEW *v = make(SXL_VIEW_TWO_PANES, true);
    ASSERT_NE(nullptr, v);
    geo.top = 5;
    log.calls.clear();
    _SXLviewEvent(v->bookWindow, VIEW_EV_STYLE, 0, (intptr_t) "other", 0);
    EXPECT_STREQ("other", SXLINQVIEWNAME(v));
    EXPECT_EQ("reset 1|scroll 5 b", log.joined());

    log.calls.clear();
    _SXLviewEvent(v->bookWindow, VIEW_EV_STYLE, 1, (intptr_t) "second", 0);
    EXPECT_EQ("toc reset second", log.joined());
    EXPECT_STREQ("second", v->tocName);

    log.calls.clear();
    _SXLviewEvent(v->bookWindow, VIEW_EV_STYLE, 2, (intptr_t) "other", 0);
    EXPECT_EQ("", log.joined());

    // Without a laid-out top the root is kept at the top.
    geo.top = 0;
    log.calls.clear();
    _SXLviewEvent(v->bookWindow, VIEW_EV_STYLE, 0, (intptr_t) "fulltext", 0);
    EXPECT_EQ("reset 1|scroll 1 b", log.joined());
}

// Export writes the lent TOC's sections; a file that cannot be written is
// named in the window's box, the clipboard's failure is not reported.
TEST_F(SxlScriptTest, ExportGoesToTheLentToc)
{
    _SXLVIEW *v = make();
    ASSERT_NE(nullptr, v);
    _SXLviewEvent(v->bookWindow, VIEW_EV_EXPORT, 478, (intptr_t) "out.txt", 0); // nothing lent: done
    EXPECT_TRUE(log.boxes.empty());
    v->selectionToc = new Toc(&log);
    log.calls.clear();
    for (int how = 478; how <= 481; how++) _SXLviewEvent(v->bookWindow, VIEW_EV_EXPORT, how, (intptr_t) "f", 0);
    _SXLviewEvent(v->bookWindow, VIEW_EV_EXPORT, 477, (intptr_t) "f", 0);
    EXPECT_EQ("export 0 f|export 1 f|export 2 f|export 3 f", log.joined());
    EXPECT_TRUE(log.boxes.empty());
    log.exportFails = true;
    _SXLviewEvent(v->bookWindow, VIEW_EV_EXPORT, 480, 0, 0);
    EXPECT_TRUE(log.boxes.empty()) << "the clipboard";
    _SXLviewEvent(v->bookWindow, VIEW_EV_EXPORT, 480, (intptr_t) "C:\\ro\\out.txt", 0);
    ASSERT_EQ(1u, log.boxes.size());
    EXPECT_NE(std::string::npos, log.boxes[0].find("C:\\ro\\out.txt")) << log.boxes[0];
    EXPECT_NE(std::string::npos, log.boxes[0].find("Cannot write")) << log.boxes[0];
}

// The position hook: the TOC pane follows (scrolling for jumps and page
// steps), slot 1 hears of every move, line steps are not recorded.
TEST_F(SxlScriptTest, PositionHookMovesTheTocAndRecords)
{
    _SXLVIEW *v = make(SXL_VIEW_TWO_PANES | SXL_VIEW_BACK_LIST, true);
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(0, SXLADDVIEWCALLBACK(v, 1, _position, 0));
    log.calls.clear();
    _SXLpositionChanged(v, 3, 0);
    _SXLpositionChanged(v, 5, 2);
    _SXLpositionChanged(v, 10, 1);
    EXPECT_EQ("current 3|toc scroll 3|current 5|current 10|toc scroll 10|back on", log.joined());
    EXPECT_EQ((std::vector<std::vector<intptr_t>>{{3, 0}, {5, 2}, {10, 1}}), _positions);
    ASSERT_EQ(2, HISTcount(v->backList));
    EXPECT_EQ(3, HISTgetElement(v->backList, 1));
    EXPECT_EQ(10, HISTgetElement(v->backList, 2));
}

// SXLPERFORMVIEWQUERY runs the text as the search panel does; a refused
// query's message goes to the book window's box.
TEST_F(SxlScriptTest, PerformViewQueryGoesThroughTheWindow)
{
    EXPECT_EQ(-1, SXLPERFORMVIEWQUERY(nullptr, "x"));
    _SXLVIEW *bare = make(0, false, false);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(2, SXLPERFORMVIEWQUERY(bare, "x"));
    _SXLVIEW *v = make();
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(0, SXLPERFORMVIEWQUERY(v, "alpha")); // the book has no index
    EXPECT_EQ(nullptr, v->query);
    ASSERT_EQ(1u, log.boxes.size());
    EXPECT_NE(std::string::npos, log.boxes[0].find("query")) << log.boxes[0];
}

// Launching an element's script: once, then brought forward; close through
// the popup's item; the object commands follow the selected icon's object.
TEST_F(SxlScriptTest, ScriptCommandsFollowTheObject)
{
    withBoxes(true);
    _SXLVIEW *v = make();
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(9, SXLLAUNCHSCRIPT(v, 3)); // P has no script
    EXPECT_EQ(9, SXLLAUNCHSCRIPT(nullptr, 5));
    EXPECT_EQ(0, SXLLAUNCHSCRIPT(v, 5));
    EXPECT_EQ(1, _objects.created);
    EXPECT_EQ("arg of i", _objects.argument);
    EXPECT_EQ(0, SXLLAUNCHSCRIPT(v, 5));
    EXPECT_EQ(1, _objects.created);
    EXPECT_EQ(1, _objects.activated);

    // The icon of I selected: launch is greyed, bring forward and close enabled.
    log.selection = 5, log.kind = 1;
    _SXLselectionChanged(v, false, true, false, true, false);
    EXPECT_EQ((std::map<int, bool>{{473, false}, {474, true}, {475, true}}), log.objects);
    command(v, CMD_SCRIPT_ACTIVATE);
    EXPECT_EQ(2, _objects.activated);
    command(v, CMD_SCRIPT_CLOSE);
    EXPECT_EQ(1, _objects.closed);
    EXPECT_EQ(nullptr, _SXLfindExref(v, 5));
    EXPECT_EQ((std::map<int, bool>{{473, true}, {474, false}, {475, false}}), log.objects);
    command(v, CMD_SCRIPT_CLOSE); // nothing open: nothing closed
    EXPECT_EQ(1, _objects.closed);
    command(v, CMD_SCRIPT_LAUNCH);
    EXPECT_EQ(2, _objects.created);
    EXPECT_EQ((std::map<int, bool>{{473, false}, {474, true}, {475, true}}), log.objects);

    // No icon selected: all three greyed.
    log.kind = 4;
    _SXLselectionChanged(v, true, false, false, true, false);
    EXPECT_EQ((std::map<int, bool>{{473, false}, {474, false}, {475, false}}), log.objects);
    // Without a selection the commands do nothing.
    log.selection = 0;
    command(v, CMD_SCRIPT_CLOSE);
    EXPECT_EQ(1, _objects.closed);

    // Launching an element without script or of an unknown type shows why.
    EXPECT_TRUE(_messageBoxes.empty());
    _SXLelementScriptHook(v, 3, 1);
    _SXLelementScriptHook(v, 7, 1);
    ASSERT_EQ(2u, _messageBoxes.size());
    EXPECT_NE(std::string::npos, _messageBoxes[0].find("no script")) << _messageBoxes[0];
    EXPECT_NE(std::string::npos, _messageBoxes[0].find("P")) << _messageBoxes[0];
    EXPECT_NE(std::string::npos, _messageBoxes[1].find("-unknown is not a known")) << _messageBoxes[1];

    // Destroying the view closes the object and forgets the script state.
    SXLDESTROYVIEW(v);
    EXPECT_EQ(2, _objects.closed);
    _SXLVIEW *state = nullptr;
    _SXLscriptState(&state, nullptr);
    EXPECT_EQ(nullptr, state);
    _SXLscriptCommand(SXL_SCRIPT_LAUNCH); // no script view: nothing
    EXPECT_EQ(2, _objects.created);
}

// A right press on an icon shows the popup with the items its object
// allows; a double click launches; with application slot 0 set an element
// without script goes to the application and nothing else happens.
TEST_F(SxlScriptTest, ElementScriptHookOffersWhatTheObjectAllows)
{
    _SXLVIEW *v = make();
    ASSERT_NE(nullptr, v);
    log.calls.clear();
    _SXLelementScriptHook(v, 5, 0);
    EXPECT_EQ("menu L--", log.joined());
    _SXLVIEW *sv = nullptr;
    Eid se = 0;
    _SXLscriptState(&sv, &se);
    EXPECT_EQ(v, sv);
    EXPECT_EQ(5u, se);
    _SXLscriptCommand(SXL_SCRIPT_LAUNCH); // the popup's first item
    EXPECT_EQ(1, _objects.created);
    log.calls.clear();
    _SXLelementScriptHook(v, 5, 0);
    EXPECT_EQ("menu -AC", log.joined());
    _SXLelementScriptHook(v, 5, 1);
    EXPECT_EQ(1, _objects.activated);

    ASSERT_EQ(0, SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_NO_SCRIPT, _slot, 77));
    log.calls.clear();
    _SXLelementScriptHook(v, 3, 1);
    _SXLelementScriptHook(v, 3, 0);
    EXPECT_EQ("", log.joined());
    ASSERT_EQ(2u, _slotCalls.size());
    EXPECT_EQ((std::vector<intptr_t>{77, 3, (intptr_t)v, 0, 0}), _slotCalls[0]);
    _SXLelementScriptHook(v, 5, 1); // a script: launched as usual
    EXPECT_EQ(2, _objects.activated);
    EXPECT_EQ(2u, _slotCalls.size());

    // The element-event hook gives slot 2 the element, x, y and view.
    ASSERT_EQ(0, SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_ELEMENT_EVENT, _slot, 5));
    _SXLelementEventHook(v, 6, 2, 40, 17);
    ASSERT_EQ(3u, _slotCalls.size());
    EXPECT_EQ((std::vector<intptr_t>{5, 6, 40, 17, (intptr_t)v}), _slotCalls[2]);
}

// Exit asks first; Yes reaches the quit slot, No nothing. Closing the book
// destroys it with its views.
TEST_F(SxlScriptTest, ExitAsksAndCloseBookCloses)
{
    withBoxes(true);
    ASSERT_EQ(0, SXLADDAPPLICATIONCALLBACK(ctx, SXL_SLOT_QUIT, _slot, 1));
    _SXLVIEW *v = make();
    ASSERT_NE(nullptr, v);
    _answer = 7;
    command(v, CMD_VIEW_EXIT);
    ASSERT_EQ(1u, _messageBoxes.size());
    EXPECT_NE(std::string::npos, _messageBoxes[0].find("exit")) << _messageBoxes[0];
    EXPECT_TRUE(_slotCalls.empty());
    _answer = 6;
    command(v, CMD_VIEW_EXIT);
    EXPECT_EQ(1u, _slotCalls.size());

    withBoxes(false); // the closing notice is the progress notice
    command(v, CMD_CLOSE_BOOK);
    EXPECT_EQ(nullptr, SXLGETBOOK(ctx, db.c_str(), "b"));
}

// The reports over a laid-out window: the top element raised from its text
// to the element with its attributes, cut to the buffer; the bottom
// element; height and visibility; one record per id from top to bottom.
TEST_F(SxlScriptTest, ReportsReadTheLayout)
{
    _SXLVIEW *v = make();
    ASSERT_NE(nullptr, v);
    Eid e = 99;
    char buffer[64];
    EXPECT_EQ(-1, SXLREPORTTOPPOSITION(v, &e, buffer, sizeof buffer)) << "nothing laid out";
    EXPECT_EQ(-1, SXLREPORTTOPPOSITION(nullptr, &e, buffer, sizeof buffer));

    geo.top = 4, geo.bottom = 6; // the text of P to the text of I
    memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(0, SXLREPORTTOPPOSITION(v, &e, buffer, sizeof buffer));
    EXPECT_EQ(3u, e);
    EXPECT_STREQ(ETgetAttributes(book->book, 3), buffer);
    EXPECT_NE(std::string::npos, std::string(buffer).find("p1"));
    EXPECT_EQ('\0', buffer[sizeof buffer - 1]);
    char small[5];
    memset(small, 'x', sizeof small);
    ASSERT_EQ(0, SXLREPORTTOPPOSITION(v, nullptr, small, sizeof small));
    EXPECT_EQ(std::string(ETgetAttributes(book->book, 3)).substr(0, 4), small);
    ASSERT_EQ(0, SXLREPORTBOTTOMPOSITION(v, &e, buffer, sizeof buffer));
    EXPECT_EQ(5u, e);
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0, SXLREPORTBOTTOMPOSITION(v, &e, nullptr, 0));

    EXPECT_EQ(512, SXLREPORTELEMENTHEIGHT(v, 5, 12));
    EXPECT_EQ(-1, SXLREPORTELEMENTHEIGHT(nullptr, 5, 12));
    EXPECT_EQ(0, SXLISELEMENTVISIBLE(v, 5));
    EXPECT_EQ(-1, SXLISELEMENTVISIBLE(v, 9));
    EXPECT_EQ(-1, SXLISELEMENTVISIBLE(nullptr, 5));

    geo.rects[4] = {10, 20, 30, 40};
    geo.rects[6] = {1, 2, 3, 4};
    SxlElemGeom *records = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, SXLREPORTVIEWELEMENTS(v, &records, &count));
    ASSERT_EQ(3, count);
    ASSERT_NE(nullptr, records);
    EXPECT_EQ(4, records[0].element);
    EXPECT_EQ(10, records[0].left);
    EXPECT_EQ(40, records[0].height);
    EXPECT_EQ(5, records[1].element);
    EXPECT_EQ(0, records[1].width) << "no boxes: zeros";
    EXPECT_EQ(6, records[2].element);
    EXPECT_EQ(2, records[2].top);
    SXLFREEELEMGEOMS(v, records);
    SXLFREEELEMGEOMS(v, nullptr);

    // A bottom before the top (an empty window) gives no records.
    geo.top = 6, geo.bottom = 0;
    records = (SxlElemGeom *)&count;
    ASSERT_EQ(0, SXLREPORTVIEWELEMENTS(v, &records, &count));
    EXPECT_EQ(nullptr, records);
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, SXLREPORTVIEWELEMENTS(nullptr, &records, &count));
}

} // namespace

namespace {

// A text pane whose reports read a real text view laid out on the
// recording surface.
class LaidOutText : public NullTextPane {
public:
    explicit LaidOutText(SxlTextGeometry *g) : geo(g) {}
    SxlGeometrySource *geometry() override { return geo; }
    SxlTextGeometry *geo;
};

const char *const LAID_OUT_SHEET =
    "<sheet>\n<style name=P><break-before>line</break-before><line-spacing>14</line-spacing>"
    "<space-before>5</space-before></style>\n<style name=H><break-before>line</break-before></style>\n</sheet>\n";

} // namespace

// Over a text view laid out in a window of 300 x 60 pixels: the records run
// from the top element to the last element started in the window, every
// box the view drew lies inside its element's record, the top position is
// the element the first line's text belongs to, elements below the window
// are not visible.
TEST(SxlReportLayout, RecordsHoldTheBoxesTheViewDrew)
{
    std::string words;
    for (int i = 0; i < 30; i++) words += std::string(i ? " " : "") + "word";
    ViewBook made;
    made.open("sxlreportlayout",
              ("<R><H n=1>heading</><P id=a>" + words + "</><P id=b>second</><P id=c>third</><P>fourth</></>").c_str(),
              LAID_OUT_SHEET);
    ASSERT_NE(nullptr, made.book);
    SxlTextGeometry geometry(nullptr);
    _SXLVIEW *v = _SXLbuildView(made.book, nullptr, new LaidOutText(&geometry), nullptr, "fulltext", 1, nullptr, 0, 0);
    ASSERT_NE(nullptr, v);
    // The text view shows the book with the view's own stylesheet.
    TvTestView tv(made.book->book, v->styleSheet, 0, 300, 60);
    tv.paint();
    geometry.view = tv.v;

    SxlElemGeom *records = nullptr;
    int32_t count = 0;
    ASSERT_EQ(0, SXLREPORTVIEWELEMENTS(v, &records, &count));
    ASSERT_GT(count, 0);
    Eid top = tv.v->top.element, bottom = tv.v->bottomElement();
    EXPECT_EQ(top, (Eid)records[0].element);
    EXPECT_EQ(bottom - top + 1, (Eid)count);
    int inside = 0;
    for (const DisplayBox &b : TVTESTboxes(*tv.v, true)) {
        if (b.kind != BOX_TEXT || b.element < top || b.element > bottom) continue;
        const SxlElemGeom &g = records[b.element - top];
        EXPECT_LE(g.left, b.left) << b.element;
        EXPECT_LE(g.top, b.top) << b.element;
        EXPECT_GE(g.left + g.width, b.right) << b.element;
        EXPECT_GE(g.top + g.height, b.bottom) << b.element;
        inside++;
    }
    EXPECT_GT(inside, 1);
    SXLFREEELEMGEOMS(v, records);

    Eid element = 0;
    char attributes[32];
    ASSERT_EQ(0, SXLREPORTTOPPOSITION(v, &element, attributes, sizeof attributes));
    EXPECT_EQ(ETnearestElement(made.book->book, top), element);
    EXPECT_EQ(0, SXLISELEMENTVISIBLE(v, element));
    Eid last = ETlastDescendant(made.book->book, 1);
    EXPECT_EQ(-1, SXLISELEMENTVISIBLE(v, ETnearestElement(made.book->book, last))) << "below the window";
    ASSERT_EQ(0, SXLREPORTBOTTOMPOSITION(v, &element, attributes, sizeof attributes));
    EXPECT_EQ(ETnearestElement(made.book->book, bottom), element);
    EXPECT_EQ(tv.v->elementHeight(4, 0), SXLREPORTELEMENTHEIGHT(v, 4, 0));
    EXPECT_GT(SXLREPORTELEMENTHEIGHT(v, 4, 0), 14 * 2) << "the long paragraph takes lines";
    SXLDESTROYVIEW(v);
    SXLDESTROYCONTEXT(made.ctx);
}

namespace {

struct JournalLog {
    int made = 0, shown = 0, raised = 0, emptied = 0, opened = 0;
};
JournalLog _journal;
class CountingJournal : public SxlJournal {
public:
    bool recordEntry(const char *, int16_t, const char *, const char *, int16_t, const char *, int32_t, int32_t,
                     int64_t) override
    {
        return true;
    }
    void show() override { _journal.shown++; }
    void hide() override {}
    void toTop() override { _journal.raised++; }
    int newJournal() override { return _journal.emptied++, 0; }
    int openJournal() override { return _journal.opened++, 0; }
    void errorBox(int, const FmtArg *, int) override {}
    void setCloseHandler(void (*)(SxlJournal *, intptr_t), intptr_t) override {}
};

} // namespace

int _waitsBegun = 0, _waitsEnded = 0;
void _waitSeen(_SXLCONTEXT *, int signal, int32_t)
{
    if (signal == SXL_SIGNAL_WAIT_BEGIN) _waitsBegun++;
    if (signal == SXL_SIGNAL_WAIT_END) _waitsEnded++;
}

// 180 and 485 each make a new journal window, made under the wait cursor
// and shown; 180 also opens a journal file. The window made before keeps
// its journal: it is neither emptied nor raised.
TEST_F(SxlScriptTest, JournalCommandsMakeANewJournalWindowEachTime)
{
    _journal = JournalLog();
    _SXLsetJournalMaker([](_SXLCONTEXT *, const char *) -> SxlJournal * {
        _journal.made++;
        return new CountingJournal;
    });
    _waitsBegun = _waitsEnded = 0;
    _SXLsetSignalHook(_waitSeen);
    _SXLVIEW *v = make();
    ASSERT_NE(nullptr, v);
    command(v, CMD_NEW_JOURNAL);
    EXPECT_EQ(1, _journal.made);
    EXPECT_EQ(1, _journal.shown);
    EXPECT_EQ(1, _journal.opened);
    EXPECT_EQ(1, _waitsBegun);
    EXPECT_EQ(1, _waitsEnded);
    command(v, CMD_JOURNAL);
    EXPECT_EQ(2, _journal.made);
    EXPECT_EQ(2, _journal.shown);
    EXPECT_EQ(0, _journal.emptied);
    EXPECT_EQ(0, _journal.raised);
    EXPECT_EQ(1, _journal.opened);
    EXPECT_EQ(2, _waitsBegun);
    EXPECT_EQ(2, _waitsEnded);
    int windows = 0;
    intptr_t key = 0, value = 0;
    if (HASHfirstLong(ctx->recorders))
        while (HASHnextLong(ctx->recorders, &key, &value)) windows += value == SXL_REC_JOURNAL_OFF;
    EXPECT_EQ(2, windows);
    _SXLsetSignalHook(nullptr);
    SXLDESTROYCONTEXT(ctx); // the window goes with the context
    ctx = nullptr;
    _SXLsetJournalMaker(nullptr);
}
