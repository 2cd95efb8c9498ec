// The collection window: views, commands, collection search, focus and menus.
#include "app/collection/bwin.h"

#include <cstring>
#include <new>

#include "app/collection/colpane.h"
#include "app/settings/settings.h"
#include "app/search/ssliver.h"
#include "core/ilist.h"
#include "core/os.h"
#include "winframe/framegeo.h"
#include "winframe/menumgr.h"
#include "winframe/papp.h"
#include "winframe/pcatalog.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/splitter.h"
#include "winframe/statusline.h"

namespace {

char *_bwDup(const char *text)
{
    if (!text) return nullptr;
    size_t n = strlen(text);
    char *c = (char *)OSmalloc(n + 1);
    if (c) memcpy(c, text, n + 1);
    return c;
}

void _bwFree(char **p)
{
    OSfree(*p);
    *p = nullptr;
}

// Empties the slot, then deletes what it named: the messages its windows
// send while they are destroyed never reach it through the slot.
template <class T> void _bwDrop(T **slot)
{
    T *dying = *slot;
    *slot = nullptr;
    delete dying;
}

} // namespace

Bwin::Bwin(void *context, Pg *gui, MdiFrame *f, const char *className, const char *title, BwinEventFn fn,
           intptr_t data)
    : MdiChild(gui, f, "CollectionWin"), eventFn(fn), eventData(data), apiContext(context)
{
    if (width == FRG_UNSET || width == -1) width = BWIN_DEFAULT_WIDTH;
    if (height == FRG_UNSET || height == -1) height = BWIN_DEFAULT_HEIGHT;
    layoutRecord = (BwinInitInfo *)OSmalloc(sizeof(BwinInitInfo));
    if (layoutRecord) memset(layoutRecord, 0, sizeof *layoutRecord);
    else status = 4;
    if (!create(className, title, 0, "BWNICO", "arrow")) status = status ? status : 4;
}

Bwin::~Bwin()
{
    showStatus("");
    _destroyPanes();
    delete catalog;
    catalog = nullptr;
    _bwFree(&query);
    _bwFree(&inside);
    OSfree(layoutRecord);
    layoutRecord = nullptr;
}

void Bwin::_destroyPanes()
{
    // Each pane is forgotten before it goes, so that a message sent while
    // its windows are destroyed (the focus moving here) finds no half-gone pane.
    focusChild = nullptr;
    if (collections && collections->timerPending && collections->hwnd) KillTimer(collections->hwnd, COLPANE_TIMER);
    _bwDrop(&collections);
    multi = nullptr; // the same pane as books in the multiple view
    _bwDrop(&books);
    _bwDrop(&splitter);
    _bwDrop(&panel);
}

const char *Bwin::text(uint32_t id) const
{
    const char *t = catalog ? catalog->get(id) : nullptr;
    return t ? t : "";
}

void Bwin::raise(int16_t type, intptr_t a1, intptr_t a2, intptr_t a3)
{
    if (eventFn) eventFn(this, type, a1, a2, a3);
}

void Bwin::showStatus(const char *t)
{
    if (!frame || !frame->statusLine) return;
    // An empty text would leave the old one standing.
    if (t && *t) frame->statusLine->setPaneText(FRAME_HELP_PANE, t);
    else frame->statusLine->clearPane(FRAME_HELP_PANE);
}

// Preferences of the collection window (group 2) from the settings store;
// without one the defaults serve: panel shown, side by side, thick bar. The
// panel's visibility is read only when a view is built.
void Bwin::_readPrefs(bool withPanel)
{
    const PrefStore *store = g ? (const PrefStore *)g->settings : nullptr;
    auto item = [&](int id, int16_t fallback) { return store ? store->getInt(PREF_GROUP_COLLECTION, id, fallback) : fallback; };
    orientation = item(PREF_COLL_ORIENTATION, 0) == 1 ? SPG_STACKED : SPG_SIDE_BY_SIDE;
    barStyle = item(PREF_COLL_SPLIT, 1) == 1 ? BWIN_BAR_THICK : BWIN_BAR_THIN;
    if (withPanel) panelVisible = item(PREF_COLL_SEARCH, 1) != 0;
}

