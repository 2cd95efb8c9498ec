// The button bar window on the shared window procedure.
#include "app/buttonbar/buttonbar.h"

#include <cstring>
#include <new>

#include "app/mainframe/resinst.h"
#include "app/settings/settings.h"
#include "core/os.h"
#include "core/path.h"
#include "winframe/gdifonts.h"
#include "winframe/paint3d.h"
#include "winframe/pcatalog.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pmsg.h"
#include "winframe/ptext.h"

namespace {

// Shows a button bar as a child window of the frame and turns clicks into the frame's menu
// commands. The constructor loads the strings, reads a first configuration through BarWinEnv,
// creates the window and then applies the preferences. Painting and mouse handling share one
// geometry, and drawButton copies faces that face() makes on first use and keeps in the buttons
// until the style changes. A press starts in onLButtonDown, is followed by onMouseMove under mouse
// capture and ends in onLButtonUp, which sends the command if the pointer is still on the button.
enum { FACE_RAISED = 0, FACE_PRESSED = 1, LABEL_POINTS = 6, MENU_CLOSED = 0xFFFF };
const COLORREF kPictureTransparent = RGB(192, 192, 192);

// What reading a configuration needs, over the context's resources.
class BarWinEnv : public BarEnv {
public:
    Pg *g;
    Pcatalog *catalog;
    ResInstance res;
    BarWinEnv(Pg *context, Pcatalog *c) : g(context), catalog(c), res(context ? context->resourceInstance : nullptr) {}
    bool findTable(const char *type, const char *name, PrefSpan *out) override { return res.find(type, name, out); }
    const char *iniPath() override { return OSiniFile(PATHtemplate(PATH_INI_NAME, nullptr)); }
    const char *label(uint32_t id) override { return catalog ? catalog->get(id) : nullptr; }
    bool hasBitmap(const char *name) override
    {
        // Only looks the resource up; the bitmap is loaded when face() needs it.
        return g && FindResourceA(g->resourceInstance, name, (LPCSTR)RT_BITMAP) != nullptr;
    }
};

} // namespace

ButtonBar::ButtonBar(int *status, Pg *context, Pwin *frame, const char *config, PrefStore *settings)
    : PbuttonBar(context, frame), store(settings)
{
    int st = 0;
    // The geometry needs values now, because the height below is taken from it before the
    // preferences are applied.
    BARsetStyle(&geo, BAR_STYLE_BOTH);
    BARsetPlacement(&geo, BAR_TOP);
    // Has to exist before addConfig, which takes the default button labels from it.
    catalog = new (std::nothrow) Pcatalog(&st, context, BAR_STRING_FIRST, BAR_STRING_LAST);
    if (!catalog) st = BAR_ERR_MEMORY;
    PrefSpan t;
    ResInstance res(context ? context->resourceInstance : nullptr);
    // A probe for both tables. A missing master list thus stops the bar even when the INI file
    // defines the configuration.
    if (st == 0 && (!res.find("BTABLE", "BTN_TABLE", &t) || !res.find("BB_MASTERLIST", "BB_DEF_CONFIGS", &t)))
        st = BAR_ERR_RESOURCE;
    if (st == 0) {
        int index = addConfig(&st, config);
        if (index >= 0) st = 0;
    }
    if (st == 0) {
        // Across the whole frame to begin with; the frame's layout places it.
        RECT r = {0, 0, 0, 0};
        if (frame && frame->hwnd) GetClientRect(frame->hwnd, &r);
        width = r.right;
        height = BARextent(&geo);
        const char *cls = catalog->get(BAR_STRING_CLASS);
        if (!frame || !frame->hwnd || !create(cls, cls, WS_CHILD | WS_VISIBLE, nullptr, "arrow"))
            st = BAR_ERR_RESOURCE;
    }
    // Forced, so that a bar without a store still gets its defaults. The BAR_ERR_NO_STORE returned
    // in that case is not passed on to status.
    if (st == 0) applyPreferences(true);
    if (status) *status = st;
}

ButtonBar::~ButtonBar()
{
    // The face bitmaps hang on the buttons, so they must go before BARfreeConfig frees the button
    // arrays.
    _dropFaces();
    for (int i = 0; i < configCount; i++) BARfreeConfig(&configs[i]);
    delete catalog;
    if (font) DeleteObject(font);
}

