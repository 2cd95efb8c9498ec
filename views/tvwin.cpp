// The text view in a window: the surface over Pdraw and the framework's
// font and colour tables, the host over the window, and the window itself.
#include "views/tvwin.h"
#include "views/tvwinline.h"

#include <algorithm>
#include <cstring>

#include "core/os.h"

#include "winframe/color.h"
#include "winframe/fonts.h"
#include "winframe/gdifonts.h"
#include "winframe/pdraw.h"
#include "winframe/pg.h"
#include "winframe/pmsg.h"

// ---- Surface --------------------------------------------------------------

TvWinSurface::TvWinSurface(Pg *g_, HWND window_)
    : g(g_), window(window_), fontHost(new PgdiFontHost(g_)), fonts(nullptr), colours(PdrawNewColors(g_))
{
    // The font table works through fontHost, so it is made after the host and deleted before it.
    fonts = new Pfonts(fontHost, false);
}

TvWinSurface::~TvWinSurface()
{
    // The Pdraw goes before the context it draws on. A context handed in through useDC belongs to
    // the caller and is not released here.
    delete _draw;
    if (_own) ReleaseDC(window, _own);
    // The memory context still has the last measured font selected, so it is deleted before the
    // font table.
    if (_measureDC) DeleteDC(_measureDC);
    if (_pictureDC) DeleteDC(_pictureDC);
    delete fonts;
    delete fontHost;
    delete colours;
}

// Takes effect at the next outermost begin(), the only place that reads _given. A pair already
// open keeps the context it started with.
void TvWinSurface::useDC(HDC dc) { _given = dc; }

// Also NULL inside a pair when no context or Pdraw could be had, so callers must test it even
// while drawing.
HDC TvWinSurface::currentDC() const { return _draw ? _draw->getDC() : nullptr; }

// Only the outermost call gets a context and a Pdraw; inner ones just raise the depth. When that
// fails _draw stays NULL and the drawing methods do nothing, but the depth has still been raised,
// so end() must be called all the same.
void TvWinSurface::begin()
{
    if (_depth++ > 0) return;
    HDC dc = _given;
    // _own is set only for a context fetched here, which is how end() knows whether there is one
    // to release.
    if (!dc) dc = _own = GetDC(window);
    _draw = dc ? Pdraw::createOnDC(g, dc) : nullptr;
    if (_draw) {
        _draw->setOpaque(false);
        // Each outermost pair has a new Pdraw, so the font, colour and clip rows remembered from
        // earlier calls are given to it again. This lets setFont, setForeground and clip be called
        // outside a pair.
        _draw->setFont(_font);
        _draw->setForeground(&_foreground);
        // Only the rows matter, so the width is simply larger than a window: clip(40, 100) becomes
        // a rectangle from row 40 with height 60, covering rows 40 to 99.
        if (_clipBottom > _clipTop) _draw->setClipRect(0, _clipTop, 1 << 20, _clipBottom - _clipTop);
    }
    _swapped = false;
}

// The rows are stored as well as applied, so they outlast the current pair until the next call
// changes them.
void TvWinSurface::clip(int32_t top, int32_t bottom)
{
    _clipTop = top;
    _clipBottom = bottom;
    if (_draw) _draw->setClipRect(0, top, bottom > top ? 1 << 20 : 0, bottom - top);
}

void TvWinSurface::end()
{
    // An end() without a begin() is ignored. With two nested pairs the first end() takes the depth
    // from 2 to 1 and returns; the second reaches 0 and gives the context back.
    if (_depth == 0 || --_depth > 0) return;
    delete _draw;
    _draw = nullptr;
    if (_own) ReleaseDC(window, _own);
    _own = nullptr;
}

bool TvWinSurface::setFont(const FontRequest &font)
{
    // The formatter asks for the same font for every word it measures.
    const char *charset = font.charset ? font.charset : "";
    // The names are compared with the surface's own string copies, since the pointers saved in
    // _request may no longer be valid by the next call. A NULL family or charset counts as equal
    // to an empty one.
    if (_font && font.points == _request.points && font.bold == _request.bold && font.italic == _request.italic &&
        _requestFamily == (font.family ? font.family : "") && _requestCharset == charset) {
        if (_draw) _draw->setFont(_font);
        return true;
    }
    PfontRequest r = {};
    r.fonts = fonts;
    r.size = font.points;
    r.slant = font.italic ? 'I' : 'R';
    r.weight = font.bold ? 'B' : 'M';
    r.charset = charset;
    r.family = font.family && *font.family ? font.family : "Liberation Sans";
    Pfont *f = fonts->getFont(r);
    // On failure the former font and request stay in force, so later measuring and drawing go on
    // with the old font.
    if (!f) return false;
    _font = f;
    _request = font;
    _requestFamily = font.family ? font.family : "";
    _requestCharset = charset;
    if (_draw) _draw->setFont(f);
    return true;
}

