// What the annotation operations of a view need of its windows: the text
// view's selection, copied location, visible range, rebuild and scroll, the
// annotation-mark popup, the book window's annotation dialogs and object
// commands, and the annotation manager. A view's windows implement it; the
// annotation module reaches it through _SXLannotHost.
#pragma once

#include <cstdint>

#include "api/sxl.h"
#include "api/sxlview.h" // the view flags

struct AnnotSet;

// The annotation manager of a view, as the API drives it.
class SxlAnnotManagerPort {
public:
    virtual ~SxlAnnotManagerPort() = default;
    // Rebuilds its list from the set; the list's status.
    virtual int refresh() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

// The action callback of a manager: (view, action, title, owner, element,
// out word); the close callback: (view).
typedef void (*SxlAnnotActionFn)(_SXLVIEW *view, int action, const char *title, const char *owner, Eid element,
                                 int32_t *out);
typedef void (*SxlAnnotClosedFn)(_SXLVIEW *view);

// Invariants: `annotSet` is the set the text view's marks show (the book's
// unless a manager lent its own); `manager` is set from the first map of the
// manager until it is closed; flag SXL_VIEW_MAKING_MANAGER is set only while
// the manager is made.
class SxlAnnotHost {
public:
    AnnotSet *annotSet = nullptr;
    SxlAnnotManagerPort *manager = nullptr;
    AnnotSet *managerSet = nullptr; // the set the manager shows (it was made with)
    int32_t flags = 0;
    bool ownedByView = false; // made for the view by the window side; destroyed with it

    virtual ~SxlAnnotHost() = default;

    // ---- Text view -----------------------------------------------------------
    virtual bool hasTextView() = 0;
    // Start element of the selection (BrowserView::getSelection), 0 when none.
    virtual Eid selectionStart() = 0;
    // Start element of the copied location (BrowserView::getSavedLocation), 0 when none.
    virtual Eid savedLocationStart() = 0;
    virtual void clearSavedLocation() = 0;
    // The view's top element and its last visible element (0, 0 without a text view).
    virtual void visibleRange(Eid *top, Eid *last) = 0;
    // The view's root element.
    virtual Eid root() = 0;
    // Lays the text view out again (SXLREBUILDVIEW).
    virtual void rebuild() = 0;
    // SXLSCROLLVIEW (view, element, forward 0): its result.
    virtual int scrollTo(Eid element) = 0;
    // Installs the activate callback of annotation marks with the set
    // (BrowserView::setActivateCallback with _SXLannotActivated).
    virtual void setActivateCallback(AnnotSet *set) = 0;
    virtual void startWait() = 0;
    virtual void endWait() = 0;
    // The annotation-mark popup: emptied, items appended (a choice calls
    // _SXLannotMenuChosen with the item's action and n), shown over the text view.
    virtual void menuClear() = 0;
    virtual void menuSeparator() = 0;
    virtual void menuItem(const char *text, bool grey, int action, int n) = 0;
    virtual void menuPopup() = 0;

    // ---- Book window -----------------------------------------------------------
    virtual bool hasBookWindow() = 0;
    // Ftwin::askNewAnnotation: the naming dialog (its answer raises view event 8).
    virtual void askNewAnnotation(const char *displayName, bool link, const char *name, bool nameTaken) = 0;
    // Ftwin::confirmDeleteAnnotation: its Yes raises view event 11.
    virtual void confirmDeleteAnnotation(const char *linkType, const char *title) = 0;
    // Ftwin::selectAnnotation: its Open and Delete raise view events 9 and 10.
    virtual void selectAnnotation(AnnotSet *set, Eid element) = 0;
    // Ftwin::enableObjectCommand.
    virtual void enableObjectCommand(int command, bool enable) = 0;

    // ---- Annotation manager ------------------------------------------------------
    // True when the view has a window to own a manager (book window, else text view).
    virtual bool hasOwnerWindow() = 0;
    // A new manager over the set (DlogAnnotMgr), NULL when it cannot be made.
    virtual SxlAnnotManagerPort *makeManager(const char *title, AnnotSet *set, SxlAnnotActionFn action,
                                             SxlAnnotClosedFn closed, _SXLVIEW *view) = 0;
};

// The display scaling the view's stylesheets are loaded with.
enum { SXL_STYLE_SCALE = 100 };
// Popup actions of _SXLannotMenuChosen.
enum { SXL_ANNOT_MENU_OPEN = 1, SXL_ANNOT_MENU_DELETE = 2 };

// The host over a view's own windows (NULL in the portable build, and for a
// view without a text view or display).
SxlAnnotHost *SXLGUInewAnnotHost(_SXLVIEW *view);
// A copy of the view's TOC pane with the sheet, in select mode and shown, for
// the section dialogs; NULL when the copy has no line or cannot be made (and
// always in the portable build).
SxlTocPane *SXLGUInewSelectionToc(_SXLVIEW *view, StyleSheet *sheet);
// The window object of such a copy as the book window lends it (a Pwin).
void *SXLGUIselectionTocPane(SxlTocPane *toc);
// The host of a view: the attached one, else one made over its windows
// (SXLGUInewAnnotHost) on first use; NULL when there is none.
SxlAnnotHost *_SXLannotHost(_SXLVIEW *view);
// Attaches (NULL: detaches) the host of a view.
void _SXLsetAnnotHost(_SXLVIEW *view, SxlAnnotHost *host);
