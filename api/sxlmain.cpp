// Options of a context, INI values, and the main window as it stands for now:
// a plain frame titled "Sorvanix" with no collection window, and the message
// loop of the GUI object.
#include <cstring>

#include "api/sxlctx.h"
#include "core/hash.h"
#include "core/ini.h"
#include "core/os.h"
#ifdef _WIN32
#include "app/mainframe/appframe.h"
#endif

namespace {

// Options that hold texts, interned in the context.
bool _SXLisTextOption(int id) { return id == 0 || id == 5 || id == 6; }

#ifdef _WIN32
// The main frame's events until the full main-window API answers them: a
// close request goes to the application's quit callback.
void _SXLframeEvent(AppFrame *, intptr_t data, int16_t code, intptr_t)
{
    _SXLCONTEXT *context = (_SXLCONTEXT *)data;
    SxlSlot &quit = context->callbacks[SXL_SLOT_QUIT];
    if (code == APPFRAME_EV_CLOSE && quit.fn) quit.fn(context, quit.data, 0, 0, 0, 0);
}
#endif

} // namespace

int SXLREADOPTION(_SXLCONTEXT *, const char *iniName, const char *section, const char *key, char *buffer,
                  int size)
{
    if (!buffer || size <= 0) return -1;
    buffer[0] = '\0';
    char *value = nullptr;
    bool list = key && (strcmp(key, "BOOK_DBASE") == 0 || strcmp(key, "COLLECTION") == 0);
    IniOption table[] = {{key, (int16_t)(list ? INI_LIST : INI_STRING), &value, 0}, {nullptr, 0, nullptr, 0}};
    if (key) INIreadOptions(table, iniName, section, 0);
    if (!value || !value[0]) {
        OSfree(value);
        return -1;
    }
    OSmemset(buffer, 0, (size_t)size);
    strncpy(buffer, value, (size_t)size - 1);
    OSfree(value);
    return 0;
}

void SXLSETOPTION(_SXLCONTEXT *context, int id, intptr_t value)
{
    if (!context || id < 0 || id >= SXL_OPTION_COUNT) return;
    if (_SXLisTextOption(id) && value) value = (intptr_t)HASHput(context->strings, (const char *)value, 1);
    context->options[id] = value;
}

intptr_t SXLGETOPTION(_SXLCONTEXT *context, int id)
{
    if (!context || id < 0 || id >= SXL_OPTION_COUNT) return 0;
    return context->options[id];
}

const char *SXLSETBOOKDATABASES(_SXLCONTEXT *context, const char *list)
{
    if (!context) return nullptr;
    context->bookDatabases = HASHput(context->strings, list ? list : "", 1);
    return context->bookDatabases;
}

int SXLCREATEMAINWINDOW(_SXLCONTEXT *context, const char *, const char *title, const char *bookDatabases,
                        SxlCallback quit, intptr_t data)
{
    if (!context) return -1;
    SXLSETBOOKDATABASES(context, bookDatabases);
    if (!context->mainFrame && context->gui) {
#ifdef _WIN32
        context->mainFrame = APPFRAMEnewMain(context->gui, _SXLframeEvent, (intptr_t)context,
                                             (context->flags & SXL_SPLASH) ? APPFRAME_SPLASH : 0);
        (void)title;
#else
        context->mainFrame = SXLGUInewPlainFrame(context->gui, title ? title : "Sorvanix");
#endif
        if (context->mainFrame) {
            // The notices are owned by the frame from now on.
            HWND owner = context->mainFrame->window();
            for (SxlNotice *n : {context->progressNotice, context->errorNotice, context->confirmNotice})
                if (n) n->owner = owner;
        }
    }
    context->callbacks[SXL_SLOT_QUIT].fn = quit;
    context->callbacks[SXL_SLOT_QUIT].data = data;
    return 0;
}

int SXLMAPMAINWINDOW(_SXLCONTEXT *context)
{
    if (context && context->mainFrame) context->mainFrame->map();
    return 3; // no collection window yet
}

int SXLMAINLOOP(_SXLCONTEXT *context)
{
    if (!context || !context->gui) return 0;
    return SXLGUImessageLoop(context->gui);
}
