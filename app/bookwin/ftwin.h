// The book window: the MDI child in which one view of a book is read. It
// holds the TOC pane and the text pane in a splitter, side by side or stacked
// after the "Book Window" preferences, with an optional search panel below;
// it keeps the window's menu state (enabled commands, stylesheet submenus,
// annotation kinds, object commands) and turns every user action that
// concerns the view into a view event. It never reads the book: the panes are
// made by the API and handed in, and what a command does is the API's.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/bookwin/ftwincore.h"
#include "resources/sxrcmd.h"
#include "winframe/frame.h"

class Ftwin;
class Pcatalog;
class Splitter;
struct Ilist;

// A view event: (window, event, three values); the result is ignored.
typedef void (*FtwinEventFn)(Ftwin *window, int16_t event, intptr_t a, intptr_t b, intptr_t c);

// The window raises the view events VIEW_EV_* of resources/sxrcmd.h.

// Command flags.
enum : uint32_t {
    FTWIN_CAN_COPY = 0x001,    // CMD_COPY, CMD_COPY_SGML
    FTWIN_CAN_PASTE = 0x002,   // CMD_PANEL_PASTE
    FTWIN_CAN_GO_BACK = 0x004, // CMD_GO_BACK
    FTWIN_CAN_FIND = 0x008,    // CMD_FIND
    FTWIN_CAN_HISTORY = 0x080, // CMD_SEARCH_HISTORY
    FTWIN_CAN_FORMS = 0x100,   // CMD_SEARCH_FORM
    FTWIN_CAN_PANEL = 0x200,   // CMD_SEARCH_PANEL
    FTWIN_CAN_PRINT = 0x400,   // CMD_PRINT
    FTWIN_CAN_EXPORT = 0x800   // CMD_EXPORT
};

// Flags of the constructor: the API's SXL_BW_* (api/sxlview.h), the same bits.
enum { FTWIN_BW_TWO_PANES = 1, FTWIN_BW_SEARCH = 2 };

// Object command bits of objectFlags: the commands on the element object
// under the pointer that are enabled.
enum : uint32_t {
    FTWIN_OBJ_OPEN = 0x02,     // CMD_OPEN_OBJECT
    FTWIN_OBJ_DELETE = 0x04,   // CMD_DELETE_OBJECT
    FTWIN_OBJ_OPEN_ALT = 0x08, // CMD_OPEN_ALT
    FTWIN_OBJ_REFRESH = 0x10,  // CMD_REFRESH
    FTWIN_OBJ_MENU = 0x20      // CMD_OBJECT
};

// String ids and other numbers of the window (its commands: resources/sxrcmd.h).
enum {
    FTWIN_NOT_TAKEN = 81,
    FTWIN_STR_FIRST = 2601,
    FTWIN_STR_CAPTION = 2601,
    FTWIN_STR_OBJECT = 2602,
    FTWIN_STR_OPEN = 2603,
    FTWIN_STR_DELETE = 2604,
    FTWIN_STR_REFRESH = 2605,
    FTWIN_STR_SEARCHING = 2606,
    FTWIN_STR_TITLES = 2609, // 2609-2612 the export formats
    FTWIN_STR_TAKEN = 2613,
    FTWIN_STR_NAME_OF = 2614,
    FTWIN_STR_CREATE = 2615,
    FTWIN_STR_END_LINK = 2616,
    FTWIN_STR_DELETE_ANY = 2617,
    FTWIN_STR_DELETE_NAMED = 2618,
    FTWIN_STR_ICON = 2619,
    FTWIN_STR_MENU = 2620,
    FTWIN_STR_BAR = 2621,
    FTWIN_STR_LAST = 2622,
    FTWIN_VIEW_MENU = 5, // the View popup's position in the menu bar
    FTWIN_BOOK_MENU = 2, // the Book popup's
    FTWIN_DEFAULT_WIDTH = 600,
    FTWIN_DEFAULT_HEIGHT = 300,
    FTWIN_MSG_FILL_NAME = 27, // window names beginning so fill the MDI client
    FTWIN_PANEL_UNSET = 0xFE,
    FTWIN_ONE_WAY = 1, // the name dialog's direction answers for a hyperlink
    FTWIN_TWO_WAY = 2
};

