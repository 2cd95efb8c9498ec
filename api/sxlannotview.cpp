// Annotations in a view: asking for and naming a new annotation (a hyperlink
// in two steps), launching one into an external reference, the popup of an
// annotation mark, deletion after confirmation and an owner check, the
// object commands, the annotation manager and the exported view functions.
// The view's windows are reached through SxlAnnotHost; the files and the
// book-level add and remove are api/sxlannot.cpp's.
#include <cstring>
#include <string>

#include "api/sxlannot.h"
#include "api/sxlannothost.h"
#include "api/sxlview.h"
#include "api/sxlexref.h"
#include "api/sxllaunch.h"
#include "bookstore/annot.h"
#include "bookstore/etnav.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "style/sty.h"

namespace {

// The dialog state, one per program. Invariant: `pending` is -1 except
// between a confirmation request and the confirmed deletion.
struct SxlAnnotDialog {
    // The view and element the current dialog, popup or confirmation is about. They are written
    // before the question is put, because the answer arrives later without them. The pointers are
    // borrowed; _SXLannotForgetView clears them when the view goes.
    _SXLVIEW *view;
    Eid element;
    _SXLANNOTSCRIPT *type;
    // Position, from 1, of the annotation awaiting a Yes.
    int16_t pending = -1;
};
SxlAnnotDialog _sxlAnnotDialog;

// The signatures under which stored handlers are called here. A handler has to be cast back to its
// real type before the call, since calling through another function type is undefined.
typedef intptr_t (*SxlAnnotCreateFn)(_SXLBOOK *, intptr_t, const char *, int16_t, Eid, char *, char *, _SXLVIEW *);
typedef intptr_t (*SxlAnnotDeleteFn)(_SXLBOOK *, intptr_t, Eid, int16_t, const char *);
typedef intptr_t (*SxlInlineCreateFn)(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid, const char *);
typedef intptr_t (*SxlInlineActFn)(_SXLVIEW *, intptr_t, _SXLEXREF *, Eid);

AnnotSet *_SXLviewSet(_SXLVIEW *v, SxlAnnotHost *h)
{
    // A set lent by the manager takes precedence over the book's own.
    return h && h->annotSet ? h->annotSet : v && v->book ? v->book->annotations : nullptr;
}

// 1-based position of the element's first annotation with exactly the title, 0 when none.
int _SXLpositionOf(AnnotSet *set, Eid element, const char *title)
{
    if (!set || !title) return 0;
    const char *t;
    // The walk keeps its place inside the set, so no other walk over the same set may run between
    // ANNOTfirstAt and the last ANNOTnextAt.
    ANNOTfirstAt(set, (int32_t)element);
    for (int n = 1; ANNOTnextAt(set, &t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); n++)
        if (!strcmp(t, title)) return n;
    return 0;
}

// Makes the annotation: create handler, book-level add, and the launch when
// the handler asks for it (steps shared by naming and SXLADDANNOTATIONASUSER).
void _SXLmakeAnnotation(_SXLVIEW *view, Eid element, const char *name, bool isPublic, _SXLANNOTSCRIPT *type,
                        bool twoWay)
{
    _SXLBOOK *b = view->book;
    std::string title = name;
    // Both kinds of quotes become underscores, so Bob's "map" is stored as Bob_s _map_. The create
    // handler, the add and the launch below all use this changed title.
    for (char &ch : title)
        if (ch == '"' || ch == '\'') ch = '_';
    char targetType[SXL_ANNOT_BUFFER] = "", targetValue[SXL_ANNOT_BUFFER] = "";
    Eid second = 0;
    intptr_t created = 0;
    if (type->create) {
        intptr_t data = type->data;
        // A two-way hyperlink is asked for with data 3 instead of the type's own 2. Its first end
        // is the element passed in, taken earlier from the copied location; the second is where
        // the selection starts now. The second end goes to the add too, so that views showing it
        // are rebuilt.
        if (type->kind == 2 && data == 2 && twoWay) {
            data = 3;
            SxlAnnotHost *h = _SXLannotHost(view);
            second = h ? h->selectionStart() : 0;
        }
        created = _SXLhandler<SxlAnnotCreateFn>(type->create)(b, data, title.c_str(), isPublic ? 1 : 0, element, targetType,
                                                   targetValue, view);
    }
    // The add comes before the launch because SXLLAUNCHANNOT finds the annotation by its title in
    // the set. A refused add is reported and nothing is launched.
    if (_SXLaddAnnotation(b, element, second, title.c_str(), isPublic ? SXL_SCOPE_PUBLIC : SXL_SCOPE_PRIVATE,
                          type->name, targetType, targetValue) < 0)
        ERRreport(b->context->err, SXL_ERR_ADD_ANNOT, title.c_str());
    else if (created)
        SXLLAUNCHANNOT(view, element, title.c_str());
}

// Event 13: asks the book window for the name of a new annotation of the type.
void _SXLaskAnnotation(_SXLVIEW *view, _SXLANNOTSCRIPT *type)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    if (!view || !view->book || !h || !type) return;
    // Types of kind 0 or below annotate the current selection. The others start from the location
    // copied earlier by event 12, which leaves the selection free to mark the other end.
    Eid e = type->kind <= 0 ? h->selectionStart() : h->savedLocationStart();
    if (!e) {
        // Clearing the element makes a late naming answer harmless: _SXLnameAnnotation stops when
        // it is 0.
        _sxlAnnotDialog.element = 0;
        return;
    }
    if (!h->hasBookWindow()) return;
    _sxlAnnotDialog.view = view;
    // The dialog answers through event 8 with a name and a code only, so view, element and type
    // are remembered before it opens.
    _sxlAnnotDialog.element = ETnearestElement(view->book->book, e);
    _sxlAnnotDialog.type = type;
    h->askNewAnnotation(type->displayName, type->kind == 2, "", false);
}

