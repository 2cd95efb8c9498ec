/*
 * Starts programs of the build in a scratch folder and works them from outside, through window
 * messages, reads of their memory and copies of the screen. A launch passes its file names through
 * the environment and then polls for the ready file. ArunReader ties this together: start() writes
 * the INI file, waits for an earlier reader to go, launches and finds the frame, and stop() or the
 * destructor ends the process. The other process draws and answers in its own time, so a test that
 * acts on it has to use the wait functions before it looks at the result.
 */
#include "tests/support/apprun.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/png.h"
#include "tests/support/testenv.h"
#include "winframe/ctl.h"

namespace {

enum { kStartAttempts = 3, kStartRetryMs = 500 };

bool _exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// True while a reader of this session runs (its single-instance mutex exists).
bool _readerMutexHeld()
{
    // OpenMutex finds an existing mutex and never creates one, so asking cannot make the test
    // itself the holder. The handle is closed at once because a named mutex lives as long as any
    // handle to it is open.
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "SvnixReaderRunning");
    if (!m) return false;
    CloseHandle(m);
    return true;
}

// The enumeration callbacks are lambdas without captures, as Windows needs plain function
// pointers. What they need and what they find travels through the LPARAM in this record.
struct Walk {
    DWORD pid;
    std::vector<HWND> found;
};

// The MDI children of every top-level window of the process.
std::vector<HWND> _mdi(DWORD processId)
{
    Walk walk = {processId, {}};
    EnumWindows(
        [](HWND top, LPARAM data) -> BOOL {
            Walk *w = (Walk *)data;
            DWORD pid = 0;
            GetWindowThreadProcessId(top, &pid);
            if (pid != w->pid) return TRUE;
            // EnumChildWindows visits descendants at every depth. The class test on the direct
            // parent keeps the MDI children and drops the controls inside them.
            EnumChildWindows(
                top,
                [](HWND child, LPARAM data) -> BOOL {
                    char cls[64] = "";
                    GetClassNameA(GetParent(child), cls, sizeof cls);
                    if (lstrcmpiA(cls, "MDIClient") == 0) ((Walk *)data)->found.push_back(child);
                    return TRUE;
                },
                data);
            return TRUE;
        },
        (LPARAM)&walk);
    return walk.found;
}

// Copies a NUL-terminated string out of another process in blocks of 64 bytes. A text of 100
// characters takes two reads: 64 characters without a NUL, then 36 and the NUL, which ends the
// loop. A null pointer gives an empty string, a failed read ends the text where it is, and the
// length check stops a string without an end at 4096.
std::string _remoteText(HANDLE process, const char *at)
{
    std::string out;
    char buf[64];
    while (at && out.size() < 4096) {
        SIZE_T n = 0;
        if (!ReadProcessMemory(process, at, buf, sizeof buf, &n) || !n) break;
        size_t len = strnlen(buf, n);
        out.append(buf, len);
        if (len < n) break;
        at += n;
    }
    return out;
}

} // namespace

bool ARUNlaunch(const std::string &scratch, const std::string &program, const std::string &args,
                PROCESS_INFORMATION *pi)
{
    std::string ready = TESTjoin(scratch, "ready");
    // A ready file left by an earlier start in the same scratch folder would end the wait below
    // before the program is up.
    DeleteFileA(ready.c_str());
    // The child gets a copy of this process's environment when it is created, so the variables are
    // set just for the start. They are removed again below so that programs started later do not
    // inherit them.
    SetEnvironmentVariableA("SVNIX_MESSAGEBOX_LOG", TESTjoin(scratch, "boxes.log").c_str());
    SetEnvironmentVariableA("SVNIX_READY_FILE", ready.c_str());
    std::string cmd = "\"" + TESTprogramDir() + "\\" + program + "\" " + args;
    // CreateProcess takes a writable command line, so the text is copied into a buffer with its
    // own closing NUL.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // A start the system refuses says nothing of the program: under a loaded
    // Wine it is asked again, a few times, and each refusal named.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < kStartAttempts && !started; attempt++) {
        started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi);
        if (!started) {
            fprintf(stderr, "CreateProcess of %s refused (error %lu), attempt %d of %d\n", program.c_str(),
                    (unsigned long)GetLastError(), attempt + 1, kStartAttempts);
            Sleep(kStartRetryMs);
        }
    }
    SetEnvironmentVariableA("SVNIX_MESSAGEBOX_LOG", nullptr);
    SetEnvironmentVariableA("SVNIX_READY_FILE", nullptr);
    if (!started) return false;
    // 300 rounds of 100 ms make the 30 seconds. Waiting on the process serves as the pause and
    // also notices at once when the program ends. When this loop gives false the handles in pi are
    // still open, and the caller has to pass them to ARUNfinish.
    for (int i = 0; i < 300; i++) {
        if (_exists(ready)) return true;
        if (WaitForSingleObject(pi->hProcess, 100) == WAIT_OBJECT_0) return false;
    }
    return false;
}