int Bwin::_makePanel()
{
    int st = 0;
    panel = SSLIVERcreate(&st, (_SXLCONTEXT *)apiContext, this, text(BWIN_STR_FIND));
    if (!panel || st || !panel->hwnd) {
        delete panel;
        panel = nullptr;
        return 0; // the window goes on without a panel
    }
    panel->setSearchCallback(panelCallback, (intptr_t)this);
    panelHeight = panel->stripHeight;
    layoutPanel();
    if (panelVisible) panel->show();
    else panel->hide();
    return 0;
}

void Bwin::layoutPanel()
{
    RECT r = {0, 0, 0, 0};
    if (hwnd) GetClientRect(hwnd, &r);
    int32_t h = panel && panelVisible ? panelHeight : 0;
    if (panel && panelVisible) {
        panel->move(0, r.bottom - h);
        panel->resize(r.right, h);
    }
    if (splitter) {
        splitter->move(0, 0);
        splitter->resize(r.right, r.bottom - h > 0 ? r.bottom - h : 1);
        splitter->layout();
    }
}

int Bwin::restoreLayout(const char *option)
{
    int st = 0;
    catalog = new (std::nothrow) Pcatalog(&st, g, BWIN_FIRST_STRING, BWIN_LAST_STRING);
    if (!catalog || st) {
        delete catalog;
        catalog = nullptr;
        return st ? st : 4;
    }
    void *data = nullptr;
    uint32_t length = 0;
    BwinInitInfo record = {};
    bool have = PGCACHEgetNamedData(g, text(BWIN_STR_INIT_INFO), &data, &length) && data &&
                length == sizeof(BwinInitInfo);
    if (have) {
        memcpy(&record, data, sizeof record);
        PGCACHEremoveNamedData(g, text(BWIN_STR_INIT_INFO));
        sourceWindow = record.sourceWindow;
        viewMode = record.viewMode == BWIN_MULTIPLE ? BWIN_MULTIPLE : BWIN_SINGLE;
    }
    if (viewMode == BWIN_MULTIPLE && width == BWIN_DEFAULT_WIDTH) width = BWIN_MULTIPLE_WIDTH;
    if (hwnd) SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    st = viewMode == BWIN_MULTIPLE ? _buildMultiple(&record) : _buildSingle(have ? &record : nullptr, option);
    if (st) {
        _destroyPanes();
        return st;
    }
    HWND target = collections ? collections->hwnd : books ? books->hwnd : nullptr;
    if (target) PostMessageA(target, WM_SETFOCUS, 0, 0);
    focusChild = collections ? (Pwin *)collections : (Pwin *)books;
    return 0;
}

// The splitter over the client area above a visible panel (its size in r, h).
int Bwin::_makeSplitter(int16_t panes, RECT *r, int32_t *h)
{
    GetClientRect(hwnd, r);
    *h = r->bottom - (panel && panelVisible ? panelHeight : 0);
    SplitLayout spec = {panes, orientation, barStyle, 2};
    int st = 0;
    splitter = new (std::nothrow) Splitter(&st, &spec, g, this, r->right, *h > 0 ? *h : 1, -1);
    return !splitter ? 4 : st;
}

int Bwin::_buildSingle(const BwinInitInfo *record, const char *option)
{
    _readPrefs(true);
    _makePanel();
    RECT r;
    int32_t h = 0;
    int st = _makeSplitter(2, &r, &h);
    if (st) return st;
    collections = new (std::nothrow) CollListPane(&st, g, this, r.right / 2, h, frame, this, option);
    if (!collections || st) return st ? st : 4;
    const char *dir = nullptr, *name = nullptr;
    if (collections->rowCount() > 0) {
        int32_t row = record ? record->row : 0;
        if (row < 0 || row >= collections->rowCount()) row = 0;
        collections->selectRow(row, true);
        collections->columnList->setTopIndex(0);
        ColRow *c = collections->rowAt(row);
        if (c) {
            dir = c->text[7];
            name = c->text[0];
        }
    }
    books = new (std::nothrow) BookListPane(&st, g, this, r.right / 2, h, frame, this);
    if (!books || st) return st ? st : 4;
    st = books->createList(dir, name);
    if (st) return st;
    if (dir) books->readBookList(dir, name);
    collections->books = books;
    if (orientation == SPG_SIDE_BY_SIDE && r.right >= 2 * (BWIN_SIDE_SPLIT + 1)) splitter->setPosition(BWIN_SIDE_SPLIT);
    st = splitter->setPanes(collections, books);
    if (st) return st;
    _finishView();
    collections->show();
    books->show();
    return 0;
}

