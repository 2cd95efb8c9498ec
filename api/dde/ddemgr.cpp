// The DDE manager over DDEML (ANSI): service, topics, the System topic's
// items, the server transactions and the client side; and the standard
// server callbacks, which run the command language through a host made of
// the SXL functions.
#include <windows.h>

#include <ddeml.h>

#include <cstring>

#include "api/dde/ddecmd.h"
#include "api/dde/sxldde.h"
#include "api/sxlctx.h"
#include "core/assert.h"
#include "core/os.h"

namespace {

// Serves and calls DDE conversations through DDEML. DDEML enters at _ddeCallback, which takes the
// manager from one static pointer, drops unknown formats and passes the transaction to a topic's
// item handlers or to the registered callbacks. SXLDDENEWMGR must come first: it starts DDEML,
// builds the System topic and installs the standard callbacks; SXLDDEOPENSERVICE then registers
// the service name, and SXLDDEDESTROYMGR undoes it all. Topics form a list counted by opens, each
// holding its own string handle. The client functions share the instance id and the timeout but
// need no open service.
enum {
    DDE_SYSTEM_ITEMS = 5,
    DDE_EXECUTE_SIZE = 1024,   // an execute text with its terminating zero
    DDE_NAME_SIZE = 256,       // a topic or item name
    DDE_CLIENT_TIMEOUT = 9999, // milliseconds
    DDE_CP_UNICODE = 1200      // the code page a wide client's context names
};

struct DdeCall; // the arguments of one DDEML callback
// Answers one item of a topic; NULL tells DDEML that there is no data.
typedef HDDEDATA (*DdeItemFn)(_SXLDDEMGR *manager, const DdeCall *call);

struct DdeItem {
    // Released by _removeTopic together with the topic that lists the item.
    HSZ name;
    uint16_t nameLength;
    DdeItemFn handler;
};

// A topic. Invariant: openCount >= 1 while it is in the manager's list.
struct DdeTopic {
    DdeTopic *next;
    HSZ name;
    uint16_t nameLength;
    // NULL for topics opened through SXLDDEOPENSERVERTOPIC; their requests go to the request
    // callback instead. The array is not freed with the topic.
    DdeItem *items;
    uint16_t itemCount;
    // The opener's value, handed to the disconnect, execute and request callbacks; 0 for the
    // System topic.
    intptr_t data;
    uint16_t openCount;
};

// Pairs a clipboard format with the name the Formats item reports for it.
struct DdeFormat {
    UINT format;
    const char *name;
};

struct DdeCall {
    UINT type, format;
    HCONV conversation;
    // string1 is the topic throughout; string2 is the item of a request but the service of a
    // connect.
    HSZ string1, string2;
    HDDEDATA data;
    ULONG_PTR data1, data2;
};

} // namespace

// Allocated zeroed, so counts, callbacks and the service name start empty. One manager owns one
// DDEML instance, and its string handles are valid only within that instance.
struct _SXLDDEMGR {
    DWORD instanceId;
    // NULL until SXLDDEOPENSERVICE; until then the Help and Status items give no data.
    _SXLCONTEXT *context;
    // The module whose string table supplies the Help and Status texts.
    HINSTANCE programInstance;
    uint16_t serverConversations;
    uint16_t clientConversations;
    DWORD clientTimeout;
    SxlDdeConnectFn connectCallback;
    intptr_t connectData;
    SxlDdeDisconnectFn disconnectCallback;
    intptr_t disconnectData;
    SxlDdeExecuteFn executeCallback;
    intptr_t executeData;
    SxlDdeRequestFn requestCallback;
    intptr_t requestData;
    // NULL while no service is open, which is also the test that allows opening one.
    HSZ serviceName;
    DdeFormat formats[1];
    // What the server speaks; _contextAccepted measures each client's context against it.
    CONVCONTEXT conversationContext;
    // Storage for the System topic's items. It lives inside the manager, so the topic must be
    // removed before the manager is freed.
    DdeItem systemItems[DDE_SYSTEM_ITEMS];
    DdeTopic *topics;
    uint16_t topicCount;
};

