// The window layer's context: program and resource instances, the display
// (or a printer's) device context and its resolution, the frame and MDI
// client windows, the accelerators, the active modeless dialog, the busy
// cursor, the splash window, the settings store, the data directory and the
// caches of the drawing layer. It loads the language resource library, which
// supplies every string, menu, dialog and bitmap of the interface, and runs
// the message loop.
#pragma once

#include <windows.h>

#include <cstdint>

#include "winframe/pcatalog.h"

struct Err;

// The drawing layer's caches (numbered texts, named data, bitmaps) live in
// one object the context owns and deletes.
class PgCaches {
public:
    virtual ~PgCaches();
};

enum {
    PG_OWNS_DC = 0x1,   // the device context is deleted with the context
    PG_PRINTER = 0x2,   // a printer's context
    PG_SPLASH_TIMER = 83,
    PG_ACCEL_NAME_MAX = 63, // characters of an accelerator table's name
    PG_ERR_MEMORY = 8000 // a copy that could not be made; the argument names what it was for
};

// The accelerator table of the program instance.
#define PG_ACCEL_NAME "Svnix_Accel"
// The class of the splash window.
#define PG_SPLASH_CLASS "ABOUT"

// Invariants: `resourceInstance` is the language library (loaded as a data
// file from `resourcePath`) or `programInstance`; the library is freed only
// when the two differ. `busyCount` >= 0: the hourglass shows while it is
// above 0. `dc` belongs to the context only with PG_OWNS_DC.
class Pg : public PstringSource {
public:
    int32_t busyCount = 0;
    HWND frameWindow = nullptr;
    HWND mdiClient = nullptr;
    HINSTANCE programInstance = nullptr;
    HINSTANCE resourceInstance = nullptr;
    HINSTANCE previousInstance = nullptr;
    HACCEL accel = nullptr;
    HDC dc = nullptr;
    int mapMode = MM_TEXT;
    HWND splash = nullptr;
    double pixelsPerPointX = 0, pixelsPerPointY = 0; // device pixels per point of 1/72.27 inch
    PgCaches *caches = nullptr;  // owned; made by the drawing layer on first use
    void *settings = nullptr;    // the settings store, set by the MDI frame
    HWND activeDialog = nullptr; // the active modeless dialog, kept by the dialog base
    Err *err = nullptr;          // named "Pg"
    char *instanceName = nullptr; // e.g. "svnix"
    char *className = nullptr;
    char *dataDir = nullptr;
    char *resourcePath = nullptr; // the language library that was loaded, or NULL
    int32_t screenWidth = 0, screenHeight = 0, colorBits = 0;
    uint32_t flags = 0;

    // The display context: copies the names (error 8000 when a copy cannot be
    // made; the context stays usable), opens an information context on the
    // display, reads its resolution and loads the language library. Command
    // line, show command and flag are not used.
    Pg(const char *instanceName, const char *className, HINSTANCE program, HINSTANCE previous,
       const char *commandLine, int showCommand, int flag);
    // A printer's context on the caller's device context (never deleted here);
    // the program's own resources serve it.
    Pg(HDC printer, int mapMode);
    static Pg *createForPrinter(HDC printer, int mapMode);
    virtual ~Pg();
    Pg(const Pg &) = delete;
    Pg &operator=(const Pg &) = delete;

    // Looks for the language library (PLIBfind) and loads it as a data file:
    // none of its code runs. Nothing without an instance name; when none is
    // found the program's own resources serve. True when one was loaded.
    bool loadResourceLibrary();
    // Stores the frame and MDI client (a value of 32 or less counts as none)
    // and loads the program instance's accelerators "Svnix_Accel".
    void setFrameWindows(HWND frame, HWND client);
    // Keeps a copy of the data directory (the BITMAPS folder is below it).
    void setDataDir(const char *path);
    // A new 257-byte block (OSfree) with the path of the resource instance:
    // the language library's as it was loaded, else the program's; NULL on failure.
    char *resourceFileName() const;

    // Runs processMessage until it returns false; 0.
    int messageLoop();
    // One step of the loop: false for WM_QUIT or a failed GetMessage; the
    // active modeless dialog, the MDI system keys and the accelerators come
    // before TranslateMessage and DispatchMessage.
    bool processMessage();
    // Handles every message already queued (the active modeless dialog gets
    // its keys first) and returns 0 when the queue is empty.
    int processPending();
    // The named-data store of the context's caches (the drawing layer's,
    // PGCACHEputNamedData and its siblings): put keeps a copy of length
    // bytes (false when memory runs out); get gives a new copy of length + 1
    // bytes (OSfree) ending in 0, false without the name; remove drops it.
    bool putNamedData(const char *name, const void *data, uint32_t length);
    bool getNamedData(const char *name, void **data, uint32_t *length);
    void removeNamedData(const char *name);
    // The modeless dialog whose keyboard messages the loop hands to it (NULL: none).
    void setActiveDialog(HWND dialog);

    // The hourglass on (nesting); the previous cursor.
    HCURSOR beginWait();
    // One level off; the arrow again when the last level ends.
    void endWait();
    // MessageBeep(0) count times (low 16 bits), through the beep seam.
    void beep(int32_t count);

    // Shows the splash dialog (template named by the instance name, from the
    // program instance) and, with seconds above 0, starts timer 83; a click
    // or the timer hides it. The SetTimer result, 0 without a timer.
    UINT_PTR showSplash(int32_t seconds);
    // Hides the splash when it exists; 0.
    int hideSplash();
    // The about box in its splash form, modeless, deleted when it closes. 0,
    // 2 without an owner or without an about-box maker, or the box's status.
    int showSplashBox(HWND owner);

    void noteSelection();
    void takeText(const char *text, int32_t length);
    void setHelpCallback(void *context, void *callback);

    // LoadString on the resource instance.
    int loadString(uint32_t id, char *buffer, int size) override;

private:
    void _readResolution();
};

// The call Pg::beep makes for each beep (tests count them; NULL: MessageBeep).
void PgSetBeepSeam(void (*beep)(UINT type));
