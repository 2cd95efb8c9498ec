// The Annotation Manager as the view API drives it: a DlogAnnotMgr behind
// SxlAnnotManagerPort, whose actions and close reach the API's callbacks
// with the view.
#pragma once

#include <windows.h>

#include "api/sxlannothost.h"
#include "app/annot/alist.h"

class DlogAnnotMgr;
class Pg;

class AnnotMgrPort : public SxlAnnotManagerPort {
public:
    DlogAnnotMgr *dialog = nullptr;
    _SXLVIEW *view = nullptr;
    SxlAnnotActionFn action = nullptr;
    SxlAnnotClosedFn closed = nullptr;

    // The manager of a view, titled, owned by the window, its locations
    // named by the place namer (NULL: element numbers); NULL when its
    // dialog cannot be made.
    static AnnotMgrPort *make(Pg *g, HWND owner, const char *title, AnnotSet *set, SxlAnnotActionFn action,
                              SxlAnnotClosedFn closed, _SXLVIEW *view, AlistPlaceFn place = nullptr,
                              void *placeData = nullptr);
    ~AnnotMgrPort() override;
    int refresh() override;
    void show() override;
    void hide() override;
};
