// Sub-views: tables and footnotes that the main stylesheet hides or
// shortens, and any element revealed, are read in a view of the same book
// rooted at the element, in a book window of its own.
#include "api/sxlsubview.h"

#include <cstdlib>
#include <cstring>

#include "api/sxlannot.h"
#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlgui.h"
#include "api/sxlhist.h"
#include "api/sxlview.h"
#include "bookstore/et.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/os.h"
#include "core/path.h"

namespace {

enum : int32_t {
    SXL_SUBVIEW_FLAGS = 0xC1,   // a back list, search allowed, revelatory
    SXL_SUBVIEW_HSCROLL = 0x100 // a horizontal scroll bar
};
// Defaults in points; _SXLsubViewCreate turns them into pixels.
const int32_t SXL_SUBVIEW_WIDTH = 450, SXL_SUBVIEW_HEIGHT = 275;

// Links an open sub-view to the element it was launched from. It is allocated in
// _SXLsubViewCreate, handed out as the reference's instance and freed in _SXLsubViewClose.
struct SubViewInstance {
    Eid element;
    _SXLVIEW *view;
    _SXLVIEW *subView;
    _SXLEXREF *exref; // NULL once it is gone
};

// Cuts the text at SXL_SUBVIEW_TEXT - 1 characters and always ends it. The cast to unsigned char
// keeps characters above 127 from giving a negative index.
void _SXLcopyLower(char *out, const char *text)
{
    size_t i = 0;
    for (; text[i] && i + 1 < SXL_SUBVIEW_TEXT; i++) out[i] = (char)CHARlower[(unsigned char)text[i]];
    out[i] = '\0';
}

// Reads a size attribute: missing gives the default, "300" gives 300, and "0" or a word such as
// "auto", which atoi reads as 0, gives -1 for no suggested size.
int32_t _SXLsize(const char *argument, const char *name, int32_t dflt)
{
    char value[SXL_SUBVIEW_TEXT];
    if (!ATTRgetValue(argument, name, value, sizeof value, CHARlower)) return dflt;
    int32_t n = atoi(value);
    return n <= 0 ? -1 : n;
}

// Called when the sub-view is destroyed. If its reference still exists, the destruction did not
// start in the close handler, so the reference is removed and the handler run from here.
intptr_t _SXLsubViewDestroyed(_SXLVIEW *, intptr_t data, intptr_t, intptr_t, intptr_t)
{
    SubViewInstance *s = (SubViewInstance *)data;
    if (!s || !s->exref) return 0; // the close handler is already running
    // Must come before the close handler, which frees s.
    _SXLremoveExref(s->view, s->exref);
    s->exref = nullptr;
    _SXLsubViewClose(s->view, (intptr_t)s, nullptr, s->element);
    return 0;
}

void _SXLsubViewShowHide(_SXLCONTEXT *, intptr_t instance, uint8_t flag)
{
    SubViewInstance *s = (SubViewInstance *)instance;
    if (!s || !s->subView || !s->subView->bookWindow) return;
    if (flag)
        s->subView->bookWindow->show();
    else
        s->subView->bookWindow->hide();
}

} // namespace

// Fills the setup from the launch argument first and then puts defaults derived from the name into
// whatever stayed empty.
void _SXLsubViewSetup(const char *name, const char *argument, SxlSubViewSetup *setup)
{
    if (!setup) return;
    *setup = SxlSubViewSetup{};
    if (!name) name = "";
    const char *table = PATHtemplate(PATH_NAME_TABLE, nullptr);
    // Tables get the horizontal scroll bar without asking: 0xC1 | 0x100 is 0x1C1.
    setup->flags = SXL_SUBVIEW_FLAGS | (table && !strcmp(name, table) ? SXL_SUBVIEW_HSCROLL : 0);
    char hscroll[SXL_SUBVIEW_TEXT];
    ATTRgetValue(argument, "hscroll", hscroll, sizeof hscroll, CHARlower);
    char first = (char)CHARlower[(unsigned char)hscroll[0]];
    // "yes" and "TRUE" both turn the bar on. Any other value adds nothing, so "no" does not take
    // the bar away from a table.
    if (first == 'y' || first == 't') setup->flags |= SXL_SUBVIEW_HSCROLL;
    ATTRgetValue(argument, "title", setup->title, sizeof setup->title, CHARlower);
    ATTRgetValue(argument, "stylesheet", setup->styleSheet, sizeof setup->styleSheet, CHARlower);
    ATTRgetValue(argument, "viewname", setup->windowName, sizeof setup->windowName, CHARlower);
    setup->width = _SXLsize(argument, "width", SXL_SUBVIEW_WIDTH);
    setup->height = _SXLsize(argument, "height", SXL_SUBVIEW_HEIGHT);
    // Only the stylesheet name is lowered: for "Footnote" it becomes "footnote", while title and
    // window name keep the capital.
    if (!setup->styleSheet[0]) _SXLcopyLower(setup->styleSheet, name);
    if (!setup->title[0]) snprintf(setup->title, sizeof setup->title, "%s", name);
    if (!setup->windowName[0]) snprintf(setup->windowName, sizeof setup->windowName, "%s", name);
}

