// The status line: panes on the frame's device context, the clock and the
// lock keys.
#include "winframe/statusline.h"

#include <cstring>
#include <new>

#include "core/os.h"
#include "winframe/paint3d.h"
#include "winframe/pg.h"
#include "winframe/pintl.h"
#include "winframe/pkey.h"
#include "winframe/ptext.h"

// A null g is allowed: the choice falls from the resource instance to the program instance and
// then to the module of the running executable.
static HINSTANCE _statusResources(const Pg *g)
{
    if (g && g->resourceInstance) return g->resourceInstance;
    return g && g->programInstance ? g->programInstance : GetModuleHandleA(nullptr);
}

StatusLine::StatusLine(int *status, Pg *context, HWND frameWindow) : g(context)
{
    STGinit(&table);
    // On this early return frame and font stay null, and the methods that draw or measure then
    // report 1 instead of drawing.
    if (!IsWindow(frameWindow)) {
        *status = STATUS_ERR_NOT_WINDOW;
        return;
    }
    frame = frameWindow;
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 8 points give MulDiv(8, 96, 72) = 11, so -11 is passed.
    font = CreateFontA(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                       0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
    TEXTMETRICA tm = {};
    HGDIOBJ old = SelectObject(screen, font);
    GetTextMetricsA(screen, &tm);
    // The font must be out of the device context before the context is released, and it has to
    // stay deletable for the destructor.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    int b = GetSystemMetrics(SM_CYBORDER);
    // With a border of 1 the insets of STGtextRect take exactly these 7 pixels, which leaves one
    // line of text: top + 4 to bottom - 3.
    metrics.stripHeight = tm.tmHeight + tm.tmExternalLeading + 7 * b;
    metrics.leftGap = metrics.topInset = 3 * b;
    metrics.bottomInset = 2 * b;
    *status = 0;
}

// The timer is not stopped here but in onFrameMessage, on WM_DESTROY.
StatusLine::~StatusLine()
{
    delete intl;
    if (font) DeleteObject(font);
}

int StatusLine::findPane(int id) const
{
    return STGfind(&table, id);
}

int StatusLine::textWidth(const char *text, int32_t *width)
{
    *width = 0;
    if (!text || !*text) return STATUS_ERR_EMPTY;
    // GetDC(nullptr) would return the whole screen's context, hence the test of frame first.
    HDC dc = frame ? GetDC(frame) : nullptr;
    if (!dc) return 1;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s = {};
    PtextExtent(dc, text, (int)strlen(text), &s);
    SelectObject(dc, old);
    ReleaseDC(frame, dc);
    *width = s.cx;
    return 0;
}

const char *StatusLine::_lockText(int type)
{
    char *buf = type == STG_NUM ? numText : capText;
    // The text is loaded once and kept in the member buffer. A missing or empty resource string
    // gives the built-in word, so the result is never empty, which STGlock needs to tell on from
    // off.
    if (!*buf) {
        uint32_t id = type == STG_NUM ? STATUS_NUM_STRING : STATUS_CAP_STRING;
        if (LoadStringA(_statusResources(g), id, buf, STG_LOCK_TEXT) <= 0)
            strcpy(buf, type == STG_NUM ? "NUM" : "CAP");
    }
    return buf;
}

// Measures the sample text that Pintl supplies for a time or date, so the width does not depend on
// the current time. On failure the width is 0 and the result is not.
int StatusLine::_sampleWidth(int kind, int32_t *width)
{
    char sample[PINTL_TEXT_SIZE];
    *width = 0;
    if (!intl || intl->columnSample(kind, sample, sizeof sample)) return STATUS_ERR_EMPTY;
    return textWidth(sample, width);
}

int StatusLine::addPane(int id, int type, int32_t width)
{
    // These checks repeat those of STGadd because a refused pane must not create intl or start the
    // timer. They also let the result of STGadd go unread below.
    if (table.count >= STG_PANES_MAX) return STG_ERR_FULL;
    if (type == 0) return STG_ERR_TYPE;
    if (id != 0 && findPane(id) >= 0) return STG_ERR_DUPLICATE;
    int result = 0;
    bool clockPane = type == STG_TIME || type == STG_DATE;
    // Only the first clock pane gets here; later ones share its Pintl and timer. If Pintl reports
    // an error, intl goes back to null so that the next attempt starts afresh.
    if (clockPane && !intl) {
        int st = 0;
        intl = new (std::nothrow) Pintl(&st);
        if (!intl) return STATUS_ERR_MEMORY;
        if (st) {
            delete intl;
            intl = nullptr;
            return st;
        }
        clock = SetTimer(frame, STATUS_TIMER, STATUS_TICK_MS, nullptr) != 0;
        if (!clock) result = STATUS_ERR_TIMER;
    }
    // The caller's width is replaced for lock and clock panes by the measured one.
    if (type == STG_NUM || type == STG_CAPS) textWidth(_lockText(type), &width);
    if (clockPane) _sampleWidth(type == STG_TIME ? PINTL_KIND_TIME : PINTL_KIND_DATE, &width);
    STGadd(&table, metrics, id, type, width);
    // Fills in the text at once rather than at the next timer message, and adds the margin: a pane
    // added with a measured 50 becomes 58, which also triggers a layout.
    if (clockPane) _tick();
    return result;
}

int StatusLine::setPaneText(int id, const char *text)
{
    int st = STGsetText(&table, id, text);
    if (!st) drawPane(findPane(id), nullptr);
    return st;
}

int StatusLine::setPaneString(int id, uint32_t stringId)
{
    int i = findPane(id);
    if (i < 0) return STG_ERR_NO_PANE;
    // Checked before the string is loaded, so a wrong pane is reported ahead of a missing string.
    if (table.panes[i].type != STG_STRETCH && table.panes[i].type != STG_FIXED) return STG_ERR_NOT_TEXT;
    char buf[STG_TEXT_MAX + 1];
    if (LoadStringA(_statusResources(g), stringId, buf, sizeof buf) <= 0) return STATUS_ERR_NO_STRING;
    return setPaneText(id, buf);
}

// This is the way to empty a text pane, since setPaneText ignores an empty text. A clock pane is
// filled again by the next _tick.
int StatusLine::clearPane(int id)
{
    int i = findPane(id);
    if (i < 0) return STG_ERR_NO_PANE;
    table.panes[i].text[0] = 0;
    drawPane(i, nullptr);
    return 0;
}

int StatusLine::redrawPane(int id)
{
    int i = findPane(id);
    if (i < 0) return STG_ERR_NO_PANE;
    drawPane(i, nullptr);
    return 0;
}

int StatusLine::showText(int id, const char *text)
{
    if (!text) return STATUS_ERR_EMPTY;
    int i = findPane(id);
    if (i < 0) return STG_ERR_NO_PANE;
    if (table.panes[i].type != STG_STRETCH) return STG_ERR_NOT_TEXT;
    // The stored text is untouched, so any later redraw of the pane brings it back. An empty
    // string is accepted and blanks the pane.
    drawPane(i, text);
    return 0;
}

int StatusLine::showString(int id, uint32_t stringId)
{
    char buf[STG_TEXT_MAX];
    if (LoadStringA(_statusResources(g), stringId, buf, sizeof buf) <= 0) return STATUS_ERR_NO_STRING;
    return showText(id, buf);
}

const char *StatusLine::getPaneText(int *status, int id) const
{
    int i = findPane(id);
    if (status) *status = i < 0 ? STG_ERR_NO_PANE : 0;
    if (i < 0 || !table.panes[i].text[0]) return nullptr;
    // The pointer leads into the table itself: the caller must not free it, and its contents
    // change with the pane.
    return table.panes[i].text;
}

static Prect _statusClient(HWND frame)
{
    RECT r = {};
    GetClientRect(frame, &r);
    return {r.left, r.top, r.right, r.bottom};
}

int StatusLine::layout()
{
    HDC dc = frame ? GetDC(frame) : nullptr;
    if (!dc) return 1;
    Prect client = _statusClient(frame);
    // Both strip and the x values set by STGlayout are kept because drawPane places its text from
    // them, also between layouts.
    strip = STGstrip(client, metrics);
    RECT s = {strip.left, strip.top, strip.right, strip.bottom};
    Paint3d::BevelSpec raised = {2, 2, 1}, sunken = {2, 2, 2};
    Paint3d::framedBox(dc, &raised, {2, 1}, &s);
    Prect boxes[STG_PANES_MAX];
    STGlayout(&table, metrics, client, boxes);
    for (int i = 0; i < table.count; i++) {
        RECT b = {boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom};
        Paint3d::bevelBox(dc, &sunken, &b);
    }
    ReleaseDC(frame, dc);
    // The texts come after all the boxes, and each drawPane call gets its own device context.
    for (int i = 0; i < table.count; i++) drawPane(i, nullptr);
    return 0;
}

int StatusLine::drawPane(int index, const char *text)
{
    // This also rejects the -1 of findPane.
    if (index < 0 || index >= STG_PANES_MAX) return 1;
    HDC dc = frame ? GetDC(frame) : nullptr;
    if (!dc) return 1;
    const char *t = text ? text : table.panes[index].text;
    Prect r = STGtextRect(&table, metrics, strip, index);
    RECT rc = {r.left, r.top, r.right, r.bottom};
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // ETO_OPAQUE fills the whole rectangle with the background colour, so a shorter text leaves
    // nothing of a longer one behind; ETO_CLIPPED keeps a long text inside the pane.
    ExtTextOutA(dc, rc.left, rc.top, ETO_OPAQUE | ETO_CLIPPED, &rc, t, (UINT)STGdrawnLength(t), nullptr);
    SelectObject(dc, old);
    ReleaseDC(frame, dc);
    return 0;
}

void StatusLine::updateLockPane(int type)
{
    int key = type == STG_NUM ? VK_NUMLOCK : VK_CAPITAL;
    // The low bit is taken as the lock's toggle state, which differs from whether the key is held
    // down.
    bool on = PkeyState(key) & 1;
    int changed[STG_PANES_MAX];
    int n = STGlock(&table, type, on, _lockText(type), changed);
    for (int i = 0; i < n; i++) drawPane(changed[i], nullptr);
}

void StatusLine::_tick()
{
    // Without a clock pane there is no intl, so a message from another timer of the frame ends
    // here.
    if (!intl) return;
    char *timeText = nullptr, *dateText = nullptr;
    if (intl->formatNow(&timeText, &dateText)) return;
    bool resized = false;
    for (int i = 0; i < table.count; i++) {
        StgPane *p = &table.panes[i];
        if (p->type != STG_TIME && p->type != STG_DATE) continue;
        const char *t = p->type == STG_TIME ? timeText : dateText;
        strncpy(p->text, t ? t : "", STG_CLOCK_TEXT - 1);
        p->text[STG_CLOCK_TEXT - 1] = 0;
        // The clock pane is as wide as its widest text; the stretching pane
        // gives up the difference, so the last pane stays inside the strip.
        int32_t w;
        if (!_sampleWidth(p->type == STG_TIME ? PINTL_KIND_TIME : PINTL_KIND_DATE, &w) &&
            w + STATUS_CLOCK_MARGIN != p->width) {
            // The sum is adjusted before width is overwritten, because the difference needs the
            // old value: from 50 to 58 adds 8.
            table.fixedWidth += w + STATUS_CLOCK_MARGIN - p->width;
            p->width = w + STATUS_CLOCK_MARGIN;
            resized = true;
        }
        // Once a pane has changed width the remaining ones are not drawn singly, as their
        // positions are out of date and layout draws them all.
        if (!resized) drawPane(i, nullptr);
    }
    if (resized) layout();
    OSfree(timeText);
    OSfree(dateText);
}

LRESULT StatusLine::onFrameMessage(Pmsg m)
{
    switch (m.message) {
    case WM_DESTROY:
        if (clock) KillTimer(frame, STATUS_TIMER);
        clock = false;
        break;
    // The locks may have been switched while another window had the focus, when no key message
    // reached the frame.
    case WM_SETFOCUS:
        updateLockPane(STG_CAPS);
        updateLockPane(STG_NUM);
        break;
    case WM_PAINT:
        // layout paints through GetDC and does not validate anything, so the update region is
        // still there for the frame's own WM_PAINT handling.
        layout();
        break;
    case WM_WININICHANGE:
        // The replacement takes effect at the next _tick. If memory runs out, intl is null and the
        // clock panes keep their last text.
        if (intl) {
            int st = 0;
            delete intl;
            intl = new (std::nothrow) Pintl(&st);
        }
        break;
    case WM_KEYDOWN:
        if (PmsgKey(m) == VK_NUMLOCK) updateLockPane(STG_NUM);
        if (PmsgKey(m) == VK_CAPITAL) updateLockPane(STG_CAPS);
        break;
    case WM_TIMER:
        _tick();
        break;
    default:
        break;
    }
    return 0;
}
