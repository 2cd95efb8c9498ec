// The search panel strip: a thin bar along the bottom of a book or
// collection window with a label, the query field and, for a collection
// window, a labelled choice box (the search scope). Enter in the field runs
// the search through the strip's controller (srchctl.h), which calls the
// owner's search callback. The owner shows, hides, sizes and enables it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/search/srchctl.h"
#include "winframe/pwin.h"

struct Ilist;

enum {
    SSLIVER_CHOICE_ID = 328,
    SSLIVER_OPT_FORMS = 2,  // a search-form file is given
    SSLIVER_OPT_CHOICE = 4, // the choice box is present
    SSLIVER_ENABLED = 1,    // state bits
    SSLIVER_SHOWN = 2
};
#define SSLIVER_CLASS "ssliver"

class SrchWinMaker;

// Invariants: `edit` exists from construction on; `choice` is 0 until the
// choice list is first shown; `state` bit 0 mirrors the field's enabled
// state, bit 1 is set between show and hide; `query` is NULL or the heap copy
// of the field's text that getText handed out last.
class SSliver : public Pwin, public SearchPanel {
public:
    Pwin *owner = nullptr;
    _SXLCONTEXT *context = nullptr;
    char *label = nullptr;
    char *query = nullptr;
    char *previous = nullptr; // the text setText replaced
    HWND edit = nullptr;
    int32_t margin = 10;
    int32_t stripHeight = 27;
    int32_t labelWidth = 0, labelHeight = 0;
    WNDPROC editProc = nullptr;
    SearchCtl *controller = nullptr;
    SrchWinMaker *maker = nullptr;
    uint8_t state = SSLIVER_ENABLED;
    HFONT font = nullptr;
    uint32_t options = 0;
    HWND choice = nullptr;
    char *choiceLabel = nullptr;
    int32_t choiceLabelX = 0, choiceLabelWidth = 0, controlTop = 4;
    char *choiceText = nullptr;
    WNDPROC choiceProc = nullptr;

    // Status 0, the controller's status, or 4 when the label cannot be copied.
    SSliver(int *status, _SXLCONTEXT *context, Pwin *owner, const char *label);
    ~SSliver() override;

    int setLabel(const char *text);
    void setOptions(uint32_t options, const char *formFile);
    // 0; 2 when showing without a list or a label (nothing changes then).
    int setChoiceList(int show, Ilist *names, const char *label);
    const char *selectedChoice() override;
    // The field's whole text (owned by the strip).
    const char *getText() override;
    const char *setText(int *status, const char *text, int select) override;
    int insertText(const char *text, int select);
    int selectText() override;
    int clearText();
    void setEnabled(bool flag) override;
    bool isEnabled() override { return (state & SSLIVER_ENABLED) != 0; }
    bool isShown() override { return (state & SSLIVER_SHOWN) != 0; }
    bool hasFocus();
    void setSearchCallback(SearchCallback fn, intptr_t data);
    int find();
    int openDialog(int32_t x, int32_t y, int enable);
    int enableDialogButtons(int flag);
    const char *lastQuery();
    // Records a query the owner ran itself among the past searches.
    int addQuery(const char *text);

    LRESULT onCommand(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
    void show() override;
    void hide() override;

    static LRESULT CALLBACK editWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK comboWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void layout(int32_t width);
    int putText(const char *text, int select, bool replace);
    void runSearch();
};

// The strip for an owner window: NULL when it cannot be made (status set).
SSliver *SSLIVERcreate(int *status, _SXLCONTEXT *context, Pwin *owner, const char *label);
