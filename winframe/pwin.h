// Window base class: every window object of the reader (frames, MDI
// children, panes, the splitter, scrolling views, the popup-menu owner)
// derives from Pwin. One window procedure serves every class it registers; it
// finds the object from the window handle and hands each message to the
// object's dispatcher, which calls one virtual slot per message. Dialogs have
// their own base; drawing is not done here.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/fmt.h"
#include "winframe/pmsg.h"

class Pg;

// Window flags.
enum {
    PWIN_MDI_FRAME = 0x1,    // kinds kept by the top-level classes
    PWIN_TOP_WITH_PARENT = 0x2,
    PWIN_MDI_CHILD = 0x20,
    PWIN_ATTACHED = 0x200    // the window was made elsewhere; the destructor leaves it
};

enum {
    PWIN_CURSOR_NAME_MAX = 63,
    PWIN_UNSET = 0x8000,     // a stored coordinate that was never read
    PWIN_TRACK_MAX = 0x7FFF,
    PWIN_CLASS_STYLE = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS
};

// The object named by a window's "highThis" and "lowThis" properties: the
// high and low halves of its address. Windows, dialogs and controls share
// them; a window of a class the framework registered also holds the object
// in its extra bytes, where get reads it. Nothing without a window; get
// gives NULL without the properties.
void PWINsetProps(HWND w, const void *object);
void *PWINgetProps(HWND w);
void PWINremoveProps(HWND w);

// Tag of the constructor that wraps an existing window.
enum PwinAttach { PWIN_ATTACH };

// The procedure a close callback calls instead of closing.
typedef void (*PwinCloseFn)(intptr_t data);

// Invariants: `hwnd` is 0 until WM_CREATE stores it (or the object wraps an
// existing window); from then on the window's "highThis" and "lowThis"
// properties name this object, until the destructor removes them. `cursor`
// is 0 or the cursor named by `cursorName`; it belongs to the object only
// when `sharedCursor` is false. `dc` is 0 or a GetDC of `hwnd` not yet
// released; while `ownDC` is set, getDC hands out `ownDC` instead.
class Pwin {
public:
    HCURSOR cursor = nullptr;
    char cursorName[PWIN_CURSOR_NAME_MAX + 1] = "arrow";
    bool sharedCursor = true;
    uint32_t flags = 0;
    Pg *g = nullptr;
    HWND hwnd = nullptr;
    HDC dc = nullptr;            // cached by getDC
    HDC ownDC = nullptr;         // set by a class while it paints
    PwinCloseFn closeCallback = nullptr;
    intptr_t closeData = 0;
    Pwin *parent = nullptr;
    Pwin *clientView = nullptr;  // the scrolling view that made itself this window's client
    int32_t minTrackWidth = 0, minTrackHeight = 0;
    int32_t maxTrackWidth = PWIN_TRACK_MAX, maxTrackHeight = PWIN_TRACK_MAX;
    int32_t x = 0, y = 0, width = 0, height = 0; // used by create; kept current by setSize, move, resize
    uint8_t active = 0;
    uint8_t busy = 0;

    // An object without a window and without a parent.
    explicit Pwin(Pg *g);
    // An object whose window will be a child of the parent's window.
    Pwin(Pg *g, Pwin *parent);
    // Wraps a window made elsewhere (flags PWIN_ATTACHED): deleting the object
    // leaves the window alive. The properties are set at once.
    Pwin(PwinAttach, Pg *g, HWND existing);
    Pwin(const Pwin &) = delete;
    Pwin &operator=(const Pwin &) = delete;

    // A new object wrapping an existing window, NULL when memory runs out.
    static Pwin *attach(Pg *g, HWND existing);

    // ---- Virtual slots ------------------------------------------------------
    // One virtual a message: dispatch calls the slot of the message named in
    // it (the table in pwin.cpp); a slot a class does not override forwards
    // to defaultProc. The other virtuals are the operations every window has.

