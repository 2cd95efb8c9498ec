// A DDE server for tests of the reader's client side, on DDEML alone:
//   ddepeer SERVICE TOPIC ITEM TEXT READYFILE
// serves TOPIC of SERVICE; a request for ITEM answers TEXT, every execute is
// answered "not processed" except "quit", which ends the program. READYFILE is
// created once the service is registered. Ends by itself after 60 seconds.
#include <windows.h>

#include <ddeml.h>

#include <cstdio>
#include <cstring>

namespace {

DWORD _instance = 0;
HSZ _service, _topic, _item;
const char *_text = "";

HDDEDATA CALLBACK _callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT:
        return (HDDEDATA)(intptr_t)(DdeCmpStringHandles(hsz1, _topic) == 0);
    case XTYP_REQUEST:
        if (format == CF_TEXT && DdeCmpStringHandles(hsz2, _item) == 0)
            return DdeCreateDataHandle(_instance, (LPBYTE)_text, (DWORD)strlen(_text) + 1, 0, hsz2, CF_TEXT, 0);
        return nullptr;
    case XTYP_EXECUTE: {
        char command[64] = "";
        DdeGetData(data, (LPBYTE)command, sizeof command - 1, 0);
        if (strcmp(command, "quit") == 0) PostQuitMessage(0);
        return (HDDEDATA)DDE_FNOTPROCESSED;
    }
    default:
        return nullptr;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: ddepeer SERVICE TOPIC ITEM TEXT READYFILE\n");
        return 2;
    }
    if (DdeInitializeA(&_instance, _callback, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0) != DMLERR_NO_ERROR)
        return 3;
    _service = DdeCreateStringHandleA(_instance, argv[1], CP_WINANSI);
    _topic = DdeCreateStringHandleA(_instance, argv[2], CP_WINANSI);
    _item = DdeCreateStringHandleA(_instance, argv[3], CP_WINANSI);
    _text = argv[4];
    if (!DdeNameService(_instance, _service, nullptr, DNS_REGISTER)) return 4;
    FILE *ready = fopen(argv[5], "w");
    if (ready) fclose(ready);
    SetTimer(nullptr, 0, 60000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageA(&msg);
    }
    DdeNameService(_instance, nullptr, nullptr, DNS_UNREGISTER);
    DdeUninitialize(_instance);
    return 0;
}
