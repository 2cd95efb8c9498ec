// Notices: a message (caption, text, detail, kind, icon type and button set)
// shown as a message box or, for a long operation the user may stop, as the
// modeless Cancel dialog; the answer goes to a result callback. The API
// context's standard notices are PnoticeBox objects.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/dlog.h"

class Pg;
class Pwin;
class DlogCancel;

enum {
    NOTICE_KIND_STANDARD = 4096,
    NOTICE_TEXT_SIZE = 100
};
#define NOTICE_CAPTION "Sorvanix"
#define NOTICE_CANCEL_TEMPLATE "DlogCancel"

// The answer handed to a notice's callback. code: 1 OK or Yes, 2 Cancel or
// closed, 4 No.
struct NoticeResult {
    void *source;     // NULL from a message box, the notice from the Cancel dialog
    int16_t code;
    char text[NOTICE_TEXT_SIZE]; // empty from a box; the Cancel dialog leaves it empty too
    uint8_t byBox;
};
// The callback's result is what show returns for a box.
typedef int (*NoticeFn)(NoticeResult *result, intptr_t data);

class Pnotice {
public:
    Pg *g = nullptr;
    Pwin *owner = nullptr;
    NoticeResult result = {};
    char *caption = nullptr, *text = nullptr, *detail = nullptr;
    int16_t detailCode = -1;
    int16_t kind = 0;
    int16_t type = 0;
    int16_t buttons = 0;
    DlogCancel *cancel = nullptr;

    // An empty text; the caption copied ("Sorvanix" without one).
    Pnotice(Pg *g, int32_t unused, const char *caption, int kind, int type, int32_t buttons, Pwin *owner);
    Pnotice(const Pnotice &) = delete;
    Pnotice &operator=(const Pnotice &) = delete;

    // ---- Virtual slots ----------------------------------------------------------
    // The numbered text of the message file (not cached) through setText.
    virtual void setTextById(int number);
    // A copy replaces the text; NULL, empty or a failed copy leaves it.
    virtual void setText(const char *text);
    // The detail text (as setText) and its code.
    virtual void setDetail(const char *text, int code);
    // Frees the texts and closes a Cancel dialog still up.
    virtual ~Pnotice();

    // Shows the notice. A box's answer goes to the callback, whose result is
    // returned (the answer code without a callback); 0 when nothing was shown
    // or the Cancel dialog was opened (its answer comes later).
    int show(NoticeFn fn, intptr_t data);
    // Deletes the Cancel dialog shown by this notice, if any.
    void closeCancel();
};

class PnoticeBox : public Pnotice {
public:
    PnoticeBox(Pg *g, int32_t unused, const char *caption, int type, int32_t buttons, Pwin *owner);
};

// The modeless Cancel dialog of a notice: its owner is disabled while it is up.
class DlogCancel : public DlogMgr {
public:
    HWND owner = nullptr;
    NoticeFn callback = nullptr;
    NoticeResult result = {};
    intptr_t data = 0;

    DlogCancel(int *status, Pg *g, HWND owner, Pnotice *notice, NoticeFn fn, intptr_t data);
    // Ends the dialog and enables the owner again.
    ~DlogCancel() override;
    // IDCANCEL: code 2 to the callback; 1. Other commands 0.
    INT_PTR onCommand(Pmsg m) override;
};