// Works outside a begin/end pair, as it uses its own memory context. Without a font all three
// results are 0.
void TvWinSurface::measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width)
{
    *ascent = *descent = *width = 0;
    if (!_font) return;
    // One memory context keeps the last font selected between measurements.
    HFONT h = PfontRealize(_font);
    if (!_measureDC) _measureDC = CreateCompatibleDC(nullptr);
    if (!h || !_measureDC) return;
    // Ascent, descent and average width are read once per change of font. Measuring more words in
    // the same font then costs only the extent call.
    if (h != _measureFont) {
        SelectObject(_measureDC, h);
        _measureFont = h;
        TEXTMETRICA tm;
        GetTextMetricsA(_measureDC, &tm);
        _ascent = tm.tmAscent;
        _descent = tm.tmDescent;
        _average = tm.tmAveCharWidth;
    }
    *ascent = _ascent;
    *descent = _descent;
    if (!text) {
        *width = _average;
        return;
    }
    SIZE size = {0, 0};
    // A length of 0 gives width 0 but still the font's ascent and descent, so an empty text keeps
    // its line height.
    if (length > 0) GetTextExtentPoint32A(_measureDC, text, length, &size);
    *width = size.cx;
}

void TvWinSurface::setForeground(const char *colourName)
{
    // A name missing from the table counts as 0, black, and then goes through the same contrast
    // test against the window background as a known colour.
    PcolorNode *n = colours ? colours->lookup(colourName) : nullptr;
    Pcolorref c = n ? n->value : 0;
    Pcolorref window = PdrawSysColor(COLOR_WINDOW);
    _foreground = (COLORREF)Pcolors::pickContrasting(&c, &window, PdrawSysColor(COLOR_WINDOWTEXT));
    if (_draw) _draw->setForeground(&_foreground);
}

void TvWinSurface::setOpaque(bool opaque)
{
    _opaque = opaque;
    if (_draw) _draw->setOpaque(opaque);
}

void TvWinSurface::swapColours()
{
    _swapped = !_swapped;
    if (_draw) _draw->swapColors();
}

void TvWinSurface::text(int32_t x, int32_t baseline, const char *text, int32_t length)
{
    if (_draw) _draw->drawText(text, length, x, baseline);
}

void TvWinSurface::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (_draw) _draw->drawLine(x0, y0, x1, y1);
}

void TvWinSurface::picture(intptr_t picture, int32_t x, int32_t y)
{
    if (!_draw || !picture) return;
    HBITMAP bitmap = (HBITMAP)picture;
    BITMAP info;
    // The size comes from the bitmap itself; a handle that is not a bitmap draws nothing.
    if (!GetObjectA(bitmap, sizeof info, &info)) return;
    HDC dc = _draw->getDC();
    if (!_pictureDC) _pictureDC = CreateCompatibleDC(dc);
    HDC mem = _pictureDC;
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, bitmap);
    if (info.bmBitsPixel == 1) { // a two-colour picture takes the foreground colour
        // When a one-bit bitmap is copied to a colour context, its 0 bits take the text colour and
        // its 1 bits the background colour. Both are put back afterwards because the Pdraw shares
        // this context.
        COLORREF text = SetTextColor(dc, _foreground), back = SetBkColor(dc, PdrawSysColor(COLOR_WINDOW));
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
        SetTextColor(dc, text);
        SetBkColor(dc, back);
    } else {
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    }
    SelectObject(mem, old);
}

void TvWinSurface::highlightRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (_draw) _draw->highlightRect(left, top, right, bottom, true);
}

void TvWinSurface::invalidateAll()
{
    if (window) InvalidateRect(window, nullptr, TRUE);
}

