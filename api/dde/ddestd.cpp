// The standard server callbacks of the reader's DDE service: book topics
// through the book cache, "qor-script" executes and "qor-eval" requests, run
// by the command module over a host made of the SXL interface.
#include <windows.h>

#include <ddeml.h>

#include <cstring>

#include "api/dde/ddecmd.h"
#include "api/dde/sxldde.h"
#include "api/sxlctx.h"
#include "api/sxlgraphicwin.h"
#include "api/sxlgui.h"
#include "core/os.h"

namespace {

// The size bounds both a text loaded from the string table and a topic name. Every host carries
// all slots inside itself, 64 * 256 = 16384 bytes, and the callbacks below keep their host on the
// stack.
enum { DDE_TEXT_SIZE = 256, DDE_TEXTS = 64 };

// The reader as the commands see it, for one transaction.
class SxlDdeHost : public DdeHost {
public:
    explicit SxlDdeHost(_SXLDDEMGR *manager) : manager_(manager) {}

    const char *text(int id) override
    {
        // Each text keeps its own slot for the transaction: callers hold
        // several at once (keys of one command).
        char *slot = texts_[next_++ % DDE_TEXTS];
        slot[0] = 0;
        HINSTANCE instance = _instance();
        // A longer string is cut to 255 characters and its terminator. An id the table lacks
        // leaves an empty string, so callers get a valid pointer either way.
        if (LoadStringA(instance, (UINT)id, slot, DDE_TEXT_SIZE) <= 0) slot[0] = 0;
        return slot;
    }
    char *evaluate(_SXLBOOK *book, Eid element, const char *expression, char *buffer, int size) override
    {
        // The size parameter is 16 bits wide: 40000 would arrive as -25536, so anything above
        // 32767 is passed as 32767.
        return SXLSCRIPTEVALUATE(book, element, expression, buffer, (int16_t)(size > 0x7FFF ? 0x7FFF : size));
    }
    const char *bookName(_SXLBOOK *book) override { return SXLINQBOOKNAME(book); }
    const char *bookDatabase(_SXLBOOK *book) override { return SXLINQBOOKDBASE(book); }
    _SXLBOOK *findBook(_SXLCONTEXT *c, const char *database, const char *name) override
    {
        return SXLGETBOOK(c, database, name);
    }
    _SXLBOOK *openBook(_SXLCONTEXT *c, const char *database, const char *name) override
    {
        return SXLNEWBOOK(c, database, name, nullptr, 0, 0);
    }
    _SXLBOOK *openCachedBook(_SXLCONTEXT *c, const char *database, const char *name) override
    {
        return SXLOPENCACHEDBOOK(c, database, name);
    }
    void closeCachedBook(_SXLBOOK *book) override { SXLCLOSECACHEDBOOK(book); }
    Eid findElement(_SXLBOOK *book, const char *name, const char *value) override
    {
        return SXLGETELEMENT(book, name, value);
    }
    _SXLVIEW *activeView(_SXLBOOK *book) override { return SXLINQACTIVEVIEW(book); }
    _SXLVIEW *newView(_SXLBOOK *book, const char *styles, const char *title, Eid root, int32_t flags) override
    {
        return SXLNEWVIEW(book, styles, title, styles, root, nullptr, 0, flags);
    }
    void resetView(_SXLVIEW *view, Eid root) override { SXLRESETVIEW(view, root, nullptr); }
    Eid rootElement(_SXLVIEW *view) override { return SXLINQROOTELEMENT(view); }
    void scrollView(_SXLVIEW *view, Eid target, uint8_t forward) override { SXLSCROLLVIEW(view, target, forward); }
    void showView(_SXLBOOK *book, _SXLVIEW *view) override
    {
        SXLSETACTIVEVIEW(book, view);
        SXLMAPVIEW(view);
    }
    _SXLGRAPHIC *newGraphic(_SXLCONTEXT *c, const char *title, bool vector) override
    {
        return SXLNEWGRAPHIC(c, title, vector ? 1 : 0);
    }
    bool loadGraphic(_SXLGRAPHIC *graphic, const char *path) override { return SXLLOADGRAPHICFILE(graphic, path) == 0; }
    void mapGraphic(_SXLGRAPHIC *graphic) override { SXLMAPGRAPHIC(graphic); }
    void destroyGraphic(_SXLGRAPHIC *graphic) override { SXLDESTROYGRAPHIC(graphic); }
    void startWait(_SXLCONTEXT *c) override { SXLSTARTWAIT(c); }
    void endWait(_SXLCONTEXT *c) override { SXLENDWAIT(c); }
    void errorBox(const char *message) override
    {
        // The caption takes the next slot of the ring, so a message that was itself just loaded by
        // text() stays intact.
        OSmessageBox(nullptr, message, text(DDE_STR_BOX_CAPTION), MB_OK);
    }
    // This only posts WM_QUIT to the calling thread's queue and returns, so the running command
    // can still finish.
    void quit() override { PostQuitMessage(0); }
    void raiseMainWindow(_SXLCONTEXT *c) override
    {
        if (!c || !c->mainFrame) return;
        HWND w = c->mainFrame->window();
        // A minimized window still counts as visible to Windows, hence the separate IsIconic test.
        // A window already open on screen is left as it is.
        if (w && (IsIconic(w) || !IsWindowVisible(w))) SXLMAPMAINWINDOW(c);
    }

private:
    HINSTANCE _instance();

