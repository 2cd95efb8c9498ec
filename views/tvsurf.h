// What the text view needs of its window: a drawing surface with the
// operations the view draws with, and a host with the window's services.
// The window framework adapts its drawing surface and scrolling view to
// these; tests use a recording surface and a fake host.
#pragma once

#include <cstdint>
#include <string>

#include "views/fmtmetrics.h"

// Drawing on the view's window. Coordinates are client pixels; text is drawn
// with its baseline at y, background transparent unless made opaque.
class TextSurface {
public:
    virtual ~TextSurface() {}
    // Every drawing sequence is bracketed; nested pairs share one device.
    virtual void begin() = 0;
    virtual void end() = 0;
    // Selects the font of a request; false when there is none.
    virtual bool setFont(const FontRequest &font) = 0;
    // Ascent, descent and width of a text in the selected font; a NULL text
    // gives the average character width.
    virtual void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) = 0;
    // The named colour, or the window-text colour when it is too close to the background.
    virtual void setForeground(const char *colourName) = 0;
    virtual void setOpaque(bool opaque) = 0;
    virtual void swapColours() = 0;
    virtual void text(int32_t x, int32_t baseline, const char *text, int32_t length) = 0;
    virtual void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    // A picture from TextHost::getBitmap, at its own size; a two-colour one in the foreground colour.
    virtual void picture(intptr_t picture, int32_t x, int32_t y) = 0;
    // Exchanges the window and highlight colours in the rectangle.
    virtual void highlightRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Marks the whole window for a repaint, erasing it first.
    virtual void invalidateAll() = 0;
    // Drawing keeps to the rows top .. bottom - 1 until the next call
    // (bottom <= top: everywhere).
    virtual void clip(int32_t top, int32_t bottom) { (void)top, (void)bottom; }
    // Fills the rectangle with the window background.
    virtual void erase(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
};

// The window's services.
class TextHost {
public:
    virtual ~TextHost() {}
    virtual void clientSize(int32_t *width, int32_t *height) = 0;
    // A picture read from a bitmap file, with its size; 0 when it cannot be read.
    virtual intptr_t getBitmap(const char *path, int32_t *width, int32_t *height) = 0;
    // The data directory the icon paths start from.
    virtual const char *dataDir() = 0;
    // Sets the vertical (axis 2) or horizontal (axis 1) scroll bar; a page or
    // extent of -1 leaves that value as it is.
    virtual void setScroll(int axis, int32_t position, int32_t page, int32_t extent) = 0;
    // Moves the client area's pixels down by dy (up when negative); the
    // uncovered strip is erased and left for the view to paint.
    virtual void scrollClient(int32_t dy) = 0;
    // One warning beep.
    virtual void beep() = 0;

    // ---- Input, selection and copy (each does nothing by default) ----
    // Puts at most count characters of text on the clipboard as plain text; a
    // line feed that does not follow a carriage return becomes a space.
    virtual void writeClipboard(const char *text, int32_t count) { (void)text, (void)count; }
    // The named-data store the views of one context share: put stores a copy
    // of length bytes (false when it cannot); get gives a copy of the record
    // (false without one); remove drops it.
    virtual bool putNamedData(const char *name, const void *data, uint32_t length)
    {
        (void)name;
        (void)data;
        (void)length;
        return false;
    }
    virtual bool getNamedData(const char *name, std::string *data)
    {
        (void)name;
        (void)data;
        return false;
    }
    virtual void removeNamedData(const char *name) { (void)name; }
    // Handles every message already waiting; windows may be destroyed inside.
    virtual void processPending() {}
    // Waits until input arrives or milliseconds pass, using no processor meanwhile.
    virtual void waitForInput(int32_t milliseconds) { (void)milliseconds; }
    // The error box of a numbered error text with one number for it.
    virtual void errorMessageById(int number, int32_t argument) { (void)number, (void)argument; }
    // The window's cursor by name ("hand"); NULL: the default.
    virtual void setCursorName(const char *name) { (void)name; }
    // Mouse moves without a button reach the view (true) or not.
    virtual void trackMoves(bool on) { (void)on; }
};
