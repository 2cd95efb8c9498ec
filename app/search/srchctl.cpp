// The search controller's run logic over its panel and dialog interfaces.
#include "app/search/srchctl.h"

#include <cstring>

#include "core/ilist.h"
#include "core/os.h"
#include "core/str.h"

SearchCtl::SearchCtl(int *status, _SXLCONTEXT *ctx, HWND ownerWindow, SearchPanel *p)
    : context(ctx), owner(ownerWindow), panel(p)
{
    past = ILISTnew(0, 1, nullptr, nullptr);
    if (status) *status = past ? SRCH_OK : SRCH_NO_DIALOG_MADE;
}

// The dialog is owned and goes first, while the list and strings still exist. The panel and maker
// are not released here.
SearchCtl::~SearchCtl()
{
    delete dialog;
    dialog = nullptr;
    OSrelease(formFile);
    OSrelease(lastQuery_);
    ILISTdestroy(past);
}

void SearchCtl::setCallback(SearchCallback fn, intptr_t data)
{
    callback = fn;
    callbackData = data;
}

// Takes effect when the next dialog is made; one that exists already is not replaced. If the copy
// fails no form file is set, so makeDialog goes straight to the history dialog.
int SearchCtl::setFormFile(const char *file)
{
    OSrelease(formFile);
    formFile = nullptr;
    if (!file || !file[0]) return SRCH_OK;
    formFile = STRdup(file);
    return formFile ? SRCH_OK : SRCH_NO_MEMORY;
}

// Appends a past search, and to the dialog's list when there is a dialog.
int SearchCtl::record(const char *text, intptr_t data)
{
    if (!ILISTappend(past, text, (void *)data)) return SRCH_NO_MEMORY;
    // Without a dialog the item waits in the list, and makeDialog adds it later.
    if (dialog) dialog->addPast(text);
    return SRCH_OK;
}

// Find and clear forget the last query; find keeps a copy of its text (4
// when it cannot be copied: the run goes on).
int SearchCtl::keepLast(const char *text, int action)
{
    // Next, previous and close leave the last query in place.
    if (action != SRCH_FIND && action != SRCH_CLEAR) return SRCH_OK;
    OSrelease(lastQuery_);
    lastQuery_ = nullptr;
    if (action == SRCH_FIND && text && !(lastQuery_ = STRdup(text))) return SRCH_NO_MEMORY;
    return SRCH_OK;
}

int SearchCtl::recordPast(const char *text)
{
    if (!text || !text[0]) return SRCH_BAD_ARGUMENT;
    return record(text, 1);
}

int SearchCtl::run(const char *text, int action, const char *choice)
{
    if (action == SRCH_LIST_FIND) action = SRCH_FIND;
    // Done before the callback, so that the owner can already read the new lastQuery from inside
    // it.
    int status = keepLast(text, action);
    if (callback) callback(text, callbackData, action, choice);
    // Recording follows the callback and its result is not returned: the status speaks only of
    // keepLast.
    if (action == SRCH_FIND && text && text[0]) record(text, 1);
    return status;
}

int SearchCtl::runForm(const char *query, int action, int doRecord, const char *label, int form)
{
    if (action == SRCH_LIST_FIND) action = SRCH_FIND;
    int status = keepLast(query, action);
    if (callback) callback(query, callbackData, action, nullptr);
    // The label is recorded in place of the query, whatever the action. Form 2 is stored as 3 and
    // form 0 as 1, so that no stored value is 0, which pastFormIndex takes as not found.
    if (doRecord && label && label[0]) record(label, (intptr_t)form + 1);
    return status;
}

int SearchCtl::find()
{
    // While the dialog is in use the panel is disabled, so the find has to go to the dialog.
    if (inUse && dialog) return dialog->run();
    if (!panel || !panel->isEnabled() || !panel->isShown()) return SRCH_DISABLED;
    panel->selectText();
    return run(panel->getText(), SRCH_FIND, panel->selectedChoice());
}

int SearchCtl::makeDialog()
{
    if (!maker) return SRCH_NO_DIALOG_MADE;
    int status = SRCH_OK;
    if (formFile) {
        dialog = maker->makeForm(&status, this, formFile);
        // SRCH_NO_FORMS still leaves a usable form dialog. Any other failure discards it, and the
        // history dialog is tried below.
        if (dialog && status != SRCH_OK && status != SRCH_NO_FORMS) {
            delete dialog;
            dialog = nullptr;
        }
    }
    if (!dialog) {
        // Resets what a failed form dialog left in status, which would otherwise count against the
        // history dialog.
        status = SRCH_OK;
        dialog = maker->makeHistory(&status, this);
        if (!dialog || status != SRCH_OK) {
            delete dialog;
            dialog = nullptr;
            return SRCH_NO_DIALOG_MADE;
        }
    }
    const char *name;
    ILISTcursorSet(past, 1);
    // Replays the searches recorded before this dialog existed, since record reaches only a dialog
    // that is already there.
    while (ILISTcursorNext(past, &name, nullptr))
        if (name && name[0]) dialog->addPast(name);
    return SRCH_OK;
}

int SearchCtl::openDialog(int32_t x, int32_t y, int enable)
{
    if (!dialog) {
        int status = makeDialog();
        if (status != SRCH_OK) return status;
    }
    // The text is set before the window is shown, so the dialog appears already filled with the
    // panel's query.
    if (panel) dialog->setText(panel->getText());
    dialog->selectText();
    int result = dialog->open(x, y, enable, 1);
    // The flag has the last word over the button states that setText derived from the text.
    dialog->enableButtons(enable);
    inUse = true;
    if (panel) panel->setEnabled(false);
    return result;
}

void SearchCtl::dialogHidden()
{
    inUse = false;
    if (!panel) return;
    // Must come before setText, which the panel refuses while disabled. An empty dialog text
    // leaves the panel's own text alone.
    panel->setEnabled(true);
    const char *text = dialog ? dialog->getText() : nullptr;
    if (text && text[0]) panel->setText(nullptr, text, 1);
}

int SearchCtl::enableDialogButtons(int flag)
{
    if (!dialog) return SRCH_NO_DIALOG;
    dialog->enableButtons(flag);
    return SRCH_OK;
}

int SearchCtl::clearDialogText()
{
    if (!dialog) return SRCH_NO_DIALOG;
    return dialog->clearText();
}

int SearchCtl::pastFormIndex(int *status, const char *label)
{
    if (!past) {
        if (status) *status = SRCH_NO_DIALOG_MADE;
        return -2;
    }
    if (!label || !label[0]) {
        if (status) *status = SRCH_BAD_ARGUMENT;
        return -2;
    }
    if (status) *status = SRCH_OK;
    // When a label was recorded several times, the latest entry decides. Data 3 gives form 2, a
    // typed search with data 1 gives 0, and no entry gives -1 with status 0.
    void *data = ILISTgetLast(past, label);
    return data ? (int)(intptr_t)data - 1 : -1;
}
