// The view module's internals: what a view holds of its windows. The text
// view, the TOC pane and the book window are reached through the small
// classes below, which the window side (api/sxlview_win32.cpp) makes over the
// text view, the TOC window and Ftwin; the portable build has none (every
// maker gives NULL), and tests give their own.
#pragma once

#include <cstdint>

#include "api/sxlctx.h"
#include "api/sxlgeom.h"
#include "resources/sxrcmd.h"

struct HitList;
struct Ilist;
class TocView;

// View flags (the last argument of the constructors).
enum : int32_t {
    SXL_VIEW_BACK_LIST = 0x01,
    SXL_VIEW_BACK_LIST_TOO = 0x04,
    SXL_VIEW_CLOSES_BOOK = 0x08, // the last view of the book closes it
    SXL_VIEW_FRAME_OPTION = 0x10,
    SXL_VIEW_TWO_PANES = 0x20,   // TOC pane beside the text, stylesheet choice lists
    SXL_VIEW_SEARCH = 0x40,      // search panel without a TOC pane
    SXL_VIEW_REVEAL = 0x80,      // the root's style is forced visible
    SXL_VIEW_HSCROLL = 0x100,
    SXL_VIEW_MAKING_MANAGER = 0x1000
};

// Book-window flags and menu flags the API hands the window.
enum { SXL_BW_TWO_PANES = 1, SXL_BW_SEARCH = 2 };

// Text-view mode bits the constructors pass.
enum : uint32_t { SXL_TV_INLINE = 0x400, SXL_TV_HSCROLL = 0x800 };

// Messages of the view module.
enum {
    SXL_MSG_SCRIPT_LAUNCH = 302, // the element-script popup's three commands
    SXL_MSG_SCRIPT_RAISE = 303,
    SXL_MSG_SCRIPT_CLOSE = 304,
    SXL_MSG_START_LINK = 305,    // "start hyperlink" item (type's display name)
    SXL_MSG_ADD_ANNOT = 306,     // "add annotation" item (type's display name)
    SXL_MSG_VIEW_TITLE = 321     // a view's title (document name, view name)
};
enum {
    SXL_STATUS_NO_INDEX_ROOT = 9, // a root or element outside the book, or a refused book
    SXL_STATUS_NO_SHEET = 10,     // a stylesheet that cannot be loaded
    SXL_ERR_NO_FRAME = 2253       // a view with windows but no main frame
};
enum { SXL_VIEW_SLOT_DESTROYED = 0, SXL_VIEW_SLOT_POSITION = 1, SXL_VIEW_SLOT_SIZE = 2, SXL_VIEW_SLOTS = 3 };
// The text view of a view.
class SxlTextPane {
public:
    virtual ~SxlTextPane() {}
    virtual HWND window() = 0;
    // Attaches the book and installs the view's hooks (position changed, size
    // changed); false when the text view refuses.
    virtual bool setBook(EtBook *book, Eid root, StyleSheet *sheet, _SXLVIEW *view) = 0;
    virtual bool reset(Eid root, StyleSheet *sheet, bool scroll) = 0;
    virtual void redraw() = 0;
    virtual void rebuild() = 0;
    virtual void scrollTo(Eid element, bool redraw, bool forward) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void toTop() = 0;
    virtual void setActive(int flag) = 0;
    virtual void startWait() = 0;
    virtual void endWait() = 0;
    virtual void removeScrollBars() = 0;
    virtual void pageUp() = 0;
    virtual void pageDown() = 0;
    virtual void lineUp() = 0;
    virtual void lineDown() = 0;
    // The input and selection services; until the text view has them the
    // window side answers as a text view without a selection would.
    virtual int setInputMode(int mode) = 0;
    virtual bool getSelection(Eid *start, int32_t *startOffset, Eid *end, int32_t *endOffset) = 0;
    virtual bool setSelection(Eid start, int32_t startOffset, Eid end, int32_t endOffset) = 0;
    virtual int copy(int kind) = 0;
    virtual void setCopyFormat(int format) = 0;
    virtual void setAnnotations(AnnotSet *set) = 0;
    // The query's hits (NULL: none), shown at the next repaint; stepping
    // through them gives 0, or -1 when there is no hit that way. A pane
    // without hit support keeps none.
    virtual void setHitList(HitList *hits) { (void)hits; }
    virtual int firstHit() { return -1; }
    virtual int nextHit() { return -1; }
    virtual int previousHit() { return -1; }
    // The element at the top of the pane (0: none known).
    virtual Eid topElement() { return 0; }
    // What the view's reports read of the laid-out text (NULL: nothing laid
    // out to report on); 0 none, 1 icon, 2 annotation mark, 3 inline object,
    // 4 text for the selection's kind.
    virtual SxlGeometrySource *geometry() { return nullptr; }
    virtual int selectionKind() { return 0; }
    // The element-script popup at the pointer with its three items (launch,
    // bring forward, close) enabled by the flags; a chosen item goes to
    // _SXLscriptCommand.
    virtual void scriptMenu(bool launch, bool activate, bool close) { (void)launch, (void)activate, (void)close; }
};

