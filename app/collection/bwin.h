// The collection window: the MDI child from which books are found and
// opened. The single view holds the collection list and the book list in a
// splitter, the multiple view one multi-collection list; the search panel
// strip runs a query over a whole collection. What the user asks for (open a
// book, close) goes to the event callback the API installs; the API decides.
#pragma once

#include <windows.h>

#include <cstdint>

#include "resources/sxrcmd.h"
#include "winframe/frame.h"

class Bwin;
class BookListPane;
class CollListPane;
class MultiCollPane;
class Pcatalog;
class Splitter;
class SSliver;

// The event callback: (window, event type, three values; see BWIN_EVENT_*).
typedef void (*BwinEventFn)(Bwin *window, int16_t type, intptr_t a1, intptr_t a2, intptr_t a3);

enum {
    BWIN_EVENT_COMMAND = 0,    // a window command; a2 = 7: close this window
    BWIN_EVENT_OPEN_BOOK = 1,  // a1 collection directory, a2 book name, a3 query ("" none)
    BWIN_EVENT_MAY_LIST = 3,   // a1 collection directory, a2 book name, a3 int16_t *answer
    BWIN_CLOSE_WINDOW = 7,
    BWIN_ANSWER_LEAVE_OUT = 1, // answers to BWIN_EVENT_MAY_LIST
    BWIN_ANSWER_DISABLED = 2,
    BWIN_SINGLE = 1,           // view modes
    BWIN_MULTIPLE = 2,
    BWIN_DEFAULT_WIDTH = 620,
    BWIN_DEFAULT_HEIGHT = 326,
    BWIN_MULTIPLE_WIDTH = 500,
    BWIN_SIDE_SPLIT = 225,     // split position side by side, from a splitter width of 452
    BWIN_BAR_THICK = 1,        // split-bar styles
    BWIN_BAR_THIN = 2,
    BWIN_FIRST_STRING = 2401,
    BWIN_LAST_STRING = 2430
};

// The answer to a command the window does not take (its commands:
// resources/sxrcmd.h).
enum {
    BWIN_NOT_TAKEN = 81
};

// Strings of the window's catalog.
enum {
    BWIN_STR_TITLE = 2401, BWIN_STR_HITS = 2402, BWIN_STR_EDITION = 2403, BWIN_STR_COLLECTION = 2404,
    BWIN_STR_FIND = 2405, BWIN_STR_MULTIPLE = 2406, BWIN_STR_INSIDE = 2407, BWIN_STR_NONE = 2408,
    BWIN_STR_INIT_INFO = 2409, BWIN_STR_PLACEMENT = 2410, BWIN_STR_BAR = 2411, BWIN_STR_BOOK = 2412,
    BWIN_STR_COLL = 2413, BWIN_STR_MENU = 2414, BWIN_STR_ICON = 2415, BWIN_STR_DASH = 2421,
    BWIN_STR_HIT_SAMPLE = 2422, BWIN_STR_BOOKDIS = 2424, BWIN_STR_BOOK_STATUS = 2429,
    BWIN_STR_SEVERAL = 2430
};

// Handed from one collection window to the next through the context's named
// data under "BwinInitInfo". `sourceWindow` is a pointer: the record never
// leaves the process.
struct BwinInitInfo {
    int32_t row;
    int16_t viewMode;
    Bwin *sourceWindow;
    char collectionDir[256];
    char query[256];
    char inside[256];
    uint8_t searchPending;
};

// What the collection window needs of the reader's main frame: a new
// collection window for a collection (the frame raises its new-window event).
class BwinFrameHost {
public:
    virtual ~BwinFrameHost() = default;
    virtual int openCollectionWindow(const char *name, int32_t value) = 0;
};

// Invariants: `viewMode` is fixed at construction; `collections` is set only
// in the single view, `multi` only in the multiple view, where it is also
// `books`; `query` and `inside` are heap copies (or NULL) while `searchActive`;
// `searching` only inside a collection search.
class Bwin : public MdiChild {
public:
    BwinEventFn eventFn = nullptr;
    Splitter *splitter = nullptr;
    CollListPane *collections = nullptr;
    BookListPane *books = nullptr;
    MultiCollPane *multi = nullptr;
    Pwin *focusChild = nullptr;
    intptr_t eventData = 0;
    int16_t orientation = 1;
    int16_t barStyle = 1;
    bool searching = false;
    bool searchActive = false;
    char *query = nullptr;
    char *inside = nullptr;
    SSliver *panel = nullptr;
    int32_t panelHeight = 0;
    bool panelVisible = true;
    Bwin *sourceWindow = nullptr;
    int16_t viewMode = BWIN_SINGLE;
    BwinInitInfo *layoutRecord = nullptr;
    Pcatalog *catalog = nullptr;
    void *apiContext = nullptr;
    // Menu items whose state the window keeps for its own menu.
    bool findEnabled = true, refineEnabled = false, clearEnabled = false, multipleEnabled = false;

    // The window (hidden) in the frame's client: placement key "CollectionWin",
    // default width 620 and height 326. `status` holds 0 or why it failed.
    Bwin(void *apiContext, Pg *g, MdiFrame *frame, const char *className, const char *title, BwinEventFn fn,
         intptr_t data);
    ~Bwin() override;

    // Builds the panes for the ';'-separated collection option: the single
    // view, or what a "BwinInitInfo" record in the named data asks for. 0, or
    // the status of the failed step (the window then stays empty).
    int restoreLayout(const char *collectionOption);
    // The title the window's book list shows for a book name.
    const char *bookTitle(const char *name);
    // Called by the view dispatcher with the first collection window; nothing.
    void viewEvent() {}

    // Raises an event through the API's callback.
    void raise(int16_t type, intptr_t a1, intptr_t a2, intptr_t a3);
    const char *text(uint32_t id) const;
    // Enables searching: the panel and command 160.
    void enableSearching(bool flag);
    void enableItem(int id, bool flag);
    // The collection search with the panel's text and its "Inside:" choice.
    int collectionSearch(const char *queryText, bool focusOnly, const char *insideElement);
    // Drops an active search: hit counts, query, 161 and 162.
    void clearSearch();
    // Moves the focus to the next pane (Tab).
    void nextPane();
    void setFocusChild(Pwin *child) { focusChild = child; }
    // The frame's status line pane 1.
    void showStatus(const char *text);
    void layoutPanel();
    // The collection window's "Inside:" choice list on its panel.
    void setInsideList(const char *const *names, int count);
    MdiFrame *mainFrame() const { return frame; }

    LRESULT onChar(Pmsg m) override;
    LRESULT onCommand(Pmsg m) override;
    LRESULT onInitMenuPopup(Pmsg m) override;
    LRESULT onMdiActivate(Pmsg m) override;
    LRESULT onParentNotify(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
    LRESULT onPrefMessage(Pmsg m) override;
    bool busy() override { return searching; }

    static int panelCallback(const char *query, intptr_t data, int action, const char *scope);

private:
    void _readPrefs(bool withPanel);
    int _makePanel();
    int _makeSplitter(int16_t panes, RECT *r, int32_t *h);
    int _buildSingle(const BwinInitInfo *record, const char *option);
    int _buildMultiple(const BwinInitInfo *record);
    void _finishView();
    void _destroyPanes();
    void _applyMenuState();
};