namespace {

// The manager DDEML's callback serves: one at a time.
_SXLDDEMGR *_ddeManager = nullptr;

// The order must match kSystemItemHandlers, since SXLDDENEWMGR pairs the two arrays by index:
// entry 3 is "Help" and _itemHelp.
const char *const kSystemItemNames[DDE_SYSTEM_ITEMS] = {"Topics", "SysItems", "Formats", "Help", "Status"};

HDDEDATA _textReply(_SXLDDEMGR *m, const DdeCall *call, const char *text)
{
    // The terminating zero is sent too, so "TEXT" makes 5 bytes. The handle is not marked as owned
    // by the program, which leaves it to DDEML to free after the callback returns it.
    return DdeCreateDataHandle(m->instanceId, (LPBYTE)text, (DWORD)strlen(text) + 1, 0, call->string2,
                               call->format ? call->format : CF_TEXT, 0);
}

// A string of the program's string table in buffer ("" when it has none).
const char *_string(_SXLDDEMGR *m, int id, char *buffer, int size)
{
    buffer[0] = 0;
    if (LoadStringA(m->programInstance, (UINT)id, buffer, size) <= 0) buffer[0] = 0;
    return buffer;
}

// A handle's text (CP_WINANSI) in buffer; its length.
int _query(_SXLDDEMGR *m, HSZ h, char *buffer, int size)
{
    buffer[0] = 0;
    DWORD n = DdeQueryStringA(m->instanceId, h, buffer, (DWORD)size, CP_WINANSI);
    // The count is held to size - 1 so the zero lands inside the buffer: at most index 255 of 256.
    if (n >= (DWORD)size) n = (DWORD)size - 1;
    buffer[n] = 0;
    return (int)n;
}

// Appends a TAB-separated name to the reply text (cut at the end of out).
void _appendName(char *out, size_t size, const char *name)
{
    size_t len = strlen(out);
    // The tab overwrites the old terminating zero, and the last statement writes a new one. With
    // size 8, "Topics" followed by "Help" ends as "Topics" and a tab, because no room is left for
    // the name.
    if (len && len + 1 < size) out[len++] = '\t';
    size_t n = strlen(name);
    if (len + n >= size) n = size - 1 - len;
    memcpy(out + len, name, n);
    out[len + n] = 0;
}

// Longer lists are cut by _appendName to 4095 characters.
enum { DDE_REPLY_SIZE = 4096 };

// New topics go to the head of the list, so the reply runs from newest to oldest and "System",
// made with the manager, comes last.
HDDEDATA _itemTopics(_SXLDDEMGR *m, const DdeCall *call)
{
    char reply[DDE_REPLY_SIZE] = "";
    for (DdeTopic *t = m->topics; t; t = t->next) {
        char name[DDE_NAME_SIZE];
        _query(m, t->name, name, sizeof name);
        _appendName(reply, sizeof reply, name);
    }
    return _textReply(m, call, reply);
}

HDDEDATA _itemSysItems(_SXLDDEMGR *m, const DdeCall *call)
{
    char reply[DDE_REPLY_SIZE] = "";
    for (DdeTopic *t = m->topics; t; t = t->next) {
        // Lists the items of the topic the client is connected to, not those of every topic.
        if (DdeCmpStringHandles(t->name, call->string1) != 0) continue;
        for (int i = 0; i < t->itemCount; i++) {
            char name[DDE_NAME_SIZE];
            _query(m, t->items[i].name, name, sizeof name);
            _appendName(reply, sizeof reply, name);
        }
        break;
    }
    return _textReply(m, call, reply);
}

HDDEDATA _itemFormats(_SXLDDEMGR *m, const DdeCall *call)
{
    char reply[DDE_NAME_SIZE] = "";
    for (const DdeFormat &f : m->formats) _appendName(reply, sizeof reply, f.name);
    return _textReply(m, call, reply);
}

HDDEDATA _itemString(_SXLDDEMGR *m, const DdeCall *call, int id)
{
    if (!m->context) return nullptr;
    char text[DDE_NAME_SIZE];
    return _textReply(m, call, _string(m, id, text, sizeof text));
}

HDDEDATA _itemHelp(_SXLDDEMGR *m, const DdeCall *call) { return _itemString(m, call, DDE_STR_HELP); }
HDDEDATA _itemStatus(_SXLDDEMGR *m, const DdeCall *call) { return _itemString(m, call, DDE_STR_STATUS); }

const DdeItemFn kSystemItemHandlers[DDE_SYSTEM_ITEMS] = {_itemTopics, _itemSysItems, _itemFormats, _itemHelp,
                                                          _itemStatus};

// DDEML compares the strings behind the handles without regard to case, so topics that differ only
// in case are one topic here.
DdeTopic *_findTopic(_SXLDDEMGR *m, HSZ name)
{
    for (DdeTopic *t = m->topics; t; t = t->next)
        if (DdeCmpStringHandles(t->name, name) == 0) return t;
    return nullptr;
}

DdeTopic *_newTopic(_SXLDDEMGR *m, HSZ name, DdeItem *items, uint16_t itemCount, intptr_t data)
{
    DdeTopic *t = (DdeTopic *)OScalloc(sizeof(DdeTopic));
    if (!t) {
        OSfree(t);
        return nullptr;
    }
    // Takes the topic's own hold on the handle; the caller keeps its hold and still has to free
    // it. _removeTopic gives this one back.
    DdeKeepStringHandle(m->instanceId, name);
    t->name = name;
    // Without a buffer DDEML just returns the length, not counting the terminating zero.
    t->nameLength = (uint16_t)DdeQueryStringA(m->instanceId, name, nullptr, 0, CP_WINANSI);
    t->items = items;
    t->itemCount = itemCount;
    t->data = data;
    t->openCount = 1;
    t->next = m->topics;
    m->topics = t;
    m->topicCount++;
    return t;
}

void _removeTopic(_SXLDDEMGR *m, DdeTopic *topic)
{
    // p points at the link that leads to the current topic, so removing the head needs no separate
    // case.
    for (DdeTopic **p = &m->topics; *p; p = &(*p)->next) {
        if (*p != topic) continue;
        *p = topic->next;
        m->topicCount--;
        break;
    }
    DdeFreeStringHandle(m->instanceId, topic->name);
    // Only the handles are released. The System topic's array belongs to the manager, and other
    // topics have no items, so the loop does nothing for them.
    for (int i = 0; i < topic->itemCount; i++) {
        if (topic->items[i].name) DdeFreeStringHandle(m->instanceId, topic->items[i].name);
        topic->items[i].name = nullptr;
    }
    OSfree(topic);
}

// A client's conversation context is accepted when it asks for what the
// server speaks. The record's size is not compared: Win64 gives 36, and a
// context always arrives; a wide client names code page 1200, and DDEML
// converts its strings and execute texts for us.
bool _contextAccepted(_SXLDDEMGR *m, const CONVCONTEXT *cc)
{
    const CONVCONTEXT &own = m->conversationContext;
    // A missing context stands for the default one, which the server takes as long as it asks for
    // no security and speaks ANSI.
    if (!cc) return own.dwSecurity == 0 && own.iCodePage == CP_WINANSI;
    return cc->wFlags == own.wFlags && (cc->iCodePage == own.iCodePage || cc->iCodePage == DDE_CP_UNICODE) &&
           cc->dwSecurity == own.dwSecurity;
}

// Copies the command into a local buffer, which the callback may change in place, and turns the
// callback's result into DDEML's acknowledgement.
HDDEDATA _execute(_SXLDDEMGR *m, const DdeCall *call)
{
    // A command that does not fit is refused whole: cutting it would run
    // another command than the client sent.
    DWORD size = DdeGetData(call->data, nullptr, 0, 0);
    if (size > DDE_EXECUTE_SIZE) return (HDDEDATA)(intptr_t)DDE_FNOTPROCESSED;
    char command[DDE_EXECUTE_SIZE];
    DWORD got = DdeGetData(call->data, (LPBYTE)command, sizeof command, 0);
    if (got >= sizeof command) got = sizeof command - 1;
    command[got] = 0;
    if (strlen(command) >= DDE_EXECUTE_SIZE) return (HDDEDATA)(intptr_t)DDE_FNOTPROCESSED;
    DdeTopic *t = _findTopic(m, call->string1);
    intptr_t result = 0;
    if (m->executeCallback)
        result = m->executeCallback(m, call->conversation, t ? t->data : 0, call->string1, command, m->executeData);
    // Without a callback the result stays 0 and the command is reported as not processed. DDEML
    // expects flags here, which is why they are cast to a data handle.
    return (HDDEDATA)(intptr_t)(result ? DDE_FACK : DDE_FNOTPROCESSED);
}

// A topic with items answers from its handlers alone: an unknown item gives NULL and the request
// callback is not asked. Only topics without items reach that callback.
HDDEDATA _request(_SXLDDEMGR *m, const DdeCall *call)
{
    DdeTopic *t = _findTopic(m, call->string1);
    if (!t) return nullptr;
    if (t->items) {
        HDDEDATA result = nullptr;
        for (int i = 0; i < t->itemCount; i++) {
            if (DdeCmpStringHandles(t->items[i].name, call->string2) != 0) continue;
            result = t->items[i].handler ? t->items[i].handler(m, call) : nullptr;
        }
        return result;
    }
    if (!m->requestCallback) return nullptr;
    return m->requestCallback(m, call->conversation, t->data, call->string1, call->string2, call->format,
                              m->requestData);
}

HDDEDATA CALLBACK _ddeCallback(UINT type, UINT format, HCONV conversation, HSZ string1, HSZ string2,
                               HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2)
{
    // NULL until SXLDDENEWMGR has published a manager and again once SXLDDEDESTROYMGR has cleared
    // it; transactions arriving then are ignored.
    _SXLDDEMGR *m = _ddeManager;
    if (!m) return nullptr;
    DdeCall call = {type, format, conversation, string1, string2, data, data1, data2};
    // These two notices are handled ahead of the format test because they concern the conversation
    // and not its data.
    switch (type) {
    case XTYP_CONNECT_CONFIRM:
        // Counted here and not at XTYP_CONNECT, which only asks whether a conversation may start.
        m->serverConversations++;
        return nullptr;
    case XTYP_DISCONNECT: {
        CONVINFO info = {};
        info.cb = sizeof info;
        // The client end of a conversation is left out: its count drops in
        // SXLDDEDESTROYCLIENTCONV.
        if (!DdeQueryConvInfo(conversation, (DWORD)QID_SYNC, &info) || (info.wStatus & ST_CLIENT)) return nullptr;
        // Runs before the count drops, so the callback still sees this conversation counted. The
        // topic's data is read before the call, which leaves the callback free to close the topic.
        if (m->disconnectCallback) {
            DdeTopic *t = _findTopic(m, info.hszTopic);
            m->disconnectCallback(m, conversation, t ? t->data : 0, info.hszTopic, m->disconnectData);
        }
        // The test keeps the unsigned count from wrapping from 0 to 65535.
        if (m->serverConversations) m->serverConversations--;
        return nullptr;
    }
    default:
        break;
    }
    // Format 0 means the transaction carries none, as with a connect, and passes. Otherwise only
    // the listed CF_TEXT is let through.
    if (format) {
        bool known = false;
        for (const DdeFormat &f : m->formats) known = known || f.format == format;
        if (!known) return nullptr;
    }
    switch (type) {
    case XTYP_EXECUTE:
        return _execute(m, &call);
    case XTYP_CONNECT:
        if (!_contextAccepted(m, (const CONVCONTEXT *)data1)) return nullptr; // FALSE: refused
        if (!m->connectCallback) return (HDDEDATA)(intptr_t)TRUE;
        // The callback accepts with 0 while DDEML wants TRUE, hence the comparison. The service
        // goes first, although DDEML delivers it as string2.
        return (HDDEDATA)(intptr_t)(m->connectCallback(m, string2, string1, m->connectData) == 0);
    case XTYP_REQUEST:
        return _request(m, &call);
    default:
        return nullptr;
    }
}

} // namespace