int Bwin::_buildMultiple(const BwinInitInfo *record)
{
    _readPrefs(true);
    _makePanel();
    if (!record->searchPending && sourceWindow && sourceWindow->searchActive && sourceWindow->query) {
        query = _bwDup(sourceWindow->query);
        inside = _bwDup(sourceWindow->inside);
        searchActive = query != nullptr;
        enableSearching(true);
        if (panel) panel->setText(nullptr, query, 0);
    }
    RECT r;
    int32_t h = 0;
    int st = _makeSplitter(1, &r, &h);
    if (st) return st;
    multi = new (std::nothrow) MultiCollPane(&st, g, this, r.right, h, frame, this);
    books = multi;
    if (!multi || st) return st ? st : 4;
    multi->source = sourceWindow;
    st = multi->createList(nullptr, nullptr);
    if (st) return st;
    st = splitter->setPanes(multi, nullptr);
    if (st) return st;
    _finishView();
    multi->show();
    if (record->searchPending) {
        _bwFree(&query);
        _bwFree(&inside);
        query = _bwDup(record->query);
        inside = record->inside[0] ? _bwDup(record->inside) : nullptr;
        searchActive = query != nullptr;
        enableSearching(true);
        if (panel) panel->setText(nullptr, query, 0);
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(CMD_COLL_FIND, 0), 0);
    }
    return 0;
}

void Bwin::_finishView()
{
    splitter->show();
    layoutPanel();
    setMenuAndBar(text(BWIN_STR_MENU), text(BWIN_STR_BAR));
    status = 0; // a frame without a bar or menus is no failure of the window
}

const char *Bwin::bookTitle(const char *name)
{
    const char *answer = name;
    if (!books || !name) return answer;
    for (int32_t i = 0, n = books->rowCount(); i < n; i++) {
        ColRow *r = books->rowAt(i);
        if (!r || !r->text[7] || !r->text[0]) continue;
        if (_stricmp(r->text[7], answer) == 0 && strcmp(r->text[0], answer) != 0) answer = r->text[0];
    }
    return answer;
}

void Bwin::enableItem(int id, bool flag)
{
    switch (id) {
    case CMD_COLL_FIND: findEnabled = flag; break;
    case CMD_COLL_REFINE: refineEnabled = flag; break;
    case CMD_COLL_CLEAR: clearEnabled = flag; break;
    case CMD_COLL_MULTIPLE: multipleEnabled = flag; break;
    }
    if (frame && frame->menus && frame->activeChild() == this) frame->menus->enableItem(id, flag);
}

void Bwin::_applyMenuState()
{
    if (!frame || !frame->menus) return;
    frame->menus->checkItem(CMD_COLL_PANEL, panelVisible, 0, -1);
    frame->menus->enableItem(CMD_COLL_FIND, findEnabled);
    frame->menus->enableItem(CMD_COLL_REFINE, refineEnabled && viewMode != BWIN_MULTIPLE);
    frame->menus->enableItem(CMD_COLL_CLEAR, clearEnabled);
    frame->menus->enableItem(CMD_COLL_MULTIPLE, multipleEnabled);
}

void Bwin::enableSearching(bool flag)
{
    if (panel && panelVisible) panel->setEnabled(flag);
    enableItem(CMD_COLL_FIND, flag);
}

void Bwin::setInsideList(const char *const *names, int count)
{
    if (!panel) return;
    Ilist *list = names && count > 0 ? ILISTnew(0, 1, nullptr, nullptr) : nullptr;
    for (int i = 0; list && i < count; i++)
        if (!ILISTappend(list, names[i] ? names[i] : "", nullptr)) {
            ILISTdestroy(list);
            list = nullptr;
        }
    if (list) panel->setChoiceList(1, list, text(BWIN_STR_INSIDE));
    else panel->setChoiceList(0, nullptr, nullptr);
    ILISTdestroy(list);
}