int ARUNfinish(PROCESS_INFORMATION *pi, DWORD ms)
{
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(pi->hProcess, ms) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi->hProcess, &code);
    } else {
        TerminateProcess(pi->hProcess, 99);
        // TerminateProcess only asks for the end and returns. The wait lets the process really go,
        // so that its files and its mutex are free for the next test.
        WaitForSingleObject(pi->hProcess, 5000);
    }
    // Both handles are closed here but pi keeps their old values, so it must not be used for a
    // process again.
    CloseHandle(pi->hProcess);
    CloseHandle(pi->hThread);
    return (int)code;
}

std::string ARUNtext(HWND w)
{
    char title[512] = "";
    GetWindowTextA(w, title, sizeof title);
    return title;
}

std::string ARUNcontrolText(HWND w)
{
    char text[1024] = "";
    DWORD_PTR n = 0;
    // The timeout keeps a hung program from blocking the test for good. A control that does not
    // answer within 5 seconds gives an empty string, the same as an empty control.
    if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &n)) return "";
    return std::string(text, n < sizeof text ? n : 0);
}

std::vector<std::string> ARUNmdiChildren(DWORD processId)
{
    std::vector<std::string> titles;
    for (HWND w : _mdi(processId)) titles.push_back(ARUNtext(w));
    return titles;
}

size_t ARUNcount(const std::vector<std::string> &titles, const std::string &title)
{
    size_t n = 0;
    for (const std::string &t : titles) n += t == title;
    return n;
}

std::vector<ArunWindow> ARUNtopWindows(DWORD processId)
{
    struct Walk {
        DWORD pid;
        std::vector<ArunWindow> out;
    } walk = {processId, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            Walk *k = (Walk *)p;
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner != k->pid || !IsWindowVisible(w)) return TRUE;
            char cls[128] = "", title[256] = "";
            GetClassNameA(w, cls, sizeof cls);
            GetWindowTextA(w, title, sizeof title);
            k->out.push_back({w, cls, title});
            return TRUE;
        },
        (LPARAM)&walk);
    return walk.out;
}

HWND ARUNtopWindow(DWORD processId, const std::string &title)
{
    struct Find {
        DWORD pid;
        const std::string *title;
        HWND found;
    } f = {processId, &title, nullptr};
    EnumWindows(
        [](HWND top, LPARAM data) -> BOOL {
            Find *f = (Find *)data;
            DWORD pid = 0;
            GetWindowThreadProcessId(top, &pid);
            // The whole title must match, and hidden windows are passed over. Returning FALSE
            // below ends the enumeration at the first match.
            if (pid != f->pid || !IsWindowVisible(top) || ARUNtext(top) != *f->title) return TRUE;
            f->found = top;
            return FALSE;
        },
        (LPARAM)&f);
    return f.found;
}

HWND ARUNmdiChild(DWORD processId, const std::string &prefix)
{
    // compare() copes with titles shorter than the prefix, and an empty prefix matches the first
    // child.
    for (HWND w : _mdi(processId))
        if (ARUNtext(w).compare(0, prefix.size(), prefix) == 0) return w;
    return nullptr;
}

std::vector<HWND> ARUNdescendants(HWND parent, const std::string &className)
{
    struct Find {
        const std::string *cls;
        std::vector<HWND> found;
    } f = {&className, {}};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            Find *f = (Find *)data;
            char cls[64] = "";
            GetClassNameA(child, cls, sizeof cls);
            if (lstrcmpiA(cls, f->cls->c_str()) == 0) f->found.push_back(child);
            return TRUE;
        },
        (LPARAM)&f);
    return f.found;
}

bool ARUNwaitUntil(const std::function<bool()> &check, DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (check()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms. The last check catches a condition that came true while the time ran
        // out.
        if (GetTickCount() - start >= ms) return check();
        Sleep(50);
    }
}

bool ARUNwaitSteady(const std::function<std::vector<uint32_t>()> &look, const std::vector<uint32_t> *unlike, DWORD ms)
{
    std::vector<uint32_t> last = look();
    int same = 0;
    return ARUNwaitUntil(
        [&] {
            std::vector<uint32_t> now = look();
            // Counts looks equal to the one before, and a change or a match with unlike sets it
            // back to 0. For looks A, A, B, B, B the count goes 1, 0, 1, 2, and 2 means three
            // equal looks in a row. Empty results compare like any others.
            same = now == last && !(unlike && now == *unlike) ? same + 1 : 0;
            last.swap(now);
            return same >= 2;
        },
        ms);
}

