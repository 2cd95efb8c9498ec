// The note inline type: a note's file in a note window.
#include "api/sxlnoteh.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "bookstore/et.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/os.h"

namespace {

// Opens a note's text file in a window and ties that window's life to a NoteInstance.
// _SXLnoteCreate reads the attributes, resolves the path, makes the window and returns the
// instance as an integer handle. The window sends its events back with that handle through
// _SXLnoteEventThunk to _SXLnoteEvent, which saves, forwards commands or closes. The later entry
// points check the instance's tag pair before acting, and both ways of closing end in
// _SXLnoteClose, which deletes the window and frees the instance.
enum { NOTE_TEXT = 64 };

SxlNoteWindowMaker _sxlNoteMaker = nullptr;

bool _SXLisAlive(const NoteInstance *n) { return n->tag[0] == SXL_NOTE_TAG_ALIVE && n->tag[1] == SXL_NOTE_TAG_ALIVE; }

// Makes the directory of a file path with its parents.
void _SXLmakeParent(const char *path)
{
    std::string dir = path;
    // Either separator counts: for "notes/a/b.txt" the cut is 7 and "notes/a" is made. A bare file
    // name, or a file directly under the root, leaves nothing to make.
    size_t cut = dir.find_last_of("\\/");
    if (cut == std::string::npos || cut == 0) return;
    dir.resize(cut);
    OSmakeDirs(dir.c_str());
}

void _SXLnoteEventThunk(intptr_t data, int event, intptr_t value) { _SXLnoteEvent(data, event, value); }

} // namespace

void _SXLsetNoteWindowMaker(SxlNoteWindowMaker maker) { _sxlNoteMaker = maker; }

intptr_t _SXLnoteCreate(_SXLVIEW *view, intptr_t, _SXLEXREF *exref, Eid element, const char *argument)
{
    if (!view || !view->book || !view->book->context) return 0;
    _SXLBOOK *b = view->book;
    _SXLCONTEXT *c = b->context;
    NoteInstance *n = (NoteInstance *)OScalloc(sizeof(NoteInstance));
    if (!n) {
        ERRreport(c->err, SXL_ERR_MEMORY, "note script");
        return 0;
    }
    if ((c->flags & SXL_IN_FRAME) && !c->mainFrame && !_sxlNoteMaker) {
        ERRreport(c->err, SXL_ERR_NO_MAIN_FRAME);
        OSfree(n);
        return 0;
    }
    n->view = view;
    n->element = element;
    n->exref = exref;
    // Set before the maker receives n as its event data, because _SXLnoteEvent ignores an instance
    // without these tags.
    n->tag[0] = n->tag[1] = SXL_NOTE_TAG_ALIVE;
    if (!argument) argument = "";
    char title[NOTE_TEXT] = "", file[NOTE_TEXT] = "", owner[NOTE_TEXT] = "", genre[NOTE_TEXT] = "";
    ATTRgetValue(argument, "title", title, sizeof title, CHARlower);
    ATTRgetValue(argument, "filename", file, sizeof file, CHARlower);
    ATTRgetValue(argument, "owner", owner, sizeof owner, CHARlower);
    ATTRgetValue(argument, "genre", genre, sizeof genre, CHARlower);
    if (!file[0]) {
        _SXLerrorBox(c, SXL_ERR_NOTE_ATTRIBUTE, "filename");
        OSfree(n);
        return 0;
    }
    // The path stays inside the ANNOTS folders; only the current user's
    // own note may be written.
    bool pathEditable = false;
    if (!_SXLnotePath(c, argument, ETgetBookName(b->book, element), n->path, sizeof n->path, &pathEditable)) {
        _SXLerrorBox(c, SXL_BOX_NOTE_UNREAD, file);
        OSfree(n);
        return 0;
    }
    // Both conditions are needed: the path rules must allow writing, and the owner must equal the
    // user name exactly, case included.
    bool editable = pathEditable && !strcmp(owner, OSuserName());
    if (editable && !OSisAbsolute(file)) _SXLmakeParent(n->path);
    // Title "Plan" with owner "user1" gives "Plan (user1)"; without an owner the title stands
    // alone.
    std::string caption = owner[0] ? std::string(title) + " (" + owner + ")" : std::string(title);
    SxlNoteWindowMaker maker = _sxlNoteMaker ? _sxlNoteMaker : SXLGUInewNoteWindow;
    n->window = maker(c, caption.c_str(), _SXLnoteEventThunk, (intptr_t)n);
    if (!n->window) {
        OSfree(n);
        return 0;
    }
    n->window->setEditable(editable);
    n->window->setHeader(owner, !strcmp(genre, "public"), b->title ? b->title : ETgetBookName(b->book, element));
    // A file type other than 1 skips loading silently, and a failed load shows a box; in both
    // cases the note still opens.
    if (OSfileType(n->path) == 1 && !n->window->loadFile(n->path)) _SXLerrorBox(c, SXL_BOX_NOTE_UNREAD, n->path);
    // Must follow the load, which needs the path. The empty path is what later makes the save
    // event do nothing.
    if (!editable) n->path[0] = '\0';
    if (exref) exref->showHide = _SXLnoteShowHide;
    n->window->show();
    return (intptr_t)n;
}

