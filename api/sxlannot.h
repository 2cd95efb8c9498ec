// Annotations of the SXL interface, inside the API: the book-level store of a
// book's annotation files, the note-path rule, the annotation types' handlers
// and the annotation operations of a view. The exports are in api/sxl.h.
#pragma once

#include <cstdint>

#include "api/sxlctx.h"
#include "resources/sxrcmd.h"


// Report numbers of the annotation functions.
enum {
    SXL_ERR_STYLES_DIR = 2005,   // a stylesheet directory that cannot be listed (path)
    SXL_BOX_NO_LINK_VIEW = 2263, // no view shows the element of a link or a go-to
    SXL_ERR_APOSTROPHE = 2267,   // an apostrophe in a target type or value (text)
    SXL_BOX_NO_INLINE = 4251,    // an annotation's target type is no inline type (type)
    SXL_ERR_ADD_ANNOT = 4260,    // an annotation that cannot be added (name)
    SXL_ERR_NO_ANNOT = 4261,     // no such annotation, or its type is not registered
    SXL_BOX_NOT_OWNER = 4267     // another user's annotation cannot be deleted here
};
enum {
    SXL_MSG_PRINT_NAME = 28,     // the print stylesheet's name
    SXL_MSG_ANNOT_OPEN = 307,    // popup item that opens (title, link type, owner)
    SXL_MSG_ANNOT_DELETE = 308,  // popup item that deletes (title, link type)
    SXL_MSG_ANNOT_CONFIRM = 314, // the delete question (link type, title)
    SXL_MSG_ANNOT_MANAGER = 320  // the manager's title (document name)
};
// Annotation scopes of the API.
enum { SXL_SCOPE_PRIVATE = 0, SXL_SCOPE_PUBLIC = 1, SXL_SCOPE_BOTH = 2 };
// Access masks of the annotation set.
enum { SXL_MASK_PUBLIC = 1, SXL_MASK_PRIVATE = 2 };
enum { SXL_EXREF_KEY_SIZE = 3 * 256 + 32, SXL_ANNOT_BUFFER = 256 };

// A stored handler as the function it is (and a function as a stored handler).
template <class F>
inline F _SXLhandler(SxlScriptFn fn)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(fn));
}
template <class F>
inline SxlScriptFn _SXLstored(F fn)
{
    return reinterpret_cast<SxlScriptFn>(reinterpret_cast<void (*)()>(fn));
}

// ---- Book level (api/sxlannot.cpp) ---------------------------------------------------

// Loads the current user's private file and every user's public file of the
// book (per sub-document for a virtual document); 0, or -1 without a set.
int _SXLloadBookAnnotations(_SXLBOOK *book);
// Writes the annotation files after a change at the element: scope 1 or 2 the
// current user's public file, any other scope the private file (a virtual
// document only the sub-document holding the element). 0, or -1 when a file
// could not be written.
int _SXLsaveBookAnnotations(_SXLBOOK *book, Eid element, int scope);
// Adds an annotation of the current user (access 0 for scope 1, else 1) and
// saves, refreshes the managers and rebuilds the views showing the element
// or the second one (0: none). -1 after 2267 for an apostrophe in the target
// type or value (nothing changed), or when the set refuses it.
int _SXLaddAnnotation(_SXLBOOK *book, Eid element, Eid second, const char *title, int scope,
                      const char *linkType, const char *targetType, const char *targetValue);
// Removes the element's n-th annotation (4261 when it has none; the rest
// still runs), saves with the scope, refreshes and rebuilds; 0.
int _SXLremoveNthAnnotation(_SXLBOOK *book, Eid element, int n, int scope);
// Refreshes the managers of the book's views and rebuilds the views whose
// visible range holds the element (0: none).
void _SXLannotationsChanged(_SXLBOOK *book, Eid element);
// Lists the stylesheets of the book into three lists (".V", ".TV", ".PV"
// names without the extension), each ordered: message 27, 26, 28, then the
// rest without regard to case. 0, or -1 after 2005 with the directory.
int _SXLlistStyleSheets(_SXLBOOK *book, Ilist *views, Ilist *tocViews, Ilist *printViews);
// The order of the lists of _SXLlistStyleSheets (context: the context).
int _SXLstyleSheetOrder(intptr_t context, const char *a, void *, const char *b, void *);

// The note file of an annotation's target value ("filename", "owner",
// "genre") for the book: a plain name lies in the owner's folder of the book
// under the public (genre "public") or private ANNOTS folder; an absolute
// name only inside one of the two ANNOTS folders. True with the path and
// whether the current user may edit it; false when there is no acceptable path.
bool _SXLnotePath(_SXLCONTEXT *context, const char *argument, const char *bookName, char *path, int size,
                  bool *editable);
// The key of a launched annotation in the book's external references, made
// of the three fields so that no two annotations share one.
void _SXLexrefKey(char (&key)[SXL_EXREF_KEY_SIZE], const char *owner, const char *title, Eid element);

// The annotation types' handlers (bookmark, hyperlink, note): create fills
// the target type and value (SXL_ANNOT_BUFFER bytes each); non-zero opens the
// new annotation. Delete removes a note's file when the note-path rule
// accepts it.
intptr_t _SXLannotCreate(_SXLBOOK *book, intptr_t data, const char *name, int16_t isPublic, Eid element,
                         char *type, char *argument, _SXLVIEW *view);
intptr_t _SXLannotDelete(_SXLBOOK *book, intptr_t data, Eid element, int16_t isPublic, const char *argument);

// ---- A view's annotation operations (api/sxlannotview.cpp) -----------------------------

// View events 8 to 13 and commands 147, 476, 477, 488 of the view dispatcher:
// true when the event was an annotation event (and was handled).
bool _SXLannotViewEvent(_SXLVIEW *view, int event, intptr_t a, intptr_t b);
bool _SXLannotViewCommand(_SXLVIEW *view, int command);
int _SXLlaunchNthAnnotation(_SXLVIEW *view, Eid element, int16_t n);
int _SXLdeleteNthAnnotation(_SXLBOOK *book, Eid element, int16_t n);
void _SXLconfirmAnnotationDelete(int16_t n);
void _SXLannotActivated(_SXLVIEW *view, Eid element, int16_t count);
void _SXLannotObjectCommands(_SXLVIEW *view, uint8_t mark);
void _SXLannotManagerAction(_SXLVIEW *view, int action, const char *title, const char *owner, Eid element,
                            int32_t *out);
void _SXLannotManagerClosed(_SXLVIEW *view);
// A choice of the annotation-mark popup (SXL_ANNOT_MENU_*, n from 1).
void _SXLannotMenuChosen(_SXLVIEW *view, int action, int n);
// Forgets the dialog state of a view that goes away.
void _SXLannotForgetView(_SXLVIEW *view);
