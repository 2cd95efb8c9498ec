// Notices and the Cancel dialog.
#include "winframe/notice.h"

#include <cstring>
#include <new>

#include "core/os.h"
#include "core/str.h"
#include "winframe/ctlrule.h"
#include "winframe/pg.h"
#include "winframe/pgcache.h"
#include "winframe/pstatus.h"
#include "winframe/pwin.h"

// Replaces *slot by a copy of a non-empty text; the old one stays otherwise.
static void _noticeReplace(char **slot, const char *text)
{
    if (!text || !*text) return;
    // The copy is made before the old text is freed, so text may be *slot itself, and a failed
    // copy leaves the slot as it was.
    char *copy = STRdup(text);
    if (!copy) return;
    OSfree(*slot);
    *slot = copy;
}

Pnotice::Pnotice(Pg *context, int32_t, const char *captionText, int k, int t, int32_t set, Pwin *ownerWindow)
    : g(context), owner(ownerWindow), kind((int16_t)k), type((int16_t)t), buttons((int16_t)(set & 0xFFFF))
{
    // NULL alone selects the default caption; an empty string is copied as it is.
    caption = STRdup(captionText ? captionText : NOTICE_CAPTION);
    text = STRdup("");
}

Pnotice::~Pnotice()
{
    // Goes first: the dialog holds a pointer to this notice, and deleting it enables the owner
    // window again.
    closeCancel();
    OSfree(caption);
    OSfree(text);
    OSfree(detail);
}

void Pnotice::setTextById(int number)
{
    setText(PGCACHElookupText(g, number, false));
}

void Pnotice::setText(const char *t)
{
    _noticeReplace(&text, t);
}


void Pnotice::setDetail(const char *t, int code)
{
    // Tested here as well as in _noticeReplace, so that an empty text leaves detailCode alone too.
    if (!t || !*t) return;
    _noticeReplace(&detail, t);
    detailCode = (int16_t)code;
}

int Pnotice::show(NoticeFn fn, intptr_t data)
{
    CtlruleNotice how = CTLRULEnotice(kind, type, buttons);
    HWND ownerWindow = owner ? owner->hwnd : nullptr;
    if (how.show == CTLRULE_SHOW_NOTHING) return 0;
    if (how.show == CTLRULE_SHOW_CANCEL_DIALOG) {
        // cancel holds one dialog, so an earlier one is deleted before its pointer is overwritten.
        closeCancel();
        int status = 0;
        cancel = new (std::nothrow) DlogCancel(&status, g, ownerWindow, this, fn, data);
        return 0;
    }
    int answer = OSmessageBox(ownerWindow, text ? text : "", caption ? caption : NOTICE_CAPTION, how.flags);
    // The box's answer is built in the notice's own result, so the callback's pointer stays good
    // as long as the notice lives.
    result.source = nullptr;
    result.text[0] = 0;
    result.byBox = 1;
    result.code = (int16_t)CTLRULEanswer(answer);
    return fn ? fn(&result, data) : result.code;
}

void Pnotice::closeCancel()
{
    delete cancel;
    // Cleared so that a second call, or the destructor after it, deletes nothing.
    cancel = nullptr;
}

PnoticeBox::PnoticeBox(Pg *context, int32_t unused, const char *captionText, int t, int32_t set, Pwin *ownerWindow)
    : Pnotice(context, unused, captionText, NOTICE_KIND_STANDARD, t, set, ownerWindow)
{
}

// ---- The Cancel dialog --------------------------------------------------------------

DlogCancel::DlogCancel(int *status, Pg *context, HWND ownerWindow, Pnotice *notice, NoticeFn fn, intptr_t value)
    : DlogMgr(status, context, ownerWindow), owner(ownerWindow), callback(fn), data(value)
{
    result.source = notice;
    result.byBox = 0;
    createModeless(NOTICE_CANCEL_TEMPLATE);
    show();
    if (owner) EnableWindow(owner, FALSE);
    if (status) *status = hwnd ? P_OK : P_ERR_NOT_WINDOW;
}

DlogCancel::~DlogCancel()
{
    endDialog(0);
    if (owner) EnableWindow(owner, TRUE);
}

INT_PTR DlogCancel::onCommand(Pmsg m)
{
    if (PmsgCommandId(m) != IDCANCEL) return 0;
    result.code = CTLRULE_ANSWER_CANCEL;
    // Nothing here ends the dialog: it stays up until closeCancel deletes it, and a further
    // IDCANCEL calls the callback again.
    if (callback) callback(&result, data);
    return 1;
}