// Converts and drops the fraction: 275 points at 1.5 pixels per point is 412. Without a GUI or a
// usable factor the result is -1, which callers take as unknown.
int32_t _SXLpointsToPixels(_SXLCONTEXT *context, int32_t points)
{
    double factor = context && context->gui ? SXLGUIpixelsPerPoint(context->gui) : 0;
    return factor > 0 ? (int32_t)(points * factor) : -1;
}

// Opens the sub-view and returns its instance, or 0 when nothing was opened.
intptr_t _SXLsubViewCreate(_SXLVIEW *view, intptr_t data, _SXLEXREF *exref, Eid element, const char *argument)
{
    if (!view || !view->book || !view->book->context) return 0;
    _SXLBOOK *b = view->book;
    _SXLCONTEXT *c = b->context;
    SubViewInstance *s = (SubViewInstance *)OSmalloc(sizeof *s);
    if (!s) {
        ERRreport(c->err, SXL_ERR_MEMORY, "reveal script");
        return 0;
    }
    *s = SubViewInstance{element, view, nullptr, exref};
    // Table and footnote types carry their name as data; with 0, as for qor-reveal, the element's
    // own name is used.
    const char *name = data ? (const char *)data : ETgetName(b->book, element);
    SxlSubViewSetup setup;
    _SXLsubViewSetup(name, argument, &setup);
    _SXLrecordLaunch(view, (int32_t)element, exref && exref->handler ? exref->handler->name : name, setup.title);
    // The instance goes along as callback data, which is how _SXLsubViewDestroyed finds its way
    // back.
    s->subView = SXLNEWVIEW(b, setup.windowName, setup.title, setup.styleSheet, element, _SXLsubViewDestroyed,
                            (intptr_t)s, setup.flags);
    if (!s->subView) {
        OSfree(s);
        return 0;
    }
    int32_t width = setup.width < 0 ? -1 : _SXLpointsToPixels(c, setup.width);
    int32_t height = setup.height < 0 ? -1 : _SXLpointsToPixels(c, setup.height);
    // One known side is enough; the other is passed on as -1.
    if (c->gui && (width > 0 || height > 0)) SXLSUGGESTVIEWGEOMETRY(s->subView, width, height);
    // The view's query goes on in the sub-view's search panel.
    if (view->query && view->bookWindow && s->subView->bookWindow) s->subView->bookWindow->copySearch(view->bookWindow);
    if (exref) exref->showHide = _SXLsubViewShowHide;
    SXLSETACTIVEVIEW(s->subView->book, s->subView);
    SXLMAPVIEW(s->subView);
    return (intptr_t)s;
}

// Maps as well as raises, so a sub-view that is not mapped comes back too.
intptr_t _SXLsubViewActivate(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    SubViewInstance *s = (SubViewInstance *)instance;
    if (s && s->subView) {
        SXLSETACTIVEVIEW(s->subView->book, s->subView);
        SXLMAPVIEW(s->subView);
        SXLRAISEVIEW(s->subView);
    }
    return 0;
}

intptr_t _SXLsubViewClose(_SXLVIEW *, intptr_t instance, _SXLEXREF *, Eid)
{
    SubViewInstance *s = (SubViewInstance *)instance;
    if (!s) return 0;
    // Cleared before the view is destroyed: _SXLsubViewDestroyed sees NULL and returns, where it
    // would otherwise run this handler again and free s twice.
    s->exref = nullptr;
    _SXLVIEW *sub = s->subView;
    s->subView = nullptr;
    _SXLdestroyView(sub, true);
    // Last, because the destroy callback still reads s.
    OSfree(s);
    return 0;
}
