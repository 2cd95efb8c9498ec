// Fakes of the text view's window: a surface that records every call (with
// the fixed advances of the fake metrics) and keeps the set of highlighted
// rectangles, and a host with a fixed client size and a table of pictures.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "views/tview.h"
#include "views/tvsurf.h"

class RecordingSurface : public TextSurface {
public:
    void begin() override;
    void end() override;
    bool setFont(const FontRequest &font) override; // false for the family "nofont"
    void measure(const char *text, int32_t length, int32_t *ascent, int32_t *descent, int32_t *width) override;
    void setForeground(const char *colourName) override;
    void setOpaque(bool opaque) override;
    void swapColours() override;
    void text(int32_t x, int32_t baseline, const char *text, int32_t length) override;
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void picture(intptr_t picture, int32_t x, int32_t y) override;
    void highlightRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void invalidateAll() override;
    void erase(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Calls of one kind ("text", "line", "picture", ...) as logged.
    std::vector<std::string> of(const std::string &call) const;
    // The pixels move: highlighted rectangles go with them (a device scroll of the host).
    void scroll(int32_t dy, int32_t height);
    std::vector<std::string> calls;
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> highlighted;
    int32_t points = 12;
    int depth = 0;
    int invalidations = 0;
};

class FakeHost : public TextHost {
public:
    void clientSize(int32_t *width, int32_t *height) override;
    intptr_t getBitmap(const char *path, int32_t *width, int32_t *height) override;
    const char *dataDir() override { return "D:"; }
    void setScroll(int axis, int32_t position, int32_t page, int32_t extent) override;
    void scrollClient(int32_t dy) override
    {
        scrolls.push_back(dy);
        if (surface) surface->scroll(dy, height);
    }
    RecordingSurface *surface = nullptr; // moved by the device scrolls when set
    void beep() override { beeps++; }
    std::vector<int32_t> scrolls; // every device scroll's dy
    int beeps = 0;
    int32_t width = 300, height = 200;
    // Picture sizes by icon path ("D:\ICONS\NAME.BMP"); pictures are numbered from 1 in this order.
    std::vector<std::tuple<std::string, int32_t, int32_t>> pictures;
    std::vector<std::string> asked;
    int32_t scrollPosition = 0, scrollPage = 0, scrollExtent = 0; // vertical bar
    int32_t hPosition = -1, hPage = -1, hExtent = -1;              // horizontal bar

    // The clipboard with the framework's text rules, the named-data store, a
    // scripted round of pending messages and a clock that waits advance.
    void writeClipboard(const char *text, int32_t count) override;
    bool putNamedData(const char *name, const void *data, uint32_t length) override;
    bool getNamedData(const char *name, std::string *data) override;
    void removeNamedData(const char *name) override { named.erase(name); }
    void processPending() override;
    void waitForInput(int32_t milliseconds) override { waits.push_back(milliseconds), clock += milliseconds; }
    void errorMessageById(int number, int32_t argument) override { errors.push_back({number, argument}); }
    void setCursorName(const char *name) override { cursors.push_back(name ? name : ""); }
    void trackMoves(bool on) override { tracking = on; }
    std::string clipboard;
    int clipboardWrites = 0;
    std::map<std::string, std::string> named;
    std::function<void()> onPending; // runs inside each round of pending messages
    int pendingRounds = 0;
    std::vector<int32_t> waits;
    int64_t clock = 0;               // milliseconds
    std::vector<std::pair<int, int32_t>> errors;
    std::vector<std::string> cursors;
    bool tracking = false;
};

// A text view over a book on the fakes.
struct TvTestView {
    TvTestView(EtBook *book, StyleSheet *sheet, uint32_t mode = 0, int32_t width = 300, int32_t height = 200);
    // One paint of the whole window.
    void paint();
    // An event as the window delivers it.
    void event(int kind, int32_t x, int32_t y, int32_t detail = 0, int32_t button = TV_BUTTON_LEFT, int32_t keys = 0);
    RecordingSurface surface;
    FakeHost host;
    TextView *v;
    ~TvTestView();
};
// The boxes of the display list in screen or document order.
std::vector<DisplayBox> TVTESTboxes(TextView &view, bool screenOrder);
// A point inside character offset of the element's text box (kind 5 unless
// given), in window coordinates; false when no box holds it.
bool TVTESTpointAt(TextView &view, Eid element, int32_t offset, int32_t *x, int32_t *y, int kind = BOX_TEXT);
// The pixels covered an odd number of times by the rectangles.
std::set<std::pair<int32_t, int32_t>> TVTESTpixels(const std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> &r);
// The pixels the selection's parts of the boxes cover, as a fresh paint highlights them.
std::set<std::pair<int32_t, int32_t>> TVTESTselectionPixels(TextView &view);