// The TOC pane of a view.
class SxlTocPane {
public:
    virtual ~SxlTocPane() {}
    virtual HWND window() = 0;
    // The TOC window whose selected sections print; NULL when it has none.
    virtual TocView *tocWindow() { return nullptr; }
    // Attaches the book; clicks go to _SXLtocPaneClick with the view.
    virtual bool setBook(EtBook *book, Eid root, const char *tocName, StyleSheet *sheet, _SXLVIEW *view) = 0;
    // NULL arguments (0 root) keep their values; 0 or a refusal (non-zero).
    virtual int reset(EtBook *book, Eid root, const char *tocName, StyleSheet *sheet) = 0;
    virtual void setCurrentElement(Eid element) = 0;
    // The element of the pane's current line; 0 when it has none.
    virtual Eid currentElement() { return 0; }
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setActive(int flag) = 0;
    // The hit counts of the query beside the entries (NULL: none); false
    // when the pane shows none.
    virtual bool showHitCounts(HitList *hits, uint32_t mode)
    {
        (void)hits, (void)mode;
        return false;
    }
    // The current entry scrolled into sight; select mode (check boxes);
    // the selected sections written to the file (NULL: the clipboard) as
    // titles (0), SGML titles (1), content (2) or SGML content (3): false
    // when that failed.
    virtual void scrollToElement(Eid element) { (void)element; }
    virtual void setSelectMode(bool on) { (void)on; }
    // (By default the TOC window's own export; false without one.)
    virtual bool exportSections(int how, const char *fileName);
};

// The book window of a view.
class SxlBookWindow {
public:
    virtual ~SxlBookWindow() {}
    virtual HWND window() = 0;
    virtual bool setPanes(SxlTocPane *toc, SxlTextPane *text) = 0;
    virtual bool setSinglePane(SxlTocPane *toc, SxlTextPane *text) = 0; // the one that is not NULL
    // Lets go of the panes before the view destroys them.
    virtual void forgetPanes() = 0;
    virtual bool initMenus(int flags, const char *formFile, const char *privateDir, const char *publicDir) = 0;
    virtual void setStyleChoices(int list, Ilist *names) = 0;
    virtual void setPrintStyleChoices(Ilist *names) = 0;
    virtual void setHasHits(bool flag) = 0;
    virtual void enableCopy(bool flag) = 0;
    virtual void enableGoBack(bool flag) = 0;
    virtual void addAnnotationKind(int16_t code, const char *text, intptr_t data) = 0;
    virtual void enableAnnotationKind(int kind, bool flag) = 0;
    // The owning view and the close callback (destroys the view, closing the book).
    virtual void setView(_SXLVIEW *view) = 0;
    virtual _SXLVIEW *view() = 0;
    virtual void setOption(int option) = 0;
    virtual void setTitle(const char *title) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void toTop() = 0;
    virtual void resize(int32_t width, int32_t height) = 0;
    virtual void startWait() = 0;
    virtual void endWait() = 0;
    // A warning box owned by the window.
    virtual void errorMessage(const char *text) = 0;
    // The window's print (exportFlag 0) or export dialog of its sections.
    virtual void printSections(int exportFlag) { (void)exportFlag; }
    // Enables or greys an object command (473 to 477).
    virtual void enableObjectCommand(int command, bool flag) { (void)command, (void)flag; }
    // Runs the query text through the window's search panel, which shows it;
    // false when the window has no panel.
    virtual bool runSearch(const char *text) { (void)text; return false; }
    // Runs the source window's current query in this window's search panel.
    virtual void copySearch(SxlBookWindow *source) { (void)source; }
};

