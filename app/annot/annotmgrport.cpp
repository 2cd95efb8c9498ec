// The Annotation Manager behind the view API's manager interface.
#include "app/annot/annotmgrport.h"

#include <new>

#include "app/annot/dlogannotmgr.h"

namespace {

// The dialog's actionData is the port that make passed in; through it the view is put in front of
// the action's arguments.
void _portAction(DlogAnnotMgr *m, int what, const char *title, const char *owner, uint32_t element, int32_t *out)
{
    AnnotMgrPort *p = (AnnotMgrPort *)m->actionData;
    if (p && p->action) p->action(p->view, what, title, owner, element, out);
}

void _portClosed(intptr_t data)
{
    AnnotMgrPort *p = (AnnotMgrPort *)data;
    // The API destroys the manager (this object with it) from here.
    if (p && p->closed) p->closed(p->view);
}

} // namespace

AnnotMgrPort *AnnotMgrPort::make(Pg *g, HWND owner, const char *title, AnnotSet *set, SxlAnnotActionFn fn,
                                 SxlAnnotClosedFn closedFn, _SXLVIEW *v, AlistPlaceFn place, void *placeData)
{
    AnnotMgrPort *p = new (std::nothrow) AnnotMgrPort;
    if (!p) return nullptr;
    p->view = v;
    p->action = fn;
    p->closed = closedFn;
    p->dialog = new (std::nothrow) DlogAnnotMgr(g, owner, set, _portAction, (intptr_t)p, place, placeData);
    // A dialog object without a window also counts as failure. Deleting the port deletes the
    // dialog too, and since the close callback is set only afterwards, a failed make has not
    // registered closedFn with the dialog.
    if (!p->dialog || !p->dialog->hwnd) {
        delete p;
        return nullptr;
    }
    p->dialog->setCloseCallback(_portClosed, (intptr_t)p);
    if (title && *title) SetWindowTextA(p->dialog->hwnd, title);
    return p;
}

// The port owns its dialog.
AnnotMgrPort::~AnnotMgrPort() { delete dialog; }

int AnnotMgrPort::refresh() { return dialog ? dialog->refresh() : 2; }

void AnnotMgrPort::show()
{
    // The window is tested as well as the object, so without one the call does nothing.
    if (dialog && dialog->hwnd) ShowWindow(dialog->hwnd, SW_SHOW);
}

void AnnotMgrPort::hide()
{
    if (dialog && dialog->hwnd) ShowWindow(dialog->hwnd, SW_HIDE);
}