void TvWinSurface::erase(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // An empty or inverted rectangle returns before a context is fetched. The right and bottom
    // edges are excluded: erase(0, 10, 100, 30) fills rows 10 to 29.
    if (right <= left || bottom <= top) return;
    // The pair of its own lets erase be called at any time; inside an open pair it nests and fills
    // on the same context.
    begin();
    if (_draw) {
        HBRUSH b = CreateSolidBrush(PdrawSysColor(COLOR_WINDOW));
        RECT r = {left, top, right, bottom};
        FillRect(_draw->getDC(), &r, b);
        DeleteObject(b);
    }
    end();
}

// ---- Host -----------------------------------------------------------------

TvWinHost::TvWinHost(HWND window_, const char *dataDir_, QorSwin *view_, Pg *g_)
    : window(window_), view(view_), g(g_), _dataDir(dataDir_ ? dataDir_ : ".")
{
}

TvWinHost::~TvWinHost()
{
    // Handles given out by getBitmap end here, so users of the pictures must go before the host.
    // Failed loads are stored as NULL and skipped.
    for (auto &p : _pictures)
        if (p.second) DeleteObject(p.second);
}

void TvWinHost::clientSize(int32_t *w, int32_t *h)
{
    RECT r = {0, 0, 0, 0};
    if (window) GetClientRect(window, &r);
    *w = width >= 0 ? width : r.right;
    *h = height >= 0 ? height : r.bottom;
}

intptr_t TvWinHost::getBitmap(const char *path, int32_t *w, int32_t *h)
{
    auto it = _pictures.find(path);
    HBITMAP b = it != _pictures.end() ? it->second
                                      : (HBITMAP)LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    // A failed load is remembered too, so a missing file is tried once per path and not on every
    // repaint. A file that appears later under that path is not noticed while this host lives.
    if (it == _pictures.end()) _pictures[path] = b;
    BITMAP info;
    // On failure the caller's width and height are left untouched.
    if (!b || !GetObjectA(b, sizeof info, &info)) return 0;
    *w = info.bmWidth;
    *h = info.bmHeight;
    return (intptr_t)b;
}

// Requests are gathered per bar. Within a step, setScroll(2, 50, 200, 1000) followed by
// setScroll(2, 60, -1, -1) leaves position 60, page 200 and extent 1000 to be applied once.
// Outside a step the bar is set at once.
void TvWinHost::setScroll(int axis, int32_t position, int32_t page, int32_t extent)
{
    if (!window) return;
    int bar = axis == 1 ? SB_HORZ : SB_VERT;
    ScrollWish &w = _wishes[bar];
    w.pending = true;
    w.position = position;
    if (page >= 0) w.page = page;
    if (extent >= 0) w.extent = extent;
    if (_steps == 0) _applyScroll(bar, &w);
}

void TvWinHost::beginStep() { _steps++; }

void TvWinHost::endStep()
{
    // Steps nest, and only the outermost end applies the gathered requests. A call without an open
    // step is ignored.
    if (_steps == 0 || --_steps > 0) return;
    for (int bar : {SB_HORZ, SB_VERT})
        if (_wishes[bar].pending) _applyScroll(bar, &_wishes[bar]);
}

void TvWinHost::_applyScroll(int bar, ScrollWish *wish)
{
    wish->pending = false;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = wish->position;
    if (wish->page >= 0) {
        si.fMask |= SIF_PAGE;
        si.nPage = (UINT)wish->page;
    }
    if (wish->extent >= 0) {
        si.fMask |= SIF_RANGE;
        si.nMin = 0;
        // The range includes both ends, so an extent of 1000 becomes 0 to 999. With a page of 200
        // the highest position the thumb reaches is then 800. An extent of 0 gives the range 0 to
        // 0.
        si.nMax = std::max(wish->extent - 1, (int32_t)0);
    }
    // Page and extent are forgotten once applied; otherwise a later request for the position alone
    // would send them again.
    wish->page = wish->extent = -1;
    TVWINsetScrollBar(window, bar, si);
}