int32_t ButtonBar::extent()
{
    return BARextent(&geo);
}

int ButtonBar::addConfig(int *status, const char *name)
{
    // A name already read, compared with exact case, gives its existing index and leaves status
    // alone.
    for (int i = 0; i < configCount; i++)
        if (name && strcmp(configs[i].name, name) == 0) return i;
    if (configCount >= BAR_CONFIGS_MAX) {
        if (status) *status = BAR_ERR_FULL;
        return -1;
    }
    BarWinEnv env(g, catalog);
    // Reads into the first unused entry, and the count grows only on success. A failed entry is
    // reused by the next call, and every counted one has a name for the strcmp above.
    int st = BARreadConfig(&configs[configCount], name, &env);
    if (st != 0) {
        if (status) *status = st;
        return -1;
    }
    return configCount++;
}

int ButtonBar::selectConfig(int index)
{
    if (index < 0 || index >= configCount) return BAR_ERR_INDEX;
    current = index;
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

int ButtonBar::applyPreferences(bool force)
{
    bool styleChanged = false;
    int st = BARapplyPreferences(&geo, &shown, store, force, &styleChanged);
    placement = (int16_t)geo.placement;
    // geo already has the new style at this point; the call is needed to drop the faces drawn for
    // the old one.
    if (styleChanged) setStyle(geo.style);
    return st;
}

int ButtonBar::setPlacement(int where)
{
    int st = BARsetPlacement(&geo, where);
    // Copies what geo holds, not the value asked for, so the two still agree after placement 4 is
    // refused.
    placement = (int16_t)geo.placement;
    return st;
}

void ButtonBar::setStyle(int style)
{
    BARsetStyle(&geo, style);
    _dropFaces();
}

void ButtonBar::_dropFaces()
{
    for (int c = 0; c < configCount; c++)
        for (int i = 0; i < configs[c].count; i++)
            for (void *&f : configs[c].buttons[i].face) {
                if (f) DeleteObject((HBITMAP)f);
                // Makes face() build a new bitmap at the next draw and keeps a later call from
                // deleting this one twice.
                f = nullptr;
            }
}

HBITMAP ButtonBar::face(BarButton *b, bool down)
{
    // A reference into the button's cache, filled by the assignment at the end. If no face could
    // be made it stays null, and the next draw tries again.
    void *&slot = b->face[down ? FACE_PRESSED : FACE_RAISED];
    if (slot) return (HBITMAP)slot;
    HDC dc = GetDC(hwnd);
    if (!dc) return nullptr;
    HBITMAP picture = nullptr;
    if (geo.style != BAR_STYLE_TEXT)
        picture = LoadBitmapA(g->resourceInstance, down ? b->pressedBitmap : b->bitmap);
    int flags = (down ? Paint3d::BUTTON_PRESSED : 0);
    // The picture is centred vertically only when it stands alone; with both, the label needs the
    // room below it.
    if (picture) flags |= Paint3d::BUTTON_HCENTER | (geo.style == BAR_STYLE_GRAPHICS ? Paint3d::BUTTON_VCENTER : 0);
    HBITMAP f = Paint3d::makeButtonFace(dc, picture, geo.height - 1, geo.width - 1, 0, 0, flags, kPictureTransparent);
    if (picture) DeleteObject(picture);
    if (f && geo.style != BAR_STYLE_GRAPHICS) {
        PfontSpec wanted = {LABEL_POINTS, 0}, cached = {0, 0};
        // One font serves the labels of all buttons; it is made at the first need and kept until
        // the destructor.
        if (!font) PmakeUIFont(dc, &wanted, &cached, &font);
        HDC work = CreateCompatibleDC(dc);
        if (work && font) {
            HGDIOBJ old = SelectObject(work, f);
            HGDIOBJ oldFont = SelectObject(work, font);
            SIZE sz = {0, 0};
            int len = (int)strlen(b->label);
            PtextExtent(work, b->label, len, &sz);
            // In a button 44 wide a label of 30 starts at 7, and one wider than 44 starts at 4. In
            // the 44-high style a label 10 high is placed at y = 32, two pixels above the bottom;
            // in the 20-high text style it is centred at 5.
            int32_t x = sz.cx > geo.width ? 4 : (geo.width - sz.cx) / 2;
            int32_t y = geo.style == BAR_STYLE_TEXT && sz.cy <= geo.height ? (geo.height - sz.cy) / 2
                                                                           : geo.height - sz.cy - 2;
            if (down) {
                x += 2;
                y += 2;
            }
            SelectObject(work, oldFont);
            PdrawStateText(work, font, 2, b->label, len, x, y, geo.width - 1, geo.height - 1);
            // A bitmap can be selected into only one DC at a time, so the face must be let go here
            // before drawButton can select it.
            SelectObject(work, old);
        }
        if (work) DeleteDC(work);
    }
    ReleaseDC(hwnd, dc);
    slot = f;
    return f;
}

void ButtonBar::drawButton(HDC dc, BarButton *b, bool down)
{
    HBITMAP f = face(b, down);
    if (!f) return;
    int32_t l, t, r, bt;
    BARbuttonRect(&geo, b->position, &l, &t, &r, &bt);
    HDC work = CreateCompatibleDC(dc);
    if (!work) return;
    HGDIOBJ old = SelectObject(work, f);
    BitBlt(dc, l, t, geo.width, geo.height, work, 0, 0, SRCCOPY);
    SelectObject(work, old);
    DeleteDC(work);
}

BarButton *ButtonBar::pressedButton()
{
    // Checks both indexes afresh, because selectConfig may switch to a configuration with fewer
    // buttons during a press.
    if (pressed < 0 || current >= configCount || pressed >= configs[current].count) return nullptr;
    return &configs[current].buttons[pressed];
}

LRESULT ButtonBar::onPaint(Pmsg m)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run for a hidden bar too; otherwise its area would stay invalid and
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(m.hwnd, &ps);
    if (shown && geo.placement != BAR_NOWHERE) {
        RECT r;
        GetClientRect(m.hwnd, &r);
        // One pixel beyond every edge but the one facing the MDI client, so
        // only that edge shows the black frame line.
        RECT box = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
        // Rectangle leaves out its right and bottom coordinates. With a client height of 43, a
        // bottom of 43 draws the line on row 42, the last visible one, while 44 puts it just
        // outside.
        if (geo.placement == BAR_TOP) box.bottom = r.bottom;
        if (geo.placement == BAR_BOTTOM) box.top = r.top;
        if (geo.placement == BAR_LEFT) box.right = r.right;
        if (geo.placement == BAR_RIGHT) box.left = r.left;
        HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
        SelectObject(dc, oldPen);
        // The brush must be out of the DC before it can be deleted.
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        if (current < configCount) {
            BarConfig &c = configs[current];
            // A repaint during a press shows the button down only while the pointer is on it.
            for (int i = 0; i < c.count; i++) drawButton(dc, &c.buttons[i], pressing && i == pressed && pressedDown);
        }
    }
    EndPaint(m.hwnd, &ps);
    return 0;
}

