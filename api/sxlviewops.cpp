// Operations on a made view: showing and hiding its windows, redrawing,
// scrolling, selection and copy, zoom, re-rooting and re-styling the view and
// its TOC pane, inquiries, the view's error box and the TOC pane's clicks.
// Each forwards to the text view, the TOC pane or the book window.
#include <cstdio>
#include <cstring>

#include "api/sxlquery.h"
#include "api/sxltocview.h"
#include "api/sxlview.h"
#include "bookstore/etnav.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/path.h"
#include "style/sty.h"

namespace {

enum { STYLE_SCALE = 100, TITLE_SIZE = 256 };

// The view's text view; NULL, with the status that says why, for a NULL
// view or one without a text view.
SxlTextPane *_SXLtext(_SXLVIEW *v)
{
    if (!_SXLusable(v)) return nullptr;
    if (!v->textView) return _SXLfailNull<SxlTextPane>(SXL_STATUS_GUI);
    return v->textView;
}

// Needs a view with both a book and a book window, neither of which is checked here; _SXLresetView
// tests the window before calling.
void _SXLretitle(_SXLVIEW *v)
{
    _SXLCONTEXT *c = v->book->context;
    const char *format = _SXLmessage(c, SXL_MSG_VIEW_TITLE);
    char title[TITLE_SIZE];
    FmtArg a[2] = {_FMTarg(v->book->title), _FMTarg(v->name)};
    FMTformat(title, sizeof title, format ? format : "", a, 2);
    v->bookWindow->setTitle(title);
}

} // namespace

// Changes root, stylesheet or both in one step: root 0 keeps the current root and a NULL name
// keeps the current sheet. The view's own fields are written only after the text view has accepted
// the new pair, so each failure return leaves the view with its old root, sheet and name.
int _SXLresetView(_SXLVIEW *v, Eid root, const char *name, bool scroll)
{
    _SXLBOOK *b = v->book;
    if (!b || !b->book) return SXL_STATUS_NO_INDEX_ROOT;
    _SXLCONTEXT *c = b->context;
    if (root > v->root && root > ETlastDescendant(b->book, 1)) return SXL_STATUS_NO_INDEX_ROOT;
    StyleSheet *loaded = nullptr;
    char styleFile[PATH_SIZE];
    if (name) {
        loaded = _SXLloadViewStyleSheet(v, name, PATHtemplate(PATH_STYLE_V, nullptr), styleFile, STYLE_SCALE);
        if (!loaded) return SXL_STATUS_NO_SHEET;
    }
    Eid oldRoot = v->root;
    StyleSheet *oldSheet = v->styleSheet;
    Eid newRoot = root ? root : oldRoot;
    StyleSheet *sheet = loaded ? loaded : oldSheet;
    // The sheet must know the revealed element, and have dropped its cached styles, before the
    // text view lays out with it. Without SXL_VIEW_REVEAL the element is 0.
    STYsetRevealedElement(sheet, (v->flags & SXL_VIEW_REVEAL) ? newRoot : 0);
    STYflushCache(sheet);
    if (!v->textView || !v->textView->reset(newRoot, sheet, scroll)) {
        STYdestroy(loaded);
        // With no new sheet loaded, sheet and oldSheet are the same object, so the revealed
        // element set above has to be put back to the old root.
        STYsetRevealedElement(oldSheet, (v->flags & SXL_VIEW_REVEAL) ? oldRoot : 0);
        return SXL_STATUS_NO_INDEX_ROOT;
    }
    char oldKey[PATH_SIZE + 16];
    // The old key is built from the name and root, so it must be taken before either of them
    // changes below.
    bool keyed = _SXLviewKey(oldKey, v->name, v->root);
    v->root = newRoot;
    v->styleSheet = sheet;
    if (loaded) {
        // The text view has switched to the new sheet by now, so nothing in it draws with the old
        // one when that is destroyed.
        STYdestroy(oldSheet);
        snprintf(v->styleFile, sizeof v->styleFile, "%s", styleFile);
    }
    // The TOC pane is reset only for a real change of root; a change of style alone leaves it as
    // it is.
    if (newRoot != oldRoot && v->tocView) {
        v->tocView->reset(nullptr, newRoot, nullptr, nullptr);
        _SXLreshowTocHits(v);
    }
    if (name) v->name = HASHput(c->strings, name, 1);
    // Re-keyed: the other views of the old key stay findable.
    _SXLunlistView(b->views, v, keyed ? oldKey : nullptr);
    // Listed again only now that both the name and the root are the new ones.
    _SXLlistView(v);
    char text[24];
    // Printed as a signed 32-bit number: root 57 gives "57". The longest such text has 11
    // characters, well within the 24.
    snprintf(text, sizeof text, "%ld", (long)(int32_t)v->root);
    _SXLsetViewVariable(v, "root", text);
    if (v->bookWindow) _SXLretitle(v);
    return 0;
}

