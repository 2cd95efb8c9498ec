// The book window's annotation dialogs: naming a new annotation (CREATE_ANNOT,
// or CREATE_LINK for a hyperlink) and choosing among the annotations of one
// element (Open or Delete).
#include <new>

#include "app/annot/ctlannot.h"
#include "app/annot/dlogannot.h"
#include "app/bookwin/ftwin.h"
#include "core/os.h"

namespace {

class FtwinNameDialogWin : public FtwinNameDialog {
public:
    DlogCreateAnnot dialog;
    char *answer = nullptr;
    int16_t accessAnswer = DLOGANNOT_ACCESS_PRIVATE, directionAnswer = FTWIN_ONE_WAY;

    // A new annotation starts Private and, for a hyperlink, One-Way: nothing
    // reaches the public folder, nor the other book, unless the user asks.
    FtwinNameDialogWin(int *status, Ftwin *w, bool link, const char *caption, const char *label)
        : dialog(status, w->g, w->hwnd, caption, label, "", DLOGANNOT_ACCESS_PRIVATE, link ? 1 : 0, FTWIN_ONE_WAY)
    {
    }
    ~FtwinNameDialogWin() override { OSfree(answer); }
    int run() override
    {
        if (dialog.run() != 1) return 0;
        dialog.results(&answer, &accessAnswer, &directionAnswer);
        return 1;
    }
    const char *name() override { return answer; }
    int access() override { return accessAnswer; }
    int direction() override { return directionAnswer; }
};

} // namespace

FtwinNameDialog *FTWINnewNameDialog(Ftwin *window, bool link, const char *caption, const char *label)
{
    if (!window || !window->g) return nullptr;
    int status = 0;
    FtwinNameDialogWin *d = new (std::nothrow) FtwinNameDialogWin(&status, window, link, caption, label);
    if (d && status) {
        delete d;
        d = nullptr;
    }
    return d;
}

int FTWINselectAnnotation(Ftwin *window, AnnotSet *set, int32_t element, int *index)
{
    if (!window || !window->g || !set) return 0;
    int status = 0;
    DlogSelectAnnot d(&status, window->g, window->hwnd, set, (uint32_t)element);
    if (status || d.run() != 1) return 0;
    int action = DLOGSELECT_CANCEL;
    d.results(&action, nullptr);
    // The view counts the element's annotations in the set's order, not the list's.
    if (d.position <= 0) return 0;
    if (index) *index = d.position - 1;
    return action == DLOGSELECT_OPEN ? 1 : action == DLOGSELECT_DELETE ? 2 : 0;
}
