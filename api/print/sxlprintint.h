// The print records of the SXL interface inside the reader: what a print
// context holds, the built-in types' print functions, section printing and
// the seams the tests use. The exported calls are in api/print/sxlprint.h.
// Each element's inline type and annotations print their objects.
#pragma once

#include <cstdint>

#include "api/print/sxlprint.h"
#include "api/sxl.h"
#include "bookstore/et.h"

class PrintContext;
class TocView;
struct StyleSheet;
struct SxlProgress;

// Print flags.
enum {
    SXL_PRINT_RASTER = 0x08,    // raster graphics are printed
    SXL_PRINT_CANCELLED = 0x10, // nothing more is printed
    SXL_PRINT_PROGRESS = 0x20,  // the progress notice is shown
    SXL_PRINT_ANNOTS = 0x40     // each element's annotations are printed
};

enum {
    SXL_ERR_NO_PRINT = 2259,       // no printer, or the print stylesheet cannot be loaded
    SXL_ERR_PRINT_START = 4252,    // a print call cannot start (box)
    SXL_ERR_PRINT_FILE = 2000,     // a graphic's file name that names no file (the name)
    SXL_ERR_NO_PRINT_FN = 4258,    // an inline type that cannot print (type name)
    SXL_ERR_NOTE_MEMORY = 6006,    // no memory for a note's text
    SXL_MSG_PRINTING = 301         // the progress notice's text
};

struct _SXLPRINTCONTEXT {
    _SXLBOOK *book;
    StyleSheet *styleSheet;
    PrintContext *printContext;
    int32_t flags;
    SxlProgress *progressNotice;
    _SXLCONTEXT *context; // the book's, or the one a graphic is printed for
    Eid subView;          // the element whose sub-view prints now: its own script does not run again
};

// The print function of an inline type and of an annotation type.
typedef intptr_t (*SxlInlinePrintFn)(_SXLPRINTCONTEXT *print, intptr_t data, Eid element, const char *arguments);
typedef intptr_t (*SxlAnnotPrintFn)(_SXLPRINTCONTEXT *print, intptr_t data, Eid element, const char *title,
                                    const char *target);

// A function pointer kept in a registry slot of another type, and back.
template <class To, class From> inline To _SXLfnCast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(f));
}


// Section printing: the entries selected in the TOC window (or, without one,
// the element) with the control word; 0, or -1 when printing did not go through.
int _SXLprintSections(_SXLBOOK *book, TocView *toc, Eid element, const char *styleName, int32_t unused,
                      int32_t control);
// What section printing walks: calls back for every selected entry (ordinal
// from 1, then 0 once at the end), stopping at the first false; false when
// the walk was stopped.
typedef bool (*SxlSectionCallback)(void *data, Eid element, int32_t ordinal);
typedef bool (*SxlSectionSource)(void *source, _SXLPRINTCONTEXT *print, SxlSectionCallback callback, void *data);
int _SXLprintSectionsFrom(_SXLBOOK *book, SxlSectionSource walk, void *source, Eid element, const char *styleName,
                          int32_t control);
// The progress notice's Cancel: nothing more is printed.
void _SXLcancelPrint(_SXLPRINTCONTEXT *print);
// One graphic file (kind 1 raster, 2 vector with its object or 0); 0 or -1.
int _SXLprintGraphicFile(_SXLCONTEXT *context, intptr_t object, const char *fileName, int16_t kind);
// The built-in print functions.
intptr_t _SXLprintRaster(_SXLPRINTCONTEXT *print, intptr_t data, Eid element, const char *arguments);
intptr_t _SXLprintSubView(_SXLPRINTCONTEXT *print, intptr_t data, Eid element, const char *arguments);
intptr_t _SXLprintNote(_SXLPRINTCONTEXT *print, intptr_t data, Eid element, const char *title,
                       const char *target);
// The program-wide control word used by section printing.
int32_t _SXLdefaultPrintControl();
// The TOC window of a book's active view, NULL without one (the views give it).
TocView *_SXLactiveTocWindow(_SXLBOOK *book);
// While a section print runs on a book (its `printing` count), the print
// notice lets messages through, so the user may close the book window: the
// destruction of the book or of its views waits until the print returns.
enum : int32_t {
    SXL_BOOK_PRINT_DESTROY_PENDING = 0x800, // book flag: destroyed while printing
    SXL_VIEW_DESTROY_PENDING = 0x2000,      // view flags: destroyed while its book printed,
    SXL_VIEW_DESTROY_CLOSES = 0x4000        // with the close-book flag
};
// True when the book's destruction has to wait for a print (then marked).
bool _SXLprintDefersBookDestroy(_SXLBOOK *book);
// True when the view's destruction has to wait for a print (then marked).
bool _SXLprintDefersViewDestroy(_SXLVIEW *view, bool closeBook);
// The book window's print event: the format name (the window's copy, freed
// here), the value for option 0, and 1 to print the notes too. The sections
// selected in the lent TOC print, or the view's root without one.
void _SXLprintViewEvent(_SXLVIEW *view, intptr_t format, intptr_t option, intptr_t notes);
// The path of a note file from an annotation's target value at the element
// (PATH_SIZE bytes); false when the target names no note this user may read.
bool _SXLnoteFilePath(_SXLBOOK *book, Eid element, const char *target, char *path);
// The default printer for a print context: tests replace it (NULL restores).
void _SXLsetPrintDeviceMaker(class PrintDevice *(*maker)());
// The file the jobs' documents go to instead of the printer (tests; NULL:
// the printer); the text stays the caller's.
void _SXLsetPrintOutputFile(const char *path);
