// View commands on the view's panes and zoom.
#include "api/sxlviewcmd.h"

#include "api/sxlctx.h"
#include "api/sxlview.h"

void _SXLzoomCommand(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    SXLSTARTVIEWWAIT(v);
    if (command == SXL_CMD_ZOOM_IN)
        SXLZOOMVIEW(v, 1.25);
    else if (command == SXL_CMD_ZOOM_OUT)
        SXLZOOMVIEW(v, 0.8);
    else
        SXLSETVIEWZOOMFACTOR(v, 1.0);
    SXLREBUILDVIEW(v);
    SXLENDVIEWWAIT(v);
}

void _SXLpaneCommand(_SXLVIEW *v, intptr_t command, intptr_t, intptr_t)
{
    if (command == SXL_CMD_SHOW_TOC || command == SXL_CMD_HIDE_TOC) {
        if (!v->tocView) return;
        if (command == SXL_CMD_SHOW_TOC)
            v->tocView->show();
        else
            v->tocView->hide();
    } else if (v->textView) {
        if (command == SXL_CMD_SHOW_TEXT)
            v->textView->show();
        else
            v->textView->hide();
    }
}

void _SXLappCommandEvent(_SXLVIEW *v, intptr_t value, intptr_t, intptr_t)
{
    if (v->book && v->book->context) _SXLcall(v->book->context, SXL_SLOT_COMMAND, value, (intptr_t)v, 0, 0);
}