// Event 8: the name and access code the dialog answered (1 private, 2
// public; negative for a two-way hyperlink).
void _SXLnameAnnotation(_SXLVIEW *view, const char *name, int16_t code)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    _SXLANNOTSCRIPT *type = _sxlAnnotDialog.type;
    if (!view || !view->book) return;
    // The size of the code gives the access and its sign the direction: 1 is private, 2 public, -1
    // private two-way and -2 public two-way. For -2 isPrivate is false and code < 0 is true.
    bool isPrivate = code == 1 || code == -1;
    // An empty name brings the dialog back; the null name tells this case from a name already in
    // use, which is passed back below.
    if (!name || !*name) {
        if (type && h && h->hasBookWindow()) h->askNewAnnotation(type->displayName, type->kind == 2, nullptr, true);
        return;
    }
    if (h) h->startWait();
    // Titles find annotations again for opening and deleting, so a second one with the same title
    // at the element is turned down and the dialog asks again.
    bool taken = _SXLpositionOf(view->book->annotations, _sxlAnnotDialog.element, name) > 0;
    if (h) h->endWait();
    if (taken) {
        if (type && h && h->hasBookWindow()) h->askNewAnnotation(type->displayName, type->kind == 2, name, true);
        return;
    }
    if (!type || !_sxlAnnotDialog.element) return; // nothing was asked for
    _SXLmakeAnnotation(view, _sxlAnnotDialog.element, name, !isPrivate, type, code < 0);
}

// Closes the object launched for an annotation, when there is one.
void _SXLcloseLaunched(_SXLBOOK *b, const char *owner, const char *title, Eid element)
{
    // Launching builds the key from the same owner, title and element, which is how the open
    // object is found.
    char key[SXL_EXREF_KEY_SIZE];
    _SXLexrefKey(key, owner, title, element);
    _SXLEXREF *x = (_SXLEXREF *)HASHget(b->externalRefs, key);
    if (!x) return;
    // The entry is cleared before the close handler runs, so nothing looking up the key meanwhile
    // gets a record that is about to be freed.
    HASHclearValue(b->externalRefs, key);
    // The handler gets the view the object was opened in, which need not be the one the deletion
    // came from.
    if (x->handler && x->handler->close)
        _SXLhandler<SxlInlineActFn>(x->handler->close)(x->view, x->instance, x, element);
    OSfree(x);
}