// The search panel strip as the window uses it.
class FtwinPanel {
public:
    virtual ~FtwinPanel() {}
    virtual Pwin *pane() = 0;
    virtual int32_t height() = 0;
    virtual void setHasHits(bool flag) = 0;
    virtual void clear() = 0;
    virtual void run() = 0;
    virtual void insertText(const char *text) = 0;
    virtual bool hasFocus() = 0;
    // The book's search-form file (the panel's dialog becomes the form dialog).
    virtual void setFormFile(const char *file) { (void)file; }
    // Opens the panel's search dialog with its hit buttons by the flag; false
    // when it cannot be made (the panel then reports no event 4).
    virtual bool openDialog(bool hasHits) { (void)hasHits; return false; }
    // Replaces the field's text.
    virtual void setText(const char *text) { (void)text; }
    // The query the panel ran last, else the field's text ("" for none).
    virtual const char *query() { return ""; }
};
// The search panel of a window (NULL: the window has none). The panel
// reports to Ftwin::panelEvent.
FtwinPanel *FTWINnewPanel(Ftwin *window);
// Replaces the panel maker (NULL: the default).
typedef FtwinPanel *(*FtwinPanelMaker)(Ftwin *window);
void FTWINsetPanelMaker(FtwinPanelMaker maker);
// The default maker (NULL: windows without a panel).
void FTWINsetDefaultPanelMaker(FtwinPanelMaker maker);

// The print and export section dialogs as the window uses them: run gives 1
// for Print (OK), 0 for anything else; the answers stay valid until delete.
class FtwinSectionDialog {
public:
    virtual ~FtwinSectionDialog() {}
    virtual int run() = 0;
    virtual const char *format() = 0;   // the chosen format's name
    virtual bool printNotes() = 0;
    virtual const char *fileName() = 0; // export only
};
// The dialog over the format names (export: data = the format value) and a
// lent TOC pane (NULL: the dialog without one); NULL when it cannot be made.
FtwinSectionDialog *FTWINnewSectionDialog(Ftwin *window, bool exportDialog, Ilist *formats, Pwin *toc);
// The new-annotation dialog: run gives 1 for OK; access 2 is Private,
// direction 2 Two-Way.
class FtwinNameDialog {
public:
    virtual ~FtwinNameDialog() {}
    virtual int run() = 0;
    virtual const char *name() = 0;
    virtual int access() = 0;
    virtual int direction() = 0;
};
FtwinNameDialog *FTWINnewNameDialog(Ftwin *window, bool link, const char *caption, const char *label);
// The select-annotation dialog over the annotations of the set at the
// element: 1 Open, 2 Delete (index the chosen 0-based position), 0 else.
int FTWINselectAnnotation(Ftwin *window, struct AnnotSet *set, int32_t element, int *index);

// The "Book Window" preference item of the settings store (a PrefStore), or
// def when there is no such item; present (may be NULL) tells whether the
// store exists.
int32_t FTWINpreference(void *settings, int item, int32_t def, bool *present);