HINSTANCE _SXLDDEprogramInstance(_SXLDDEMGR *m) { return m ? m->programInstance : nullptr; }

extern "C" {

// Each step relies on the one before: the string handles need the DDEML instance, and the System
// topic needs its items filled in. The service name is not registered here; that waits for
// SXLDDEOPENSERVICE.
_SXLDDEMGR *SXLDDENEWMGR(HINSTANCE programInstance)
{
    if (!programInstance) return _SXLfailNull<_SXLDDEMGR>(SXL_STATUS_BAD_ARGUMENT);
    // Must start at 0, which asks DdeInitialize for a new instance; another value would name an
    // existing one.
    DWORD id = 0;
    // The system's DDE library refused: no manager can be made.
    if (DdeInitializeA(&id, _ddeCallback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR)
        return _SXLfailNull<_SXLDDEMGR>(SXL_STATUS_GUI);
    _SXLDDEMGR *m = (_SXLDDEMGR *)OScalloc(sizeof(_SXLDDEMGR));
    if (!m) {
        OSfree(m);
        DdeUninitialize(id);
        return _SXLfailNull<_SXLDDEMGR>(SXL_STATUS_MEMORY);
    }
    m->instanceId = id;
    for (int i = 0; i < DDE_SYSTEM_ITEMS; i++) {
        m->systemItems[i].name = DdeCreateStringHandleA(id, kSystemItemNames[i], CP_WINANSI);
        m->systemItems[i].nameLength = (uint16_t)strlen(kSystemItemNames[i]);
        m->systemItems[i].handler = kSystemItemHandlers[i];
    }
    HSZ system = DdeCreateStringHandleA(id, "System", CP_WINANSI);
    _newTopic(m, system, m->systemItems, DDE_SYSTEM_ITEMS, 0);
    // _newTopic took its own hold, so this one can go.
    DdeFreeStringHandle(id, system);
    m->formats[0] = {CF_TEXT, "TEXT"};
    m->conversationContext.cb = sizeof(CONVCONTEXT);
    // The flags and the security value keep the zeros of the allocation, which _contextAccepted
    // relies on.
    m->conversationContext.iCodePage = CP_WINANSI;
    // Installed as defaults; a later call of an SXLDDEADDSERVER function replaces them, as each
    // kind has a single slot.
    SXLDDEADDSTDCALLBACKS(m);
    // From here on _ddeCallback serves this manager, in place of any made earlier.
    _ddeManager = m;
    m->programInstance = programInstance;
    m->clientTimeout = DDE_CLIENT_TIMEOUT;
    return m;
}

void SXLDDEDESTROYMGR(_SXLDDEMGR *m)
{
    if (!m || !m->instanceId) return;
    // The service and the topics go first because releasing their string handles needs the live
    // instance.
    SXLDDECLOSEALLSERVICES(m);
    while (m->topics) _removeTopic(m, m->topics);
    // Kept aside because the manager is freed before DDEML is shut down. The static pointer is
    // cleared before that, so a callback during the shutdown finds no manager instead of freed
    // memory.
    DWORD id = m->instanceId;
    if (_ddeManager == m) _ddeManager = nullptr;
    OSfree(m);
    DdeUninitialize(id);
}

int SXLDDEADDSTDCALLBACKS(_SXLDDEMGR *m)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    SXLDDEADDSERVERCONVCALLBACKS(m, QORDDESERVEROPENCONVCALLBACK, QORDDESERVERCLOSECONVCALLBACK, 0);
    SXLDDEADDSERVEREXECUTECALLBACK(m, QORDDESERVEREXECUTECALLBACK, 0);
    SXLDDEADDSERVERREQUESTCALLBACK(m, QORDDESERVERREQUESTCALLBACK, 0);
    return 0;
}

// Both callbacks get the same data. Either may be NULL: without connect, each client with an
// accepted context gets in; without disconnect, only the count changes.
int SXLDDEADDSERVERCONVCALLBACKS(_SXLDDEMGR *m, SxlDdeConnectFn connect, SxlDdeDisconnectFn disconnect,
                                 intptr_t data)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    m->connectCallback = connect;
    m->connectData = data;
    m->disconnectCallback = disconnect;
    m->disconnectData = data;
    return 0;
}

