// Inline objects of the text view: the cache, placement and palette hand-over.
#include "views/tvinline.h"

#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "core/tree.h"
#include "graphics/eqn.h"
#include "graphics/rview.h"
#include "views/prnctx.h"

namespace {

// The comparison runs both strings through the lower-case map, so "Raster" and "raster" name the
// same kind of object.
bool _is(const char *name, const char *word) { return STRmapCompare(CHARlower, name, word) == 0; }

// The view's own band, where a vector picture may draw.
void _band(TextView *view, int32_t *top, int32_t *bottom)
{
    *top = 0;
    *bottom = view->clientHeight;
}

} // namespace

// The cache key of an element's inline property, split as the formatter does.
std::string TextInlineObjects::_keyOf(TextView *view, Eid element)
{
    // placeInlineObject builds the same "name arguments" text for its cache key, so the two must
    // change together. The blanks between name and arguments shrink to one: "raster   filename=a"
    // gives "raster filename=a". An element without a style or inline property gives an empty key.
    ComputedStyle *style = STYgetStyle(view->stylesheet, nullptr, view->book, element);
    const char *p = style ? STYstring(style, STY_INLINE) : nullptr;
    if (!p) return std::string();
    while (*p && isspace((unsigned char)*p)) p++;
    const char *w = p;
    while (*p && !isspace((unsigned char)*p)) p++;
    std::string name(w, (size_t)(p - w));
    while (*p && isspace((unsigned char)*p)) p++;
    std::string key = name + " " + p;
    // The element number keeps two custom objects with equal arguments apart.
    if (_is(name.c_str(), "custom")) key += " ceid=" + std::to_string((long)element);
    return key;
}

TextInlineObjects::TextInlineObjects(InlineDisplay *display_)
    : display(display_), makeVector(TVINLnewVector), paletteOwner(nullptr), ownerBox(), busy(false),
      err(ERRnew("Inline object"))
{
}

TextInlineObjects::~TextInlineObjects()
{
    // The objects go before err is destroyed; a raster that still holds the palette gives it up on
    // the way.
    releaseInlineObjects();
    ERRdestroy(err);
}

void TextInlineObjects::place(TextView *view, const char *name, const char *arguments, Eid element, int32_t available,
                              int32_t *penX, int32_t *penY, int32_t *lineBottom, int32_t offset, uint32_t flags)
{
    placeInlineObject(view, name, arguments, element, available, penX, penY, lineBottom, BOX_INLINE, offset, flags);
}

void TextInlineObjects::removed(TextView *view, const DisplayBox *box)
{
    // One element can have several boxes, so offset and top must match too. While the owner has no
    // recorded box, its element is 0 and no removal triggers a hand-over.
    if (paletteOwner && ownerBox.element && box->element == ownerBox.element && box->offset == ownerBox.offset &&
        box->top == ownerBox.top)
        handOverPalette(view);
}

void TextInlineObjects::redraw(TextView *view, const DisplayBox *box, uint32_t flags)
{
    // The box holds no name or arguments, so they are read again from the element's style.
    std::string key = _keyOf(view, box->element);
    // The name was cut at white space, so the first blank is the one that _keyOf put in.
    size_t space = key.find(' ');
    if (space == std::string::npos) return;
    std::string name = key.substr(0, space), arguments = key.substr(space + 1);
    if (_is(name.c_str(), "custom")) return;
    // The pen is a set of local copies, so a redraw does not move the formatter's pen. Kind 0 in
    // the call below keeps the box from being recorded a second time.
    int32_t x = box->left, y = box->top, bottom = box->bottom;
    placeInlineObject(view, name.c_str(), arguments.c_str(), box->element, box->right - box->left, &x, &y, &bottom, 0,
                      box->offset, flags);
}

void TextInlineObjects::cleared(TextView *, bool resized)
{
    // Without a resize the rasters and the palette owner stay. The owner merely loses its box,
    // which placeInlineObject fills in again when that picture is next recorded.
    if (resized) releaseRasterObjects();
    ownerBox = DisplayBox(); // its box is recorded again with the next layout
}

