// TeX DVI reader: loads DVI data from a file or from a range of an open file,
// checks its trailer and postamble, decodes the command stream and hands out
// drawing events (characters, rules, movements, saved positions, fonts) with
// lengths in output units. Not a typesetter: it reads no font metrics, so the
// renderer measures and advances over characters itself.
#pragma once

#include <cstdint>

struct BioId;
struct Err;
struct Falloc;
struct Ilist;
struct LongHashTable;

// Codes of decoded commands (DviCommand.code).
enum {
    DVI_CMD_SET_CHAR = 0,
    DVI_CMD_SET_RULE = 1,
    DVI_CMD_PUT_CHAR = 2,
    DVI_CMD_PUT_RULE = 3,
    DVI_CMD_BOP = 4,
    DVI_CMD_EOP = 5,
    DVI_CMD_PUSH = 6,
    DVI_CMD_POP = 7,
    DVI_CMD_RIGHT = 8,
    DVI_CMD_W0 = 9,
    DVI_CMD_W = 10,
    DVI_CMD_X0 = 11,
    DVI_CMD_X = 12,
    DVI_CMD_DOWN = 13,
    DVI_CMD_Y0 = 14,
    DVI_CMD_Y = 15,
    DVI_CMD_Z0 = 16,
    DVI_CMD_Z = 17,
    DVI_CMD_FONT = 18
};

// Kinds of events (DviEvent.kind).
enum {
    DVI_EVENT_SET_RULE = 0,  // width, height
    DVI_EVENT_PUT_RULE = 1,  // width, height
    DVI_EVENT_SET_CHAR = 3,  // code
    DVI_EVENT_PUT_CHAR = 4,  // code
    DVI_EVENT_MOVE = 5,      // dh, dv (one of them 0)
    DVI_EVENT_POSITION = 6,  // h, v
    DVI_EVENT_FONT = 7       // fontName, fontSize
};

// Results of DVInextEvent.
enum { DVI_END = 0, DVI_EVENT = 1, DVI_FAILED = 255 };

// Errors of the DVI reader (arguments in brackets).
enum { DVI_ERR_NO_MEMORY = 6006 }; // no memory [what was being made]

// One decoded command. Characters: the code in a; rules: width in a, height in
// b; movements: the amount in a; font selection: the font number in a.
struct DviCommand {
    int16_t code;
    int32_t a;
    int32_t b;
};

// One level of the position stack: h and v as the renderer's position callback
// gives them, w, x, y and z in DVI units.
struct DviStackEntry {
    double h, v;
    int32_t w, x, y, z;
};

// One font definition met in the command stream.
struct DviFont {
    int32_t checksum;
    int32_t scale;       // s, DVI units
    int32_t designSize;  // d, DVI units
    uint8_t areaLength;
    uint8_t nameLength;
    char *name;          // the area followed by the name, NUL-terminated
    int32_t size;        // whole points at the file's magnification
};

// The event handed out last. Only the values of its kind are meaningful.
struct DviEvent {
    int16_t kind;
    int32_t code;          // characters
    int32_t width, height; // rules, output units rounded up
    double dh, dv;         // movements, output units
    double h, v;           // set position, as the callback gave them at the push
    const char *fontName;  // font selection: the font's name
    int32_t fontSize;      // font selection: points times the scale, truncated
};

// Gives the renderer's current position (output units) into h and v.
typedef void (*DviPositionFn)(void *owner, double *h, double *v);

struct DviParser {
    void *owner;                     // the renderer that owns the parser
    DviPositionFn positionCallback;  // or NULL: pushes save the entry's own h and v
    Falloc *pool;                    // every block of the parser, the parser included
    BioId *file;
    Err *err;                        // module "DVI parser "
    int64_t start;                   // file offset of the first DVI byte
    int64_t end;                     // file offset of the last DVI byte
    Ilist *commands;                 // DviCommand records in file order
    LongHashTable *fonts;            // DviFont records by font number
    DviStackEntry *stack;            // the current entry
    DviStackEntry *stackBase;        // stackSize entries
    int32_t stackDepth;              // index of the current entry
    int32_t lastPagePointer, num, den, mag, maxHeight, maxWidth; // postamble p, num, den, mag, l, u
    int32_t maxStackDepth, totalPages; // postamble s, t
    int32_t lastPageCounts[10];      // \count0 to \count9 of the last page
    int32_t previousPage;            // the last page's pointer to the page before it
    int32_t scale;                   // output scale times 1,000
    int32_t hconv, vconv;            // DVI units per TeX point
    DviEvent event;                  // the event handed out last
    uint8_t ownsFile;                // the parser opened the file itself
    int32_t maxFontSize;             // largest font size (points) of the postamble
    int32_t stackSize;               // entries allocated: the deepest nesting the stream reaches, + 1
    int32_t state;                   // 0 empty, 1 loaded, -1 refused
    int64_t pos;                     // read position while parsing
    int64_t aheadStart;              // file offset of ahead[0]
    int32_t aheadLength;             // bytes of ahead read while parsing (0: none)
    uint8_t ahead[256];              // the bytes from aheadStart, read in one call
};

// A new parser for owner, whose position callback (may be NULL) is asked for
// the current position at every push; no data yet, scale 1,000. NULL when
// memory is short.
DviParser *DVInew(void *owner, DviPositionFn positionCallback);
// Frees the command list, the fonts, the file when the parser opened it, the
// error object and the pool (the parser with it). NULL is ignored.
void DVIfree(DviParser *parser);
// Opens the file and loads it whole (DVIparse from offset 0 over its size);
// the parser closes the file when freed. 0; -2 when the file cannot be opened
// (error 2000 with the file name); -1 when the data are refused.
int32_t DVIparseFile(DviParser *parser, const char *path);
// Loads the DVI data held in file from offset start for length bytes (a
// length reaching past the end of the file is cut there); every pointer of the
// data is relative to start and must stay inside the range. 0; -1 when the
// data are refused (error 4360 with "DVI_VERSION", "DVI_POST", "DVI_RANGE",
// "DVI_UNITS", "DVI_FONT" or "DVI_BOP"; see docs/dvi.md), after which the
// parser serves only DVIfree. A second call replaces the data.
int32_t DVIparse(DviParser *parser, BioId *file, int64_t start, int64_t length);
// Sets the output scale: output units are TeX points times factor (kept as
// factor x 1,000, truncated; a factor out of range is clamped).
void DVIsetScale(DviParser *parser, double factor);
// The equation's box in output units: width (postamble u), height (l) and
// depth (\count0 of the last page, taken as a length). A height above
// 100,000 gives 10 for all three. Zeros without data.
void DVIgetSize(DviParser *parser, double *width, double *height, double *depth);
// Largest font size in whole points among the postamble's font definitions.
int32_t DVImaxFontSize(DviParser *parser);
// Starts the events again from the first command with an empty stack.
void DVIrewind(DviParser *parser);
// The next event: DVI_EVENT (1) with *event pointing at parser->event;
// DVI_END (0) after the last command (*event NULL); DVI_FAILED (255) for a
// push beyond the postamble's stack depth, a pop below the first level, a font
// number without a definition, or a parser without loaded data (*event NULL).
int32_t DVInextEvent(DviParser *parser, DviEvent **event);