// Deleting by title (the manager's delete action): the owner may delete.
void _SXLdeleteByTitle(_SXLVIEW *view, Eid element, const char *title)
{
    // _SXLconfirmAnnotationDelete takes the view and element from the dialog state, so they are
    // set first.
    _sxlAnnotDialog.view = view;
    _sxlAnnotDialog.element = element;
    AnnotSet *set = view && view->book ? view->book->annotations : nullptr;
    int n = _SXLpositionOf(set, element, title);
    // Past this point view and book are not null, since a null set gives position 0.
    if (!n) return;
    const char *owner = nullptr;
    ANNOTgetNth(set, (int32_t)element, n, nullptr, &owner, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Ownership is an exact, case-sensitive match with the current user's name; anyone else's
    // annotation gets the message box and no question.
    if (owner && !strcmp(owner, OSuserName()))
        _SXLconfirmAnnotationDelete((int16_t)n);
    else
        _SXLerrorBox(view->book->context, SXL_BOX_NOT_OWNER);
}

// Event 7: lends (1) a copy of the view's TOC in select mode for the section
// dialogs, its pane stored at the address; takes it back otherwise.
void _SXLlendSelectionToc(_SXLVIEW *view, intptr_t lend, void **answer)
{
    if (!view || !view->book || (view->flags & SXL_VIEW_REVEAL)) return;
    // The pane goes before the stylesheet, because the copy was made with that sheet and may use
    // it until it is deleted.
    if (lend != 1) {
        delete view->selectionToc;
        view->selectionToc = nullptr;
        STYdestroy(view->selectionStyleSheet);
        view->selectionStyleSheet = nullptr;
        return;
    }
    void *pane = nullptr;
    // Made on the first request and kept until it is taken back, so repeated requests return the
    // same pane.
    if (!view->selectionToc) {
        if (!view->selectionStyleSheet) {
            const char *name = view->tocName ? view->tocName : _SXLmessage(view->book->context, SXL_MSG_TOC_NAME);
            view->selectionStyleSheet = _SXLloadViewStyleSheet(view, name, PATHtemplate(PATH_STYLE_TV, nullptr),
                                                               nullptr, SXL_STYLE_SCALE);
            // The copy is shown at 80 percent of the normal size.
            if (view->selectionStyleSheet) STYsetZoom(view->selectionStyleSheet, 0.8);
        }
        if (view->selectionStyleSheet) view->selectionToc = SXLGUInewSelectionToc(view, view->selectionStyleSheet);
        // Without a pane the sheet is dropped too, so the next request starts afresh. The caller's
        // address is then left unwritten.
        if (!view->selectionToc) {
            STYdestroy(view->selectionStyleSheet);
            view->selectionStyleSheet = nullptr;
        }
    }
    if (view->selectionToc) pane = SXLGUIselectionTocPane(view->selectionToc);
    if (answer && pane) *answer = pane;
}

bool _SXLinsideRoot(_SXLVIEW *view, SxlAnnotHost *h, Eid element)
{
    // Elements are compared by number: a subtree is the unbroken range from its root to the last
    // descendant. With root 40 and last descendant 95, element 95 is inside and 96 is not.
    Eid root = h->root();
    return element >= root && element <= ETlastDescendant(view->book->book, root);
}

} // namespace

// ---- Launching and deleting ---------------------------------------------------------------