    // Registers the window class on the shared window procedure unless the
    // program has it already; the first window of a class decides its icon
    // and its cursor (by name, as setCursor takes them).
    static void registerClass(Pg *g, const char *className, const char *iconName, const char *cursorName);
    // Registers the class (first window of the class only) and creates the
    // window; the window handle, 0 when CreateWindow fails (nothing reported).
    virtual HWND create(const char *className, const char *title, DWORD style, const char *iconName,
                        const char *cursorName);
    // Stores width and height (no window call).
    virtual void setSize(int32_t width, int32_t height);
    // Default processing of a message (DefWindowProc here).
    virtual LRESULT defaultProc(Pmsg m);
    // The message table: hands the message to its slot below.
    virtual LRESULT dispatch(Pmsg m);
    virtual LRESULT onActivate(Pmsg m);        // WM_ACTIVATE
    virtual LRESULT onChar(Pmsg m);            // WM_CHAR
    virtual LRESULT onCharToItem(Pmsg m);      // WM_CHARTOITEM from an owned list box
    virtual LRESULT onChildActivate(Pmsg m);   // WM_CHILDACTIVATE
    virtual LRESULT onClear(Pmsg m);           // WM_CLEAR
    // WM_CLOSE: with a close callback, calls it and returns 0 (the window stays).
    virtual LRESULT onClose(Pmsg m);
    virtual LRESULT onCommand(Pmsg m);         // WM_COMMAND: a menu, accelerator or control command
    virtual LRESULT onCompareItem(Pmsg m);     // WM_COMPAREITEM from an owner-drawn list
    // WM_CREATE: stores the window handle and sets the properties; returns 0.
    virtual LRESULT onCreate(Pmsg m);
    virtual LRESULT onDestroy(Pmsg m);         // WM_DESTROY
    virtual LRESULT onDrawItem(Pmsg m);        // WM_DRAWITEM for an owner-drawn control
    virtual LRESULT onEnable(Pmsg m);          // WM_ENABLE
    virtual LRESULT onEraseBkgnd(Pmsg m);      // WM_ERASEBKGND
    virtual LRESULT onGetMinMaxInfo(Pmsg m);   // WM_GETMINMAXINFO
    virtual LRESULT onGetText(Pmsg m);         // WM_GETTEXT
    virtual LRESULT onGetTextLength(Pmsg m);   // WM_GETTEXTLENGTH
    virtual LRESULT onHScroll(Pmsg m);         // WM_HSCROLL
    virtual LRESULT onInitDialog(Pmsg m);      // WM_INITDIALOG
    virtual LRESULT onInitMenu(Pmsg m);        // WM_INITMENU
    virtual LRESULT onInitMenuPopup(Pmsg m);   // WM_INITMENUPOPUP
    virtual LRESULT onKeyDown(Pmsg m);         // WM_KEYDOWN
    virtual LRESULT onKillFocus(Pmsg m);       // WM_KILLFOCUS
    virtual LRESULT onLButtonDblClk(Pmsg m);   // WM_LBUTTONDBLCLK
    virtual LRESULT onLButtonDown(Pmsg m);     // WM_LBUTTONDOWN
    virtual LRESULT onLButtonUp(Pmsg m);       // WM_LBUTTONUP
    virtual LRESULT onMdiActivate(Pmsg m);     // WM_MDIACTIVATE
    virtual LRESULT onMeasureItem(Pmsg m);     // WM_MEASUREITEM for an owner-drawn control
    virtual LRESULT onMenuSelect(Pmsg m);      // WM_MENUSELECT
    virtual LRESULT onMouseMove(Pmsg m);       // WM_MOUSEMOVE
    virtual LRESULT onMove(Pmsg m);            // WM_MOVE
    virtual LRESULT onPaint(Pmsg m);           // WM_PAINT
    virtual LRESULT onParentNotify(Pmsg m);    // WM_PARENTNOTIFY
    virtual LRESULT onQuit(Pmsg m);            // WM_QUIT
    virtual LRESULT onRButtonDblClk(Pmsg m);   // WM_RBUTTONDBLCLK
    virtual LRESULT onRButtonDown(Pmsg m);     // WM_RBUTTONDOWN
    virtual LRESULT onRButtonUp(Pmsg m);       // WM_RBUTTONUP
    // WM_SETCURSOR: with a cursor loaded, SetCursor with it and returns 0.
    virtual LRESULT onSetCursor(Pmsg m);
    virtual LRESULT onSetFocus(Pmsg m);        // WM_SETFOCUS
    virtual LRESULT onShowWindow(Pmsg m);      // WM_SHOWWINDOW
    // WM_SIZE: minimised or another window maximised: forwards; else setSize
    // with the new client size and returns 0.
    virtual LRESULT onSize(Pmsg m);
    // WM_SYSCOMMAND: every system command but SC_CLOSE (which becomes a
    // posted WM_CLOSE).
    virtual LRESULT onSysCommand(Pmsg m);
    virtual LRESULT onTimer(Pmsg m);           // WM_TIMER
    virtual LRESULT onVScroll(Pmsg m);         // WM_VSCROLL
    virtual LRESULT onVKeyToItem(Pmsg m);      // WM_VKEYTOITEM from an owned list box
    virtual LRESULT onWinIniChange(Pmsg m);    // WM_WININICHANGE
    virtual LRESULT onWindowPosChanging(Pmsg m); // WM_WINDOWPOSCHANGING
    virtual LRESULT onMouseActivate(Pmsg m);   // WM_MOUSEACTIVATE
    virtual LRESULT onNcActivate(Pmsg m);      // WM_NCACTIVATE
    virtual LRESULT onNcCalcSize(Pmsg m);      // WM_NCCALCSIZE
    virtual LRESULT onPrefMessage(Pmsg m);     // the registered "qorpref" settings message
    // Called by the error boxes with their text before they show; 0.
    virtual LRESULT beforeMessageBox(const char *text);
    // Removes the properties first (so the messages DestroyWindow sends
    // reach DefWindowProc), then destroys the window unless attached.
    virtual ~Pwin();
    virtual void show();                       // SW_SHOWNORMAL unless maximised
    virtual void hide();
    virtual void toTop();
    virtual void toBottom();
    // Stores x and y, then moves the window (also when there is none).
    virtual void move(int32_t x, int32_t y);
    // Stores each value above 0, then sizes the window to the given values.
    virtual void resize(int32_t width, int32_t height);
    // The size limits (each pointer may be NULL); 0 in the base.
    virtual void getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight);
    virtual void setActive(int flag);          // marks the window active (1) or not (0)
    virtual void setBusy(int flag);            // marks the window busy (1) or not (0)
    virtual void setOrigin(int32_t x, int32_t y); // nothing in the base

    // ---- Window and properties -----------------------------------------------
    // The window procedure of every class create registers.
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Stores this object's address in the window's properties; nothing without a window.
    void attachProps();
    // The object of a window: NULL for 0 or a window without the properties.
    static Pwin *fromHwnd(HWND hwnd);
    // A hook called at the end of construction by some derived classes; nothing here.
    virtual void afterConstruct(int flag);

    void getGeometry(int32_t *x, int32_t *y, int32_t *width, int32_t *height) const;
    // The client rectangle (empty without a window); owner receives this object.
    void getClientRect(Pwin **owner, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom) const;
    // The own device context when set, else the cached one (GetDC on first use).
    HDC getDC();
    // Releases the cached device context unless an own one is set.
    void releaseDC();
    // From now on WM_CLOSE calls fn(data) instead of closing.
    void setCloseCallback(PwinCloseFn fn, intptr_t data);
    // Loads and sets the cursor of a name ("arrow", "cross", "watch", "hand",
    // "westeast"; NULL or another name: the arrow); the previous cursor.
    HCURSOR setCursor(const char *name);
    // The context's busy cursor on and off; nothing without a context.
    void startWait();
    void endWait();

    // ---- Message boxes -------------------------------------------------------
    // beforeMessageBox with the text, then an exclamation box "Sorvanix Error"; the answer.
    int errorMessage(const char *text);
    // The error text of the number formatted with the arguments (a text that
    // does not fit them is shown unformatted), shown as errorMessage does.
    template <class... A>
    int errorMessageById(int number, const A &...a)
    {
        FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
        return _errorMessageByIdArgs(number, v, (int)sizeof...(A));
    }
    // The same with the message texts, "Sorvanix Message" and the information
    // icon, without beforeMessageBox.
    int infoMessage(const char *text);
    template <class... A>
    int infoMessageById(int number, const A &...a)
    {
        FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
        return _infoMessageByIdArgs(number, v, (int)sizeof...(A));
    }
    int _errorMessageByIdArgs(int number, const FmtArg *args, int nargs);
    int _infoMessageByIdArgs(int number, const FmtArg *args, int nargs);

    // ---- Clipboard -----------------------------------------------------------
    // The text of the clipboard (CF_TEXT, or a registered format of text) as
    // a new block (free with OSfree) and its length, never read beyond the
    // clipboard's block; false (NULL, 0) without text, window or memory.
    bool readClipboard(char **text, int32_t *length, UINT format = CF_TEXT);
    // Puts at most count characters of text on the clipboard as CF_TEXT, a
    // line feed that does not follow a carriage return becoming a space.
    void writeClipboard(const char *text, int32_t count);

    // ---- The settings message ------------------------------------------------
    // The number of the registered "qorpref" message (registered at start-up).
    static UINT registerPrefMessage();
    static UINT prefMessage();

private:
    void _loadCursorByName(const char *name);
};