bool ButtonBar::_commandEnabled(int command)
{
    HWND frameWindow = parent ? parent->hwnd : GetParent(hwnd);
    HMENU menu = GetMenu(frameWindow);
    if (!menu) return false;
    UINT state = GetMenuState(menu, (UINT)command, MF_BYCOMMAND);
    // A result of -1 means that the menu has no such command, which counts as disabled. A button
    // is thus usable only when its menu item is.
    return state != (UINT)-1 && !(state & (MF_GRAYED | MF_DISABLED));
}

LRESULT ButtonBar::onLButtonDown(Pmsg m)
{
    if (current >= configCount || !shown) return 0;
    RECT r;
    GetClientRect(m.hwnd, &r);
    int i = BARhitButton(&configs[current], &geo, PmsgPointX(m), PmsgPointY(m), r.right, r.bottom);
    if (i < 0) return 0;
    BarButton *b = &configs[current].buttons[i];
    // With onlyCommand at -1 every button responds; any other value leaves just the button of that
    // command active.
    if (onlyCommand != -1 && onlyCommand != b->command) return 0;
    HWND frameWindow = parent ? parent->hwnd : GetParent(hwnd);
    // Tells the frame of the button as if its menu item were highlighted. This comes before the
    // enabled test, so a disabled button is announced as well.
    SendMessageA(frameWindow, WM_MENUSELECT, MAKEWPARAM(b->command, 0), (LPARAM)GetMenu(frameWindow));
    if (!_commandEnabled(b->command)) return 0;
    pressing = true;
    pressed = i;
    pressedDown = true;
    HDC dc = GetDC(m.hwnd);
    if (dc) {
        drawButton(dc, b, true);
        ReleaseDC(m.hwnd, dc);
    }
    // Capture keeps the moves and the release coming here after the pointer leaves the window;
    // onLButtonUp gives it back.
    SetCapture(m.hwnd);
    return 0;
}

