// The journal windows of the API: the journal window of the reader's window
// side behind the API's journal-window interface, its events routed to the
// journal event handler with the context.
#include <windows.h>

#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "app/bookwin/ftwin.h"
#include "app/journal/hwin.h"
#include "app/mainframe/appframe.h"
#include "app/settings/settings.h"
#include "winframe/frame.h"
#include "winframe/pg.h"

namespace {

class HistWindow : public SxlJournal {
public:
    Hwin *w = nullptr;
    _SXLCONTEXT *context = nullptr;
    void (*closeFn)(SxlJournal *, intptr_t) = nullptr;
    intptr_t closeData = 0;

    ~HistWindow() override { delete w; }
    bool recordEntry(const char *title, int16_t genre, const char *vbook, const char *book, int16_t revision,
                     const char *view, int32_t root, int32_t element, int64_t time) override
    {
        return w->recordEntry(title, genre, vbook, book, revision, view, root, element, time);
    }
    void show() override { w->show(); }
    void hide() override { w->hide(); }
    void toTop() override { w->toTop(); }
    int newJournal() override { return w->newJournal(); }
    int openJournal() override { return w->openJournal(); }
    void errorBox(int number, const FmtArg *args, int nargs) override
    {
        w->_errorMessageByIdArgs(number, args, nargs);
    }
    void setCloseHandler(void (*fn)(SxlJournal *, intptr_t), intptr_t data) override
    {
        closeFn = fn;
        closeData = data;
        w->setCloseCallback(_close, (intptr_t)this);
    }

    static void _close(intptr_t data)
    {
        HistWindow *h = (HistWindow *)data;
        if (h->closeFn) h->closeFn(h, h->closeData);
    }
};

// The GUI object whose settings store the journal windows read.
Pg *_sxlHistPrefGui = nullptr;

// Group 4 of the settings store ("Journal Tool"); false without a store.
bool _histPref(int item, int32_t *value)
{
    PrefStore *store = _sxlHistPrefGui ? (PrefStore *)_sxlHistPrefGui->settings : nullptr;
    if (!store || !value) return false;
    *value = store->getInt(PREF_GROUP_JOURNAL, item, 0);
    return true;
}

void _histEvent(Hwin *w, int16_t code, intptr_t a, intptr_t b)
{
    HistWindow *h = (HistWindow *)w->callbackData;
    if (h) _SXLjournalEvent(h, h->context, code, a, b);
}

} // namespace

SxlJournal *SXLGUInewJournal(_SXLCONTEXT *c, const char *name)
{
    // A journal window lives on the main frame's MDI client.
    MdiFrame *mdi = c->mainFrame ? dynamic_cast<MdiFrame *>(Pwin::fromHwnd(c->mainFrame->window())) : nullptr;
    if (!mdi && c->mainFrame) mdi = APPFRAMEof(c->mainFrame);
    if (!c->gui || !mdi) return nullptr;
    _sxlHistPrefGui = c->gui;
    HWINsetPrefReader(_histPref);
    HistWindow *h = new HistWindow;
    h->context = c;
    h->w = new Hwin(c->gui, mdi, name, c->privateDir, c->publicDir, _histEvent, (intptr_t)h);
    if (h->w->status) {
        delete h;
        return nullptr;
    }
    return h;
}

_SXLVIEW *_SXLviewOfWindow(intptr_t window)
{
    // A book window knows the view it shows.
    Ftwin *f = window ? dynamic_cast<Ftwin *>((Pwin *)window) : nullptr;
    _SXLVIEW *v = f ? (_SXLVIEW *)f->viewHandle : nullptr;
    return v && v->tag[0] == SXL_TAG_ALIVE ? v : nullptr;
}
