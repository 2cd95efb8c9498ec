// Stand-in for the search panel strip of the book and collection windows
// until the search panel itself joins: a strip with a label, a one-line query
// field and an optional labelled choice box, under the strip's own interface
// (text, choice, enable, show). It keeps only the last query, has no search
// controller and opens no dialog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/pwin.h"

// The search callback: (data, query text, action 0 find, 1 clear, 2 next,
// 3 previous, 4 close the dialog, scope text or NULL).
typedef void (*SsliverSearchFn)(intptr_t data, const char *query, int action, const char *scope);

enum {
    SSLIVER_ERR_DISABLED = 30,  // a text operation while the strip is disabled
    SSLIVER_ERR_ARGUMENT = 2,
    SSLIVER_ERR_MEMORY = 4,
    SSLIVER_CHOICE_ID = 328,
    SSLIVER_QUERY_MAX = 511,
    SSLIVER_MARGIN = 10
};

// Invariants: `edit` lives from construction to the destructor; `choice` is 0
// until a choice list was first shown; state bit 0 enabled, bit 1 shown.
class SSliver : public Pwin {
public:
    Pwin *owner = nullptr;
    char *label = nullptr;
    char *choiceLabel = nullptr;
    char *choiceText = nullptr;
    char query[SSLIVER_QUERY_MAX + 1] = "";
    char last[SSLIVER_QUERY_MAX + 1] = "";
    HWND edit = nullptr;
    HWND choice = nullptr;
    WNDPROC editProc = nullptr, choiceProc = nullptr;
    HFONT font = nullptr;
    int32_t stripHeight = 27, labelWidth = 0, choiceLabelWidth = 0, choiceLabelX = 0;
    uint32_t state = 1;
    bool choiceShown = false;
    SsliverSearchFn callback = nullptr;
    intptr_t callbackData = 0;

    // A child of the owner's window, as wide as its client area; status 0, 4.
    SSliver(int *status, void *context, Pg *g, Pwin *owner, const char *label);
    ~SSliver() override;

    int setLabel(const char *text);
    // Shows (flag set) the choice box with the names and the label, the first
    // entry selected, or hides it. 0; 2 when showing without names or label.
    int setChoiceList(int show, const char *const *names, int count, const char *labelText);
    // The selected choice (kept by the strip), NULL without a box or selection.
    const char *selectedChoice();
    // The field's text, at most 511 characters.
    const char *getText();
    // Replaces the field's text (CR dropped, LF a space, leading LFs dropped),
    // with select flag selected; the previous text. Status 30 when disabled.
    const char *setText(int *status, const char *text, int select);
    int insertText(const char *text, int select);
    int selectText();
    int clearText();
    void setEnabled(bool flag);
    bool enabled() const { return state & 1; }
    bool shown() const { return (state & 2) != 0; }
    bool hasFocus() const;
    void setSearchCallback(SsliverSearchFn fn, intptr_t data);
    // Runs the field's text as a find.
    int find();
    // Past queries: the stand-in keeps the last one.
    void addQuery(const char *text);
    const char *lastQuery() const { return last; }
    // Lays the field and the box out for a width.
    void layout(int32_t width);

    void show() override;
    void hide() override;
    LRESULT onCommand(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;

    static LRESULT CALLBACK editWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK comboWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // The text's width in the strip font.
    int32_t _textWidth(const char *text);
    LRESULT _fieldKey(HWND w, WNDPROC proc, UINT message, WPARAM wParam, LPARAM lParam, bool isChoice);
};