void TVWINsetScrollBar(HWND window, int bar, const SCROLLINFO &want)
{
    // Drawing a scroll bar is dear (a themed one costs milliseconds), so it
    // is drawn only when what it shows changes: the values are set without
    // drawing, and a change that leaves the thumb on the same pixels, as a
    // step through a long book or a few more lines of a long outline mostly
    // do, is not drawn at all.
    if (!window) return;
    SCROLLINFO now = {};
    now.cbSize = sizeof now;
    now.fMask = SIF_ALL;
    bool known = GetScrollInfo(window, bar, &now);
    // Only the values named in the mask are compared. When they all match, the bar is not touched.
    if (known && (!(want.fMask & SIF_POS) || now.nPos == want.nPos) &&
        (!(want.fMask & SIF_PAGE) || now.nPage == want.nPage) &&
        (!(want.fMask & SIF_RANGE) || (now.nMin == want.nMin && now.nMax == want.nMax)))
        return;
    LONG object = bar == SB_HORZ ? OBJID_HSCROLL : OBJID_VSCROLL;
    SCROLLBARINFO before = {}, after = {};
    before.cbSize = after.cbSize = sizeof before;
    // Without the earlier values or picture there is nothing to compare with, so the bar is set
    // and drawn directly.
    if (!known || !GetScrollBarInfo(window, object, &before)) {
        SetScrollInfo(window, bar, &want, TRUE);
        return;
    }
    SetScrollInfo(window, bar, &want, FALSE);
    if (!GetScrollBarInfo(window, object, &after)) return;
    // On a track of 300 pixels for 100000 lines, a step of one line moves the thumb by 0.003
    // pixels. Its edges then usually stay the same, and the values just set are kept without
    // drawing.
    if (memcmp(after.rgstate, before.rgstate, sizeof after.rgstate) == 0 &&
        EqualRect(&after.rcScrollBar, &before.rcScrollBar) && after.xyThumbTop == before.xyThumbTop &&
        after.xyThumbBottom == before.xyThumbBottom)
        return;
    // The thumb moves (or the bar shows, hides or changes its state): back
    // to what the screen shows, then set once with its drawing.
    SetScrollInfo(window, bar, &now, FALSE);
    SetScrollInfo(window, bar, &want, TRUE);
}

void TvWinHost::scrollClient(int32_t dy)
{
    // The uncovered strip is erased here and painted by the view itself, so
    // nothing is invalidated. Inside a step the surface's context is used:
    // every context of its own would make the window system copy the window out.
    if (!window) return;
    RECT uncovered = {0, 0, 0, 0};
    HDC dc = surface ? surface->currentDC() : nullptr;
    bool own = !dc;
    if (own) {
        // With no flags the call neither erases nor invalidates; it only reports the uncovered
        // strip. In a client area 400 high, a dy of -20 moves the text up and uncovers rows 380 to
        // 399.
        ScrollWindowEx(window, 0, dy, nullptr, nullptr, nullptr, &uncovered, 0);
        dc = GetDC(window);
    } else {
        RECT client;
        GetClientRect(window, &client);
        ScrollDC(dc, 0, dy, &client, &client, nullptr, &uncovered);
    }
    if (!dc) return;
    HBRUSH b = CreateSolidBrush(PdrawSysColor(COLOR_WINDOW));
    FillRect(dc, &uncovered, b);
    DeleteObject(b);
    if (own) ReleaseDC(window, dc);
}

void TvWinHost::beep() { MessageBeep(0); }

void TvWinHost::writeClipboard(const char *text, int32_t count)
{
    if (view) view->writeClipboard(text, count);
}

bool TvWinHost::putNamedData(const char *name, const void *data, uint32_t length)
{
    return g && g->putNamedData(name, data, length);
}

bool TvWinHost::getNamedData(const char *name, std::string *data)
{
    void *block = nullptr;
    uint32_t length = 0;
    // Without a context or a record, the caller's string is left as it was.
    if (!g || !g->getNamedData(name, &block, &length)) return false;
    // The length is given explicitly, so zero bytes inside a record survive. The block is a copy
    // owned here and is freed once the string holds the bytes.
    data->assign((const char *)block, length);
    OSfree(block);
    return true;
}

void TvWinHost::removeNamedData(const char *name)
{
    if (g) g->removeNamedData(name);
}

void TvWinHost::processPending()
{
    if (g) g->processPending();
}

// No handles are waited on, just messages and the time. A negative time becomes 0 and returns at
// once; cast unchanged, -1 would mean waiting without limit.
void TvWinHost::waitForInput(int32_t milliseconds)
{
    // Sleeps until a message arrives or the time is up.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)std::max(milliseconds, (int32_t)0), QS_ALLINPUT);
}

void TvWinHost::errorMessageById(int number, int32_t argument)
{
    if (view) view->errorMessageById(number, argument);
}

void TvWinHost::setCursorName(const char *name)
{
    if (view) view->setCursorName(name);
}