// Invariants: `kinds` holds `kinds->count` records, commands 490.. in order;
// `menu` is non-zero only while the window is the active MDI child (it is
// the installed menu then); `tocPane` NULL means a single pane; `panelVisible`
// is FTWIN_PANEL_UNSET from the panel's making to the first preference pass.
class Ftwin : public MdiChild {
public:
    FtwinEventFn events = nullptr;
    intptr_t callbackData = 0; // the owner's (the API's window object)
    intptr_t viewHandle = 0;
    Splitter *splitter = nullptr;
    Pwin *tocPane = nullptr;
    Pwin *mainPane = nullptr;
    int16_t orientation = FTW_LEFT;
    int16_t focusIndex = FTW_FOCUS_MAIN;
    FtwinPanel *panel = nullptr;
    int32_t panelHeight = 0;
    uint8_t panelVisible = 0;
    uint8_t hasHits = 0;
    uint8_t searching = 0;
    HCURSOR savedCursor = nullptr;
    HMENU menu = nullptr;
    int16_t barStyle = FTW_BAR_THIN;
    Ilist *styleLists[3] = {nullptr, nullptr, nullptr};
    int16_t markedIds[3] = {CMD_MAIN_STYLE, CMD_TOC_STYLE, 0};
    int16_t submenuPositions[3] = {6, 5, -1};
    uint32_t objectFlags = 0;
    uint32_t commandFlags = 0;
    uint8_t minimized = 0;
    FtwKinds *kinds = nullptr;
    Pcatalog *catalog = nullptr;

    // The window of the name (class name and placement key) and title;
    // flag bit 2 asks for a search panel. A missing catalog string or no memory
    // leaves the object without a window (status non-zero).
    Ftwin(Pg *g, MdiFrame *frame, const char *name, const char *title, FtwinEventFn events, int flags);
    ~Ftwin() override;

    bool setPanes(Pwin *toc, Pwin *main);
    bool setSinglePane(Pwin *pane);
    // Lets go of the panes (they belong to the view, which destroys them).
    void forgetPanes();
    void setOrientation(int orientation);
    void layout();
    bool initMenus(int flags, const char *formFile, const char *privateDir, const char *publicDir);
    int setStyleChoices(int list, Ilist *names);
    void setPrintStyleChoices(Ilist *names);
    void setHasHits(bool flag);
    void enableGoBack(bool flag);
    void enableCopy(bool flag, bool, bool);
    void enableObjectCommand(int command, bool flag);
    void addAnnotationKind(int16_t code, const char *text, intptr_t data);
    void enableAnnotationKind(int kind, bool flag);
    void applyPreferences();
    // Puts the text into the search panel, replacing what is there, and runs
    // it; nothing without a panel.
    void runSearch(const char *text);
    // Runs the source window's current query in this window's panel; nothing
    // when either has no panel or the source has no query.
    void copySearch(Ftwin *source);
    // Yes/No question; Yes raises event 11.
    void confirmDeleteAnnotation(const char *typeName, const char *annotationName);
    // Print (0) or export (1) sections through the section dialog.
    void printSections(int exportFlag);
    // The annotation dialogs: a new name (events 8), the choice among the
    // annotations at an element (9 open, 10 delete).
    void askNewAnnotation(const char *typeName, bool link, const char *takenName, bool taken);
    void selectAnnotation(struct AnnotSet *set, int32_t element);
    // A search-panel event: 0 run the text, 1 clear, 2 next, 3 previous,
    // 4 the panel's dialog closed.
    void panelEvent(int event, const char *text);
    // The pane of the focus index (NULL when none there).
    Pwin *focusPane(int index);

    LRESULT onChar(Pmsg m) override;
    LRESULT onCommand(Pmsg m) override;
    LRESULT onInitMenuPopup(Pmsg m) override;
    LRESULT onKeyDown(Pmsg m) override;
    LRESULT onMdiActivate(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
    LRESULT onPrefMessage(Pmsg m) override;
    LRESULT beforeMessageBox(const char *text) override;
    int frameActivated(int flag) override;
    bool busy() override { return searching != 0; }

private:
    void _endSearch();
    bool _journalOpen() const;
    void _raise(int16_t event, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
    void _setItem(int id, bool enable);
    void _fillStyleMenu(HMENU viewMenu, int list);
    void _chooseStyle(int list, int command);
    void _initialSize(const char *name);
    void _splitterLayout(int orientation);
    bool _makeSplitter(const struct SplitLayout &layout);
};