InlineItem *TextInlineObjects::_find(const std::string &key)
{
    // The result points into the vector, so it holds only until the next insert or erase.
    // placeInlineObject looks the key up again after adding an item for this reason.
    for (InlineItem &item : cache)
        if (item.key == key) return &item;
    return nullptr;
}

void TextInlineObjects::releaseInlineObject(InlineItem *item)
{
    // The palette must be given up while the raster still exists, and both owner fields are reset
    // so that neither refers to a deleted picture.
    if (item->raster && item->raster == paletteOwner) {
        paletteOwner->usePalette(false, false);
        paletteOwner = nullptr;
        ownerBox = DisplayBox();
    }
    delete item->raster;
    delete item->vector;
    if (item->equation) item->equation->unload();
    delete item->equation;
    // With the pointers cleared, a second release of the same item does nothing. The entry itself
    // stays in the cache; callers erase or clear it.
    item->raster = nullptr;
    item->vector = nullptr;
    item->equation = nullptr;
}

void TextInlineObjects::releaseInlineObjects()
{
    for (InlineItem &item : cache) releaseInlineObject(&item);
    cache.clear();
}

void TextInlineObjects::releaseRasterObjects()
{
    // The owner is reset up front, so releaseInlineObject below finds no palette left to give up.
    if (paletteOwner) paletteOwner->usePalette(false, false);
    paletteOwner = nullptr;
    ownerBox = DisplayBox();
    // Walking from the back keeps the remaining indexes valid after each erase.
    for (size_t i = cache.size(); i-- > 0;)
        if (cache[i].kind == 'r') {
            releaseInlineObject(&cache[i]);
            cache.erase(cache.begin() + (ptrdiff_t)i);
        }
}

// At most TVINL_CACHE_MAX items besides the palette owner: the oldest
// other item goes, so an owner that became the oldest does not let the
// cache grow without end.
void TextInlineObjects::_trim()
{
    for (;;) {
        // Vectors and equations have no raster and count as others. With the owner and four others
        // in the cache, a fifth other makes the count 5, and the one nearest the back goes. The
        // item just inserted at the front therefore survives.
        size_t others = 0;
        for (const InlineItem &item : cache)
            if (!item.raster || item.raster != paletteOwner) others++;
        if (others <= TVINL_CACHE_MAX) return;
        for (size_t i = cache.size(); i-- > 0;)
            if (!cache[i].raster || cache[i].raster != paletteOwner) {
                releaseInlineObject(&cache[i]);
                cache.erase(cache.begin() + (ptrdiff_t)i);
                break;
            }
    }
}

bool TextInlineObjects::inlineFileName(TextView *view, char *out, const char *arguments, Eid element)
{
    return PRNinlineFileName(out, arguments, view->book, element, err);
}