void TvWinHost::trackMoves(bool on)
{
    if (!view) return;
    // The move hook is installed only while moves are wanted. It is the same function that _make
    // installs for size, paint and button events.
    if (on) view->setHook(SWIN_HOOK_MOVE, moveHook, moveData);
    else view->clearHook(SWIN_HOOK_MOVE);
}

// ---- Scrolling view -------------------------------------------------------

TvSwin::TvSwin(Pg *g, Pwin *parent_, TvWindow *owner_) : QorSwin("browser", g, parent_, 0, 0, "arrow"), owner(owner_)
{
}

LRESULT TvSwin::onVScroll(Pmsg m)
{
    // Scroll-bar codes to the view's: page back and forward, line back and forward, thumb, home, end.
    int code = -1;
    int32_t position = 0;
    switch (PmsgScrollCode(m)) {
    case SB_PAGEUP: code = 1; break;
    case SB_PAGEDOWN: code = 2; break;
    case SB_LINEUP: code = 3; break;
    case SB_LINEDOWN: code = 4; break;
    // Other codes, SB_THUMBTRACK among them, leave code at -1 and are dropped, so the text moves
    // when the thumb is released and not while it is dragged.
    case SB_THUMBPOSITION:
        code = 0;
        position = PmsgScrollThumb(m);
        break;
    case SB_TOP: code = 6; break;
    case SB_BOTTOM: code = 7; break;
    default: break;
    }
    if (code >= 0 && owner->view) {
        // The view may set its bars several times during one scroll; the step holds these back
        // until endStep.
        owner->host->beginStep();
        owner->view->onScroll(2, code, position);
        if (owner->host) owner->host->endStep();
    }
    return 0;
}

// Unlike the vertical bar, the new absolute position is worked out here from the bar's current
// values. At position 30 with a page of 200, page right passes 230 with code 2, and line left
// passes 20 with code 0. No limits are applied: line left at 0 passes -10.
LRESULT TvSwin::onHScroll(Pmsg m)
{
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(m.hwnd, SB_HORZ, &si);
    int32_t position = si.nPos;
    int code = 0;
    switch (PmsgScrollCode(m)) {
    case SB_LINELEFT: position -= 10; break;
    case SB_LINERIGHT: position += 10; break;
    case SB_PAGELEFT:
        position -= (int32_t)si.nPage;
        code = 1;
        break;
    case SB_PAGERIGHT:
        position += (int32_t)si.nPage;
        code = 2;
        break;
    case SB_THUMBPOSITION: position = PmsgScrollThumb(m); break;
    default: return 0;
    }
    if (owner->view) {
        owner->host->beginStep();
        owner->view->onScroll(1, code, position);
        if (owner->host) owner->host->endStep();
    }
    return 0;
}

// Keys use the same codes as the vertical bar, so Page Down and a click below the thumb take the
// same path. The position is 0 because none of these codes is a thumb move.
LRESULT TvSwin::onKeyDown(Pmsg m)
{
    int code = -1;
    switch (PmsgKey(m)) {
    case VK_PRIOR: code = 1; break;
    case VK_NEXT: code = 2; break;
    case VK_UP: code = 3; break;
    case VK_DOWN: code = 4; break;
    case VK_HOME: code = 6; break;
    case VK_END: code = 7; break;
    default: break;
    }
    if (code >= 0 && owner->view) {
        owner->host->beginStep();
        owner->view->onScroll(2, code, 0);
        if (owner->host) owner->host->endStep();
    }
    return 0;
}

void TvSwin::getSizeLimits(int32_t *minWidth, int32_t *minHeight, int32_t *maxWidth, int32_t *maxHeight)
{
    // The window exists before its view: messages sent during creation arrive while view is still
    // NULL and get the base's answer.
    if (owner->view) owner->view->getSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    else QorSwin::getSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
}

void TvSwin::setActive(int flag)
{
    QorSwin::setActive(flag);
    if (owner->view) owner->view->setActive(flag);
}

void TvSwin::setBusy(int flag)
{
    QorSwin::setBusy(flag);
    if (owner->view) owner->view->setBusy(flag);
}

// ---- Window ---------------------------------------------------------------

bool TvWindow::registerClass(HINSTANCE) { return true; }