LRESULT ButtonBar::onMouseMove(Pmsg m)
{
    BarButton *b = pressing ? pressedButton() : nullptr;
    if (!b) return 0;
    RECT r;
    GetClientRect(m.hwnd, &r);
    // Under capture the point may lie outside the window and hit nothing. The -1 then returned
    // never equals pressed, which pressedButton has found to be 0 or more.
    bool over = BARhitButton(&configs[current], &geo, PmsgPointX(m), PmsgPointY(m), r.right, r.bottom) == pressed;
    if (over != pressedDown) {
        pressedDown = over;
        HDC dc = GetDC(m.hwnd);
        if (dc) {
            drawButton(dc, b, over);
            ReleaseDC(m.hwnd, dc);
        }
    }
    HWND frameWindow = parent ? parent->hwnd : GetParent(hwnd);
    // Flags of 0xFFFF with a null menu are the Windows signal that a menu has closed, sent here
    // for moves off the button.
    SendMessageA(frameWindow, WM_MENUSELECT, MAKEWPARAM(b->command, over ? 0 : MENU_CLOSED),
                 over ? (LPARAM)GetMenu(frameWindow) : 0);
    return 0;
}

LRESULT ButtonBar::onLButtonUp(Pmsg m)
{
    // Fetched before the state is cleared. If the button is gone, the capture is still released
    // and the press ends without a command.
    BarButton *b = pressing ? pressedButton() : nullptr;
    if (!pressing) return 0;
    ReleaseCapture();
    pressing = false;
    if (!b) return 0;
    RECT r;
    GetClientRect(m.hwnd, &r);
    // Must be worked out before pressed is reset to -1 below.
    bool over = BARhitButton(&configs[current], &geo, PmsgPointX(m), PmsgPointY(m), r.right, r.bottom) == pressed;
    pressed = -1;
    pressedDown = false;
    HDC dc = GetDC(m.hwnd);
    if (dc) {
        drawButton(dc, b, false);
        ReleaseDC(m.hwnd, dc);
    }
    if (!over) return 0;
    HWND frameWindow = parent ? parent->hwnd : GetParent(hwnd);
    SendMessageA(frameWindow, WM_MENUSELECT, MAKEWPARAM(b->command, MENU_CLOSED), 0);
    // Sent last, with the capture and the press already cleared, because SendMessageA returns only
    // after the frame has handled the command. The zero high word and zero lParam make it look
    // like a menu choice.
    SendMessageA(frameWindow, WM_COMMAND, MAKEWPARAM(b->command, 0), 0);
    return 0;
}

LRESULT ButtonBar::onPrefMessage(Pmsg m)
{
    if (PmsgPrefGroup(m) == PREF_GROUP_BUTTONBAR) {
        // Not forced, so the faces survive when the style is the same. The repaint follows in any
        // case, since visibility or placement may have changed.
        applyPreferences(false);
        if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
}

PbuttonBar *BUTTONBARmake(int *status, Pg *g, Pwin *frame, const char *config, void *settings)
{
    int st = 0;
    ButtonBar *b = new (std::nothrow) ButtonBar(&st, g, frame, config, (PrefStore *)settings);
    if (!b) st = BAR_ERR_MEMORY;
    // When the constructor fails, the object is still returned with the error in status; the
    // pointer is null only when the allocation itself failed.
    if (status) *status = st;
    return b;
}
