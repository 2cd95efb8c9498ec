// The window layer's context: instances, device context, language library,
// message loop, busy cursor and splash window.
#include "winframe/pg.h"

#include <cstring>
#include <new>

#include "core/err.h"
#include "core/os.h"
#include "core/str.h"
#include "winframe/papp.h"
#include "winframe/plib.h"
#include "winframe/pstatus.h"
#include "winframe/ptext.h"

// Millimetres per point of 1/72.27 inch.
static const double _pgMmPerPoint = 0.3514598;

PgCaches::~PgCaches() {}

// A NULL text gives NULL without a report; running out of memory is reported to err and also gives
// NULL, so construction goes on. The copy is freed with OSfree in ~Pg.
static char *_pgCopy(Err *err, const char *text, const char *what)
{
    if (!text) return nullptr;
    char *copy = STRdup(text);
    if (!copy) ERRreport(err, PG_ERR_MEMORY, what);
    return copy;
}

// The order counts: err must exist before _pgCopy can report to it, dc before _readResolution, and
// instanceName before the library is looked up. If no library loads, resourceInstance remains the
// program itself.
Pg::Pg(const char *instance, const char *klass, HINSTANCE program, HINSTANCE previous, const char *, int, int)
    : programInstance(program ? program : GetModuleHandleA(nullptr)), previousInstance(previous)
{
    resourceInstance = programInstance;
    err = ERRnew("Pg");
    instanceName = _pgCopy(err, instance, "Pg class instance name");
    className = _pgCopy(err, klass, "Pg class name");
    dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    flags = PG_OWNS_DC;
    mapMode = MM_TEXT;
    _readResolution();
    // The first context made lends its device context to the text code as the screen's; later ones
    // leave it in place.
    if (dc && !PtextScreenDC()) PtextSetScreenDC(dc);
    loadResourceLibrary();
}

// Without PG_OWNS_DC in flags the destructor leaves the printer's device context to the caller.
Pg::Pg(HDC printer, int printerMapMode) : programInstance(GetModuleHandleA(nullptr))
{
    resourceInstance = programInstance;
    err = ERRnew("Pg");
    dc = printer;
    mapMode = printerMapMode;
    flags = PG_PRINTER;
    _readResolution();
    loadResourceLibrary(); // loads nothing: a printer's context has no instance name
}

Pg *Pg::createForPrinter(HDC printer, int printerMapMode)
{
    return new (std::nothrow) Pg(printer, printerMapMode);
}

Pg::~Pg()
{
    // The caches go first, while the error record, the device context and the resource library
    // still exist.
    delete caches;
    caches = nullptr;
    // OSfree counts every call: free only what is held.
    for (char *p : {instanceName, className, dataDir, resourcePath})
        if (p) OSfree(p);
    ERRdestroy(err);
    if (splash) DestroyWindow(splash);
    if ((flags & PG_OWNS_DC) && dc) {
        // The text code must let go of this context before it is deleted, but only if it is still
        // using this one.
        if (PtextScreenDC() == dc) PtextSetScreenDC(nullptr);
        DeleteDC(dc);
    }
    if (resourceInstance && resourceInstance != programInstance) FreeLibrary(resourceInstance);
}

void Pg::_readResolution()
{
    if (!dc) return;
    screenWidth = GetDeviceCaps(dc, HORZRES);
    screenHeight = GetDeviceCaps(dc, VERTRES);
    colorBits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    int hsize = GetDeviceCaps(dc, HORZSIZE), vsize = GetDeviceCaps(dc, VERTSIZE);
    // Pixels per millimetre times millimetres per point: 1920 pixels across 508 mm give about
    // 1.33. A device that reports no size gets 0, so users of the value must not divide by it
    // unchecked.
    pixelsPerPointX = hsize > 0 ? (double)screenWidth / hsize * _pgMmPerPoint : 0;
    pixelsPerPointY = vsize > 0 ? (double)screenHeight / vsize * _pgMmPerPoint : 0;
}

// ---- Resources ------------------------------------------------------------------