int _SXLlaunchNthAnnotation(_SXLVIEW *view, Eid element, int16_t n)
{
    if (!_SXLusable(view)) return -1;
    if (!view->book) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    _SXLBOOK *b = view->book;
    _SXLCONTEXT *c = b->context;
    // A registered callback replaces the built-in launch completely, and its result is not looked
    // at: the call returns 0.
    if (c->callbacks[SXL_SLOT_ANNOT_LAUNCHED].fn) {
        _SXLcall(c, SXL_SLOT_ANNOT_LAUNCHED, (intptr_t)view, (intptr_t)element, n, 0);
        return 0;
    }
    const char *title, *owner, *targetType, *targetValue;
    if (!ANNOTgetNth(b->annotations, (int32_t)element, n, &title, &owner, nullptr, nullptr, nullptr, &targetType,
                     &targetValue))
        return _SXLfail(SXL_STATUS_NOT_FOUND);
    char key[SXL_EXREF_KEY_SIZE];
    _SXLexrefKey(key, owner, title, element);
    _SXLEXREF *x = (_SXLEXREF *)HASHget(b->externalRefs, key);
    // An annotation that is already open is activated instead of opened a second time.
    if (x) {
        if (x->handler && x->handler->activate)
            _SXLhandler<SxlInlineActFn>(x->handler->activate)(view, x->instance, x, element);
        return 0;
    }
    // The type that opens the target is an inline type found by the target type, not the
    // annotation type found by the link type.
    _SXLSCRIPT *type = (_SXLSCRIPT *)HASHget(c->scripts, targetType);
    if (!type) {
        _SXLerrorBox(c, SXL_BOX_NO_INLINE, targetType);
        return _SXLfail(SXL_STATUS_NOT_FOUND); // no inline type of that name

    }
    // An inline type without a create function has nothing to open, which does not count as an
    // error.
    if (!type->create) return 0;
    std::string value = targetValue; // the set's text may move while the object opens
    // A program named by another user's annotation is started only after asking.
    SxlLaunchScope origin(owner && !strcmp(owner, OSuserName()) ? SXL_LAUNCH_OWN : SXL_LAUNCH_FOREIGN);
    SxlAnnotHost *h = _SXLannotHost(view);
    if (h) h->startWait();
    // The record is allocated zeroed, so the create function sees empty fields apart from the
    // handler set below.
    x = (_SXLEXREF *)OScalloc(sizeof(_SXLEXREF));
    if (!x) {
        OSfree(x);
        ERRreport(c->err, SXL_ERR_MEMORY, "exref");
    } else {
        x->handler = type; // the create function names its type in what it records
        intptr_t instance = _SXLhandler<SxlInlineCreateFn>(type->create)(view, type->data, x, element, value.c_str());
        if (instance) {
            // The record is completed once there is an instance, and replaces whatever the create
            // function left in these fields. A zero instance means that nothing was opened, so the
            // record is simply freed.
            x->handler = type;
            x->view = view;
            x->inBook = 1;
            x->instance = instance;
            x->element = element;
            // Without its entry in the table the object could not be found for activating or
            // closing, so it is closed at once and the record freed.
            if (!HASHput(b->externalRefs, key, (intptr_t)x)) {
                if (type->close) _SXLhandler<SxlInlineActFn>(type->close)(view, instance, x, element);
                OSfree(x);
            }
        } else {
            OSfree(x);
        }
    }
    if (h) h->endWait();
    return 0;
}

int _SXLdeleteNthAnnotation(_SXLBOOK *b, Eid element, int16_t n)
{
    if (!_SXLusable(b)) return -1;
    if (!b->annotations) return _SXLfail(SXL_STATUS_MEMORY);
    const char *title, *owner, *linkType, *targetValue;
    int16_t access;
    if (!ANNOTgetNth(b->annotations, (int32_t)element, n, &title, &owner, &access, nullptr, &linkType, nullptr,
                     &targetValue)) {
        ERRreport(b->context->err, SXL_ERR_NO_ANNOT);
        return _SXLfail(SXL_STATUS_NOT_FOUND);
    }
    // Copies, so that the key and the delete handler's argument do not depend on the set's texts
    // staying in place while handlers run.
    std::string t = title, o = owner, value = targetValue;
    // The open object is closed before its annotation disappears, because the key is made from the
    // annotation's owner and title. This happens even when the type turns out not to be registered
    // and the annotation stays.
    _SXLcloseLaunched(b, o.c_str(), t.c_str(), element);
    _SXLANNOTSCRIPT *type = _SXLfindAnnotScript(b->context, linkType);
    if (!type) {
        ERRreport(b->context->err, SXL_ERR_NO_ANNOT);
        return _SXLfail(SXL_STATUS_NOT_FOUND); // no annotation type of its link type
    }
    // Access 0 is public. The flag goes to the handler and also picks which annotation file is
    // saved.
    int16_t isPublic = access == 0 ? 1 : 0;
    // The type's handler runs while the annotation is still in the set; the removal, saving and
    // refreshing follow.
    if (type->deleteFn) _SXLhandler<SxlAnnotDeleteFn>(type->deleteFn)(b, type->data, element, isPublic, value.c_str());
    _SXLremoveNthAnnotation(b, element, n, isPublic ? SXL_SCOPE_PUBLIC : SXL_SCOPE_PRIVATE);
    return 0;
}