void Bwin::clearSearch()
{
    if (books && books->hitsShown) books->clearHits();
    searchActive = false;
    _bwFree(&query);
    _bwFree(&inside);
    enableItem(CMD_COLL_CLEAR, false);
    enableItem(CMD_COLL_REFINE, false);
}

int Bwin::collectionSearch(const char *queryText, bool focusOnly, const char *insideElement)
{
    startWait();
    // The bar keeps only its Clear Search button while the search runs.
    PbuttonBar *bar = frame && frame->bar && frame->bar->shown && frame->bar->hwnd ? frame->bar : nullptr;
    SetCapture(bar ? bar->hwnd : hwnd);
    if (bar) bar->setOnlyCommand(CMD_COLL_CLEAR);
    searching = true;
    int st = 0;
    int rows[2];
    if (collections && collections->selectedRows(rows, 2) > 1) {
        if (searchActive) clearSearch();
        layoutRecord->searchPending = 1;
        snprintf(layoutRecord->query, sizeof layoutRecord->query, "%s", queryText ? queryText : "");
        snprintf(layoutRecord->inside, sizeof layoutRecord->inside, "%s",
                 insideElement && strcmp(insideElement, text(BWIN_STR_NONE)) ? insideElement : "");
        st = collections->openCollection(BWIN_MULTIPLE);
        collections->restoreSelection();
        layoutRecord->searchPending = 0;
        layoutRecord->query[0] = layoutRecord->inside[0] = '\0';
    } else {
        if (insideElement && strcmp(insideElement, text(BWIN_STR_NONE)) == 0) insideElement = nullptr;
        if (!focusOnly) {
            if (searchActive) clearSearch();
            if (queryText && queryText[0]) {
                if (panel) panel->addQuery(queryText);
                enableItem(CMD_COLL_CLEAR, true);
                st = books ? books->search(queryText, insideElement) : 0;
                if (st == 0) {
                    searchActive = true;
                    if (viewMode != BWIN_MULTIPLE) enableItem(CMD_COLL_REFINE, true);
                    _bwFree(&query);
                    _bwFree(&inside);
                    query = _bwDup(queryText);
                    inside = _bwDup(insideElement);
                }
            }
        } else if (panel) {
            SetFocus(panel->hwnd);
        }
    }
    searching = false;
    if (bar) bar->setOnlyCommand(-1);
    ReleaseCapture();
    endWait();
    if (st) enableItem(CMD_COLL_CLEAR, false);
    return st;
}

int Bwin::panelCallback(const char *q, intptr_t data, int action, const char *scope)
{
    Bwin *w = (Bwin *)data;
    if (w && action == SRCH_FIND && !w->searching) w->collectionSearch(q, false, scope);
    return 0;
}

void Bwin::nextPane()
{
    bool panelOk = panel && panelVisible && panel->isEnabled();
    bool booksOk = books && books->list && IsWindowEnabled(books->list->listWindow());
    Pwin *to = nullptr;
    if (focusChild && focusChild == collections) to = booksOk ? (Pwin *)books : panelOk ? (Pwin *)panel : nullptr;
    else if (focusChild && focusChild == books) to = panelOk ? (Pwin *)panel : (Pwin *)collections;
    else to = collections ? (Pwin *)collections : booksOk ? (Pwin *)books : nullptr;
    if (!to || !to->hwnd) return;
    focusChild = to;
    SetFocus(to->hwnd);
}

LRESULT Bwin::onChar(Pmsg m)
{
    int key = PmsgKey(m);
    if (key == '\t') {
        nextPane();
        return 0;
    }
    if (panel && panelVisible && panel->isEnabled()) {
        char t[2] = {(char)key, '\0'};
        panel->insertText(t, 0);
        SetFocus(panel->edit);
        focusChild = panel;
    }
    return 0;
}

