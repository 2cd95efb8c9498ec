// Top-level windows of the reader: Pframe keeps its placement under a key of
// the INI file; MdiFrame owns the MDI client, the menu manager and the
// button bar, lays them out with the status line, shows menu help, relays
// the settings message and keeps one child above the others; MdiChild is a
// child made through the client that installs its own menu and bar
// configuration while it is active.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/framegeo.h"
#include "winframe/pwin.h"

class MenuMgr;
class StatusLine;
class PbuttonBar;
class MdiChild;

enum {
    FRAME_ERR_TOP_CHILD = 6,   // a top child is set already
    FRAME_ERR_MENUS = 13,      // the menu manager could not be made
    FRAME_HELP_PANE = 1,       // the status line's pane for menu help
    FRAME_BAR_GROUP = 0        // the button bar's settings group (PREF_GROUP_BUTTONBAR)
};

class Pframe : public Pwin {
public:
    // Reads the placement of `key` (NULL: none) from the INI file.
    Pframe(Pg *g, const char *key, uint32_t flags);
    // Stores flags and parent; with a key reads "x y width height" from the
    // context's section of the INI file (all four unset unless all four are
    // there); then afterConstruct(0).
    void readPlacement(Pg *g, const char *key, Pwin *parent, uint32_t flags);
    // Stores each non-zero limit; a non-zero width or height becomes the
    // stored one clamped to the limits.
    void setTrackSize(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                      int32_t maxHeight);
    // Unset values take the defaults; width and height keep the track limits. 0.
    int applyGeometry(int32_t x, int32_t y, int32_t width, int32_t height);
    void show() override;                         // 61: SW_SHOWNORMAL, then to the top
    void setTitle(const char *text);
    void setOption(int flag);
};

class MdiFrame : public Pframe {
public:
    int32_t status = 0;
    int32_t firstChildId;
    int16_t word = 0;
    MenuMgr *menus = nullptr;
    StatusLine *statusLine = nullptr;   // not owned
    PbuttonBar *bar = nullptr;
    HWND client = nullptr;
    Pwin *commandTarget = nullptr;
    MdiChild *top = nullptr;

    MdiFrame(Pg *g, const char *key, int32_t firstChildId);
    ~MdiFrame() override;

    // Builds the MDI client (above the status line), the button bar (for a
    // non-empty configuration; a failing bar is dropped), the accelerators
    // and the menu manager, and installs the frame's menu. 0, the stored
    // status, or 13 when the menu manager fails.
    int createClient(const char *menuName, const char *barConfig, StatusLine *statusLine, void *settings,
                     int16_t word);
    // Places the client, the bar (when shown) and the status line.
    void layout();
    void show() override;
    void hide() override;
    void arrangeIcons();
    // Cascades or tiles every child, disabled ones included.
    void cascade();
    void tile();
    Pwin *activeChild();
    // Asks each child of the client whether it may close and closes those
    // that agree; windows inside a refusing child are left alone.
    void closeAllChildren();
    // 0, or 1 without a settings store or when the dialog cannot be made.
    int showPreferences();
    int setTopChild(MdiChild *child);
    MdiChild *topChild() const { return top; }
    // Menu help in the status line's pane 1. 0.
    int showMenuHelp(uint32_t item, uint32_t flags, HMENU menu);

    LRESULT defaultProc(Pmsg m) override;       // the status line first, then DefFrameProc
    LRESULT onActivate(Pmsg m) override;
    LRESULT onInitMenuPopup(Pmsg m) override;
    LRESULT onMenuSelect(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
    LRESULT onPrefMessage(Pmsg m) override;
    virtual int prefsChanged(int flag);         // 71: 0 here
    virtual int setCommandTarget(Pwin *target); // 72
    virtual int showRecording(int flag);        // 73: 0 here
};

class MdiChild : public Pframe {
public:
    int32_t status = 0;
    uint8_t fresh = 1;
    MdiFrame *frame;
    int16_t menuIndex = 0;
    int16_t barIndex = 0;

    MdiChild(Pg *g, MdiFrame *frame, const char *key);
    // Sends the frame's configuration back when it is the active child, then
    // has the client destroy the window.
    ~MdiChild() override;

    // 0: registers the class on first use and has the client make the window,
    // hidden, at the default place (the client cascades its children). The
    // window handle, 0 on failure.
    HWND create(const char *className, const char *title, DWORD style, const char *iconName,
                const char *cursorName) override;
    // Registers the menu with the frame's manager and the configuration with
    // its bar (each when the frame has it). 0, or the status.
    int setMenuAndBar(const char *menuName, const char *barConfig);
    void show() override;                       // shows and activates
    void activate();
    // The frame's menu is put back when this child loses the activation,
    // unless the window gaining it is a child that installs a menu of its
    // own: one menu change instead of two (each redraws the frame).
    void restoreFrameMenu(Pmsg m);
    void maximize();
    void restore();
    void activateNext();

    LRESULT defaultProc(Pmsg m) override;       // DefMDIChildProc
    LRESULT onClose(Pmsg m) override;
    LRESULT onDestroy(Pmsg m) override;
    LRESULT onMdiActivate(Pmsg m) override;
    LRESULT onMenuSelect(Pmsg m) override;
    LRESULT onShowWindow(Pmsg m) override;      // the first one is swallowed
    LRESULT onSize(Pmsg m) override;
    LRESULT onWindowPosChanging(Pmsg m) override; // nobody comes above the top child
    virtual int frameActivated(int flag);       // 71: 0 here
    // True while a long operation of the window runs (a search): the frame
    // then refuses to exit, close every window or change the preferences.
    virtual bool busy() { return false; }
};