void _SXLconfirmAnnotationDelete(int16_t n)
{
    _SXLVIEW *view = _sxlAnnotDialog.view;
    if (!view || !view->book) return;
    _SXLBOOK *b = view->book;
    _SXLCONTEXT *c = b->context;
    Eid element = _sxlAnnotDialog.element;
    // A registered callback takes over the question and the deletion, so `pending` is not touched.
    if (c->callbacks[SXL_SLOT_ANNOT_DELETE].fn) {
        _SXLcall(c, SXL_SLOT_ANNOT_DELETE, (intptr_t)view, (intptr_t)element, n, 0);
        return;
    }
    // With a book window the answer comes later as event 11, which deletes the annotation at this
    // position.
    _sxlAnnotDialog.pending = n;
    const char *title = "", *linkType = "";
    ANNOTgetNth(b->annotations, (int32_t)element, n, &title, nullptr, nullptr, nullptr, &linkType, nullptr, nullptr);
    SxlAnnotHost *h = _SXLannotHost(view);
    if (h && h->hasBookWindow()) {
        h->confirmDeleteAnnotation(linkType, title);
        return;
    }
    // The notice below answers at once and raises no event, so `pending` goes back to -1 before it
    // is shown. Without a display or a notice nothing is deleted.
    _sxlAnnotDialog.pending = -1;
    if (!c->gui || !c->confirmNotice) return;
    std::string text = FMTs(_SXLmessage(c, SXL_MSG_ANNOT_CONFIRM), linkType, title);
    if (SXLGUIshowNotice(c->gui, c->confirmNotice, text.c_str()) == 6) // Yes
        _SXLdeleteNthAnnotation(b, element, n);
}

// ---- Marks and object commands ---------------------------------------------------------------

void _SXLannotActivated(_SXLVIEW *view, Eid element, int16_t count)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    if (!view || !view->book || !h) return;
    AnnotSet *set = _SXLviewSet(view, h);
    _SXLCONTEXT *c = view->book->context;
    // A count of 2 opens directly and works from the selection's start, not from the element
    // passed in. With several annotations there the book window lets the user pick; with one, or
    // without a book window, the first is launched.
    if (count == 2) {
        Eid e = h->selectionStart();
        if (!e) return;
        int32_t n = 0;
        ANNOTsummarize(set, (int32_t)e, nullptr, &n, nullptr);
        _sxlAnnotDialog.view = view;
        _sxlAnnotDialog.element = e;
        if (n > 1 && h->hasBookWindow())
            h->selectAnnotation(set, e);
        else
            _SXLlaunchNthAnnotation(view, e, 1);
        return;
    }
    h->menuClear();
    // The popup returns just an action and a number, so the element and view are stored before it
    // is shown.
    _sxlAnnotDialog.element = element;
    _sxlAnnotDialog.view = view;
    const char *title, *owner, *linkType, *targetType;
    for (int i = 0; ANNOTgetNth(set, (int32_t)element, i + 1, &title, &owner, nullptr, nullptr, &linkType,
                                &targetType, nullptr);
         i++) {
        // Separators go between annotations, not between the items of one. Your own note followed
        // by another user's bookmark gives Open, Delete, a separator and a greyed Open, the last
        // with n 2.
        if (i > 0) h->menuSeparator();
        _SXLANNOTSCRIPT *type = _SXLfindAnnotScript(c, linkType);
        // Open is offered for registered types of kind 0 and up, and is grey when the target type
        // is empty because there is nothing to launch.
        if (type && type->kind >= 0)
            h->menuItem(FMTs(_SXLmessage(c, SXL_MSG_ANNOT_OPEN), title, linkType, owner).c_str(), !*targetType,
                        SXL_ANNOT_MENU_OPEN, i + 1);
        // Delete is offered for the current user's own annotations only, so the choice needs no
        // further owner check.
        if (type && !strcmp(owner, OSuserName()))
            h->menuItem(FMTs(_SXLmessage(c, SXL_MSG_ANNOT_DELETE), title, linkType).c_str(), false,
                        SXL_ANNOT_MENU_DELETE, i + 1);
    }
    h->menuPopup();
}