// Looks up the message format by number and fills in the arguments. A view without a book window
// shows nothing, and the caller is not told.
void _SXLviewErrorArgs(_SXLVIEW *v, int number, const FmtArg *args, int nargs)
{
    if (!v || !v->bookWindow) return;
    const char *format = nullptr;
    ERRerrorText(nullptr, number, &format, nullptr);
    char text[TITLE_SIZE];
    FMTformat(text, sizeof text, format ? format : "", args, nargs);
    v->bookWindow->errorMessage(text);
}

void _SXLtocPaneClick(_SXLVIEW *v, Eid element, int)
{
    // A click may name no view or one no longer alive; it is dropped before any pane is touched.
    if (!v || v->tag[0] != SXL_TAG_ALIVE) return;
    if (v->tocView) v->tocView->setCurrentElement(element);
    // The link to the element, with the TOC stylesheet's script for it, in this view.
    _SXLfollowTocLink(v->book, v->tocStyleSheet, element, v);
}

int16_t SXLREDRAWVIEW(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    if (view->textView) view->textView->redraw();
    return 0;
}

// Unlike SXLREDRAWVIEW, this also flushes the sheet's cached styles first, so that a changed zoom
// or style reaches the rebuilt text.
int16_t SXLREBUILDVIEW(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    if (view->styleSheet) STYflushCache(view->styleSheet);
    if (view->textView) view->textView->rebuild();
    return 0;
}

int16_t SXLSCROLLVIEW(_SXLVIEW *view, Eid element, uint8_t forward)
{
    if (!_SXLusable(view)) return -1;
    // A view shows the elements from its root through the root's last descendant. With root 10 and
    // last descendant 25, elements 10 and 25 are accepted, while 9 and 26 are refused.
    if (!view->book || !view->book->book || element < view->root ||
        element > ETlastDescendant(view->book->book, view->root))
        return (int16_t)_SXLfail(SXL_STATUS_NO_INDEX_ROOT, SXL_STATUS_NO_INDEX_ROOT);
    if (view->textView) view->textView->scrollTo(element, true, forward != 0);
    return 0;
}

int16_t SXLSETVIEWMODE(_SXLVIEW *view, int16_t mode)
{
    if (!_SXLtext(view)) return -1;
    // Only modes 0 and 1 reach the text view; its own result is what the caller gets back.
    if (mode != 0 && mode != 1) return (int16_t)_SXLfail(SXL_STATUS_BAD_ARGUMENT);
    return (int16_t)view->textView->setInputMode(mode);
}

int16_t SXLGETVIEWSELECTION(_SXLVIEW *view, Eid *start, int32_t *startOffset, Eid *end, int32_t *endOffset)
{
    if (!_SXLtext(view)) return -1;
    // Nothing selected: there is no selection to give.
    if (!view->textView->getSelection(start, startOffset, end, endOffset))
        return (int16_t)_SXLfail(SXL_STATUS_NOT_FOUND);
    return 0;
}

int16_t SXLSETVIEWSELECTION(_SXLVIEW *view, Eid start, int32_t startOffset, Eid end, int32_t endOffset)
{
    if (!_SXLtext(view)) return -1;
    if (!view->textView->setSelection(start, startOffset, end, endOffset))
        return (int16_t)_SXLfail(SXL_STATUS_BAD_ARGUMENT); // not places of the view
    return 0;
}

