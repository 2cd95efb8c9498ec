// Helpers of the formatter tests: a fake of the text metrics with a fixed
// advance per character, an owner that records every hook call, and a
// fixture that writes a book and a stylesheet and lays elements out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "style/sty.h"
#include "views/fmt.h"
#include "views/fmtmetrics.h"

// Advance 2 for "il.,' ", 9 for "mwMW", 6 for the rest; ascent 3/4 and
// descent 1/4 of the font size in points; average width 6. Counts its calls.
class FakeMetrics : public FormatMetrics {
public:
    void measure(const ComputedStyle *style, const char *text, int32_t length, int32_t *ascent, int32_t *descent,
                 int32_t *width) override;
    static int32_t advance(unsigned char c);
    static int32_t widthOf(const std::string &text);
    int32_t calls = 0;
};

// One hook call as the recording owner saw it.
struct HookCall {
    std::string hook;          // "run", "rule", "icon", "line", "page", "start", "inline", "space"
    Eid element = 0;
    std::string text;          // runs: the text; icons and inline objects: the name
    std::string args;          // inline objects: the argument text
    int32_t x = 0, y = 0;      // runs and icons: x, baseline; rules: x0, y0; spaces: x, y0; lines: pen x, y
    int32_t x1 = 0, y1 = 0;    // rules: x1, y1; spaces: y1; lines: x0, y0
    int32_t offset = 0;
    int32_t value = 0;         // runs: direction; rules and spaces: kind; lines: enter; pages: soft; inline: available
    int32_t extra = 0;         // spaces: generated; rules: hrule letter of the style
    uint32_t flags = 0;
    const ComputedStyle *style = nullptr; // valid only inside the hook
    int32_t points = 0;        // runs and rules: font size of the style, read in the hook
    std::string str() const;
};

// The recording owner: installs all nine hooks (or some) on a context.
struct Recorder {
    explicit Recorder(FormatMetrics *metrics) : metrics(metrics) {}
    // Installs the hooks whose slot bit is set in slots (bit 0 measure ... bit 8 verticalSpace).
    void install(FormatContext *fc, uint32_t slots = 0x1FF);
    std::vector<HookCall> of(const std::string &hook) const;
    std::vector<std::string> runTexts() const;
    std::string dump() const;
    FormatMetrics *metrics;
    std::vector<HookCall> calls;
    int32_t iconWidth = 16;
    int32_t inlineWidth = 40; // what an inline object moves the pen by
};

// Writes the book and stylesheet in a scratch folder of its own.
class FmtFixture {
public:
    explicit FmtFixture(const std::string &name);
    ~FmtFixture();
    // Writes and opens a book from a booktest outline; false on failure.
    bool book(const std::string &outline, const std::string &name = "b");
    // Loads a stylesheet from its body (wrapped in a sheet element) or a data file.
    bool sheet(const std::string &body);
    bool sheetFile(const std::string &dataName);
    // The nth element named name in document order (0 when none).
    Eid find(const char *name, int nth = 1) const;
    // The nth text node in document order.
    Eid textNode(int nth = 1) const;
    std::string dir;
    EtBook *bk = nullptr;
    StyleSheet *sty = nullptr;
};

// A context over a fixture's book with the recording owner installed, and
// the pen the layouts move.
struct FmtLay {
    explicit FmtLay(FmtFixture &f, uint32_t slots = 0x1FF);
    // Lays e out in the band (0, bottom) x (0, right) from the pen.
    Eid run(Eid e, int stage = STAGE_START, uint32_t flags = 0, int32_t bottom = 10000, int32_t right = 200,
            int32_t offset = 0);
    // The same in a band of the given width reaching far down.
    Eid runIn(Eid e, int32_t right) { return run(e, STAGE_START, 0, 100000, right); }
    FakeMetrics metrics;
    Recorder rec;
    FormatContext fc;
    int32_t x = 0, y = 0, lb = 0;
};

// The texts joined with "|".
std::string FMTTESTjoin(const std::vector<std::string> &texts);

// The text of an element's text nodes, in order; the element whose HEADING
// child reads title (LinuxDoc sections of the sample books), 0 when none.
std::string FMTTESTtextOf(EtBook *book, Eid element);
Eid FMTTESTsection(EtBook *book, const char *title);

// Path of a file of tests/views/data.
std::string FMTTESTdata(const std::string &name);