int SXLDDEADDSERVEREXECUTECALLBACK(_SXLDDEMGR *m, SxlDdeExecuteFn execute, intptr_t data)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    m->executeCallback = execute;
    m->executeData = data;
    return 0;
}

// Consulted only for topics opened without items, so the System topic never reaches it.
int SXLDDEADDSERVERREQUESTCALLBACK(_SXLDDEMGR *m, SxlDdeRequestFn request, intptr_t data)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    m->requestCallback = request;
    m->requestData = data;
    return 0;
}

int SXLDDEOPENSERVICE(_SXLDDEMGR *m, _SXLCONTEXT *context, const char *service)
{
    if (!m || !context) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!service || !service[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    m->context = context;
    if (m->serviceName) return _SXLfail(SXL_STATUS_BAD_ARGUMENT); // the manager serves one service
    HSZ name = DdeCreateStringHandleA(m->instanceId, service, CP_WINANSI);
    if (!name) return _SXLfail(SXL_STATUS_GUI);
    m->serviceName = name;
    if (!DdeNameService(m->instanceId, name, nullptr, DNS_REGISTER)) {
        // Undone completely, so a later call can try again with the same or another name.
        DdeFreeStringHandle(m->instanceId, name);
        m->serviceName = nullptr;
        return _SXLfail(SXL_STATUS_GUI);
    }
    return 0;
}

int SXLDDECLOSEALLSERVICES(_SXLDDEMGR *m)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    // A NULL name unregisters every service name of the instance, so this does not depend on
    // serviceName being set.
    DdeNameService(m->instanceId, nullptr, nullptr, DNS_UNREGISTER);
    if (m->serviceName) DdeFreeStringHandle(m->instanceId, m->serviceName);
    // Cleared so that SXLDDEOPENSERVICE accepts a new service.
    m->serviceName = nullptr;
    return 0;
}