void _SXLannotMenuChosen(_SXLVIEW *, int action, int n)
{
    // The view argument is ignored: _sxlAnnotDialog holds the view and element the popup was built
    // for.
    if (action == SXL_ANNOT_MENU_OPEN)
        _SXLlaunchNthAnnotation(_sxlAnnotDialog.view, _sxlAnnotDialog.element, (int16_t)n);
    else if (action == SXL_ANNOT_MENU_DELETE)
        _SXLconfirmAnnotationDelete((int16_t)n);
}

void _SXLannotObjectCommands(_SXLVIEW *view, uint8_t mark)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    if (!view || !h || !h->hasBookWindow() || !h->hasTextView()) return;
    if (!mark) {
        h->enableObjectCommand(CMD_OPEN_OBJECT, false);
        h->enableObjectCommand(CMD_DELETE_OBJECT, false);
        return;
    }
    // Starts with Open allowed and Delete not, then adjusts both to the first annotation at the
    // selection. That is the one CMD_OPEN_OBJECT and CMD_DELETE_OBJECT act on. If none is found,
    // the starting values stand.
    h->enableObjectCommand(CMD_OPEN_OBJECT, true);
    h->enableObjectCommand(CMD_DELETE_OBJECT, false);
    AnnotSet *set = _SXLviewSet(view, h);
    if (!set) return;
    const char *owner, *targetType;
    if (!ANNOTgetNth(set, (int32_t)h->selectionStart(), 1, nullptr, &owner, nullptr, nullptr, nullptr, &targetType,
                     nullptr))
        return;
    if (!strcmp(owner, OSuserName())) h->enableObjectCommand(CMD_DELETE_OBJECT, true);
    if (!*targetType) h->enableObjectCommand(CMD_OPEN_OBJECT, false);
}

// ---- The annotation manager -------------------------------------------------------------------

void _SXLannotManagerClosed(_SXLVIEW *view)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    if (!view || !h) return;
    // The manager goes first, then the marks return to the book's own set, and the rebuild comes
    // last so that it draws from that set.
    delete h->manager;
    h->manager = nullptr;
    h->managerSet = nullptr;
    h->annotSet = view->book ? view->book->annotations : nullptr;
    h->setActivateCallback(h->annotSet);
    h->rebuild();
}

void _SXLannotManagerAction(_SXLVIEW *view, int action, const char *title, const char *, Eid element,
                            int32_t *out)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    if (!view || !view->book || !h) return;
    _SXLCONTEXT *c = view->book->context;
    switch (action) {
    case 0: // go to
    case 1: // open
        // An element outside the part of the book this view shows can be neither scrolled to nor
        // opened here, so a message box says so.
        if (!_SXLinsideRoot(view, h, element)) {
            _SXLerrorBox(c, SXL_BOX_NO_LINK_VIEW);
            return;
        }
        if (action == 0)
            h->scrollTo(element);
        else
            SXLLAUNCHANNOT(view, element, title);
        return;
    case 2:
        _SXLdeleteByTitle(view, element, title);
        return;
    case 3:
        _SXLannotManagerClosed(view);
        return;
    case 4:
        // Here and in action 5 the title argument is passed on as it is, to the command callback
        // or as the help topic; no annotation is looked up.
        _SXLcall(c, SXL_SLOT_COMMAND, (intptr_t)title, (intptr_t)view, 0, 0);
        return;
    case 5:
        _SXLhelpTopic(c, title);
        return;
    case 6: {
        // Within the element of the TOC pane's current line (the root without one).
        Eid within = view->tocView ? view->tocView->currentElement() : 0;
        // The answer tells the manager whether the annotation lies in the current section: with a
        // section from 120 to 180, element 150 gives 1 and 181 gives 0.
        if (!within) within = h->root();
        if (out) *out = element >= within && element <= ETlastDescendant(view->book->book, within) ? 1 : 0;
        return;
    }
    case 7:
        // The manager's set is the one the marks show from now on.
        if (h->manager && h->managerSet) h->annotSet = h->managerSet;
        h->setActivateCallback(_SXLviewSet(view, h));
        // No rebuild while the manager is being made; SXLMAPANNOTWINDOW holds the flag around that
        // call.
        if (!(h->flags & SXL_VIEW_MAKING_MANAGER)) h->rebuild();
        return;
    default:
        return;
    }
}