    _SXLDDEMGR *manager_;
    char texts_[DDE_TEXTS][DDE_TEXT_SIZE];
    unsigned next_ = 0;
};

// The program instance the manager was made with: its string table holds the
// command language.
HINSTANCE SxlDdeHost::_instance() { return _SXLDDEprogramInstance(manager_); }

// Topic data 0, held by a topic without a book, becomes a null book.
_SXLBOOK *_topicBook(intptr_t data) { return (_SXLBOOK *)data; }

} // namespace

extern "C" {

// Returns 0 to accept the conversation and -1 to refuse it.
intptr_t QORDDESERVEROPENCONVCALLBACK(_SXLDDEMGR *manager, HSZ, HSZ topic, intptr_t)
{
    if (!manager) return -1;
    // An answer of 0 takes the short way: the topic is opened with data 0 and no book is taken, so
    // a failure leaves nothing to give back.
    if (SXLDDEISSERVERTOPICDEFINED(manager, topic) == 0) return SXLDDEOPENSERVERTOPIC(manager, topic, 0) == 0 ? 0 : -1;
    char text[DDE_TEXT_SIZE];
    DWORD n = DdeQueryStringA(SXLDDEINQMGRIDINST(manager), topic, text, sizeof text, CP_WINANSI);
    if (n >= sizeof text) return -1; // a topic name that does not fit is nothing we serve
    text[n] = 0;
    SxlDdeHost host(manager);
    _SXLBOOK *book = nullptr;
    if (DDEcmdOpenTopic(&host, SXLDDEINQMGRCONTEXT(manager), text, &book) != 0) return -1;
    // The book becomes the topic's data, which the later callbacks receive as their book argument.
    // If the topic cannot be opened, no close will follow for it, so the book goes back to the
    // cache here.
    if (SXLDDEOPENSERVERTOPIC(manager, topic, (intptr_t)book) != 0) {
        if (book) host.closeCachedBook(book);
        return -1;
    }
    return 0;
}

intptr_t QORDDESERVERCLOSECONVCALLBACK(_SXLDDEMGR *manager, HCONV, intptr_t book, HSZ topic, intptr_t)
{
    if (!manager) return -1;
    if (SXLDDECLOSESERVERTOPIC(manager, topic) == 0 && book) {
        SxlDdeHost host(manager);
        // A book that has an active view stays open after its conversation ends.
        if (!host.activeView(_topicBook(book))) host.closeCachedBook(_topicBook(book));
    }
    return 0;
}

intptr_t QORDDESERVEREXECUTECALLBACK(_SXLDDEMGR *manager, HCONV, intptr_t book, HSZ, char *command, intptr_t)
{
    if (!manager || !command) return 0;
    SxlDdeHost host(manager);
    // The host lives for this one command, so texts it handed out must not be kept afterwards.
    return DDEcmdExecute(&host, SXLDDEINQMGRCONTEXT(manager), _topicBook(book), command);
}

HDDEDATA QORDDESERVERREQUESTCALLBACK(_SXLDDEMGR *manager, HCONV, intptr_t book, HSZ, HSZ item, unsigned format,
                                     intptr_t)
{
    if (!manager) return nullptr;
    DWORD id = SXLDDEINQMGRIDINST(manager);
    char text[DDE_COMMAND_SIZE];
    DWORD n = DdeQueryStringA(id, item, text, sizeof text, CP_WINANSI);
    if (n >= sizeof text) return nullptr;
    // A failed query reports length 0, which makes the item an empty string instead of leftover
    // stack bytes.
    text[n] = 0;
    SxlDdeHost host(manager);
    char answer[DDE_COMMAND_SIZE];
    int len = DDEcmdRequest(&host, _topicBook(book), text, answer, sizeof answer);
    if (len <= 0) return nullptr;
    // The length leaves out the terminator, which is sent too: "42" has length 2 and goes out as 3
    // bytes. DDEML copies the bytes into the handle, so the local buffer may vanish on return. A
    // format of 0 becomes CF_TEXT.
    return DdeCreateDataHandle(id, (LPBYTE)answer, (DWORD)len + 1, 0, item, format ? format : CF_TEXT, 0);
}

} // extern "C"