int SXLDDEOPENSERVERTOPIC(_SXLDDEMGR *m, HSZ topic, intptr_t data)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!topic) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    DdeTopic *t = _findTopic(m, topic);
    if (t) {
        // A repeated open only adds to the count: the topic keeps the data of its first open, and
        // the data passed now is dropped.
        t->openCount++;
        return 0;
    }
    return _newTopic(m, topic, nullptr, 0, data) ? 0 : _SXLfail(SXL_STATUS_MEMORY);
}

// Gives the opens that remain. A topic opened three times returns 2, 1 and then 0, and only the
// last close removes it.
int SXLDDECLOSESERVERTOPIC(_SXLDDEMGR *m, HSZ topic)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!topic) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    DdeTopic *t = _findTopic(m, topic);
    if (!t) return _SXLfail(SXL_STATUS_NOT_FOUND);
    int left = --t->openCount;
    if (left <= 0) {
        _removeTopic(m, t);
        left = 0;
    }
    return left;
}

int SXLDDEISSERVERTOPICDEFINED(_SXLDDEMGR *m, HSZ topic)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!topic) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    return _findTopic(m, topic) ? 0 : _SXLfail(SXL_STATUS_NOT_FOUND);
}

intptr_t SXLDDEINQSERVERTOPICBOOK(_SXLDDEMGR *m, HSZ topic)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE, 0);
    if (!topic) return _SXLfail(SXL_STATUS_BAD_ARGUMENT, 0);
    DdeTopic *t = _findTopic(m, topic);
    // A topic opened with data 0 also gives 0, so the value alone does not prove that the topic is
    // missing.
    return t ? t->data : _SXLfail(SXL_STATUS_NOT_FOUND, 0);
}

