// The journal window: a small MDI child that records visited places and plays
// them back, with its strip of picture buttons, its entry list, the Edit
// commands on entries and the journal file commands. The recorder and player
// themselves are the portable JournalPlayer; this is their Win32 host.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/journal/jrnplay.h"
#include "winframe/ctl.h"
#include "winframe/frame.h"
#include "winframe/listpane.h"
#include "resources/sxrcmd.h"

struct HistList;
class Pcatalog;
class Hwin;

enum {
    HWIN_BUTTONS = 8,
    HWIN_COLUMNS = 8,          // width of the strip in columns
    HWIN_COLUMN_WIDTH = 62,
    HWIN_BUTTON_HEIGHT = 43,
    HWIN_STRIP_HEIGHT = 45,
    HWIN_LIST_HEIGHT = 200,
    HWIN_TIMER = 700,
    HWIN_LIST_ID = 400,
    HWIN_FIRST_STRING = 2000,
    HWIN_LAST_STRING = 2042,
    // Results of the file commands.
    HWIN_NO_PATH = 3, HWIN_READ_FAILED = 131, HWIN_WRITE_FAILED = 132,
    HWIN_NOTHING = 1, HWIN_NO_MEMORY = 4,
    // Error texts of the window.
    HWIN_ERR_READ = 2000,      // a journal file cannot be read (path)
    HWIN_ERR_WRITE = 2002,     // a journal file cannot be written or moved to (path)
    HWIN_ERR_NO_FILE = 4002,   // no such journal file, or it cannot be deleted (path)
    HWIN_ERR_NO_LIST = 8010,   // the journal list cannot be made (name)
    // Message text of the journal list's name.
    HWIN_MSG_LIST_NAME = 15,
    // Controls of the file dialog's template.
    HWIN_DLG_FILE_EDIT = 1152, HWIN_DLG_PRIVATE = 1039, HWIN_DLG_PUBLIC = 1041
};

// The journal event handler: (window, event code, a, b). Event 2 has the
// journal list in a and the entry number in b; event 6 has the active MDI
// child's window object in b.
typedef void (*HwinEventFn)(Hwin *window, int16_t code, intptr_t a, intptr_t b);
// The help topic of the journal window (F1 in it).
#define HWIN_HELP_TOPIC "mJtool"


// Preference group 4 ("Journal Tool"): item 0 Initial Style, item 1 Playback
// Interval. The reader answers false while there is no settings store.
typedef bool (*HwinPrefFn)(int item, int32_t *value);
void HWINsetPrefReader(HwinPrefFn reader);
enum { HWIN_PREF_INITIAL_STYLE = 0, HWIN_PREF_INTERVAL = 1 };

// The list of Book and Reference rows below the button strip.
class EntryListPane : public ListPane {
public:
    Hwin *owner;
    CtlColList *list = nullptr;
    int32_t paneStatus = 0;
    HFONT font = nullptr;
    std::vector<ColRow *> rows;       // row records, owned (texts are copies)

    EntryListPane(int *status, Pg *g, Hwin *owner, int32_t width, int32_t height);
    ~EntryListPane() override;

    // Adds the row of entry n before row position (-1 or 0 appends); it
    // becomes the only selected row and the window's current entry.
    bool addRow(int32_t position, int32_t entry);
    void fill(int32_t position);
    void select(int32_t position);
    void empty();
    void deleteRow(int32_t index);
    int32_t rowCount();
    std::vector<int> selectedRows();

    LRESULT onCommand(Pmsg m) override;

private:
    ColRow *_makeRow(int32_t entry);
    class Columns;
    Columns *columns_ = nullptr;
};

// Invariants: `journal` lives as long as the window; `pane` is NULL until
// the list is first unfolded and then lives as long as the window; the
// player's position is the entry the list's selected row names while the
// pane exists; `filePath` is empty while the journal is untitled.
class Hwin : public MdiChild, public JournalPlayerHost {
public:
    HistList *journal = nullptr;
    std::string filePath;
    bool modified = false, hasEntries = false, collapsed = true, maximized = false;
    Pcatalog *catalog = nullptr;
    CtlButton *buttons[HWIN_BUTTONS] = {};   // by id - 600
    int16_t buttonCount = 0;
    EntryListPane *pane = nullptr;
    int16_t columns = HWIN_COLUMNS;
    HWND focusControl = nullptr;
    HwinEventFn callback = nullptr;
    intptr_t callbackData = 0;
    std::string publicDir, privateDir;       // empty: not given
    bool hasPrivate = false, hasPublic = false;
    UINT clipFormat = 0;
    std::vector<int> selection;               // row indices, increasing
    JournalPlayer player;

    // The window on the frame's client, hidden; `status` 0 when it was made.
    Hwin(Pg *g, MdiFrame *frame, const char *name, const char *privateDir, const char *publicDir,
         HwinEventFn callback, intptr_t data);
    ~Hwin() override;

    // An entry recorded at the end of the journal. True when it was added.
    bool recordEntry(const char *title, int16_t genre, const char *vbook, const char *book, int16_t revision,
                     const char *view, int32_t root, int32_t element, int64_t time);
    bool addEntry(int32_t position, const char *title, const char *comment, int16_t genre, const char *vbook,
                  const char *book, int16_t revision, const char *view, int32_t root, int32_t element, int64_t time);
    // The file commands; their results as the commands give them.
    int newJournal();
    int openJournal();
    int saveJournal();
    int saveJournalAs();
    int renameJournal();
    int deleteJournal();
    // The Edit commands on the selected rows: 0, 1 (nothing done), 4.
    int copyEntries();
    int cutEntries();
    int pasteEntries();
    // The message box "Save Journal" with a text id; Yes saves first.
    int askSave(int textId, unsigned type);
    void showList(bool unfold, bool resize);
    void setMaximized(bool flag);
    // The window title of the file path.
    void setTitleFromPath();
    const char *text(int id) const;

    // The file dialog's hook (old-style template).
    static UINT_PTR CALLBACK fileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // ---- JournalPlayerHost ---------------------------------------------------
    int32_t entryCount() override;
    void beep() override;
    int32_t intervalSeconds() override;
    bool setTimer(int32_t milliseconds) override;
    void killTimer() override;
    void setCheck(int button, bool checked) override;
    bool isChecked(int button) override;
    void clearPressed(int button) override;
    void event(int code, int32_t entry) override;
    LRESULT dispatch(Pmsg m) override;
    void showRecording(bool on) override;
    void enableJournalItem(int command, bool enabled) override;
    void selectRow(int32_t entry) override;

    // ---- Window slots ---------------------------------------------------------
    LRESULT onChar(Pmsg m) override;
    LRESULT onClose(Pmsg m) override;
    LRESULT onCommand(Pmsg m) override;
    LRESULT onKillFocus(Pmsg m) override;
    LRESULT onMdiActivate(Pmsg m) override;
    LRESULT onPaint(Pmsg m) override;
    LRESULT onSetFocus(Pmsg m) override;
    LRESULT onSize(Pmsg m) override;
    LRESULT onSysCommand(Pmsg m) override;
    LRESULT onTimer(Pmsg m) override;

private:
    void _makeButtons();
    void _setFace(int index, const char *bitmapName, const char *label);
    void _enableMenu(int id, bool enable);
    void _readSelection();
    void _entriesAdded();
    void _stopAll();
    int _runFileDialog(int titleId, bool save, char *path);
    int _askOkCancel(const char *text, const char *caption, HWND owner);
    HWND _button(int id) const;
};