// kind runs from 0 to 4. The text view's nonzero result is returned unchanged, with the status set
// beside it.
int16_t SXLCOPYVIEW(_SXLVIEW *view, int16_t kind)
{
    if (!_SXLtext(view)) return -1;
    if (kind < 0 || kind > 4) return (int16_t)_SXLfail(SXL_STATUS_BAD_ARGUMENT);
    int result = view->textView->copy(kind);
    if (result != 0) _SXLsetStatus(SXL_STATUS_NOT_FOUND); // nothing selected to copy
    return (int16_t)result;
}

// Sets an absolute zoom, where SXLZOOMVIEW changes the current one by a factor: from 1.0, zooming
// by 1.25 and then by 0.8 comes back to 1.0. Neither touches the text view, so the caller has to
// follow with SXLREBUILDVIEW, as _SXLzoomCommand does.
int16_t SXLSETVIEWZOOMFACTOR(_SXLVIEW *view, double factor)
{
    if (!_SXLusable(view)) return -1;
    if (!view->styleSheet) return (int16_t)_SXLfail(SXL_STATUS_NO_SHEET);
    STYsetZoom(view->styleSheet, factor);
    STYflushCache(view->styleSheet);
    return 0;
}

int16_t SXLZOOMVIEW(_SXLVIEW *view, double factor)
{
    if (!_SXLusable(view)) return -1;
    if (!view->styleSheet) return (int16_t)_SXLfail(SXL_STATUS_NO_SHEET);
    STYzoomBy(view->styleSheet, factor);
    STYflushCache(view->styleSheet);
    return 0;
}

// The panes are shown and made active first, and the book window that holds them last, so it comes
// up with its panes already in place.
int16_t SXLMAPVIEW(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    if (view->tocView) view->tocView->show(), view->tocView->setActive(1);
    if (view->textView) view->textView->show(), view->textView->setActive(1);
    if (view->bookWindow) view->bookWindow->show(), view->bookWindow->toTop();
    return 0;
}

int16_t SXLRAISEVIEW(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    if (view->textView) view->textView->toTop();
    if (view->bookWindow) view->bookWindow->toTop();
    return 0;
}

// Hides the outer window before the text view. The TOC pane is left alone here; SXLUNMAPVIEWTOC
// hides that one.
int16_t SXLUNMAPVIEW(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    if (view->bookWindow) view->bookWindow->hide();
    if (view->textView) view->textView->hide();
    return 0;
}

int16_t SXLENABLEVIEW(_SXLVIEW *view, int16_t flag)
{
    if (!_SXLusable(view)) return -1;
    if (view->tocView) view->tocView->setActive(flag);
    if (view->textView) view->textView->setActive(flag);
    return 0;
}

int16_t SXLSUGGESTVIEWGEOMETRY(_SXLVIEW *view, int32_t width, int32_t height)
{
    if (!_SXLusable(view)) return -1;
    if (!view->bookWindow) return (int16_t)_SXLfail(SXL_STATUS_GUI); // inside an application's window
    view->bookWindow->resize(width, height);
    return 0;
}

// Each start needs a matching SXLENDVIEWWAIT on the same view, on every path out. A NULL view is
// accepted and returns 0, so callers need no test of their own.
int16_t SXLSTARTVIEWWAIT(_SXLVIEW *view)
{
    if (!view) return 0;
    if (view->bookWindow) view->bookWindow->startWait();
    if (view->textView) view->textView->startWait();
    return 0;
}

int16_t SXLENDVIEWWAIT(_SXLVIEW *view)
{
    if (!view) return 0;
    if (view->bookWindow) view->bookWindow->endWait();
    if (view->textView) view->textView->endWait();
    return 0;
}

const SxlWindowRecord *SXLINQVIEWGUI(_SXLVIEW *view)
{
    // One record shared by all views: the next successful call overwrites it, so a caller copies
    // what it wants to keep and does not free it.
    static SxlWindowRecord record;
    if (!_SXLusable(view)) return nullptr;
    if (!view->book || !view->textView) return _SXLfailNull<const SxlWindowRecord>(SXL_STATUS_GUI);
    record = {};
    // A view without a book window lives in an application's window, so its text view's window is
    // given instead.
    record.window = view->bookWindow ? view->bookWindow->window() : view->textView->window();
    return &record;
}