uint32_t SXLDDEINQMGRIDINST(_SXLDDEMGR *m) { return m ? m->instanceId : 0; }
_SXLCONTEXT *SXLDDEINQMGRCONTEXT(_SXLDDEMGR *m) { return m ? m->context : nullptr; }
int SXLDDEINQSERVERCONVCOUNT(_SXLDDEMGR *m) { return m ? m->serverConversations : 0; }
int SXLDDEINQCLIENTCONVCOUNT(_SXLDDEMGR *m) { return m ? m->clientConversations : 0; }

HCONV SXLDDENEWCLIENTCONV(_SXLDDEMGR *m, const char *service, const char *topic)
{
    if (!m) return _SXLfailNull<HCONV__>(SXL_STATUS_BAD_HANDLE);
    if (!service || !topic) return _SXLfailNull<HCONV__>(SXL_STATUS_BAD_ARGUMENT);
    HSZ s = DdeCreateStringHandleA(m->instanceId, service, CP_WINANSI);
    HSZ t = DdeCreateStringHandleA(m->instanceId, topic, CP_WINANSI);
    HCONV c = (s && t) ? DdeConnect(m->instanceId, s, t, nullptr) : nullptr;
    // The names are needed only for connecting, so they are released before the outcome is looked
    // at, on success and failure alike.
    if (s) DdeFreeStringHandle(m->instanceId, s);
    if (t) DdeFreeStringHandle(m->instanceId, t);
    if (!c) return _SXLfailNull<HCONV__>(SXL_STATUS_GUI); // no server of the service and topic answered
    m->clientConversations++;
    return c;
}

