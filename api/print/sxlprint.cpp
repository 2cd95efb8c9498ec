// The printing API over the print context of the views.
#include "api/print/sxlprintint.h"
#include "api/print/sxlprintcgm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "api/sxlctx.h"
#include "api/sxlgraphic.h"
#include "api/sxlgui.h"
#include "api/sxlview.h"
#include "bookstore/annot.h"
#include "core/assert.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "views/prnctx.h"
#include "views/toc.h"

namespace {

enum { SXL_TYPE_SIZE = 64, SXL_ARGUMENT_SIZE = 256, SXL_SUBVIEW_NAME = 64 };

int32_t _sxlPrintDefaultControl = 0;
PrintDevice *(*_deviceMaker)() = nullptr;
const char *_sxlPrintOutputFile = nullptr;

PrintContext *_newPrintContext()
{
    PrintContext *context = _deviceMaker ? new PrintContext(_deviceMaker()) : new PrintContext();
    if (context) context->setVectorMaker(_SXLnewPrintVector);
    if (context && context->job && _sxlPrintOutputFile) context->job->outputFile = _sxlPrintOutputFile;
    return context;
}

void _processPending(_SXLCONTEXT *c)
{
    if (c && c->gui) SXLGUIprocessPending(c->gui);
}

void _elementStarted(void *data, Eid element);

// Starts a record for the context, book and print stylesheet name; false
// (after 2259) when there is no printer or the named stylesheet cannot be had.
bool _start(_SXLPRINTCONTEXT *p, _SXLCONTEXT *context, _SXLBOOK *book, const char *styleName)
{
    p->flags = 0;
    p->progressNotice = nullptr;
    p->book = book;
    p->context = context;
    p->printContext = _newPrintContext();
    p->styleSheet = nullptr;
    // A book without a named print stylesheet prints with the default styles
    // (a stylesheet of no rules), not with nothing.
    if (book && styleName)
        p->styleSheet = _SXLloadStyleSheet(book, styleName, PATHtemplate(PATH_STYLE_PV, nullptr), nullptr, 0);
    else if (book)
        p->styleSheet = STYnew();
    p->printContext->setProgressCallback(_elementStarted, p);
    if (p->styleSheet) p->printContext->setBook(book->book, p->styleSheet);
    if (p->printContext->job && (p->styleSheet || !book)) return true;
    _SXLsetStatus(p->printContext->job ? (int)SXL_STATUS_NO_SHEET : (int)SXL_STATUS_NO_PRINTER);
    ERRreport(context ? context->err : nullptr, SXL_ERR_NO_PRINT);
    return false;
}

// The printer document of a started record; false (after 2259, with the
// status of a missing printer) when the printer refuses it.
bool _startDocument(_SXLPRINTCONTEXT *p)
{
    if (p->printContext->startDocument()) return true;
    _SXLsetStatus(SXL_STATUS_NO_PRINTER);
    ERRreport(p->context ? p->context->err : nullptr, SXL_ERR_NO_PRINT);
    return false;
}

// Releases what a record holds; true when its job printed (a job that was
// started and ended without a printer failure).
bool _release(_SXLPRINTCONTEXT *p)
{
    bool printed = false;
    if (p->printContext) {
        printed = p->printContext->finish();
        delete p->printContext;
    }
    p->printContext = nullptr;
    if (p->styleSheet) STYdestroy(p->styleSheet);
    p->styleSheet = nullptr;
    SXLGUIcloseProgress(p->progressNotice);
    p->progressNotice = nullptr;
    return printed;
}

// Sets up a record from nothing for the context, book and print stylesheet
// name; false (after 2259, with what it took released) when it cannot print.
bool _setUp(_SXLPRINTCONTEXT *p, _SXLCONTEXT *context, _SXLBOOK *book, const char *styleName)
{
    memset(p, 0, sizeof *p);
    if (_start(p, context, book, styleName)) return true;
    _release(p);
    return false;
}

void _cancelled(intptr_t data) { _SXLcancelPrint((_SXLPRINTCONTEXT *)data); }

bool _printElement(_SXLPRINTCONTEXT *p, Eid element)
{
    if (!p->printContext->startDocument()) {
        p->flags |= SXL_PRINT_CANCELLED;
        p->printContext->cancel();
        return false;
    }
    if ((p->flags & SXL_PRINT_PROGRESS) && !p->progressNotice && p->context && p->context->gui) {
        const char *text = nullptr;
        ERRmessageText(nullptr, SXL_MSG_PRINTING, &text, nullptr);
        p->progressNotice = SXLGUIshowProgress(p->context->gui, "Print", text ? text : "", _cancelled, (intptr_t)p);
        _processPending(p->context);
    }
    if (p->flags & SXL_PRINT_CANCELLED) return false;
    _processPending(p->context);
    p->printContext->printElement(element);
    return !(p->flags & SXL_PRINT_CANCELLED);
}

// Each element as it is laid out: its inline type prints its object, and with
// annotations asked for, each annotation's type prints it.
void _elementStarted(void *data, Eid element)
{
    _SXLPRINTCONTEXT *p = (_SXLPRINTCONTEXT *)data;
    _processPending(p->context);
    if (!p->book || !p->styleSheet || !p->context) return;
    // Scripts and annotations belong to elements; a text node would take its
    // element's script as its own and print the object twice.
    if (ETisText(p->book->book, element)) return;
    char type[SXL_TYPE_SIZE], arguments[SXL_ARGUMENT_SIZE];
    if (element != p->subView && _SXLgetElementScript(nullptr, p->book, p->book, p->styleSheet, element, type, arguments,
                             (int16_t)sizeof arguments) == 0) {
        _SXLSCRIPT *script = (_SXLSCRIPT *)HASHget(p->context->scripts, type);
        if (script && script->print)
            _SXLfnCast<SxlInlinePrintFn>(script->print)(p, script->data, element, arguments);
        else if (script)
            ERRreport(p->context->err, SXL_ERR_NO_PRINT_FN, type);
    }
    AnnotSet *set = p->book->annotations;
    if (!(p->flags & SXL_PRINT_ANNOTS) || !set || !ANNOThasAny(set, (int32_t)element)) return;
    ANNOTfirstAt(set, (int32_t)element);
    const char *title, *linkType, *targetValue;
    while (ANNOTnextAt(set, &title, nullptr, nullptr, nullptr, &linkType, nullptr, &targetValue)) {
        _SXLANNOTSCRIPT *a = _SXLfindAnnotScript(p->context, linkType);
        if (a && a->print) _SXLfnCast<SxlAnnotPrintFn>(a->print)(p, a->data, element, title, targetValue);
    }
}

struct SectionWalk {
    _SXLPRINTCONTEXT *print;
};

bool _printSection(void *data, Eid element, int32_t ordinal)
{
    _SXLPRINTCONTEXT *p = ((SectionWalk *)data)->print;
    if (ordinal == 0) return true;
    if (ordinal < 0) return false;
    _processPending(p->context);
    return _printElement(p, element);
}

bool _walkToc(void *source, _SXLPRINTCONTEXT *, SxlSectionCallback callback, void *data)
{
    return ((TocView *)source)->forEachSelected(callback, data);
}

} // namespace