std::vector<std::vector<std::string>> ARUNcolumnRows(HANDLE process, HWND list)
{
    std::vector<std::vector<std::string>> out;
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        // The item data is a pointer that means something only in the process owning the list, so
        // the record is read from there. The texts inside it are pointers of that process too and
        // need a second read. The ColRow layout here must match the one the program was built
        // with.
        LRESULT data = SendMessageA(list, LB_GETITEMDATA, (WPARAM)i, 0);
        ColRow r = {};
        SIZE_T got = 0;
        std::vector<std::string> row;
        // A record that cannot be read still gives a row, with empty texts and level -1, so row
        // numbers stay those of the list.
        bool ok = data && data != LB_ERR && ReadProcessMemory(process, (const void *)data, &r, sizeof r, &got) &&
                  got == sizeof r;
        for (int k = 0; k < CTLRULE_MAX_COLUMNS; k++) row.push_back(ok ? _remoteText(process, r.text[k]) : "");
        row.push_back(std::to_string(ok ? r.level : -1));
        out.push_back(row);
    }
    return out;
}

std::vector<uint32_t> ARUNgrab(HDC src, int w, int h)
{
    std::vector<uint32_t> out;
    HDC mem = CreateCompatibleDC(src);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so the first pixel is the top left one. At 32
    // bits a pixel the rows have no padding, and w * h values can be copied in one piece.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp && mem) {
        HGDIOBJ old = SelectObject(mem, bmp);
        if (BitBlt(mem, 0, 0, w, h, src, 0, 0, SRCCOPY)) {
            // GDI may hold drawing calls back in a batch. The flush makes sure the copy has
            // reached the bitmap before its memory is read directly.
            GdiFlush();
            out.assign((const uint32_t *)bits, (const uint32_t *)bits + (size_t)w * h);
            // The top byte carries no colour. Clearing it lets two grabs be compared value by
            // value.
            for (uint32_t &p : out) p &= 0xFFFFFF;
        }
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(mem, old);
    }
    if (bmp) DeleteObject(bmp);
    if (mem) DeleteDC(mem);
    return out;
}

std::vector<uint32_t> ARUNgrabWindow(HWND w)
{
    RECT r;
    if (!GetWindowRect(w, &r) || r.right <= r.left || r.bottom <= r.top) return {};
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    int width = r.right - r.left, height = r.bottom - r.top;
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    std::vector<uint32_t> out;
    if (mem && bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        // ARUNgrab reads from the corner 0,0, so the window's part of the screen is first moved
        // there. Whatever covers the window on the screen is copied with it.
        if (BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY)) out = ARUNgrab(mem, width, height);
        SelectObject(mem, old);
    }
    if (bmp) DeleteObject(bmp);
    if (mem) DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
}

void ARUNscreenshot(const std::string &path)
{
    HDC screen = GetDC(nullptr);
    int w = GetDeviceCaps(screen, HORZRES), h = GetDeviceCaps(screen, VERTRES);
    std::vector<uint32_t> px = ARUNgrab(screen, w, h);
    if (!px.empty()) TESTwritePng(path, w, h, px.data());
    ReleaseDC(nullptr, screen);
}