HDDEDATA SXLDDEREQUESTCLIENTITEM(_SXLDDEMGR *m, HCONV conversation, const char *item)
{
    if (!m || !conversation) return _SXLfailNull<HDDEDATA__>(SXL_STATUS_BAD_HANDLE);
    if (!item) return _SXLfailNull<HDDEDATA__>(SXL_STATUS_BAD_ARGUMENT);
    HSZ i = DdeCreateStringHandleA(m->instanceId, item, CP_WINANSI);
    if (!i) return _SXLfailNull<HDDEDATA__>(SXL_STATUS_GUI);
    // Blocks until the answer arrives or clientTimeout milliseconds pass. The data handle goes to
    // the caller, who has to free it through DDEML.
    HDDEDATA d = DdeClientTransaction(nullptr, 0, conversation, i, CF_TEXT, XTYP_REQUEST, m->clientTimeout, nullptr);
    DdeFreeStringHandle(m->instanceId, i);
    return d ? d : _SXLfailNull<HDDEDATA__>(SXL_STATUS_GUI); // refused, or no answer in time
}

int SXLDDEEXECUTECLIENTCOMMAND(_SXLDDEMGR *m, HCONV conversation, const char *command)
{
    if (!m || !conversation) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!command) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    DWORD result = 0;
    // The length includes the terminating zero, so "[a()]" is sent as 6 bytes. A server of this
    // kind takes at most 1024, which leaves 1023 characters for the command.
    HDDEDATA d = DdeClientTransaction((LPBYTE)command, (DWORD)strlen(command) + 1, conversation, nullptr, CF_TEXT,
                                      XTYP_EXECUTE, m->clientTimeout, &result);
    // Not taken by the server, or no answer in time.
    if (!d || !(LOWORD(result) & DDE_FACK)) return _SXLfail(SXL_STATUS_GUI);
    return 0;
}

int SXLDDESETCLIENTTIMEOUT(_SXLDDEMGR *m, uint32_t milliseconds)
{
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    // Holds for later requests and executes; a transaction already waiting keeps the timeout it
    // was started with.
    m->clientTimeout = milliseconds;
    return 0;
}

void SXLDDEDESTROYCLIENTCONV(_SXLDDEMGR *m, HCONV conversation)
{
    if (!m || !conversation) return;
    // The handle is dead after this and must not be used again.
    DdeDisconnect(conversation);
    if (m->clientConversations) m->clientConversations--;
}

// Copies the handle's text to a local buffer first, because the parser cuts its input in place.
// Even when the result is -1, *fn can hold a partly read call that the caller has to free.
int SXLDDEPARSEHSZFUNCTION(_SXLDDEMGR *m, HSZ text, _SXLDDEFUNCTION **fn)
{
    if (fn) *fn = nullptr;
    if (!m) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!fn) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    char buffer[DDE_NAME_SIZE];
    _query(m, text, buffer, sizeof buffer);
    char *rest = nullptr;
    int result = _SXLDDEparse(buffer, fn, &rest);
    // The text has to be exactly one call: "a(b)c" parses, but the "c" left in rest turns the
    // result into -1. Blanks after the right parenthesis are already skipped by the parser.
    if (result == 0 && rest && *rest) result = -1;
    if (result != 0) _SXLsetStatus(SXL_STATUS_BAD_ARGUMENT); // not one function call
    return result;
}

} // extern "C"
