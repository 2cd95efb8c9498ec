// Recording and playing over the views: the recording side of a view record
// (its place, book and back list) and the views API that playing drives.
#include <climits>
#include <cstring>

#include "api/sxlctx.h"
#include "api/sxlexref.h"
#include "api/sxlhist.h"
#include "api/sxllaunch.h"
#include "api/sxlscript.h"
#include "api/sxlview.h"
#include "core/err.h"

namespace {

class ViewHist : public SxlHistView {
public:
    _SXLVIEW *v = nullptr;
    const char *viewName() override { return v->name; }
    int32_t root() override { return (int32_t)v->root; }
    int32_t topElement() override
    {
        Eid top = v->textView ? v->textView->topElement() : 0;
        return (int32_t)(top ? top : v->root);
    }
    const char *bookTitle() override { return v->book && v->book->title ? v->book->title : ""; }
    EtBook *book() override { return v->book ? v->book->book : nullptr; }
    HistList *backList() override { return v->backList; }
    int32_t backState() override { return v->backState; }
    void setBackState(int32_t state) override
    {
        v->backState = (int16_t)(state > INT16_MAX ? INT16_MAX : state < INT16_MIN ? INT16_MIN : state);
    }
};

// The recording sides handed out: each lives until four more were asked for,
// longer than any caller keeps one (recording never nests that deep).
ViewHist _sxlHistViews[4];
unsigned _sxlHistNext = 0;

class HistPlay : public SxlPlayHost {
public:
    _SXLCONTEXT *c_ = nullptr;
    _SXLBOOK *findOrOpenBook(const char *name, bool *opened) override
    {
        *opened = false;
        _SXLBOOK *b = _SXLfindBook(c_, nullptr, name);
        if (b) return b;
        SXLSTARTWAIT(c_);
        b = _SXLopenBookWithMessages(c_, nullptr, name, name, 0, false);
        SXLENDWAIT(c_);
        *opened = b != nullptr;
        return b;
    }
    EtBook *elementDirectory(_SXLBOOK *b) override { return b->book; }
    int16_t revision(_SXLBOOK *b, int32_t element) override { return (int16_t)ETgetRevision(b->book, element); }
    _SXLVIEW *findView(_SXLBOOK *, const char *bookName, const char *viewName, int32_t root) override
    {
        return _SXLfindView(c_, nullptr, bookName, viewName, (Eid)root);
    }
    _SXLVIEW *makeView(_SXLBOOK *b, const char *viewName, int32_t root, int32_t flags) override
    {
        _SXLVIEW *v = SXLNEWVIEW(b, viewName, nullptr, viewName, (Eid)root, nullptr, 0, flags);
        if (v) SXLSETACTIVEVIEW(b, v);
        return v;
    }
    void scrollAndMap(_SXLVIEW *v, int32_t element) override
    {
        SXLSCROLLVIEW(v, (Eid)element, 0);
        SXLMAPVIEW(v);
    }
    void launchStored(_SXLVIEW *v, int32_t element) override
    {
        SxlLaunchScope played(SXL_LAUNCH_PLAYED);
        SXLLAUNCHSCRIPT(v, (Eid)element);
    }
    void launchAnnot(_SXLVIEW *v, int32_t element, const char *title) override
    {
        SxlLaunchScope played(SXL_LAUNCH_PLAYED);
        SXLLAUNCHANNOT(v, (Eid)element, title);
    }
    void report(int number, const char *name) override { ERRreport(c_->err, number, name); }
};

} // namespace

SxlHistView *_SXLhistView(_SXLVIEW *view)
{
    if (!view || view->tag[0] != SXL_TAG_ALIVE) return nullptr;
    ViewHist *h = &_sxlHistViews[_sxlHistNext++ % 4];
    h->v = view;
    return h;
}

SxlPlayHost *_SXLplayHost(_SXLCONTEXT *c)
{
    // It keeps nothing but the context of the entry being played.
    static HistPlay host;
    host.c_ = c;
    return &host;
}