intptr_t _SXLnoteActivate(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    NoteInstance *n = (NoteInstance *)instance;
    if (n && _SXLisAlive(n) && n->window) {
        n->window->show();
        n->window->toTop();
    }
    return 0;
}

intptr_t _SXLnoteClose(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    NoteInstance *n = (NoteInstance *)instance;
    if (!n || !_SXLisAlive(n)) return 0;
    // The tags change before the window is deleted, so a closing event sent during the deletion is
    // ignored and the note is not freed twice.
    n->tag[0] = n->tag[1] = SXL_NOTE_TAG_CLOSING;
    SxlNoteWindow *w = n->window;
    n->window = nullptr;
    delete w;
    _SXLBOOK *b = n->view ? n->view->book : nullptr;
    _SXLCONTEXT *c = b ? b->context : nullptr;
    // The application hears of the closing after the window is gone but before the instance is
    // freed, since the view is read from it.
    if (c) _SXLcall(c, SXL_SLOT_NOTE_CLOSED, (intptr_t)b, (intptr_t)n->view, 0, 0);
    n->tag[0] = n->tag[1] = 0;
    OSfree(n);
    return 0;
}

void _SXLnoteClosed(NoteInstance *n)
{
    if (!n || !_SXLisAlive(n)) return;
    _SXLEXREF *x = n->exref;
    n->exref = nullptr;
    if (x) _SXLremoveExref(n->view, x);
    _SXLnoteClose(n->view, (intptr_t)n, nullptr, n->element);
}

void _SXLnoteEvent(intptr_t instance, int event, intptr_t value)
{
    NoteInstance *n = (NoteInstance *)instance;
    if (!n || !_SXLisAlive(n)) return;
    _SXLCONTEXT *c = n->view && n->view->book ? n->view->book->context : nullptr;
    switch (event) {
    case SXL_NOTE_EV_CLOSING:
        // This deletes the window inside its own event, so a window must not touch itself after
        // sending it.
        _SXLnoteClosed(n);
        return;
    case SXL_NOTE_EV_HELP:
        if (c) _SXLhelpTopic(c, (const char *)value);
        return;
    case SXL_NOTE_EV_COMMAND:
        if (c) _SXLcall(c, SXL_SLOT_COMMAND, value, (intptr_t)n->view, (intptr_t)SXLINQGUI(c), 0);
        return;
    case SXL_NOTE_EV_SAVE:
        // The save is tried even without a context; the context only decides whether a failure can
        // be reported.
        if (n->path[0] && n->window && !n->window->saveFile(n->path) && c)
            ERRreport(c->err, SXL_ERR_NOTE_UNSAVED, (const char *)n->path);
        return;
    default:
        return;
    }
}

void _SXLnoteShowHide(_SXLCONTEXT *, intptr_t instance, uint8_t flag)
{
    NoteInstance *n = (NoteInstance *)instance;
    if (!n || !_SXLisAlive(n) || !n->window) return;
    if (flag)
        n->window->show();
    else
        n->window->hide();
}