LRESULT Bwin::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m);
    if (searching) {
        if (id == CMD_COLL_CLEAR) searching = false;
        return 0;
    }
    switch (id) {
    case CMD_OPEN_BOOK:
        if (books) books->openBook();
        return 0;
    case CMD_OPEN_COLLECTION:
    case CMD_NEW_WINDOW:
        if (collections) collections->openCollection(BWIN_SINGLE);
        return 0;
    case CMD_CLOSE: raise(BWIN_EVENT_COMMAND, 0, BWIN_CLOSE_WINDOW, 0); return 0;
    case CMD_PASTE:
        if (panel && panelVisible) {
            char *t = nullptr;
            int32_t length = 0;
            if (readClipboard(&t, &length)) panel->insertText(t, 0);
            OSfree(t);
            SetFocus(panel->edit);
        }
        return 0;
    case CMD_COLL_FIND:
        if (panel) collectionSearch(panel->getText(), false, panel->selectedChoice());
        return 0;
    case CMD_COLL_REFINE:
        if (viewMode == BWIN_MULTIPLE) return 0;
        if (searchActive && collections) collections->openCollection(BWIN_MULTIPLE);
        else if (panel) collectionSearch(panel->getText(), false, panel->selectedChoice());
        return 0;
    case CMD_COLL_CLEAR:
        if (books) books->clearHits();
        if (panel) panel->clearText();
        clearSearch();
        return 0;
    case CMD_COLL_MULTIPLE:
        if (collections && collections->openCollection(BWIN_MULTIPLE)) collections->restoreSelection();
        return 0;
    case CMD_COLL_PANEL:
        panelVisible = !panelVisible;
        if (panel && !panelVisible) panel->hide();
        if (frame && frame->menus && frame->activeChild() == this)
            frame->menus->checkItem(CMD_COLL_PANEL, panelVisible, 0, -1);
        layoutPanel();
        if (panel && panelVisible) {
            if (books) books->buildInsideList();
            panel->show();
        }
        return 0;
    }
    return BWIN_NOT_TAKEN;
}

LRESULT Bwin::onInitMenuPopup(Pmsg m)
{
    int position = PmsgPopupPosition(m);
    bool maximized = IsZoomed(hwnd) != 0;
    if (position != (maximized ? 2 : 1)) return defaultProc(m);
    HMENU popup = PmsgPopupMenu(m);
    bool paste = panel && panelVisible && IsClipboardFormatAvailable(CF_TEXT);
    EnableMenuItem(popup, CMD_PASTE, MF_BYCOMMAND | (paste ? MF_ENABLED : MF_GRAYED));
    return 0;
}

LRESULT Bwin::onMdiActivate(Pmsg m)
{
    if (!frame || !frame->menus) return 0;
    if (PmsgMdiActivated(m)) {
        MdiChild::onMdiActivate(m);
        _applyMenuState();
        if (focusChild && focusChild->hwnd) SetFocus(focusChild->hwnd);
        if (viewMode == BWIN_SINGLE && books && books->list) {
            int rows[2];
            if (IsWindowEnabled(books->list->listWindow())) books->showStatus();
            else if (collections && collections->selectedRows(rows, 2) > 1) showStatus(text(BWIN_STR_SEVERAL));
        }
    } else {
        MdiChild::onMdiActivate(m);
        showStatus("");
    }
    return 0;
}

LRESULT Bwin::onParentNotify(Pmsg m)
{
    if (PmsgParentEvent(m) == WM_LBUTTONDOWN && panel && panelVisible && panel->isEnabled()) {
        RECT r;
        GetClientRect(hwnd, &r);
        if (PmsgPointY(m) >= r.bottom - panelHeight) {
            SetFocus(panel->edit);
            focusChild = panel;
        }
    }
    return defaultProc(m);
}

LRESULT Bwin::onSize(Pmsg m)
{
    RECT w;
    if (hwnd && GetWindowRect(hwnd, &w) && PmsgSizeKind(m) == SIZE_RESTORED) {
        width = w.right - w.left;
        height = w.bottom - w.top;
    }
    if (splitter) layoutPanel();
    return defaultProc(m);
}

LRESULT Bwin::onPrefMessage(Pmsg m)
{
    if (PmsgPrefGroup(m) != PREF_GROUP_COLLECTION || !splitter) return 0;
    _readPrefs(false);
    SplitLayout spec = {(int16_t)(viewMode == BWIN_MULTIPLE ? 1 : 2), orientation, barStyle, 2};
    splitter->setLayout(spec);
    return 0;
}
