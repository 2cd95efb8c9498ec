// Driving the real reader from another process: starting a program of the
// build with the box log and the ready file, finding its windows, reading
// its lists and pixels, and a screenshot when a check fails (win64 only).
#pragma once
#include <windows.h>

#include <ddeml.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Starts a program of the build's bin folder with the box log and the ready
// file of scratch set; waits until the ready file appears (false: it did not
// within 30 s, or the program ended first).
bool ARUNlaunch(const std::string &scratch, const std::string &program, const std::string &args,
                PROCESS_INFORMATION *pi);

// Waits up to ms for the process to end, then ends it; its exit code, or -1
// when it had to be ended.
int ARUNfinish(PROCESS_INFORMATION *pi, DWORD ms);

// The titles of the MDI children of the process's windows (its book,
// collection and journal windows).
std::vector<std::string> ARUNmdiChildren(DWORD processId);
size_t ARUNcount(const std::vector<std::string> &titles, const std::string &title);

// A visible top-level window of a process: its class and title.
struct ArunWindow {
    HWND hwnd;
    std::string cls, title;
};
std::vector<ArunWindow> ARUNtopWindows(DWORD processId);

// The process's visible top-level window of that title, or NULL.
HWND ARUNtopWindow(DWORD processId, const std::string &title);
// The first MDI child of the process whose title starts with prefix, or NULL.
HWND ARUNmdiChild(DWORD processId, const std::string &prefix);
// The descendants of a window of a class (case-blind), in Z order.
std::vector<HWND> ARUNdescendants(HWND parent, const std::string &className);
// The window's title.
std::string ARUNtext(HWND w);
// A control's text as the control gives it (WM_GETTEXT: another process's
// edit control keeps its text out of the title the system stores).
std::string ARUNcontrolText(HWND w);

// Polls until the check holds or ms pass; the check's last answer.
bool ARUNwaitUntil(const std::function<bool()> &check, DWORD ms = 10000);
// Looks (at a window's pixels, say) until what look() gives stands unchanged
// over three looks in a row and, with `unlike`, differs from that: the reader
// has drawn what it was told. False when it did not within ms.
bool ARUNwaitSteady(const std::function<std::vector<uint32_t>()> &look, const std::vector<uint32_t> *unlike = nullptr,
                    DWORD ms = 10000);
// The text a DDE reply holds, without its closing NUL; frees the handle.
std::string ARUNddeText(HDDEDATA d);

// The rows of an owner-drawn column list of another process (its items are
// ColRow records there): the column texts, then the row's level.
std::vector<std::vector<std::string>> ARUNcolumnRows(HANDLE process, HWND list);

// The pixels (0x00RRGGBB, top row first) of a w x h area of a device context.
std::vector<uint32_t> ARUNgrab(HDC src, int w, int h);
// The pixels of a window as the screen shows it (any process's window).
std::vector<uint32_t> ARUNgrabWindow(HWND w);
// Saves the whole screen as a PNG file (for a failing window test).
void ARUNscreenshot(const std::string &path);

// Output of a win64 program started as a process (stdout and stderr).
std::string ARUNoutput(const std::string &commandLine);

// tools/bookquery's per-book hit counts of a collection query on an index
// (LIBIDX): book name -> count.
std::map<std::string, std::string> ARUNbookqueryCounts(const std::string &libidx, const std::string &query);

// The INI file scripts/run writes, in scratch: the sample data, the sample
// collections LinuxDoc and Manuals of the native tree, private and public
// folders in scratch, the English locale. Its path.
std::string ARUNrunIni(const std::string &scratch);
// The native tree's built sample collection of that name.
std::string ARUNsampleCollection(const std::string &name);

// The reader as scripts/run starts it: "-ini <that INI> -open GUIDE".
struct ArunReader {
    std::string scratch;
    PROCESS_INFORMATION pi = {};
    HWND frame = nullptr;   // the main frame, "Sorvanix"
    bool running = false;

    // A failed test leaves its screenshot in scratch\failed.png; the reader is ended.
    ~ArunReader();

    // Starts it (false when it did not get ready or shows no frame).
    bool start(const std::string &scratchName, const std::string &book = "GUIDE");
    // Ends it: the frame is closed, and the process ended if it stays.
    void stop();
    // The titles of its MDI children, each in brackets (for failure texts).
    std::string children() const;
    // A frame menu item, posted as the menu posts it.
    void command(int id) const;
    std::string boxes() const;
    // The whole screen, into scratch\name.
    std::string shot(const std::string &name) const;
};