// ---- View events and commands --------------------------------------------------------------------

bool _SXLannotViewEvent(_SXLVIEW *view, int event, intptr_t a, intptr_t b)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    switch (event) {
    case 7:
        // For this event `a` is 1 to lend and anything else to take back, and `b` is the address
        // that receives the pane.
        _SXLlendSelectionToc(view, a, (void **)b);
        return true;
    case 8:
        _SXLnameAnnotation(view, (const char *)a, (int16_t)b);
        return true;
    case 9:
        // `a` is the position chosen in the dialog, counted from 1 at the selection's start
        // element.
        if (h && h->hasTextView()) _SXLlaunchNthAnnotation(view, h->selectionStart(), (int16_t)a);
        return true;
    case 10:
        if (h && h->hasTextView()) {
            _sxlAnnotDialog.view = view;
            _sxlAnnotDialog.element = h->selectionStart();
            _SXLconfirmAnnotationDelete((int16_t)a);
        }
        return true;
    case 11:
        // Deletes only after a request is on record. `pending` is reset afterwards in any case, so
        // a second Yes does nothing.
        if (_sxlAnnotDialog.pending >= 0 && view && view->book)
            _SXLdeleteNthAnnotation(view->book, _sxlAnnotDialog.element, _sxlAnnotDialog.pending);
        _sxlAnnotDialog.pending = -1;
        return true;
    case 12:
        // The selection becomes the copied location: the first end of a hyperlink.
        if (view && view->textView) view->textView->copy(4);
        return true;
    case 13:
        _SXLaskAnnotation(view, (_SXLANNOTSCRIPT *)a);
        return true;
    default:
        return false;
    }
}

bool _SXLannotViewCommand(_SXLVIEW *view, int command)
{
    SxlAnnotHost *h = _SXLannotHost(view);
    switch (command) {
    case CMD_MANAGE_ANNOTATIONS:
        if (h) h->startWait();
        SXLMAPANNOTWINDOW(view);
        if (h) h->endWait();
        return true;
    case CMD_OPEN_OBJECT:
        // The menu commands act on the first annotation at the selection, through the same path as
        // the dialog's Open and Delete.
        return _SXLannotViewEvent(view, 9, 1, 0);
    case CMD_DELETE_OBJECT:
        return _SXLannotViewEvent(view, 10, 1, 0);
    case CMD_UNMAP_ANNOTATIONS:
        SXLUNMAPANNOTWINDOW(view);
        return true;
    default:
        return false;
    }
}

void _SXLannotForgetView(_SXLVIEW *view)
{
    // Resets the dialog state only if it belongs to this view, so a question open for another view
    // survives.
    if (_sxlAnnotDialog.view == view) _sxlAnnotDialog = SxlAnnotDialog{};
    if (!view || !view->annotHost) return;
    SxlAnnotHost *h = view->annotHost;
    delete h->manager;
    h->manager = nullptr;
    // The view lets go of the host before it is deleted. A host attached from outside has
    // ownedByView false and is left to whoever attached it.
    view->annotHost = nullptr;
    if (h->ownedByView) delete h;
}

SxlAnnotHost *_SXLannotHost(_SXLVIEW *view)
{
    if (!view) return nullptr;
    // Made on first use, and only for a view with a text view. A failed attempt leaves the pointer
    // null and is repeated at the next call.
    if (!view->annotHost && view->textView) view->annotHost = SXLGUInewAnnotHost(view);
    return view->annotHost;
}

