// Inline objects of the text view: raster and vector pictures, equations and
// text files named by an element's inline property, loaded once into a small
// cache, drawn at the formatter's pen on the view's surface and recorded as
// object boxes. On palette displays the topmost inline picture owns the
// display's palette and hands it to the next one when its box goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "views/tview.h"

class CgmSurface;
class DviEquation;
class EquationFonts;
class EquationSurface;
class RasterColors;
class RasterDisplay;
class RasterView;

enum {
    TVINL_CACHE_MAX = 4,      // objects kept besides the palette owner
    TVINL_ERR_FILE = 2000,    // the object's file cannot be read (path)
    TVINL_ERR_RASTER = 4006,  // no image surface for a raster picture (path)
    TVINL_ERR_MEMORY = 6006,  // no memory (what for)
    TVINL_TEXT_MAX = 1 << 20  // bytes of an inline text file that are read
};

// What the objects draw on: the view's surface as a raster target and as an
// equation surface with its fonts, and the display's colour depth. Each
// answer may be NULL when the window cannot give it.
class InlineDisplay {
public:
    virtual ~InlineDisplay() {}
    virtual RasterDisplay *rasterDisplay() = 0;
    virtual std::shared_ptr<RasterColors> rasterColors() { return nullptr; }
    // A surface for one equation drawing (NULL: none), given back when drawn.
    virtual EquationSurface *beginEquation() = 0;
    virtual void endEquation(EquationSurface *surface) { (void)surface; }
    // A surface for one vector picture drawing (NULL: none), given back when drawn.
    virtual CgmSurface *beginVector() { return nullptr; }
    virtual void endVector(CgmSurface *surface) { (void)surface; }
    virtual EquationFonts *equationFonts() = 0;
    // Device pixels per TeX point.
    virtual double pixelsPerPoint() { return 96 / 72.27; }
    // Bits per pixel of the display.
    virtual int depth() = 0;
};

// A vector picture drawn without a window of its own: loaded from a metafile,
// then drawn (display NULL: measured) at a point within a width and the
// height left in the window, clipped to a band.
class InlineVector {
public:
    virtual ~InlineVector() {}
    // 0, or a negative code when the file is not a picture that can be shown.
    virtual int32_t load(const char *path) = 0;
    // The height drawn, or a negative code.
    virtual int32_t drawInline(InlineDisplay *display, int32_t x, int32_t y, int32_t width, int32_t heightLeft,
                               int32_t clipTop, int32_t clipBottom) = 0;
};
// Makes vector objects for a view; NULL when none can be made.
typedef InlineVector *(*InlineVectorMaker)();
// The maker of CGM pictures (tvinline_cgm.cpp); NULL when memory is short.
InlineVector *TVINLnewVector();

// One cached object; kind is the object name's first letter ('r', 'v', 'e').
struct InlineItem {
    std::string key;
    char kind;
    RasterView *raster;
    InlineVector *vector;
    DviEquation *equation;
};

class TextInlineObjects : public InlineObjects {
public:
    explicit TextInlineObjects(InlineDisplay *display);
    ~TextInlineObjects() override;
    TextInlineObjects(const TextInlineObjects &) = delete;
    TextInlineObjects &operator=(const TextInlineObjects &) = delete;

    void place(TextView *view, const char *name, const char *arguments, Eid element, int32_t available,
               int32_t *penX, int32_t *penY, int32_t *lineBottom, int32_t offset, uint32_t flags) override;
    void removed(TextView *view, const DisplayBox *box) override;
    void redraw(TextView *view, const DisplayBox *box, uint32_t flags) override;
    void cleared(TextView *view, bool resized) override;

    // Places an object at the pen, recording its box as kind (0: not recorded).
    void placeInlineObject(TextView *view, const char *name, const char *arguments, Eid element, int32_t available,
                           int32_t *penX, int32_t *penY, int32_t *lineBottom, int kind, int32_t offset,
                           uint32_t flags);
    // The object file of an argument text (PATH_SIZE bytes); false without a
    // "filename" or for a refused name (reported).
    bool inlineFileName(TextView *view, char *out, const char *arguments, Eid element);
    void releaseInlineObject(InlineItem *item);
    // Every object (the view goes away).
    void releaseInlineObjects();
    // Every raster object, and the palette owner (size changes, a cleared list).
    void releaseRasterObjects();
    // The owner's box went: the next 8-bit picture below it becomes the owner.
    void handOverPalette(TextView *view);

    InlineDisplay *display;
    InlineVectorMaker makeVector;
    std::vector<InlineItem> cache;   // the newest first
    RasterView *paletteOwner;
    DisplayBox ownerBox;             // element 0 while the owner has no box
    bool busy;                       // the palette is changing hands
    Err *err;                        // "Inline object"

private:
    InlineItem *_find(const std::string &key);
    std::string _keyOf(TextView *view, Eid element);
    void _trim();
    bool _placeRaster(TextView *view, InlineItem *item, InlineItem *made, const char *arguments, Eid element,
                      int32_t available, int32_t *penX, int32_t *penY, int32_t *lineBottom, uint32_t flags);
    bool _placeVector(TextView *view, InlineItem *item, InlineItem *made, const char *arguments, Eid element,
                      int32_t available, int32_t *penX, int32_t *penY, int32_t *lineBottom, uint32_t flags);
    bool _placeEquation(TextView *view, InlineItem *item, InlineItem *made, const char *arguments, Eid element,
                        int32_t available, int32_t size, int32_t limit, int32_t *penX, int32_t *penY,
                        int32_t *lineBottom, uint32_t flags);
    void _placeTextFile(TextView *view, const char *arguments, Eid element, int32_t *penX, int32_t *penY,
                        int32_t *lineBottom, uint32_t flags);
};