void TextInlineObjects::placeInlineObject(TextView *view, const char *name, const char *arguments, Eid element,
                                          int32_t available, int32_t *penX, int32_t *penY, int32_t *lineBottom,
                                          int kind, int32_t offset, uint32_t flags)
{
    // An object without a name or arguments leaves the pen alone and records no box.
    if (!name || !name[0] || !arguments || !arguments[0]) return;
    bool measuring = (flags & FMT_MEASURE) != 0;
    std::string key = std::string(name) + " " + arguments;
    if (_is(name, "custom")) key += " ceid=" + std::to_string((long)element);
    InlineItem *item = _find(key);
    // The starting pen is kept for the recorded box and for putting the pen back when nothing is
    // placed.
    int32_t x0 = *penX, y0 = *penY;
    ComputedStyle *style = STYgetStyle(view->stylesheet, nullptr, view->book, element);
    if (!style) return;
    if (!measuring && view->surface) {
        ComputedStyle *shown = style;
        // A search hit takes its colour from the query template's style, falling back to the
        // element's own style if there is none.
        if (flags & FMT_HIT) {
            ComputedStyle *q = STYgetStyle(view->stylesheet, PATHtemplate(PATH_NAME_QUERY, nullptr), view->book,
                                           element);
            if (q) shown = q;
        }
        const char *colour = STYstring(shown, STY_FOREGROUND);
        view->surface->setForeground(colour ? colour : "black");
    }
    // A position inside an object is a pixel offset into it.
    *penY -= offset;
    // The _place methods fill one of these pointers only when they load a new object. A cached one
    // is used through item and leaves made empty.
    InlineItem made = {key, (char)CHARlower[(unsigned char)name[0]], nullptr, nullptr, nullptr};
    bool placed = false;
    if (_is(name, "raster")) {
        placed = _placeRaster(view, item, &made, arguments, element, available, penX, penY, lineBottom, flags);
    } else if (_is(name, "text")) {
        // A text file is laid out only from its start. At any other offset the pen is put back and
        // no box is recorded.
        if (offset != 0) {
            *penY += offset;
            return;
        }
        _placeTextFile(view, arguments, element, penX, penY, lineBottom, flags);
        placed = true;
    } else if (_is(name, "vector")) {
        placed = _placeVector(view, item, &made, arguments, element, available, penX, penY, lineBottom, flags);
    } else if (_is(name, "equation")) {
        char breakBefore = STYkeyword(style, STY_BREAK_BEFORE);
        // Break keywords starting with 'l' or 't' pass a height of 0 to the equation; otherwise
        // the line spacing is passed.
        int32_t limit = breakBefore == 'l' || breakBefore == 't' ? 0 : STYdevice(style, STY_LINE_SPACING);
        int32_t size = STYpoints(style, STY_FONT_SIZE);
        placed = _placeEquation(view, item, &made, arguments, element, available, size > 0 ? size : 10, limit, penX,
                                penY, lineBottom, flags);
    }
    if (made.raster || made.vector || made.equation) {
        // The cache takes over the loaded object here, since InlineItem does not free its pointers
        // itself. The insert may move the items, so item must not be used after this.
        cache.insert(cache.begin(), made); // loaded, even when not drawn this time
        _trim();
    }
    if (!placed) {
        *penY = y0; // nothing shown: the pen does not move
        return;
    }
    // The box starts at the unshifted pen. With the pen at 100 and offset 30, drawing starts at 70
    // but top is 100. If the object ends above the pen, bottom is raised to top so the box has no
    // negative height.
    DisplayBox box = DisplayBox();
    box.kind = BOX_INLINE;
    box.element = element;
    box.offset = offset;
    box.left = x0;
    box.top = y0;
    box.right = *penX;
    box.bottom = std::max(*lineBottom, y0);
    box.lineTop = y0;
    box.inColumns = (flags & FMT_COLUMNS) != 0;
    // Both edges count, so a box from 100 to 149 is noted as 50 high. This happens in a measuring
    // pass too.
    if (view->mode & TV_MODE_PAGE_BACK) view->noteInlineGraphic(element, BOX_INLINE, box.bottom - box.top + 1, x0);
    if (!measuring && kind) {
        view->recordBox(box);
        InlineItem *now = _find(key);
        // _placeRaster picks the owner before its box exists, so the box is filled in here. A
        // later box of the same picture does not replace it.
        if (paletteOwner && now && now->raster == paletteOwner && !ownerBox.element) ownerBox = box;
    }
}