void _SXLsetAnnotHost(_SXLVIEW *view, SxlAnnotHost *host)
{
    if (view) view->annotHost = host;
}

// ---- Exported functions ---------------------------------------------------------------------------

int SXLDELETEANNOTATION(_SXLBOOK *book, Eid element, const char *title)
{
    if (!_SXLusable(book)) return -1;
    if (!title) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    int n = _SXLpositionOf(book->annotations, element, title);
    return n ? _SXLdeleteNthAnnotation(book, element, (int16_t)n) : _SXLfail(SXL_STATUS_NOT_FOUND);
}

int SXLLAUNCHANNOT(_SXLVIEW *view, Eid element, const char *title)
{
    if (!_SXLusable(view)) return -1;
    if (!view->book) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!title) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    AnnotSet *set = view->book->annotations;
    int n = _SXLpositionOf(set, element, title);
    const char *targetType = nullptr;
    // No annotation of that title there, or one that opens nothing (a bookmark).
    if (!n || !ANNOTgetNth(set, (int32_t)element, n, nullptr, nullptr, nullptr, nullptr, nullptr, &targetType,
                           nullptr) ||
        !*targetType)
        return _SXLfail(SXL_STATUS_NOT_FOUND);
    // The result is 0 once the annotation is found and has a target type; failures inside the
    // launch are not passed on.
    _SXLlaunchNthAnnotation(view, element, (int16_t)n);
    return 0;
}

int SXLADDANNOTATIONASUSER(_SXLVIEW *view, Eid element, const char *name, int16_t isPublic, const char *typeName)
{
    if (!_SXLusable(view)) return -1;
    if (!view->book) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    _SXLANNOTSCRIPT *type = _SXLfindAnnotScript(view->book->context, typeName);
    if (!type) return _SXLfail(SXL_STATUS_NOT_FOUND);
    // Always one-way, so a hyperlink made here keeps its own data and gets no second end. The
    // result is 0 once the type is found; a refused add shows up as an error report, not in the
    // return value.
    _SXLmakeAnnotation(view, element, name ? name : "", isPublic != 0, type, false);
    return 0;
}

int SXLMAPANNOTWINDOW(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return SXL_STATUS_GUI;
    SxlAnnotHost *h = _SXLannotHost(view);
    if (!view->book || !h) return _SXLfail(SXL_STATUS_BAD_HANDLE, SXL_STATUS_GUI);
    // The manager is made once and kept while hidden, so later calls just show it again.
    if (!h->manager) {
        _SXLCONTEXT *c = view->book->context;
        if (!c->gui || !h->hasOwnerWindow()) return _SXLfail(SXL_STATUS_GUI, SXL_STATUS_GUI);
        std::string title = FMTs(_SXLmessage(c, SXL_MSG_ANNOT_MANAGER), view->book->title);
        // Making the manager can raise action 7, which would lay the view out again; the flag
        // suppresses that and is cleared before the result is checked, so a failure leaves it
        // unset too.
        h->flags |= SXL_VIEW_MAKING_MANAGER;
        AnnotSet *set = _SXLviewSet(view, h);
        SxlAnnotManagerPort *m = h->makeManager(title.c_str(), set, _SXLannotManagerAction, _SXLannotManagerClosed,
                                                view);
        h->flags &= ~SXL_VIEW_MAKING_MANAGER;
        if (!m) return _SXLfail(SXL_STATUS_GUI);
        h->manager = m;
        // Kept so that action 7 can switch the marks to the set this manager was made with.
        h->managerSet = set;
    }
    h->manager->show();
    return 0;
}

int SXLUNMAPANNOTWINDOW(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    SxlAnnotHost *h = _SXLannotHost(view);
    if (!h || !h->manager) return _SXLfail(SXL_STATUS_GUI); // no manager made
    // Hiding keeps the manager and its set; _SXLannotManagerClosed is what deletes it and returns
    // the marks to the book's set.
    h->manager->hide();
    return 0;
}