std::string ARUNoutput(const std::string &commandLine)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE rd = nullptr, wr = nullptr;
    if (!CreatePipe(&rd, &wr, &sa, 0)) return "";
    // Only the write end may pass to the child; the read end stays with this process.
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = wr;
    si.hStdError = wr;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    BOOL ok = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child has its own copy of the write end. This one must be closed before the loop below,
    // or ReadFile would never see the end of the pipe and would wait for good.
    CloseHandle(wr);
    std::string out;
    if (ok) {
        char buf[512];
        DWORD n = 0;
        while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
        WaitForSingleObject(pi.hProcess, 30000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(rd);
    return out;
}

std::map<std::string, std::string> ARUNbookqueryCounts(const std::string &libidx, const std::string &query)
{
    std::map<std::string, std::string> out;
    std::string text = ARUNoutput("\"" + TESTbinaryPath("tools/bookquery/bookquery.exe") + "\" -c \"" + libidx +
                                  "\" \"" + query + "\"");
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string l = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        char book[256];
        unsigned first, count, length;
        // A line such as "1 5 90 GUIDE" gives GUIDE the count "5". Lines without three numbers and
        // a name are skipped, a later line for the same book replaces the earlier one, and 255
        // characters leave room for the NUL in book.
        if (sscanf(l.c_str(), "%u %u %u %255s", &first, &count, &length, book) == 4) out[book] = std::to_string(count);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

std::string ARUNsampleCollection(const std::string &name)
{
    return TESTsourcePath("build/native/sample/data/" + name);
}

std::string ARUNrunIni(const std::string &scratch)
{
    std::string ini = TESTjoin(scratch, "sorvanix.ini");
    std::string priv = TESTjoin(scratch, "private"), pub = TESTjoin(scratch, "public");
    CreateDirectoryA(priv.c_str(), nullptr);
    CreateDirectoryA(pub.c_str(), nullptr);
    TESTwriteFile(ini, "[svnix]\r\nDATA_DIR=" + TESTsourcePath("sample/data") + "\r\nCOLLECTION=LinuxDoc=" +
                           ARUNsampleCollection("LinuxDoc") + ";Manuals=" + ARUNsampleCollection("Manuals") +
                           "\r\nPRIVATE_DIR=" + priv + "\r\nPUBLIC_DIR=" + pub + "\r\nLOCALE=ENU\r\n");
    return ini;
}

bool ArunReader::start(const std::string &scratchName, const std::string &book)
{
    scratch = TESTscratchDir(scratchName);
    std::string args = "-ini " + ARUNrunIni(scratch);
    if (!book.empty()) args += " -open " + book;
    // The reader refuses to start while another holds its mutex: the one an
    // earlier test ended may still be going away.
    if (!ARUNwaitUntil([] { return !_readerMutexHeld(); }, 10000))
        fprintf(stderr, "Failed wait: an earlier reader still holds its mutex after 10 s\n");
    running = ARUNlaunch(scratch, "appsvnix.exe", args, &pi);
    if (!running) {
        DWORD code = STILL_ACTIVE;
        if (pi.hProcess) GetExitCodeProcess(pi.hProcess, &code);
        if (code == STILL_ACTIVE)
            fprintf(stderr, "Failed start: the reader wrote no ready file in 30 s; boxes: %s\n", boxes().c_str());
        else
            fprintf(stderr, "Failed start: the reader ended with code %lu; boxes: %s\n", (unsigned long)code,
                    boxes().c_str());
        // With no time to wait, a reader that is still running is terminated at once. Since
        // running is false, the destructor will not touch the process again, and clearing pi drops
        // the closed handles.
        if (pi.hProcess) ARUNfinish(&pi, 0);
        pi = {};
        return false;
    }
    // The ready file may appear before the frame is visible, so the frame is polled for. If it
    // never shows, running stays true and the destructor still ends the process.
    ARUNwaitUntil([&] { return (frame = ARUNtopWindow(pi.dwProcessId, "Sorvanix")) != nullptr; }, 10000);
    if (!frame) fprintf(stderr, "Failed start: the reader is ready but shows no frame titled Sorvanix\n");
    return frame != nullptr;
}

ArunReader::~ArunReader()
{
    // The picture has to be taken before stop(), while the reader's windows are still on the
    // screen.
    if (running && ::testing::Test::HasFailure()) shot("failed.png");
    stop();
}

std::string ArunReader::children() const
{
    std::string all;
    for (const std::string &t : ARUNmdiChildren(pi.dwProcessId)) all += "[" + t + "]";
    return all;
}

void ArunReader::stop()
{
    if (!running) return;
    // Cleared first, so that a stop() in the test and the one in the destructor close the handles
    // once.
    running = false;
    // Posted and not sent, so a reader that hangs or shows a box cannot block the test. ARUNfinish
    // gives it 5 seconds to close and then terminates it.
    if (frame && IsWindow(frame)) PostMessageA(frame, WM_CLOSE, 0, 0);
    ARUNfinish(&pi, 5000);
}

// Returns before the reader has handled the command, so the caller must wait for its effect.
void ArunReader::command(int id) const { PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

std::string ArunReader::boxes() const { return TESTreadFile(TESTjoin(scratch, "boxes.log")); }

std::string ArunReader::shot(const std::string &name) const
{
    std::string path = TESTjoin(scratch, name);
    ARUNscreenshot(path);
    return path;
}

std::string ARUNddeText(HDDEDATA d)
{
    // The first call, without a buffer, gives only the size, and the second copies the data. One
    // closing NUL is taken off, and an empty reply stays an empty string.
    DWORD n = DdeGetData(d, nullptr, 0, 0);
    std::string text(n, '\0');
    DdeGetData(d, (LPBYTE)&text[0], n, 0);
    DdeFreeDataHandle(d);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}
