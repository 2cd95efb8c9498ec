// "qor-note": the text file of a note in a note window, opened from an
// element or an annotation, saved on the window's request, closed by its
// user or with the view that opened it.
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct _SXLEXREF;

// What the note handler needs of a note window (a Notewin in the win64 build).
class SxlNoteWindow {
public:
    virtual ~SxlNoteWindow() = default;
    virtual void setEditable(bool flag) = 0;
    virtual void setHeader(const char *owner, bool isPublic, const char *book) = 0;
    // True when the existing file was read.
    virtual bool loadFile(const char *path) = 0;
    // True when the text was written (a failure keeps the old file).
    virtual bool saveFile(const char *path) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void toTop() = 0;
};

// Events of a note window: 0 it closes, 1 help topic, 2 application command, 3 save.
enum { SXL_NOTE_EV_CLOSING = 0, SXL_NOTE_EV_HELP = 1, SXL_NOTE_EV_COMMAND = 2, SXL_NOTE_EV_SAVE = 3 };
typedef void (*SxlNoteEventFn)(intptr_t data, int event, intptr_t value);

// A note window titled so (NULL when it cannot be made, and always in the
// portable build unless a test set its own maker).
SxlNoteWindow *SXLGUInewNoteWindow(_SXLCONTEXT *context, const char *title, SxlNoteEventFn events,
                                   intptr_t data);
typedef SxlNoteWindow *(*SxlNoteWindowMaker)(_SXLCONTEXT *context, const char *title, SxlNoteEventFn events,
                                             intptr_t data);
// Replaces the window maker (NULL: the window side's).
void _SXLsetNoteWindowMaker(SxlNoteWindowMaker maker);

enum {
    SXL_NOTE_TAG_ALIVE = 0xEB12,
    SXL_NOTE_TAG_CLOSING = 0xEB11,
    SXL_ERR_NOTE_ATTRIBUTE = 4253, // an attribute is missing (name)
    SXL_BOX_NOTE_UNREAD = 4256,    // the note file cannot be read (path)
    SXL_ERR_NOTE_UNSAVED = 2002    // the note file cannot be written (path)
};

// Invariants: `tag` is SXL_NOTE_TAG_ALIVE twice from creation until the
// close begins; `path` is empty for a read-only note, which is never saved;
// `exref` is NULL once the reference was removed.
struct NoteInstance {
    SxlNoteWindow *window;
    Eid element;
    _SXLVIEW *view;
    _SXLEXREF *exref;
    char path[256];
    uint16_t tag[2];
};

intptr_t _SXLnoteCreate(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element, const char *argument);
intptr_t _SXLnoteActivate(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
intptr_t _SXLnoteClose(_SXLVIEW *view, intptr_t instance, _SXLEXREF *exref, Eid element);
// The note window's events (data is the instance).
void _SXLnoteEvent(intptr_t instance, int event, intptr_t value);
// The user closed the window: the reference goes, then the note closes.
void _SXLnoteClosed(NoteInstance *note);
// The book window's show (1) and hide (0) reach the note window.
void _SXLnoteShowHide(_SXLCONTEXT *context, intptr_t instance, uint8_t flag);