bool Pg::loadResourceLibrary()
{
    if (!instanceName) return false;
    char path[PLIB_PATH_SIZE];
    if (!PLIBfind(instanceName, path)) return false;
    // As a data file: the library's resources serve, none of its code runs.
    HINSTANCE lib = (HINSTANCE)LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!lib) return false;
    // The path is copied before anything is replaced, so a failure at any step leaves the previous
    // library and its path in use together.
    char *copy = STRdup(path);
    if (!copy) {
        FreeLibrary(lib);
        return false;
    }
    if (resourceInstance && resourceInstance != programInstance) FreeLibrary(resourceInstance);
    if (resourcePath) OSfree(resourcePath);
    resourceInstance = lib;
    resourcePath = copy;
    return true;
}

// The buffer is emptied first, so a string that is not found reads as an empty text. The result is
// the number of characters without the NUL, 0 on failure.
int Pg::loadString(uint32_t id, char *buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    return LoadStringA(resourceInstance, (UINT)id, buffer, size);
}

char *Pg::resourceFileName() const
{
    char *name = (char *)OScalloc(257);
    if (!name) return nullptr;
    // A library loaded as a data file has no module name: keep the path it was loaded from.
    if (resourcePath) {
        // At most 256 characters are copied into 257 bytes, leaving the last byte for the NUL. The
        // caller frees the name with OSfree.
        strncpy(name, resourcePath, 256);
        return name;
    }
    if (GetModuleFileNameA(resourceInstance, name, 257) == 0) {
        OSfree(name);
        return nullptr;
    }
    return name;
}

// Values from 0 to 32 count as no window. setFrameWindows stores NULL for them, so the message
// loop need only test for NULL.
static bool _pgNone(HWND w)
{
    return (uintptr_t)w <= 32;
}

void Pg::setFrameWindows(HWND frame, HWND client)
{
    frameWindow = _pgNone(frame) ? nullptr : frame;
    mdiClient = _pgNone(client) ? nullptr : client;
    // The accelerators come from the program, not from the language library. Without such a table
    // accel is NULL and processMessage skips that step.
    accel = LoadAcceleratorsA(programInstance, PG_ACCEL_NAME);
}

// Keeps a copy. The old one is freed first, so path must not point into it.
void Pg::setDataDir(const char *path)
{
    if (dataDir) OSfree(dataDir);
    dataDir = path ? STRdup(path) : nullptr;
}

// ---- The message loop -------------------------------------------------------------

void Pg::setActiveDialog(HWND dialog)
{
    // Only the handle is kept; _pgDialogTakes checks it with IsWindow before use, so a dialog
    // already destroyed is passed over.
    activeDialog = dialog;
}

// The active modeless dialog's turn: true when it took the message.
static bool _pgDialogTakes(HWND dialog, MSG *msg)
{
    return dialog && IsWindow(dialog) && IsDialogMessageA(dialog, msg);
}

