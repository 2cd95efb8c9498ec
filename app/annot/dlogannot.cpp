// The dialog that names a new annotation (CREATE_ANNOT, CREATE_LINK).
#include "app/annot/dlogannot.h"

#include <cstring>

#include "core/os.h"
#include "core/str.h"

namespace {

// A null text counts as success and leaves the field as it was, so a text the caller leaves out
// stays NULL and onInitDialog skips it.
bool _DLOGcopy(char **field, const char *text)
{
    if (!text) return true;
    *field = STRdup(text);
    return *field != nullptr;
}

} // namespace

DlogCreateAnnot::DlogCreateAnnot(int *status, Pg *context, HWND owner, const char *captionText,
                                 const char *labelText, const char *name, int16_t accessValue, uint8_t linkFlag,
                                 int16_t directionValue)
    : DlogMgr(status, context, owner), access(accessValue), link(linkFlag),
      direction(linkFlag ? directionValue : 0)
{
    // Each copy is made before ok is tested, so a failed caption does not keep the label and the
    // name from being tried.
    bool ok = _DLOGcopy(&caption, captionText);
    ok = _DLOGcopy(&label, labelText) && ok;
    ok = _DLOGcopy(&defaultName, name) && ok;
    if (status) *status = ok ? 0 : 4;
}

DlogCreateAnnot::~DlogCreateAnnot()
{
    OSrelease(caption);
    OSrelease(label);
    OSrelease(defaultName);
    OSrelease(answer);
}

INT_PTR DlogCreateAnnot::run() { return runModal(link ? "CREATE_LINK" : "CREATE_ANNOT"); }

int DlogCreateAnnot::results(char **name, int16_t *accessOut, int16_t *directionOut)
{
    // The caller gets its own copy because the destructor releases answer. After a cancel the name
    // is NULL, while access and direction still hold the constructor's values.
    if (name) *name = answer ? STRdup(answer) : nullptr;
    if (accessOut) *accessOut = access;
    if (directionOut) *directionOut = direction;
    return 0;
}

int16_t DlogCreateAnnot::accessCode() const
{
    // Public one-way gives 2 and private two-way gives -1. The negation is done in int, hence the
    // cast back.
    int16_t code = access == DLOGANNOT_ACCESS_PUBLIC ? 2 : 1;
    return direction == 2 ? (int16_t)-code : code;
}

INT_PTR DlogCreateAnnot::onInitDialog(Pmsg m)
{
    if (caption) SetWindowTextA(m.hwnd, caption);
    if (label) SetDlgItemTextA(m.hwnd, DLOGANNOT_LABEL, label);
    HWND edit = GetDlgItem(m.hwnd, DLOGANNOT_NAME);
    if (defaultName) {
        SetWindowTextA(edit, defaultName);
        // Selects the whole default name, so the first key typed replaces it.
        SendMessageA(edit, EM_SETSEL, 0, -1);
    }
    // An access of 0 shows as private, so OK without a click on these buttons turns it into 2.
    CheckRadioButton(m.hwnd, DLOGANNOT_PUBLIC, DLOGANNOT_PRIVATE,
                     access == DLOGANNOT_ACCESS_PUBLIC ? DLOGANNOT_PUBLIC : DLOGANNOT_PRIVATE);
    if (link)
        CheckRadioButton(m.hwnd, DLOGANNOT_ONE_WAY, DLOGANNOT_TWO_WAY,
                         direction == 1 ? DLOGANNOT_ONE_WAY : DLOGANNOT_TWO_WAY);
    // Runs after the default name is set. Without one OK starts disabled, and EN_CHANGE in
    // onCommand enables it.
    EnableWindow(GetDlgItem(m.hwnd, IDOK), GetWindowTextLengthA(edit) > 0);
    SetFocus(edit);
    return 0; // the focus is set
}

INT_PTR DlogCreateAnnot::onCommand(Pmsg m)
{
    int id = PmsgCommandId(m);
    switch (id) {
    case DLOGANNOT_NAME:
        if (PmsgCommandCode(m) == EN_CHANGE)
            EnableWindow(GetDlgItem(m.hwnd, IDOK), GetWindowTextLengthA(GetDlgItem(m.hwnd, DLOGANNOT_NAME)) > 0);
        return 1;
    case DLOGANNOT_ONE_WAY:
    case DLOGANNOT_TWO_WAY:
        CheckRadioButton(m.hwnd, DLOGANNOT_ONE_WAY, DLOGANNOT_TWO_WAY, id);
        return 1;
    case IDOK: {
        access = IsDlgButtonChecked(m.hwnd, DLOGANNOT_PUBLIC)    ? DLOGANNOT_ACCESS_PUBLIC
                 : IsDlgButtonChecked(m.hwnd, DLOGANNOT_PRIVATE) ? DLOGANNOT_ACCESS_PRIVATE
                                                                  : DLOGANNOT_ACCESS_NONE;
        if (link) direction = IsDlgButtonChecked(m.hwnd, DLOGANNOT_ONE_WAY) ? 1 : 2;
        HWND edit = GetDlgItem(m.hwnd, DLOGANNOT_NAME);
        // The length leaves out the ending NUL: a name of 3 characters needs 4 bytes.
        int n = GetWindowTextLengthA(edit);
        char *text = (char *)OScalloc((size_t)n + 1);
        if (!text) {
            OSfree(text);
            return 1;
        }
        GetWindowTextA(edit, text, n + 1);
        // The old answer goes only once the new text is ready, so a failed allocation keeps it and
        // leaves the dialog open.
        OSrelease(answer);
        answer = text;
        endDialog(1);
        return 1;
    }
    case IDCANCEL:
        endDialog(2);
        return 1;
    default:
        return 0;
    }
}
