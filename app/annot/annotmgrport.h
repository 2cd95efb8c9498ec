// The Annotation Manager as the view API drives it: a DlogAnnotMgr behind
// SxlAnnotManagerPort, whose actions and close reach the API's callbacks
// with the view.
#pragma once

#include <windows.h>

#include "api/sxlannothost.h"

class DlogAnnotMgr;
class Pg;

class AnnotMgrPort : public SxlAnnotManagerPort {
public:
    DlogAnnotMgr *dialog = nullptr;
    _SXLVIEW *view = nullptr;
    SxlAnnotActionFn action = nullptr;
    SxlAnnotClosedFn closed = nullptr;

    // The manager of a view, titled, owned by the window; NULL when its
    // dialog cannot be made.
    static AnnotMgrPort *make(Pg *g, HWND owner, const char *title, AnnotSet *set, SxlAnnotActionFn action,
                              SxlAnnotClosedFn closed, _SXLVIEW *view);
    ~AnnotMgrPort() override;
    int refresh() override;
    void show() override;
    void hide() override;
};
