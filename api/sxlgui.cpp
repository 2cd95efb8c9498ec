// The standing notices of a context, in both builds: message boxes shown
// through OSmessageBox, so tests and the program's box log can script them.
#include "api/sxlgui.h"
#include "core/os.h"

namespace {

// Message-box flags (the Win32 values).
const unsigned SXL_MB_YESNO = 0x04, SXL_MB_QUESTION = 0x20, SXL_MB_EXCLAMATION = 0x30;

} // namespace

SxlNotice *SXLGUInewNotice(SxlGui *, int type, int buttons, HWND owner)
{
    SxlNotice *n = (SxlNotice *)OScalloc(sizeof(SxlNotice));
    if (!n) return nullptr;
    n->type = type;
    n->buttons = buttons;
    n->owner = owner;
    return n;
}

void SXLGUIdeleteNotice(SxlNotice *notice)
{
    if (!notice) return;
    SXLGUIhideNotice(notice);
    OSfree(notice);
}

int SXLGUIshowNotice(SxlGui *gui, SxlNotice *notice, const char *text)
{
    if (!notice || !text) return 0;
    if (!notice->buttons) {
        // A progress notice: up until the work is done.
        SXLGUIhideNotice(notice);
        notice->shown = SXLGUIopenNoticeWindow(gui, notice->owner, "Sorvanix", text);
        return 0;
    }
    unsigned flags = (notice->buttons == 5 ? SXL_MB_YESNO : 0u) |
                     (notice->type == 16 ? SXL_MB_QUESTION : notice->type == 128 ? SXL_MB_EXCLAMATION : 0u);
    return OSmessageBox(notice->owner, text, "Sorvanix", flags);
}

void SXLGUIhideNotice(SxlNotice *notice)
{
    if (!notice || !notice->shown) return;
    SXLGUIcloseNoticeWindow(notice->shown);
    notice->shown = nullptr;
}