TvWindow::TvWindow(Pg *g, HWND parent, DWORD style, int x, int y, int width, int height, uint32_t mode,
                   const char *dataDir)
{
    Pwin *parentObject = parent ? Pwin::fromHwnd(parent) : nullptr;
    Pwin *wrapped = nullptr;
    // A parent unknown to the framework gets a temporary Pwin, just so that _make can be given a
    // parent object.
    if (parent && !parentObject) parentObject = wrapped = Pwin::attach(g, parent);
    _make(g, parentObject, style, x, y, width, height, mode, dataDir);
    if (wrapped) {
        // The link is cut before the wrapper is deleted, or the scrolling view would keep a
        // pointer to a deleted parent.
        swin->parent = nullptr;
        delete wrapped;
    }
}

TvWindow::TvWindow(Pg *g, Pwin *parent, DWORD style, int x, int y, int width, int height, uint32_t mode,
                   const char *dataDir)
{
    _make(g, parent, style, x, y, width, height, mode, dataDir);
}

void TvWindow::_make(Pg *g, Pwin *parent, DWORD style, int x, int y, int width, int height, uint32_t mode,
                     const char *dataDir)
{
    style |= WS_VSCROLL | ((mode & TV_MODE_HSCROLL) ? WS_HSCROLL : 0);
    swin = new TvSwin(g, parent, this);
    swin->x = x;
    swin->y = y;
    swin->width = width;
    swin->height = height;
    hwnd = swin->create("browser", "", style, nullptr, "arrow");
    // On failure surface, host, view and inlineObjects stay NULL, so a caller tells success by
    // hwnd. The destructor copes with this half-made state.
    if (!hwnd) return;
    if (parent) MoveWindow(hwnd, x, y, width, height, FALSE);
    surface = new TvWinSurface(g, hwnd);
    host = new TvWinHost(hwnd, dataDir, swin, g);
    // The host is fully wired before the view is made, since the view receives it in its
    // constructor.
    host->surface = surface;
    host->moveHook = _hook;
    host->moveData = (intptr_t)this;
    for (int slot : {SWIN_HOOK_SIZE, SWIN_HOOK_PAINT, SWIN_HOOK_BUTTON}) swin->setHook(slot, _hook, (intptr_t)this);
    view = new TextView(surface, host, mode);
    inlineObjects = new TvWinInline(this);
    RECT r;
    GetClientRect(hwnd, &r);
    // Size events from the creation came before there was a view and were dropped by _hook, so the
    // first size is handed over here.
    view->onSize(r.right, r.bottom);
}

TvWindow::~TvWindow()
{
    // The view goes first: a drag loop running below notices it and stops.
    delete inlineObjects;
    delete view;
    // Destroying the window below can still send messages; _hook and TvSwin test this pointer and
    // then leave the deleted view alone.
    view = nullptr;
    if (swin)
        for (int slot = 0; slot < SWIN_HOOKS; slot++) swin->clearHook(slot);
    // The host and the surface outlive both the view that used them and the window.
    delete swin; // destroys the window
    delete host;
    delete surface;
}

void TvWindow::_hook(QorSwin *, intptr_t data, const SwinEvent *e)
{
    TvWindow *w = (TvWindow *)data;
    if (!w->view) return;
    TvEvent t = {};
    t.x = e->x;
    t.y = e->y;
    t.width = e->width;
    t.height = e->height;
    t.detail = e->detail;
    t.button = e->button;
    t.keys = e->keyFlags;
    t.time = (int32_t)e->time;
    switch (e->kind) {
    case SWIN_EVENT_SIZE: t.kind = TV_EVENT_SIZE; break;
    case SWIN_EVENT_PAINT: t.kind = TV_EVENT_PAINT; break;
    case SWIN_EVENT_BUTTON: t.kind = TV_EVENT_BUTTON; break;
    case SWIN_EVENT_MOVE: t.kind = TV_EVENT_MOVE; break;
    case SWIN_EVENT_DOUBLE: t.kind = TV_EVENT_DOUBLE; break;
    case SWIN_EVENT_CAPTURE_LOST: t.kind = TV_EVENT_CAPTURE_LOST; break;
    // Kinds without a counterpart in the view are dropped.
    default: return;
    }
    if (t.kind == TV_EVENT_PAINT) {
        // The paint context of the framework's WM_PAINT is drawn on.
        w->surface->useDC(w->swin->ownDC);
        // The view's outermost begin() picks up the paint context set above. It is taken away
        // afterwards because it is valid only during the paint; later drawing fetches the window's
        // own.
        w->view->onEvent(t);
        if (w->view) w->surface->useDC(nullptr);
        return;
    }
    w->view->onEvent(t);
}