// Waits for one message and offers it to the dialog, the MDI keys and the accelerators in turn.
// Whoever takes it ends the turn, so a key used as a shortcut does not also arrive as a character.
// False ends messageLoop.
bool Pg::processMessage()
{
    MSG msg;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // 0 is WM_QUIT; -1 is a failure, after which the record holds nothing.
    if (got == 0 || got == -1) return false;
    if (_pgDialogTakes(activeDialog, &msg)) return true;
    if (mdiClient && TranslateMDISysAccel(mdiClient, &msg)) return true;
    if (accel && mdiClient && TranslateAcceleratorA(frameWindow, accel, &msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

int Pg::messageLoop()
{
    while (processMessage()) {
    }
    return 0;
}

// Empties the queue without waiting. Unlike processMessage it does not try the MDI keys or
// accelerators.
int Pg::processPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave the quit to the main loop, which would never see it otherwise.
            PostQuitMessage((int)msg.wParam);
            // Returning at once is necessary: another turn of the loop would fetch the quit just
            // posted, again and again.
            return 0;
        }
        if (_pgDialogTakes(activeDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

// ---- Busy cursor, beeps -------------------------------------------------------------

HCURSOR Pg::beginWait()
{
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // Waits may nest: with two beginWait calls the first endWait brings the count to 1 and keeps
    // the hourglass, and the second restores the arrow.
    busyCount++;
    return previous;
}

void Pg::endWait()
{
    if (busyCount <= 0) return;
    if (--busyCount == 0) SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

static void (*_pgBeepFn)(UINT) = nullptr;

void PgSetBeepSeam(void (*beep)(UINT type))
{
    _pgBeepFn = beep;
}

void Pg::beep(int32_t count)
{
    // Only the low 16 bits count: 65537 beeps once.
    for (int i = 0; i < (count & 0xFFFF); i++) {
        if (_pgBeepFn)
            _pgBeepFn(0);
        else
            MessageBeep(0);
    }
}

// ---- Splash ---------------------------------------------------------------------------

static INT_PTR CALLBACK _pgSplashProc(HWND w, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_LBUTTONDOWN) {
        // The splash is hidden and not destroyed, so showSplash can show the same window again.
        ShowWindow(w, SW_HIDE);
        return TRUE;
    }
    if (message == WM_TIMER && wParam == PG_SPLASH_TIMER) {
        // A window timer repeats until killed, and one tick is enough here.
        KillTimer(w, PG_SPLASH_TIMER);
        ShowWindow(w, SW_HIDE);
        return TRUE;
    }
    return FALSE;
}

UINT_PTR Pg::showSplash(int32_t seconds)
{
    if (!splash) {
        WNDCLASSA wc;
        // The class is registered once per program; a second Pg finds it already there.
        if (!GetClassInfoA(programInstance, PG_SPLASH_CLASS, &wc)) {
            memset(&wc, 0, sizeof wc);
            wc.style = CS_VREDRAW | CS_HREDRAW;
            // The dialog manager's procedure, so the dialog procedure sees the
            // click and the timer.
            wc.lpfnWndProc = DefDlgProcA;
            wc.cbWndExtra = DLGWINDOWEXTRA;
            wc.hInstance = programInstance;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = PG_SPLASH_CLASS;
            RegisterClassA(&wc);
        }
        // The dialog template bears the instance name; without a name or template there is no
        // splash and the result is 0.
        if (instanceName) splash = CreateDialogParamA(programInstance, instanceName, nullptr, _pgSplashProc, 0);
        if (!splash) return 0;
    }
    ShowWindow(splash, SW_SHOWNORMAL);
    // Handles what is queued and then paints at once, so the splash is visible before the caller
    // goes on with its work.
    processPending();
    UpdateWindow(splash);
    if (seconds <= 0) return 0;
    // The whole interval: no cut to 16 bits.
    uint64_t ms = (uint64_t)seconds * 1000u;
    // The product is formed in 64 bits and then capped: 3 seconds give 3000, while 3,000,000
    // seconds would exceed the timer's maximum.
    if (ms > USER_TIMER_MAXIMUM) ms = USER_TIMER_MAXIMUM;
    return SetTimer(splash, PG_SPLASH_TIMER, (UINT)ms, nullptr);
}

int Pg::hideSplash()
{
    if (splash) {
        ShowWindow(splash, SW_HIDE);
        processPending();
    }
    return 0;
}

static void _pgSplashBoxDone(PappDialog *box, intptr_t)
{
    delete box;
}

int Pg::showSplashBox(HWND owner)
{
    if (!owner) return P_ERR_ARGUMENT;
    const PappMakers *makers = PappGetMakers();
    if (!makers || !makers->about) return P_ERR_ARGUMENT;
    int status = 0;
    PappDialog *box = makers->about(&status, this, owner, true, className);
    if (!box) return P_ERR_MEMORY;
    if (status != 0) {
        delete box;
        return status;
    }
    // Once show has returned 0 the box belongs to this callback, which deletes it when done. On
    // any other status it is deleted here.
    box->onDone = _pgSplashBoxDone;
    box->doneData = 0;
    status = box->show();
    if (status != 0) delete box;
    return status;
}

void Pg::noteSelection() {}
void Pg::takeText(const char *, int32_t) {}
void Pg::setHelpCallback(void *, void *) {}
