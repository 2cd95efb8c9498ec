// The note editor: an MDI child with a two-line header (owner and book) over
// a plain multi-line edit. It loads and saves the note's file on its owner's
// request and reports save and close to the owner's callback; read-only it
// also shows the error log of a run.
#pragma once

#include <windows.h>

#include <cstdint>

#include "api/sxlgui.h"
#include "winframe/frame.h"
#include "resources/sxrcmd.h"

class Pcatalog;
class Notewin;

enum {
    NOTEWIN_FIRST_STRING = 3101,
    NOTEWIN_LAST_STRING = 3112,
    NOTEWIN_EDIT_ID = 6,
    NOTEWIN_LABEL_MAX = 63,
    NOTEWIN_DEFAULT_WIDTH = 200,   // the size without a stored placement
    NOTEWIN_DEFAULT_HEIGHT = 120
};
// Events of the note callback: closing, help asked for (F1; the value is the
// topic), a command the window does not handle (the value is its id), save.
enum { NOTEWIN_EVENT_CLOSING = 0, NOTEWIN_EVENT_HELP = 1, NOTEWIN_EVENT_COMMAND = 2, NOTEWIN_EVENT_SAVE = 3 };
// The help topic of the note editor.
#define NOTEWIN_HELP_TOPIC "bNoteIntro"

typedef void (*NotewinCallback)(Notewin *window, int event, intptr_t data, intptr_t value);

// Invariants: `edit` exists only while `hwnd` does; `modified` is set by
// typing, clear and insert and cleared by load and save; `closing` is set
// only inside WM_CLOSE handling and the destructor.
class Notewin : public MdiChild {
public:
    NotewinCallback callback;
    intptr_t callbackData = 0;
    uint8_t editable = 1;
    HFONT headerFont = nullptr;
    HWND edit = nullptr;
    int32_t lineHeight = 0, labelWidth = 0, headerHeight = 0;
    char labels[2][NOTEWIN_LABEL_MAX + 1] = {};
    char values[2][NOTEWIN_LABEL_MAX + 1] = {};
    uint8_t modified = 0, closing = 0;
    Pcatalog *catalog = nullptr;

    // The window (made visible by the owner); without the catalog the
    // object has no window.
    Notewin(Pg *g, MdiFrame *frame, const char *className, const char *noteName, NotewinCallback callback);
    ~Notewin() override;

    void setHeader(const char *owner, bool isPublic, const char *book);
    void setEditable(bool flag);
    // True when the existing plain file was read into the edit.
    bool loadFile(const char *path);
    // True when the text was written (safe save: a failure keeps the old file).
    bool saveFile(const char *path);
    void clearText();
    void insertText(const char *text);
    // A heap copy of the whole text (OSfree), NULL without an edit.
    char *getText();
    // The save question: false when the answer was Cancel.
    bool askSave();

    LRESULT dispatch(Pmsg m) override;
    LRESULT onClose(Pmsg m) override;
    LRESULT onCommand(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
};

// The error log of a run in a read-only note window: each report is
// appended at the end; the log is never offered for saving.
class NotewinLog : public SxlLogWindow {
public:
    Notewin *window;
    explicit NotewinLog(Notewin *w);
    void insertText(const char *text) override;
};