int16_t SXLREMOVEVIEWSCROLLBARS(_SXLVIEW *view)
{
    if (!_SXLtext(view)) return -1;
    view->textView->removeScrollBars();
    return 0;
}

int16_t SXLSCROLLVIEWUP(_SXLVIEW *view)
{
    if (!_SXLtext(view)) return -1;
    view->textView->pageUp();
    return 0;
}

int16_t SXLSCROLLVIEWDOWN(_SXLVIEW *view)
{
    if (!_SXLtext(view)) return -1;
    view->textView->pageDown();
    return 0;
}

int16_t SXLLINESCROLLVIEWUP(_SXLVIEW *view)
{
    if (!_SXLtext(view)) return -1;
    view->textView->lineUp();
    return 0;
}

int16_t SXLLINESCROLLVIEWDOWN(_SXLVIEW *view)
{
    if (!_SXLtext(view)) return -1;
    view->textView->lineDown();
    return 0;
}

int16_t SXLMAPVIEWTOC(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    if (view->tocView) view->tocView->show();
    return 0;
}

int16_t SXLUNMAPVIEWTOC(_SXLVIEW *view)
{
    if (!_SXLusable(view)) return -1;
    if (view->tocView) view->tocView->hide();
    return 0;
}

int16_t SXLRESETVIEW(_SXLVIEW *view, Eid root, const char *viewName)
{
    if (!_SXLusable(view)) return -1;
    int result = _SXLresetView(view, root, viewName, true);
    if (result != 0) _SXLsetStatus(result); // 9 or 10, its status too
    return (int16_t)result;
}

// Only the flag changes here. The stylesheet learns of it at the next _SXLresetView, which
// SXLRESETVIEW reaches even with root 0 and a NULL name.
int16_t SXLRESETREVELATORYVIEW(_SXLVIEW *view, int16_t flag)
{
    if (!_SXLusable(view)) return -1;
    if (flag)
        view->flags |= SXL_VIEW_REVEAL;
    else
        view->flags &= ~SXL_VIEW_REVEAL;
    return 0;
}

// Counterpart of _SXLresetView for the TOC pane; the text view, the view's root and its name stay
// as they are. With a NULL tocName no sheet is loaded, and the recorded TOC sheet, file and name
// are kept.
int16_t SXLRESETVIEWTOC(_SXLVIEW *view, Eid root, const char *tocName)
{
    if (!_SXLusable(view)) return -1;
    if (!view->tocView || !view->book) return (int16_t)_SXLfail(SXL_STATUS_GUI); // no TOC pane
    _SXLCONTEXT *c = view->book->context;
    StyleSheet *loaded = nullptr;
    char styleFile[PATH_SIZE];
    if (tocName) {
        loaded = _SXLloadViewStyleSheet(view, tocName, PATHtemplate(PATH_STYLE_TV, nullptr), styleFile,
                                        STYLE_SCALE);
        if (!loaded) {
            _SXLsetStatus(SXL_STATUS_NO_SHEET);
            return -1;
        }
    }
    // The old sheet goes only once the pane has taken the new one: a pane
    // that refuses keeps drawing with its old sheet.
    if (view->tocView->reset(nullptr, root, tocName, loaded) != 0) {
        STYdestroy(loaded);
        return (int16_t)_SXLfail(SXL_STATUS_NO_INDEX_ROOT); // the pane refused the root
    }
    if (loaded) {
        // The pane already uses the loaded sheet, so the old one can go; from here the view owns
        // the new sheet.
        STYdestroy(view->tocStyleSheet);
        view->tocStyleSheet = loaded;
        snprintf(view->tocStyleFile, sizeof view->tocStyleFile, "%s", styleFile);
        view->tocName = HASHput(c->strings, tocName, 1);
    }
    // The reset dropped the counts of the view's search.
    _SXLreshowTocHits(view);
    return 0;
}

_SXLBOOK *SXLINQBOOK(_SXLVIEW *view) { return _SXLusable(view) ? view->book : nullptr; }

const char *SXLINQVIEWNAME(_SXLVIEW *view) { return _SXLusable(view) ? view->name : nullptr; }

// 0 means the view was not usable.
Eid SXLINQROOTELEMENT(_SXLVIEW *view) { return _SXLusable(view) ? view->root : 0; }