bool TextInlineObjects::_placeRaster(TextView *view, InlineItem *item, InlineItem *made, const char *arguments,
                                     Eid element, int32_t available, int32_t *penX, int32_t *penY,
                                     int32_t *lineBottom, uint32_t flags)
{
    bool measuring = (flags & FMT_MEASURE) != 0;
    RasterDisplay *target = display ? display->rasterDisplay() : nullptr;
    char scale[65] = "", maxHeight[65] = "";
    ATTRgetValue(arguments, "scale", scale, sizeof scale, CHARlower);
    ATTRgetValue(arguments, "maxheight", maxHeight, sizeof maxHeight, CHARlower);
    RasterView *raster = item ? item->raster : nullptr;
    if (!raster) {
        char path[PATH_SIZE];
        // A failure leaves made empty, so nothing is cached and the next placement tries again.
        if (!inlineFileName(view, path, arguments, element)) return false;
        raster = new RasterView(target, display ? display->rasterColors() : nullptr);
        int32_t rc = raster->load(path, 0, 0, nullptr, nullptr);
        if (rc != 0) {
            delete raster;
            ERRreport(err, rc == RVIEW_NO_SURFACE ? TVINL_ERR_RASTER : TVINL_ERR_FILE, path);
            return false;
        }
        made->raster = raster;
    }
    // The palette: the topmost 8-bit picture on a palette display owns it.
    bool palette = display && display->depth() == 8 && raster->imageDepth == 8;
    // With the owner's box at top 300, a picture placed at 120 takes the palette and one at 400
    // does not. Measuring never changes the owner.
    if (!busy && !measuring && palette) {
        if (!paletteOwner) {
            paletteOwner = raster;
            ownerBox = DisplayBox();
            raster->usePalette(true, false);
        } else if (paletteOwner != raster && ownerBox.element && *penY < ownerBox.top) {
            // While busy is set, a placement started from within this call cannot change the owner
            // again. The old owner is still paletteOwner here, so it passes the busy test below.
            busy = true;
            paletteOwner->usePalette(false, true);
            busy = false;
            paletteOwner = raster;
            ownerBox = DisplayBox();
            raster->usePalette(true, false);
        }
    }
    // During a hand-over other pictures are not drawn, but one loaded just now is still cached
    // through made.
    if (busy && raster != paletteOwner) return false;
    for (char *p = scale; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
    // Only the first letter counts, so "true" and "yes" both limit the width to the space
    // available. A missing or negative maxheight becomes 0, meaning no limit.
    int32_t widthLimit = scale[0] == 't' || scale[0] == 'y' ? available : 0;
    int32_t heightLimit = std::max<int32_t>(0, (int32_t)atol(maxHeight));
    if (widthLimit > 0 || heightLimit > 0) raster->shrinkToFit(widthLimit, heightLimit);
    // The pen is in document coordinates and the surface in window coordinates: pen 120 with a
    // horizontal offset of 50 draws at 70. Measuring passes no target but still needs the height
    // to move the pen.
    int32_t height = raster->drawInline(measuring ? nullptr : target, *penX - view->horizontalOffset, *penY,
                                        available, 0);
    *penX += available;
    *penY += height;
    *lineBottom = *penY;
    return true;
}

bool TextInlineObjects::_placeVector(TextView *view, InlineItem *item, InlineItem *made, const char *arguments,
                                     Eid element, int32_t available, int32_t *penX, int32_t *penY,
                                     int32_t *lineBottom, uint32_t flags)
{
    InlineVector *vector = item ? item->vector : nullptr;
    if (!vector) {
        char path[PATH_SIZE];
        if (!inlineFileName(view, path, arguments, element)) return false;
        vector = makeVector ? makeVector() : nullptr;
        // A missing maker, a maker that returns NULL and a failed load end alike; deleting a null
        // pointer is harmless.
        if (!vector || vector->load(path) != 0) {
            delete vector;
            ERRreport(err, TVINL_ERR_FILE, path);
            return false;
        }
        made->vector = vector;
    }
    int32_t clipTop, clipBottom;
    _band(view, &clipTop, &clipBottom);
    // A picture that starts above the window has more height left: with a client height of 600 and
    // the pen at -50, it is 650.
    int32_t height = vector->drawInline((flags & FMT_MEASURE) ? nullptr : display, *penX - view->horizontalOffset,
                                        *penY, available, view->clientHeight - *penY, clipTop, clipBottom);
    // The loaded vector stays in made, so it is cached although it was not drawn.
    if (height < 0) return false;
    *penX += available;
    *penY += height;
    *lineBottom = *penY;
    return true;
}

bool TextInlineObjects::_placeEquation(TextView *view, InlineItem *item, InlineItem *made, const char *arguments,
                                       Eid element, int32_t available, int32_t size, int32_t limit, int32_t *penX,
                                       int32_t *penY, int32_t *lineBottom, uint32_t flags)
{
    DviEquation *equation = item ? item->equation : nullptr;
    if (!equation) {
        char path[PATH_SIZE] = "";
        BioId *file = nullptr;
        int64_t start = 0;
        int32_t length = 0;
        bool named = inlineFileName(view, path, arguments, element);
        // Without a usable file name the equation comes from the book's own data: that of the
        // element numbered by "target", or of this element if there is none. The target text goes
        // into path so that a load error can show it.
        if (!named) {
            char target[257] = "";
            ATTRgetValue(arguments, "target", target, sizeof target, CHARlower);
            Eid at = target[0] ? (Eid)atol(target) : element;
            snprintf(path, sizeof path, "%s", target);
            if (!ETgetDataRun(view->book, at, &file, &start, &length)) return false;
        }
        equation = new DviEquation(display ? display->pixelsPerPoint() : 1.0, display ? display->equationFonts()
                                                                                      : nullptr);
        int32_t rc = named ? equation->loadFile(path) : equation->loadFromFile(file, start, length);
        if (rc != 0) {
            delete equation;
            ERRreport(err, TVINL_ERR_FILE, path);
            return false;
        }
        made->equation = equation;
    }
    // Both values go in as limits and come back as the size used, which then moves the pen and
    // sets the line bottom.
    int32_t width = available, height = limit;
    EquationSurface *surface = (flags & FMT_MEASURE) || !display ? nullptr : display->beginEquation();
    int32_t rc = equation->draw(surface, size, *penX - view->horizontalOffset, *penY, &width, &height);
    // The surface is given back before rc is tested, so a failed drawing returns it too.
    if (surface) display->endEquation(surface);
    if (rc != 0) return false;
    *penX += width;
    *lineBottom = *penY + height; // the equation stays on the line
    return true;
}

void TextInlineObjects::_placeTextFile(TextView *view, const char *arguments, Eid element, int32_t *penX,
                                       int32_t *penY, int32_t *lineBottom, uint32_t flags)
{
    char path[PATH_SIZE];
    if (!view->fc || !inlineFileName(view, path, arguments, element)) return;
    char *text = PRNreadTextFile(path, err, TVINL_ERR_MEMORY, TVINL_TEXT_MAX);
    if (!text) return;
    ComputedStyle *style = STYgetStyle(view->stylesheet, nullptr, view->book, element);
    if (style) {
        // Shown, but not selectable: the text records no boxes.
        uint32_t saved = view->mode & TV_MODE_NO_RECORD;
        view->mode |= TV_MODE_NO_RECORD;
        view->fc->layoutFreeText(style, element, text, TV_BAND_MARGIN, view->documentWidth - TV_BAND_MARGIN, 0,
                                 view->clientHeight, penX, penY, lineBottom, flags);
        view->mode = (view->mode & ~TV_MODE_NO_RECORD) | saved;
    }
    OSfree(text);
}

void TextInlineObjects::handOverPalette(TextView *view)
{
    if (!paletteOwner) return;
    RasterView *old = paletteOwner;
    // The search below needs the old box, so it is copied before ownerBox is reset.
    DisplayBox gone = ownerBox;
    paletteOwner = nullptr;
    ownerBox = DisplayBox();
    // The old owner is repainted without its palette later (invalidated,
    // never updated inside a layout).
    busy = true;
    // With no owner and busy set, _placeRaster refuses every raster during this call, so none can
    // claim the palette halfway.
    old->usePalette(false, true);
    busy = false;
    // Without a list the palette stays free, and the next 8-bit picture drawn claims it in
    // _placeRaster.
    if (!view->list) return;
    // The next inline picture of 8-bit depth below it, in screen order.
    void *d;
    if (!TREEfirst(view->list->screen, nullptr)) return;
    while (TREEnext(view->list->screen, &d)) {
        const DisplayBox *b = (const DisplayBox *)d;
        // If the old box had top 200, a box at 150 is passed over, while another element's box at
        // 200 can still take the palette.
        if (b->kind != BOX_INLINE || b->top < gone.top || (b->element == gone.element && b->offset == gone.offset))
            continue;
        InlineItem *item = _find(_keyOf(view, b->element));
        // Nothing is loaded here: a picture that has left the cache is passed over, as is another
        // box showing the old owner's raster.
        if (!item || !item->raster || item->raster == old || item->raster->imageDepth != 8) continue;
        paletteOwner = item->raster;
        // This picture already has a box on the screen, so ownerBox is set at once instead of
        // waiting for placeInlineObject.
        ownerBox = *b;
        paletteOwner->usePalette(true, true);
        return;
    }
}