// The book window's view events: (window, event, three values).
typedef void (*SxlViewEventFn)(SxlBookWindow *window, int16_t event, intptr_t a, intptr_t b, intptr_t c);

// ---- The window side's makers (NULL when they cannot, and always in the portable build)
SxlBookWindow *SXLGUInewBookWindow(_SXLCONTEXT *context, const char *name, const char *title,
                                   SxlViewEventFn events, int flags);
SxlTocPane *SXLGUInewTocPane(_SXLCONTEXT *context, const char *name, SxlBookWindow *window);
// In the book window, or with no book window inside the given window.
SxlTextPane *SXLGUInewTextPane(_SXLCONTEXT *context, const char *name, SxlBookWindow *window, HWND inside,
                               uint32_t mode);

// ---- The view module (api/sxlview.cpp, api/sxlviewops.cpp) ----------------------
_SXLVIEW *_SXLbuildView(_SXLBOOK *book, SxlBookWindow *window, SxlTextPane *text, SxlTocPane *toc,
                        const char *viewName, Eid root, SxlViewCallback destroyed, intptr_t data, int32_t flags);
void _SXLdestroyView(_SXLVIEW *view, bool closeBook);
// The book-window flags and name of the view flags (name into out, size bytes).
int _SXLbookWindowFlags(int32_t viewFlags, bool hasIndex);
const char *_SXLbookWindowName(char *out, int size, const char *windowName, int32_t viewFlags,
                               int32_t orientation);
// The size hook: width and height in pixels of the text view.
void _SXLviewSized(_SXLVIEW *view, int32_t width, int32_t height, double pixelsPerPoint);
// The position hook: the text view's new top (reason 0 a jump, 1 a page
// step, 2 a line step): the TOC pane follows, view slot 1 hears of it, and
// jumps and page steps are recorded (journals and the back list).
void _SXLpositionChanged(_SXLVIEW *view, Eid top, int reason);
inline void _SXLviewMoved(_SXLVIEW *view, Eid top, int reason) { _SXLpositionChanged(view, top, reason); }
// The annotation-kind items of the context's types, added to the window.
void _SXLaddAnnotationKinds(_SXLVIEW *view);
// The view event dispatcher installed in every book window.
void _SXLviewEvent(SxlBookWindow *window, int16_t event, intptr_t a, intptr_t b, intptr_t c);
// The click callback of every TOC pane.
void _SXLtocPaneClick(_SXLVIEW *view, Eid element, int count);
int _SXLresetView(_SXLVIEW *view, Eid root, const char *name, bool scroll);
// The error text of the number formatted with the arguments, in a warning
// box of the view's book window; nothing without one.
void _SXLviewErrorArgs(_SXLVIEW *view, int number, const FmtArg *args, int nargs);
template <class... A>
inline void _SXLviewError(_SXLVIEW *view, int number, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    _SXLviewErrorArgs(view, number, v, (int)sizeof...(A));
}
// Removes every entry of the view from the table; with a key the newest
// remaining view of that key goes to the front again, so lookups find it.
void _SXLunlistView(HashTable *table, _SXLVIEW *view, const char *key);
// Adds the view in front of its key "%s|%ld" (name, root); false without memory.
bool _SXLlistView(_SXLVIEW *view);
// A view variable set to an interned copy; false without memory.
bool _SXLsetViewVariable(_SXLVIEW *view, const char *name, const char *value);
// The "opt_orientation" preference of the settings store (2 without a GUI object).
int32_t _SXLorientationOption(_SXLCONTEXT *context);
// The display's pixels per point (1 without a display).
double _SXLpixelsPerPoint(_SXLCONTEXT *context);
