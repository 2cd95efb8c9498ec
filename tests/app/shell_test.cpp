// The reader's program under Wine: the start-up checks as a matrix of fixture
// folders, each run by starting the real appsvnix.exe with its message boxes
// written to a log; the single instance; and in-process, the shell's refusal
// of a previous instance and a server context without directories.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/sxlctx.h"
#include "app/shell/shell.h"
#include "core/os.h"
#include "tests/support/apprun.h"
#include "tests/support/testenv.h"

namespace {

// What one run of the program left behind. When the caller keeps the process, only ready is filled
// in: the exit code, the window check and the boxes stay at their defaults.
struct ProgramRun {
    DWORD exitCode = 0;
    bool ready = false;      // the main window was shown and painted
    bool windowOk = false;   // found, titled "Sorvanix", its client area drawn
    // One entry for each line of the box log, in the form "caption|text".
    std::vector<std::string> boxes;
};

// Passed through EnumWindows: the caller fills in pid, and the callback fills in found, which has
// to start as NULL.
struct FindWindowData {
    DWORD pid;
    HWND found;
};

// Returning FALSE ends the enumeration, and EnumWindows then returns zero as it does on failure.
// Callers therefore look at found and not at that result.
BOOL CALLBACK _findProcessWindow(HWND hwnd, LPARAM lp)
{
    FindWindowData *d = (FindWindowData *)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char title[64] = "";
    GetWindowTextA(hwnd, title, sizeof title);
    // The main frame: the splash box over it is visible too, without a title.
    if (pid == d->pid && IsWindowVisible(hwnd) && strcmp(title, "Sorvanix") == 0) {
        d->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// True when the window's title is "Sorvanix" and its client area holds more
// than one colour (the collection window's lists and the frame's workspace
// around it, or the window colour, with other pixels drawn on them).
bool _checkWindow(HWND hwnd)
{
    char title[64] = "";
    GetWindowTextA(hwnd, title, sizeof title);
    if (strcmp(title, "Sorvanix") != 0) return false;
    RECT r;
    GetClientRect(hwnd, &r);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    int w = r.right, h = r.bottom;
    if (w <= 0 || h <= 0) return false;
    HDC dc = GetDC(hwnd);
    bool ok = false;
    // A COLORREF keeps red in its lowest byte, while the grabbed pixels are compared with red in
    // the third. Pure red, 0x0000FF, becomes 0xFF0000; green stays where it is.
    auto rgb = [](COLORREF c) { return (uint32_t)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); };
    uint32_t window = rgb(GetSysColor(COLOR_WINDOW)), workspace = rgb(GetSysColor(COLOR_APPWORKSPACE));
    // Painting may come after the window is shown, so the picture is taken up to 50 times with 100
    // ms between, about five seconds of waiting.
    for (int attempt = 0; attempt < 50 && !ok; attempt++) {
        std::vector<uint32_t> px = ARUNgrab(dc, w, h);
        int background = 0, other = 0;
        // The conditional yields one of the two counters itself, and that one is incremented.
        for (uint32_t p : px) (p == window || p == workspace ? background : other)++;
        // Both halves are needed. A frame of 800 x 600 has 480000 pixels and needs more than
        // 240000 in the background colours, which an all-black picture fails; a blank window fails
        // for want of more than 20 other pixels.
        ok = background > w * h / 2 && other > 20;
        if (!ok) Sleep(100);
    }
    ReleaseDC(hwnd, dc);
    return ok;
}

// Starts the program with the arguments and the box log; a program that gets
// ready has its window checked and closed.
ProgramRun _start(const std::string &scratch, const std::string &args, bool waitReady = true,
           PROCESS_INFORMATION *keep = nullptr)
{
    ProgramRun run;
    std::string log = TESTjoin(scratch, "boxes.log");
    // A scratch folder may serve for several starts, and boxes left over from an earlier one would
    // be counted for this run.
    DeleteFileA(log.c_str());
    PROCESS_INFORMATION pi = {};
    run.ready = ARUNlaunch(scratch, "appsvnix.exe", args, &pi);
    EXPECT_NE(nullptr, pi.hProcess) << args;
    if (!pi.hProcess) return run;
    // The caller takes over both handles: it has to end the program, wait for it and close them. A
    // program that did not get ready is waited for here even if keep is given, and *keep stays
    // untouched.
    if (run.ready && keep) {
        *keep = pi;
        return run;
    }
    if (run.ready) {
        FindWindowData d = {pi.dwProcessId, nullptr};
        for (int i = 0; i < 50 && !d.found; i++) {
            EnumWindows(_findProcessWindow, (LPARAM)&d);
            if (!d.found) Sleep(100);
        }
        run.windowOk = d.found && _checkWindow(d.found);
        // Taken before the close message goes out, while the failing window is still on the
        // screen.
        if (!run.windowOk) ARUNscreenshot(TESTjoin(scratch, "failed.png"));
        // Posted and not sent: the program closes from its own message loop, and the wait below
        // gives it time for that.
        if (d.found) PostMessageA(d.found, WM_CLOSE, 0, 0);
    }
    // Reached by both kinds of run. A program that stopped at a start-up check gets no close
    // message and has to end by itself within the 30 seconds.
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the reader did not end: " << args;
        ARUNscreenshot(TESTjoin(scratch, "failed.png"));
        TerminateProcess(pi.hProcess, 99);
        // TerminateProcess only starts the end of the process; without this wait the exit code
        // could still read as STILL_ACTIVE.
        WaitForSingleObject(pi.hProcess, 5000);
    }
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::string text = TESTreadFile(log);
    size_t at = 0;
    // Cuts the log at each CR LF. For "A\r\nB\r\n" the first line ends at 1 and the next starts at
    // 3, then at 6, the size, the loop stops. A last line without its line end runs to the end of
    // the text and is kept too.
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        run.boxes.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return run;
}

// Caption and bar as they stand in the log; _recordBox joins its two parts in the same way, so
// _box serves for both kinds of test.
const char *kTitle = "Sorvanix 2.2|";

// The box line of a start-up text.
std::string _box(const std::string &text) { return kTitle + text; }

const std::string kNoIni = "Configuration Error: SORVANIX.INI file not found. This file must exist in either the "
                           "WINDOWS directory or the executable directory.";
const std::string kNoDataDir =
    "Configuration Error: The DATA_DIR variable is not specified in the SORVANIX.INI file.";
const std::string kBadDataDir = "Configuration Error: The DATA_DIR variable in the SORVANIX.INI file is set to an "
                                "invalid directory. Verify this setting.";
// For a version.txt whose first line names something else, and for a directory that has only
// v20.txt. With neither file the answer is kNotData.
const std::string kWrongVersion = "Configuration Error: This version of Sorvanix is incompatible with the specified "
                                  "DATA directory. Sorvanix Resources 2.2 required.";
const std::string kDamaged = "Configuration Error: Certain files in the Sorvanix DATA directory are corrupted or are "
                             "missing. Please verify this directory.";
// The doubled backslashes are meant: the log holds a line break within a box as the two characters
// \n, so that one box stays on one line.
const std::string kNotData = "Configuration Error: The DATA directory set in the SORVANIX.INI is missing required "
                             "files or is incompatible with this version of Sorvanix.\\n\\nSorvanix Resources 2.2 "
                             "required.";
const std::string kNoCollection =
    "Configuration Error: The COLLECTION variable is not specified in the SORVANIX.INI file.";

// One fixture: a data directory and an INI file, each part changeable.
struct Fixture {
    // With all the defaults the reader starts, so a row that changes one part shows the effect of
    // that part alone.
    std::string version = "Sorvanix Resources 2.2\r\n"; // config\version.txt; "-" for none
    bool v20 = false;                                   // config\v20.txt
    std::string errorsIn = "ENU";                       // folder of config\ holding errors.txt; "" none
    std::string msgsIn = "ENU";
    std::string dataDir = "@";                          // "@": the fixture's data directory
    // _write creates no such folder; the runs that get ready with this default need the variable
    // to be set.
    std::string collection = "Z:\\books";
    std::string bookDbase = "";
    std::string locale = "ENU";
};

// Writes the fixture into scratch; the INI file's path.
std::string _write(const std::string &scratch, const Fixture &f)
{
    std::string data = TESTjoin(scratch, "data"), config = TESTjoin(data, "config");
    // CreateDirectoryA makes only the last level of a path, so data has to exist before config.
    CreateDirectoryA(data.c_str(), nullptr);
    CreateDirectoryA(config.c_str(), nullptr);
    if (f.version != "-") TESTwriteFile(TESTjoin(config, "version.txt"), f.version);
    if (f.v20) TESTwriteFile(TESTjoin(config, "v20.txt"), "2.0\r\n");
    for (auto [folder, name] : {std::pair{f.errorsIn, "errors.txt"}, std::pair{f.msgsIn, "msgs.txt"}}) {
        if (folder.empty()) continue;
        // Folder "x" goes beside config and not into it, just where the locale "..\x" would lead
        // from config.
        std::string dir = TESTjoin(folder == "x" ? data : config, folder);
        // For the default fixture both files share the ENU folder. The second call then finds it
        // there and fails, which does not matter.
        CreateDirectoryA(dir.c_str(), nullptr);
        TESTwriteFile(TESTjoin(dir, name), "# none\r\n");
    }
    std::string ini = TESTjoin(scratch, "sorvanix.ini");
    // An empty part still writes its key, as in "DATA_DIR=", so the rows test an empty value and
    // not a missing line. The private and public directories are only named here, not created.
    std::string body = "[svnix]\r\nDATA_DIR=" + (f.dataDir == "@" ? data : f.dataDir) + "\r\nCOLLECTION=" +
                       f.collection + "\r\nBOOK_DBASE=" + f.bookDbase + "\r\nPRIVATE_DIR=" +
                       TESTjoin(scratch, "private") + "\r\nPUBLIC_DIR=" + TESTjoin(scratch, "public") +
                       "\r\nLOCALE=" + f.locale + "\r\n" +
                       // The runs end by closing the frame: without asking (exit
                       // confirmation is the collection window tests').
                       "[General Preferences]\r\nConfirm Exit=1\r\n";
    TESTwriteFile(ini, body);
    return ini;
}

TEST(ShellStartup, ChecksStopWithTheirBoxOrTheReaderRuns)
{
    std::string longDir = TESTscratchDir("shell-long");
    // Ends with the first path longer than 127 characters. Each level is really created, which
    // leaves the length as the reason for the refusal.
    while (longDir.size() <= 127) {
        longDir = TESTjoin(longDir, "deeper-folder");
        CreateDirectoryA(longDir.c_str(), nullptr);
    }
    // A path that exists but is a plain file, for the row that needs something other than a
    // directory.
    std::string fileAsDir = TESTjoin(TESTscratchDir("shell-file"), "plain.txt");
    TESTwriteFile(fileAsDir, "x");

    struct Row {
        const char *name;
        Fixture f;
        std::string args; // "@" for "-ini <the fixture's INI>"
        // The words "errors" and "msgs" stand for a text that names the scratch folder and can be
        // put together only in the loop.
        std::string box;  // expected box line, "" for none
        bool ready;       // the context and the main window were made
    };
    // Makes a default fixture and applies one change to it, so that a row shows only what differs.
    auto with = [](auto change) {
        Fixture f;
        change(f);
        return f;
    };
    // Each name also names the scratch folder, so it has to be unique and fit for a file name. The
    // option is matched by case: "-INI" is not taken as "-ini", and the reader finds no INI file.
    // The version text must be the first line and match by case, but its line end is optional and
    // "VERSION=" may precede it.
    std::vector<Row> rows = {
        {"no-ini", {}, "", _box(kNoIni), false},
        {"ini-missing", {}, "-ini Z:\\nonexistent\\sorvanix.ini", _box(kNoIni), false},
        {"ini-capitals", {}, "-INI @", _box(kNoIni), false},
        {"ini-empty-argument", {}, "-ini \"\"", _box(kNoIni), false},
        {"data-dir-empty", with([](Fixture &f) { f.dataDir = ""; }), "@", _box(kNoDataDir), false},
        {"data-dir-file", with([&](Fixture &f) { f.dataDir = fileAsDir; }), "@", _box(kBadDataDir), false},
        {"data-dir-too-long", with([&](Fixture &f) { f.dataDir = longDir; }), "@", _box(kBadDataDir), false},
        {"version-crlf", {}, "@", "", true},
        {"version-lf", with([](Fixture &f) { f.version = "Sorvanix Resources 2.2\n"; }), "@", "", true},
        {"version-no-end", with([](Fixture &f) { f.version = "Sorvanix Resources 2.2"; }), "@", "", true},
        {"version-key", with([](Fixture &f) { f.version = "VERSION=Sorvanix Resources 2.2\n"; }), "@", "", true},
        {"version-other", with([](Fixture &f) { f.version = "Sorvanix Resources 2.0\r\n"; }), "@",
         _box(kWrongVersion), false},
        {"version-case", with([](Fixture &f) { f.version = "sorvanix resources 2.2\r\n"; }), "@",
         _box(kWrongVersion), false},
        {"version-empty-line", with([](Fixture &f) { f.version = "\r\nSorvanix Resources 2.2\r\n"; }), "@",
         _box(kDamaged), false},
        {"version-empty-file", with([](Fixture &f) { f.version = ""; }), "@", _box(kDamaged), false},
        {"only-v20", with([](Fixture &f) { f.version = "-"; f.v20 = true; }), "@", _box(kWrongVersion), false},
        {"no-version", with([](Fixture &f) { f.version = "-"; }), "@", _box(kNotData), false},
        {"no-collection", with([](Fixture &f) { f.collection = ""; }), "@", _box(kNoCollection), false},
        {"book-dbase-only", with([](Fixture &f) { f.collection = ""; f.bookDbase = "Z:\\books"; }), "@", "",
         true},
        {"errors-in-c", with([](Fixture &f) { f.errorsIn = "c"; }), "@", "", true},
        {"errors-nowhere", with([](Fixture &f) { f.errorsIn = ""; }), "@", "errors", false},
        {"msgs-in-c", with([](Fixture &f) { f.msgsIn = "c"; }), "@", "", true},
        {"msgs-nowhere", with([](Fixture &f) { f.msgsIn = ""; }), "@", "msgs", false},
        // A locale that would climb out of config\ counts as absent: the
        // default locale's files are looked for, not data\x\.
        {"locale-climbs", with([](Fixture &f) { f.locale = "..\\x"; f.errorsIn = "x"; f.msgsIn = "x"; }), "@",
         "errors", false},
    };
    for (const Row &r : rows) {
        std::string scratch = TESTscratchDir(std::string("shell-") + r.name);
        std::string ini = _write(scratch, r.f);
        std::string args = r.args;
        size_t at = args.find('@');
        // A bare "@" is at position 0 and gets "-ini " put before the path. In "-INI @" it is at
        // 5, so the text before it is kept as the row spells it.
        if (at != std::string::npos) args = args.substr(0, at) + (at ? "" : "-ini ") + ini;
        ProgramRun run = _start(scratch, args);
        std::string data = TESTjoin(scratch, "data");
        std::string want = r.box;
        // The box names the folder c, whatever the locale says, because that is where the default
        // files are looked for.
        if (want == "errors" || want == "msgs")
            want = _box("Configuration Error: Unable to find default " +
                        std::string(want == "errors" ? "errors" : "messages") + " file:\\n   " + data +
                        "\\config\\c\\" + want + ".txt.");
        // A refused configuration ends with 0 as well; only the box and ready tell it from a
        // normal run.
        EXPECT_EQ(0u, run.exitCode) << r.name;
        EXPECT_EQ(r.ready, run.ready) << r.name;
        if (r.ready) {
            EXPECT_TRUE(run.windowOk) << r.name << ": see " << scratch << "\\failed.png";
        }
        std::vector<std::string> boxes;
        if (!want.empty()) boxes.push_back(want);
        // The whole list is compared, so an additional box fails a row just as a missing one does.
        EXPECT_EQ(boxes, run.boxes) << r.name;
    }
}

TEST(ShellStartup, SecondInstanceIsRefusedBeforeReadingAnything)
{
    // Two folders, so that each program has its own box log.
    std::string first = TESTscratchDir("shell-first"), second = TESTscratchDir("shell-second");
    PROCESS_INFORMATION pi = {};
    // Passing pi leaves the first program running when _start returns, which the second start
    // depends on.
    ProgramRun a = _start(first, "-ini " + _write(first, {}), true, &pi);
    ASSERT_TRUE(a.ready);
    // The second start names a missing INI file: were it read, box 16 would show.
    ProgramRun b = _start(second, "-ini Z:\\nonexistent\\sorvanix.ini");
    EXPECT_EQ(1u, b.exitCode);
    EXPECT_FALSE(b.ready);
    EXPECT_EQ(std::vector<std::string>{_box("A version of the Sorvanix Browser is already running.")}, b.boxes);
    // The first still runs and ends normally; afterwards a new start is allowed.
    FindWindowData d = {pi.dwProcessId, nullptr};
    for (int i = 0; i < 50 && !d.found; i++) {
        EnumWindows(_findProcessWindow, (LPARAM)&d);
        if (!d.found) Sleep(100);
    }
    ASSERT_NE(nullptr, d.found);
    PostMessageA(d.found, WM_CLOSE, 0, 0);
    // The process has to be gone before the last start below, or that one would be refused too.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    // Starts at 99 so that a failed query cannot pass for the expected 0.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    ProgramRun c = _start(first, "-ini " + TESTjoin(first, "sorvanix.ini"));
    EXPECT_TRUE(c.ready);
    EXPECT_TRUE(c.boxes.empty());
}

// Filled by _recordBox and shared by the whole file, so a test empties it before installing the
// callback.
std::vector<std::string> _shown;
// Answers IDOK at once in place of a real box, which would hold up the test until somebody pressed
// a button.
int _recordBox(void *, const char *text, const char *caption, unsigned)
{
    _shown.push_back(std::string(caption) + "|" + text);
    return IDOK;
}

TEST(ShellInProcess, APreviousInstanceHandleIsRefused)
{
    _shown.clear();
    OSsetMessageBox(_recordBox);
    // Win32 passes NULL as the previous instance, so a second process cannot show this case. The
    // handle needs only to be non-NULL, and the module's own will do. The result 1 equals the exit
    // code of a refused second program.
    EXPECT_EQ(1, SHELLrun(GetModuleHandleA(nullptr), (HINSTANCE)GetModuleHandleA(nullptr), "", 1));
    OSsetMessageBox(nullptr);
    EXPECT_EQ(std::vector<std::string>{_box("A version of the Sorvanix Browser is already running.")}, _shown);
}

TEST(ShellInProcess, CommandLinesSplitAsProgramLaunchDoes)
{
    // Runs of blanks separate words, quotes keep blanks inside one, and "" is an empty word of its
    // own. A backslash before a quote makes the quote part of the word, so a\"b gives a"b; the
    // other backslashes stay, as in the path.
    struct {
        const char *line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  -ini   a.ini ", {"-ini", "a.ini"}},
        {"-ini \"C:\\My Files\\s.ini\"", {"-ini", "C:\\My Files\\s.ini"}},
        {"-ini \"\"", {"-ini", ""}},
        {"a\\\"b c", {"a\"b", "c"}},
    };
    for (auto &c : cases) {
        char words[3][260];
        int n = SHELLsplitWords(c.line, words, 3);
        // Builds one string from each of the first n buffers, reading up to its terminator; the
        // buffers after them hold nothing defined.
        std::vector<std::string> got(words, words + n);
        EXPECT_EQ(c.words, got) << c.line;
    }
}

int _reports6260;
// Counts only the report about the missing data directory; reports with other numbers pass without
// being counted.
intptr_t _countReports(_SXLCONTEXT *, intptr_t, intptr_t, intptr_t number, intptr_t, intptr_t)
{
    if (number == SXL_ERR_NO_DATA_DIR) _reports6260++;
    return 0;
}

TEST(ShellInProcess, ServerWithoutDirectoriesUsesTmpOnTheCurrentDrive)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    RemoveDirectoryA("C:\\TMP"); // only when empty: a left-over one still counts below
    _reports6260 = 0;
    // Installed before the context exists, because the report is made while the context is being
    // created.
    SXLSETERRCALLBACK(nullptr, _countReports, 0);
    _SXLCONTEXT *c = SXLNEWCONTEXTSERVER(nullptr, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("\\TMP", c->dataDir);
    EXPECT_STREQ("\\TMP", c->privateDir);
    EXPECT_STREQ("\\TMP", c->publicDir);
    // Three directories are missing, yet this error is reported once.
    EXPECT_EQ(1, _reports6260);
    DWORD attr = GetFileAttributesA("C:\\TMP");
    EXPECT_TRUE(attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY));
    SXLDESTROYCONTEXT(c);
    SXLSETERRCALLBACK(nullptr, nullptr, 0);
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    SetCurrentDirectoryA(cwd);
}

} // namespace
