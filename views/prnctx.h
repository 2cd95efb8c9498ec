// Print context: lays a book's elements out onto the pages of a print job,
// with a pen that stays where the last print call left it, page breaks where
// the stylesheet asks for them, elements that run past a page's bottom moved
// on, page headers and footers from the "#HEADER" and "#FOOTER" styles, and
// inline pictures and text files.
#pragma once

#include <cstdint>
#include <vector>

#include "bookstore/et.h"
#include "style/sty.h"
#include "views/prnjob.h"

class FormatContext;
struct Err;
class PrintContext;

// Called for every element that starts.
typedef void (*PrintProgressFn)(void *data, Eid element);
// A vector picture on paper; the vector view's side supplies it.
class PrintVector {
public:
    virtual ~PrintVector() {}
    // Reads the metafile: 0, or a negative code.
    virtual int32_t load(const char *path) = 0;
    // Prints at (x, y) within width, in points; *height in points in and out
    // (the room in, the picture's height out). job NULL: measures only. 0 or -1.
    virtual int32_t print(PrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *height) = 0;
};
// A vector object for a context: one over an existing vector view of the
// caller (loaded already, left alive when the object goes), or with existing
// NULL a new one to load. NULL when none can be made.
typedef PrintVector *(*PrintVectorMaker)(PrintContext *context, void *existing);

enum {
    PRNCTX_STARTED = 0x0002,     // the document has been started
    PRNCTX_RASTER = 0x0004,      // inline raster pictures are printed
    PRNCTX_TEXT_FILE_MAX = 1 << 20, // bytes of an inline text file that are read
    PRNCTX_ERR_FILE = 2000,      // a picture or text file cannot be read (path)
    PRNCTX_ERR_MEMORY = 8000,    // no memory (what for)
    PRNCTX_PAGE_CHAR = 0x11      // in a header or footer text: the page number
};

// Kinds of PrintContext::printGraphic.
enum { PRNCTX_GRAPHIC_RASTER = 1, PRNCTX_GRAPHIC_VECTOR = 2, PRNCTX_GRAPHIC_EQUATION = 3 };

// The text of a file, at most max bytes, in a new OSmalloc block ending in a
// zero (free with OSfree); NULL for an empty file, or after error 2000 (the
// file cannot be opened) or memoryError (with "temp string").
char *PRNreadTextFile(const char *path, Err *err, int memoryError, int64_t max);

// The file an inline object's argument text names, in out (PATH_SIZE
// bytes): its "filename" attribute; a local absolute name as it is, any other
// name inside the figure folder of the element's book. False without a "filename"; names that leave this machine (two
// leading backslashes) or climb out of the figure folder ("..") are refused
// with error 2000 on err.
bool PRNinlineFileName(char *out, const char *arguments, EtBook *book, Eid element, Err *err);

class PrintContext {
public:
    // On the default printer; without one the context has no job (band and pen 0).
    PrintContext();
    // On a device (taken over); NULL makes a context without a job.
    explicit PrintContext(PrintDevice *device);
    ~PrintContext();
    PrintContext(const PrintContext &) = delete;
    PrintContext &operator=(const PrintContext &) = delete;

    void setProgressCallback(PrintProgressFn callback, void *data);
    // Stops the running layout at its next element; 0.
    int cancel();
    bool startDocument();
    // Makes or retargets the format context; false when it cannot be made.
    bool setBook(EtBook *book, StyleSheet *stylesheet);
    bool printElement(Eid element);
    bool printText(Eid element, ComputedStyle *style, const char *text);
    bool printGraphic(const char *fileName, void *existing, int kind);
    void setPrintRaster(bool on);
    void setVectorMaker(PrintVectorMaker maker) { vectorMaker = maker; }
    // Ends the job: the last page with its header and footer, then the
    // document. False when the printer failed during the job (reported) or
    // no document was started. The destructor finishes an unfinished job.
    bool finish();

    PrintJob *job;
    EtBook *book;
    Eid pendingText;
    std::vector<Eid> moved; // elements moved to a new page in this printElement, latest first
    FormatContext *format;
    StyleSheet *stylesheet;
    int32_t pageTop, pageBottom, pageLeft, pageRight;
    int32_t penX, penY, lineBottom;
    PrintProgressFn progressCallback;
    void *progressData;
    uint32_t flags;
    Eid headerElement, footerElement;
    PrintVectorMaker vectorMaker; // NULL: vector pictures print nothing
    Err *err;              // "Print"

    // Inside the context (public for the hooks).
    void printHeaderFooter(int32_t pageNumber);
    void paginate(Eid element, int32_t x0, int32_t y0, int32_t *penX, int32_t *penY, int32_t *lineBottom);
    void pageBreak(bool sheet);
    void inlineObject(const char *name, const char *arguments, Eid element, int32_t available, int32_t *penX,
                      int32_t *penY, int32_t *lineBottom, uint32_t walkFlags);
    // The inline file of an argument text, in out (PATH_SIZE bytes); false
    // without a "filename" or for a name that is refused (reported).
    bool inlineFileName(char *out, const char *arguments, Eid element);
    bool printRaster(const char *arguments, Eid element, int32_t available, int32_t *penY, int32_t *lineBottom,
                     uint32_t walkFlags);
    bool printVector(void *existing, const char *arguments, Eid element, int32_t available, int32_t *penX,
                     int32_t *penY, int32_t *lineBottom, uint32_t walkFlags);
    // An equation from its file or from the raw data of the element (or of
    // the element its "target" names), at the pen on the line; moves to a new
    // page when it does not fit, and prints nothing when it does not fit there.
    bool printEquation(const char *arguments, Eid element, int32_t available, int32_t *penX, int32_t *penY,
                       int32_t *lineBottom, uint32_t walkFlags);
    bool printTextFile(const char *arguments, Eid element, int32_t *penX, int32_t *penY, int32_t *lineBottom,
                       uint32_t walkFlags);

private:
    void _init(PrintDevice *device);
    void _setFont(ComputedStyle *style);
    friend struct PrintHooks;
    bool finished_ = false;
};
