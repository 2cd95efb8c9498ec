// View commands on the view's panes and zoom.
#include "api/sxlviewcmd.h"

#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "api/sxlview.h"
#include "style/sty.h"
#include "views/toc.h"

namespace {
// SXLGUIshowNotice's result is compared with this in _SXLexitCommand; 6 is also the Windows IDYES
// value.
enum { SXL_ANSWER_YES = 6 }; // the Yes button of a message box
}

// The two zoom calls only change the stylesheet's zoom and flush its cache, so the rebuild must
// follow before the text shows the new size. Any command other than in or out goes back to 1.0.
void _SXLzoomCommand(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    SXLSTARTVIEWWAIT(v);
    if (command == CMD_ZOOM_IN)
        SXLZOOMVIEW(v, 1.25);
    else if (command == CMD_ZOOM_OUT)
        SXLZOOMVIEW(v, 0.8);
    else
        SXLSETVIEWZOOMFACTOR(v, 1.0);
    SXLREBUILDVIEW(v);
    SXLENDVIEWWAIT(v);
}

void _SXLpaneCommand(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    if (command == CMD_SHOW_TOC || command == CMD_HIDE_TOC) {
        if (!v->tocView) return;
        if (command == CMD_SHOW_TOC)
            v->tocView->show();
        else
            v->tocView->hide();
    } else if (v->textView) {
        if (command == CMD_SHOW_TEXT)
            v->textView->show();
        else
            v->textView->hide();
    }
}

void _SXLappCommandEvent(_SXLVIEW *v, intptr_t value, intptr_t, intptr_t)
{
    if (v->book && v->book->context) _SXLcall(v->book->context, SXL_SLOT_COMMAND, value, (intptr_t)v, 0, 0);
}

void _SXLcopyCommand(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    // The text view's copy forms are numbered differently from the commands: CMD_COPY becomes 2,
    // CMD_COPY_SGML 3, CMD_COPY_TAGGED 1, and any other command 0.
    int kind = command == CMD_COPY ? 2 : command == CMD_COPY_SGML ? 3 : command == CMD_COPY_TAGGED ? 1 : 0;
    if (v->textView) v->textView->copy(kind);
}

void _SXLjournalCommand(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    // A journal window of its own each time; the last one keeps its journal.
    if (v->book) SXLSHOWHISTWINDOW(v->book->context, command == CMD_NEW_JOURNAL ? 1 : 0);
}

void _SXLnewWindowCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t)
{
    SXLSTARTVIEWWAIT(v);
    _SXLVIEW *made = SXLNEWVIEW(v->book, v->name, nullptr, v->name, v->root, nullptr, 0, v->flags);
    if (made) {
        // The zoom is kept on the stylesheet, not passed to SXLNEWVIEW, so it is carried over
        // here, before the window is mapped.
        SXLSETVIEWZOOMFACTOR(made, STYgetZoom(v->styleSheet));
        SxlGeometrySource *g = v->textView ? v->textView->geometry() : nullptr;
        // 0 stands for no known top element; the new view then stays where SXLNEWVIEW left it.
        Eid top = g ? g->topElement() : 0;
        if (top) SXLSCROLLVIEW(made, top, 1);
        SXLSETACTIVEVIEW(v->book, made);
        SXLMAPVIEW(made);
    }
    SXLENDVIEWWAIT(v);
}

void _SXLcloseBookCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t)
{
    if (v->book) _SXLcloseBookWithNotice(v->book, true);
}

void _SXLexitCommand(_SXLVIEW *v, intptr_t, intptr_t, intptr_t)
{
    _SXLCONTEXT *c = v->book ? v->book->context : nullptr;
    if (!c || !c->gui) return;
    const char *text = _SXLmessage(c, SXL_MSG_CONFIRM_EXIT);
    if (SXLGUIshowNotice(c->gui, c->confirmNotice, text ? text : "") == SXL_ANSWER_YES) _SXLquit(c);
}

void _SXLtocSelectCommand(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    if (v->tocView) v->tocView->setSelectMode(command == CMD_TOC_SELECT_ON);
}

void _SXLrestyleEvent(_SXLVIEW *v, intptr_t list, intptr_t name, intptr_t)
{
    if (list == 1) {
        SXLSTARTVIEWWAIT(v);
        SXLRESETVIEWTOC(v, 0, (const char *)name);
        SXLENDVIEWWAIT(v);
    } else if (list == 0) {
        SXLSTARTVIEWWAIT(v);
        SxlGeometrySource *g = v->textView ? v->textView->geometry() : nullptr;
        // The top element is read before the reset, which scrolls the text itself; without one,
        // the root serves. Root 0 in the reset keeps the current root, so the element still
        // belongs to the view afterwards.
        Eid top = g ? g->topElement() : 0;
        if (!top) top = v->root;
        _SXLresetView(v, 0, (const char *)name, true);
        SXLSCROLLVIEW(v, top, 0);
        SXLENDVIEWWAIT(v);
    }
}

bool SxlTocPane::exportSections(int how, const char *fileName)
{
    TocView *toc = tocWindow();
    // how is read as two flags: 0 gives false and false, 1 true and false, 2 false and true, 3
    // true and true.
    return toc && toc->exportSections(fileName, how == 1 || how == 3, how >= 2);
}

void _SXLexportEvent(_SXLVIEW *v, intptr_t how, intptr_t fileName, intptr_t)
{
    const char *file = (const char *)fileName;
    SXLSTARTVIEWWAIT(v);
    // Starts as true so that a missing lent TOC or a value out of range ends quietly, without an
    // error box.
    bool done = true;
    if (v->selectionToc && how >= CMD_EXPORT_TITLES && how <= CMD_EXPORT_SGML_CONTENT)
        done = v->selectionToc->exportSections((int)(how - CMD_EXPORT_TITLES), file);
    SXLENDVIEWWAIT(v);
    // Shown only after the wait has ended. A failed clipboard export has no file name and gives no
    // box.
    if (!done && file) _SXLviewError(v, SXL_ERR_EXPORT, file);
}