void _SXLsetPrintDeviceMaker(PrintDevice *(*maker)()) { _deviceMaker = maker; }
void _SXLsetPrintOutputFile(const char *path) { _sxlPrintOutputFile = path; }
int32_t _SXLdefaultPrintControl() { return _sxlPrintDefaultControl; }

void _SXLcancelPrint(_SXLPRINTCONTEXT *p)
{
    p->flags |= SXL_PRINT_CANCELLED;
    if (p->printContext) p->printContext->cancel();
}

extern "C" {

_SXLPRINTCONTEXT *SXLNEWPRINTCONTEXT(_SXLBOOK *book, const char *styleName, int16_t, int16_t)
{
    _SXLCONTEXT *context = SXLINQCONTEXT(book);
    _SXLPRINTCONTEXT *p = (_SXLPRINTCONTEXT *)OScalloc(sizeof(_SXLPRINTCONTEXT));
    if (!p) {
        _SXLsetStatus(SXL_STATUS_MEMORY);
        return nullptr;
    }
    if (!_setUp(p, context, book, styleName)) {
        OSfree(p);
        return nullptr;
    }
    if (!_startDocument(p)) {
        _release(p);
        OSfree(p);
        return nullptr;
    }
    return p;
}

void SXLDESTROYPRINTCONTEXT(_SXLPRINTCONTEXT *p)
{
    if (!p) return;
    _release(p);
    OSfree(p);
}

int SXLPRINTCONTROL(_SXLPRINTCONTEXT *p, int32_t control)
{
    if (!p) {
        _sxlPrintDefaultControl = control;
        return 0;
    }
    bool raster = control & SXL_CONTROL_RASTER;
    p->flags = raster ? (p->flags | SXL_PRINT_RASTER) : (p->flags & ~SXL_PRINT_RASTER);
    if (p->printContext) p->printContext->setPrintRaster(raster);
    p->flags = (control & SXL_CONTROL_ANNOTS) ? (p->flags | SXL_PRINT_ANNOTS) : (p->flags & ~SXL_PRINT_ANNOTS);
    return 0;
}

int SXLPRINTELEMENT(_SXLPRINTCONTEXT *p, Eid element, int16_t)
{
    if (!p || !p->printContext) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    // Cancelled, or the printer refused the document.
    return _printElement(p, element) ? 0 : _SXLfail(SXL_STATUS_NO_PRINTER);
}

int SXLPRINTGRAPHIC(_SXLPRINTCONTEXT *p, const char *fileName)
{
    return SXLPRINTGRAPHICIMAGE(p, fileName, 0);
}

int SXLPRINTGRAPHICIMAGE(_SXLPRINTCONTEXT *p, const char *fileName, int16_t vector)
{
    if (!p || !p->printContext) return _SXLfail(SXL_STATUS_BAD_HANDLE);
    if (!fileName || !fileName[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    int kind = vector ? PRNCTX_GRAPHIC_VECTOR : PRNCTX_GRAPHIC_RASTER;
    // A file that cannot be read as a picture of its kind (reported).
    return p->printContext->printGraphic(fileName, nullptr, kind) ? 0 : _SXLfail(SXL_STATUS_FILE);
}

int SXLPRINTSECTIONS(_SXLBOOK *book, const char *styleName, int16_t, int16_t)
{
    if (!_SXLusable(book)) return -1;
    TocView *toc = _SXLactiveTocWindow(book);
    if (!toc) return _SXLfail(SXL_STATUS_GUI); // the active view has no TOC pane
    return _SXLprintSections(book, toc, 0, styleName, 0, _sxlPrintDefaultControl);
}

} // extern "C"

int _SXLprintSections(_SXLBOOK *book, TocView *toc, Eid element, const char *styleName, int32_t, int32_t control)
{
    return _SXLprintSectionsFrom(book, toc ? _walkToc : nullptr, toc, element, styleName, control);
}

// Section printing itself, counted by _SXLprintSectionsFrom.
int _SXLprintSectionsOn(_SXLBOOK *book, SxlSectionSource walk, void *source, Eid element, const char *styleName,
                        int32_t control);

bool _SXLprintDefersBookDestroy(_SXLBOOK *b)
{
    if (!b || b->tag[0] != SXL_TAG_ALIVE || b->printing <= 0) return false;
    b->flags |= SXL_BOOK_PRINT_DESTROY_PENDING;
    return true;
}

bool _SXLprintDefersViewDestroy(_SXLVIEW *v, bool closeBook)
{
    _SXLBOOK *b = v && v->tag[0] == SXL_TAG_ALIVE ? v->book : nullptr;
    if (!b || b->printing <= 0) return false;
    v->flags |= SXL_VIEW_DESTROY_PENDING | (closeBook ? SXL_VIEW_DESTROY_CLOSES : 0);
    return true;
}

namespace {

// The first view of the book whose destruction waits, and how many views the
// book has.
_SXLVIEW *_pendingView(_SXLBOOK *b, int *views)
{
    std::vector<_SXLVIEW *> seen;
    _SXLVIEW *pending = nullptr;
    intptr_t value;
    if (b->views && HASHfirst(b->views))
        while (HASHnext(b->views, nullptr, &value)) {
            _SXLVIEW *v = (_SXLVIEW *)value;
            if (!v || std::find(seen.begin(), seen.end(), v) != seen.end()) continue;
            seen.push_back(v);
            if (!pending && (v->flags & SXL_VIEW_DESTROY_PENDING)) pending = v;
        }
    *views = (int)seen.size();
    return pending;
}

// The destructions that waited for the book's last print.
void _printEnded(_SXLBOOK *b)
{
    if (--b->printing > 0) return;
    int views = 0;
    while (_SXLVIEW *v = _pendingView(b, &views)) {
        bool closes = (v->flags & SXL_VIEW_DESTROY_CLOSES) != 0;
        v->flags &= ~(SXL_VIEW_DESTROY_PENDING | SXL_VIEW_DESTROY_CLOSES);
        // The last view of a book it closes takes the book with it.
        bool last = closes && (v->flags & SXL_VIEW_CLOSES_BOOK) && views == 1;
        _SXLdestroyView(v, closes);
        if (last) return;
    }
    if (b->flags & SXL_BOOK_PRINT_DESTROY_PENDING) {
        b->flags &= ~SXL_BOOK_PRINT_DESTROY_PENDING;
        SXLDESTROYBOOK(b);
    }
}

} // namespace

int _SXLprintSectionsFrom(_SXLBOOK *book, SxlSectionSource walk, void *source, Eid element, const char *styleName,
                          int32_t control)
{
    if (book) book->printing++;
    int result = _SXLprintSectionsOn(book, walk, source, element, styleName, control);
    if (book) _printEnded(book);
    return result;
}

int _SXLprintSectionsOn(_SXLBOOK *book, SxlSectionSource walk, void *source, Eid element, const char *styleName,
                        int32_t control)
{
    _SXLCONTEXT *context = SXLINQCONTEXT(book);
    _SXLPRINTCONTEXT *p = (_SXLPRINTCONTEXT *)OSmalloc(sizeof(_SXLPRINTCONTEXT));
    if (!p) {
        OSfree(p);
        _SXLerrorBox(context, SXL_ERR_PRINT_START);
        return -1;
    }
    if (!_setUp(p, context, book, styleName)) {
        OSfree(p);
        _SXLerrorBox(context, SXL_ERR_PRINT_START);
        return -1;
    }
    SXLPRINTCONTROL(p, control);
    p->flags |= SXL_PRINT_PROGRESS;
    bool through;
    if (walk) {
        SectionWalk w = {p};
        through = walk(source, p, _printSection, &w);
    } else {
        through = _printElement(p, element);
    }
    through = through && !(p->flags & SXL_PRINT_CANCELLED);
    bool printed = _release(p);
    OSfree(p);
    return through && printed ? 0 : -1;
}

int _SXLprintGraphicFile(_SXLCONTEXT *context, intptr_t object, const char *fileName, int16_t kind)
{
    _SXLPRINTCONTEXT p;
    if (!_setUp(&p, context, nullptr, nullptr)) {
        _SXLerrorBox(context, SXL_ERR_PRINT_START);
        return -1;
    }
    p.flags |= SXL_PRINT_RASTER;
    bool ok = false;
    if (_startDocument(&p)) ok = p.printContext->printGraphic(fileName, (void *)object, kind);
    bool printed = _release(&p);
    return ok && printed ? 0 : -1;
}

intptr_t _SXLprintRaster(_SXLPRINTCONTEXT *p, intptr_t, Eid element, const char *arguments)
{
    if (!(p->flags & SXL_PRINT_RASTER)) return 0;
    char file[PATH_SIZE], path[PATH_SIZE];
    if (!ATTRgetValue(arguments, "filename", file, sizeof file, CHARlower) || !file[0]) return 0;
    // The file the graphic window of the element shows: $VAR expanded, a
    // relative name in the FIGURES folder of the element's own book (the
    // sub-document's in a virtual document).
    if (!p->book || !_SXLgraphicPath(p->book->book, element, file, path, sizeof path)) {
        ERRreport(p->context ? p->context->err : nullptr, SXL_ERR_PRINT_FILE, file);
        return 0;
    }
    return p->printContext->printGraphic(path, nullptr, PRNCTX_GRAPHIC_RASTER) ? 1 : 0;
}

intptr_t _SXLprintSubView(_SXLPRINTCONTEXT *p, intptr_t data, Eid element, const char *arguments)
{
    if (!p->book) return 0;
    char name[SXL_SUBVIEW_NAME];
    if (!ATTRgetValue(arguments, "stylesheet", name, sizeof name, CHARlower)) name[0] = 0;
    if (!name[0]) snprintf(name, sizeof name, "%s", data ? (const char *)data : ETgetName(p->book->book, element));
    StyleSheet *sheet = _SXLloadStyleSheet(p->book, name, PATHtemplate(PATH_STYLE_V, nullptr), nullptr, 0);
    if (!sheet) return 0;
    STYsetRevealedElement(sheet, element);
    p->printContext->setBook(p->book->book, sheet);
    // The element starts again in its own stylesheet: its script is not run
    // again there, or it would print its sub-view without end.
    Eid outer = p->subView;
    p->subView = element;
    p->printContext->printElement(element);
    p->subView = outer;
    STYdestroy(sheet);
    p->printContext->setBook(p->book->book, p->styleSheet);
    return 1;
}

intptr_t _SXLprintNote(_SXLPRINTCONTEXT *p, intptr_t, Eid element, const char *, const char *target)
{
    if (!p->book || !p->styleSheet) return 0;
    ComputedStyle *style =
        STYgetStyle(p->styleSheet, PATHtemplate(PATH_NAME_ANNOT_STYLE, nullptr), p->book->book, element);
    if (!style || STYkeyword(style, STY_HIDE) != 'o') return 0;
    char path[PATH_SIZE];
    if (!_SXLnoteFilePath(p->book, element, target, path)) return 0;
    char *text = PRNreadTextFile(path, p->context->err, SXL_ERR_NOTE_MEMORY, PRNCTX_TEXT_FILE_MAX);
    if (!text) return 0;
    STYholdStyle(style);
    intptr_t result = p->printContext->printText(element, style, text) ? 1 : 0;
    STYreleaseStyle(style);
    OSfree(text);
    return result;
}
