// The list panes of the collection window: the collection list (the
// collections of the collection option; choosing one refills the book list
// 300 ms later), the book list (one collection's books with hit counts and
// edition dates) and the multi-collection list (several collections, each
// header followed by its books, reduced to the books with hits after a
// search). Rows are drawn by the column list control.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/ctl.h"
#include "winframe/listpane.h"

struct Falloc;
class Bwin;
class MdiFrame;
class Pintl;

enum {
    COLPANE_LIST_ID = 1,
    COLPANE_TIMER = 2176,       // the collection list's selection timer
    COLPANE_TIMER_MS = 300,
    COLPANE_STATUS_SIZE = 1024,
    COLPANE_STATUS_NO_INDEX = 110,
    COLPANE_STATUS_STOPPED = 6, // a search ended because the window stopped searching
    COLPANE_STATUS_MEMORY = 4
};

// A list pane of the collection window: Enter acts on the caret row as a
// double click does, Tab moves the focus to the window's next pane.
class BwinPane : public ListPane {
public:
    Bwin *owner = nullptr;
    BwinPane(int *status, Pg *g, Pwin *parent, int32_t width, int32_t height, Bwin *owner);
    // What Enter and a double click do: open what the caret row names.
    virtual void activateRow() = 0;
    LRESULT onCharToItem(Pmsg m) override;
};

// The book list pane. Invariants: every list item is a ColRow of `rowPool`
// with texts in `stringPool` (hit texts in `hitPool`); `hitsShown` while the
// rows carry the hits of a search; `collectionDir` is the collection shown.
class BookListPane : public BwinPane {
public:
    int16_t rowLevel = 0;
    Falloc *rowPool = nullptr, *stringPool = nullptr, *hitPool = nullptr;
    char collectionDir[256] = "";
    char collectionName[256] = "";
    char windowTitle[600] = "";
    char statusText[COLPANE_STATUS_SIZE] = "";
    Pintl *dates = nullptr;
    MdiFrame *frame = nullptr;
    bool hitsShown = false, multiCollection = false, insideFlag = false;
    int16_t searchFlags = 0;
    HFONT rowFont = nullptr;
    CtlColList *columnList = nullptr;
    Ppicture *bookPicture = nullptr, *disabledPicture = nullptr, *collPicture = nullptr;

    BookListPane(int *status, Pg *g, Pwin *parent, int32_t width, int32_t height, MdiFrame *frame, Bwin *owner);
    ~BookListPane() override;

    // ---- Operations ------------------------------------------------------------
    // Lists the books of a collection (its BOOKLIST.TXT or BOOKS folder), then
    // builds its "Inside:" list and selects the first row. 0 or a status.
    virtual int readBookList(const char *dir, const char *name);
    // One row after asking the owner whether the book may be listed; dateText
    // and hitText may be NULL. 0, or 4 without memory.
    virtual int addBook(const char *title, const char *name, const char *database, const char *dateText,
                        const char *hitText);
    // Makes the list (once) and sets the collection and the window title.
    virtual int createList(const char *dir, const char *name);
    // Raises the open request for the caret row (not a disabled or header row).
    virtual int openBook();
    virtual int showStatus();
    // Runs the collection search over the rows. 0, 110, 111 or 6.
    virtual int search(const char *query, const char *inside);
    virtual int clearHits();

    // Empties the list and reads another collection.
    int refill(const char *dir, const char *name);
    // The "Inside:" list of this collection on the owner's panel; 0 or 110.
    int buildInsideList();
    int rowCount();
    ColRow *rowAt(int32_t index);
    int32_t caretRow();
    void redrawRow(int32_t index);

    void activateRow() override { openBook(); }
    LRESULT onCommand(Pmsg m) override;
    LRESULT onMeasureItem(Pmsg m) override;
    LRESULT onParentNotify(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;

protected:
    // Makes the column list control (its kind chosen by the derived pane).
    virtual CtlColList *makeControl(int *status, HWND listWindow);
    int makeList(int32_t editionExtra);
    int searchRows(int32_t from, int32_t to, const char *query, const char *inside, bool perHeader);
};

// The multi-collection pane: headers (level 1) and their books (level 2).
class MultiCollPane : public BookListPane {
public:
    Bwin *source = nullptr;
    MultiCollPane(int *status, Pg *g, Pwin *parent, int32_t width, int32_t height, MdiFrame *frame, Bwin *owner);

    // Lists every selected collection of the source window.
    int createList(const char *dir, const char *name) override;
    int search(const char *query, const char *inside) override;
    int showStatus() override { return 0; }

protected:
    CtlColList *makeControl(int *status, HWND listWindow) override;
};

// The collection list pane.
class CollListPane : public BwinPane {
public:
    HFONT rowFont = nullptr;
    CtlColList *columnList = nullptr;
    Falloc *pool = nullptr;
    BookListPane *books = nullptr;
    MdiFrame *frame = nullptr;
    int32_t current = -1;
    bool timerPending = false;
    const char *header = nullptr;

    // Lists the collections of the option (';'-separated "name=dir" or dir).
    CollListPane(int *status, Pg *g, Pwin *parent, int32_t width, int32_t height, MdiFrame *frame, Bwin *owner,
                 const char *option);
    ~CollListPane() override;

    // Selects a row, makes it current and enables the book list.
    int selectRow(int32_t row, bool select);
    // Deselects all and selects the current row again.
    int restoreSelection();
    // A new collection window on the caret row in a view mode (1 or 2).
    int openCollection(int mode);
    int rowCount();
    ColRow *rowAt(int32_t index);
    int32_t caretRow();
    // The selected rows in list order (at most max); their count.
    int selectedRows(int *rows, int max);
    // Builds the "Inside:" list of every selected collection.
    void buildInsideList();
    void selectionChanged();
    void refillFromCaret();

    // A single-view window on the caret row; a selection the timer had not
    // taken yet comes back.
    void activateRow() override;
    LRESULT onCommand(Pmsg m) override;
    LRESULT onParentNotify(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;
    LRESULT onTimer(Pmsg m) override;
};

// Ppicture of a bitmap resource of the context's resource instance; NULL
// when there is none. COLPANEfreePicture deletes it with its bitmap.
Ppicture *COLPANEloadPicture(Pg *g, const char *name);
void COLPANEfreePicture(Ppicture *picture);
