// The message record of every window slot and the one place where Win32
// message parameters are unpacked. No window reads wParam or lParam bits by
// hand: it asks one of these. Parameters are read in their Win32 layouts
// (WM_COMMAND, WM_MENUSELECT, WM_MDIACTIVATE carry ids, codes and handles in
// other words than on 16-bit Windows; thumb positions come from GetScrollInfo).
#pragma once

#include <windows.h>

// The point macros of <windowsx.h>, without the rest of its macros in every
// file that includes a window header.
#ifndef GET_X_LPARAM
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#endif
#ifndef GET_Y_LPARAM
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif

#include <cstdint>

// One message as the window procedure received it.
struct Pmsg {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// ---- WM_COMMAND ------------------------------------------------------------
// The menu, accelerator or control id.
inline int PmsgCommandId(const Pmsg &m) { return (int)LOWORD(m.wParam); }
// The notification code: 0 for a menu, 1 for an accelerator, else the control's.
inline int PmsgCommandCode(const Pmsg &m) { return (int)HIWORD(m.wParam); }
// The control that sent it, NULL for a menu or an accelerator.
inline HWND PmsgCommandControl(const Pmsg &m) { return (HWND)m.lParam; }

// ---- Points, sizes, moves --------------------------------------------------
// The point of a mouse message; negative on a second monitor or during capture.
inline int32_t PmsgPointX(const Pmsg &m) { return GET_X_LPARAM(m.lParam); }
inline int32_t PmsgPointY(const Pmsg &m) { return GET_Y_LPARAM(m.lParam); }
// The new client size of WM_SIZE (unsigned words).
inline int32_t PmsgSizeWidth(const Pmsg &m) { return (int32_t)LOWORD(m.lParam); }
inline int32_t PmsgSizeHeight(const Pmsg &m) { return (int32_t)HIWORD(m.lParam); }
// The SIZE_* kind of WM_SIZE.
inline int PmsgSizeKind(const Pmsg &m) { return (int)m.wParam; }
// The key flags (MK_*) of a mouse message.
inline int PmsgMouseKeys(const Pmsg &m) { return (int)LOWORD(m.wParam); }

// ---- WM_SYSCOMMAND ---------------------------------------------------------
// The command with its four low (system-use) bits cleared: SC_CLOSE, SC_SIZE...
inline UINT PmsgSysCommand(const Pmsg &m) { return (UINT)(m.wParam & 0xFFF0); }

// ---- WM_MENUSELECT ---------------------------------------------------------
// The item id, or the position of a popup (MF_POPUP in the flags).
inline UINT PmsgMenuItem(const Pmsg &m) { return (UINT)LOWORD(m.wParam); }
// The MF_* flags; 0xFFFF with a NULL menu when the menu closes.
inline UINT PmsgMenuFlags(const Pmsg &m) { return (UINT)HIWORD(m.wParam); }
inline HMENU PmsgMenuHandle(const Pmsg &m) { return (HMENU)m.lParam; }
// True when the message says that the menu was closed.
inline bool PmsgMenuClosed(const Pmsg &m) { return PmsgMenuFlags(m) == 0xFFFF && m.lParam == 0; }

// ---- WM_MDIACTIVATE (as an MDI child receives it) ---------------------------
inline HWND PmsgMdiLosing(const Pmsg &m) { return (HWND)m.wParam; }
inline HWND PmsgMdiGaining(const Pmsg &m) { return (HWND)m.lParam; }
// True when the receiving child is the one being activated.
inline bool PmsgMdiActivated(const Pmsg &m) { return (HWND)m.lParam == m.hwnd; }

// ---- WM_ACTIVATE -----------------------------------------------------------
// WA_INACTIVE, WA_ACTIVE or WA_CLICKACTIVE.
inline int PmsgActivateState(const Pmsg &m) { return (int)LOWORD(m.wParam); }
inline bool PmsgActivateMinimized(const Pmsg &m) { return HIWORD(m.wParam) != 0; }

// ---- WM_HSCROLL, WM_VSCROLL ------------------------------------------------
// The SB_* request.
inline int PmsgScrollCode(const Pmsg &m) { return (int)LOWORD(m.wParam); }
// The scroll-bar control, NULL for a window's own bar.
inline HWND PmsgScrollControl(const Pmsg &m) { return (HWND)m.lParam; }
// The thumb position of SB_THUMBTRACK and SB_THUMBPOSITION in its full 32 bits
// (the message's own word holds only 16): GetScrollInfo with SIF_TRACKPOS on
// the control, or on the window's bar (SB_HORZ for WM_HSCROLL, SB_VERT else).
int32_t PmsgScrollThumb(const Pmsg &m);

// ---- Keys ------------------------------------------------------------------
// The virtual key of WM_KEYDOWN, the character of WM_CHAR.
inline int PmsgKey(const Pmsg &m) { return (int)m.wParam; }
// The repeat count of a key message.
inline int PmsgKeyRepeat(const Pmsg &m) { return (int)LOWORD(m.lParam); }

// ---- WM_INITMENUPOPUP --------------------------------------------------------
// The popup about to open and its position in its parent menu.
inline HMENU PmsgPopupMenu(const Pmsg &m) { return (HMENU)m.wParam; }
inline int PmsgPopupPosition(const Pmsg &m) { return (int)LOWORD(m.lParam); }

// ---- WM_TIMER --------------------------------------------------------------
inline UINT_PTR PmsgTimerId(const Pmsg &m) { return (UINT_PTR)m.wParam; }

// ---- WM_SETCURSOR ----------------------------------------------------------
// The HT* hit-test code and the mouse message that caused it.
inline int PmsgCursorHit(const Pmsg &m) { return (int)(short)LOWORD(m.lParam); }
inline UINT PmsgCursorMouse(const Pmsg &m) { return (UINT)HIWORD(m.lParam); }

// ---- WM_PARENTNOTIFY -------------------------------------------------------
// The event (WM_CREATE, WM_DESTROY, WM_LBUTTONDOWN...) and, for create and
// destroy, the child's id; for button events lParam is the point.
inline UINT PmsgParentEvent(const Pmsg &m) { return (UINT)LOWORD(m.wParam); }
inline int PmsgParentChildId(const Pmsg &m) { return (int)HIWORD(m.wParam); }

// ---- Owner-drawn controls and records --------------------------------------
inline DRAWITEMSTRUCT *PmsgDrawItem(const Pmsg &m) { return (DRAWITEMSTRUCT *)m.lParam; }
inline MEASUREITEMSTRUCT *PmsgMeasureItem(const Pmsg &m) { return (MEASUREITEMSTRUCT *)m.lParam; }
inline COMPAREITEMSTRUCT *PmsgCompareItem(const Pmsg &m) { return (COMPAREITEMSTRUCT *)m.lParam; }
inline MINMAXINFO *PmsgMinMaxInfo(const Pmsg &m) { return (MINMAXINFO *)m.lParam; }
inline WINDOWPOS *PmsgWindowPos(const Pmsg &m) { return (WINDOWPOS *)m.lParam; }
inline CREATESTRUCTA *PmsgCreateStruct(const Pmsg &m) { return (CREATESTRUCTA *)m.lParam; }

// ---- WM_VKEYTOITEM, WM_CHARTOITEM ------------------------------------------
inline int PmsgItemKey(const Pmsg &m) { return (int)LOWORD(m.wParam); }
inline int PmsgItemCaret(const Pmsg &m) { return (int)HIWORD(m.wParam); }
inline HWND PmsgItemList(const Pmsg &m) { return (HWND)m.lParam; }

// ---- BM_SETCHECK, BM_SETSTATE -------------------------------------------------
// The check state asked for (BST_*), the pushed state (1 pushed, 0 not).
inline int PmsgButtonState(const Pmsg &m) { return (int)m.wParam; }

// ---- WM_MEASUREITEM ------------------------------------------------------------
// The id of the control to be measured (0 for a menu).
inline UINT PmsgMeasureControlId(const Pmsg &m) { return (UINT)m.wParam; }

// ---- WM_INITDIALOG -------------------------------------------------------------
// The creation value of the dialog (for a common dialog's hook: its
// OPENFILENAME or like record).
inline LPARAM PmsgInitParam(const Pmsg &m) { return m.lParam; }

// ---- The settings message ("qorpref") -------------------------------------------
// The settings group that changed (PREF_GROUP_* of app/settings/settings.h).
inline int PmsgPrefGroup(const Pmsg &m) { return (int)m.wParam; }

// ---- WM_CAPTURECHANGED -------------------------------------------------------
// The window that takes the capture (NULL when it is released).
inline HWND PmsgCaptureWindow(const Pmsg &m) { return (HWND)m.lParam; }

// ---- WM_MDISETMENU -------------------------------------------------------------
// Installs a frame menu and the submenu that gets the window list (either
// NULL keeps the present one); the menu that was installed before.
inline HMENU PmsgMdiSetMenu(HWND client, HMENU frameMenu, HMENU windowMenu)
{
    return (HMENU)SendMessageA(client, WM_MDISETMENU, (WPARAM)frameMenu, (LPARAM)windowMenu);
}
