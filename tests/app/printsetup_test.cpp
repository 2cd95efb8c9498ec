// The printer set-up under Wine with a real CUPS printer "PDF" (cups-pdf),
// which tests/app/printsetup_test.sh makes sure of: OK in the dialog writes
// the chosen printer as WIN.INI's device line, Cancel leaves it alone.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/mainframe/appframe.h"
#include "core/os.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"
#include "winframe/pg.h"

namespace {

// Presses a button of the thread's first visible dialog from a timer that
// the dialog's own modal loop dispatches.
WPARAM _answer;
int _pressed;
std::string _captions;
BOOL CALLBACK _findDialog(HWND w, LPARAM out)
{
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    *(HWND *)out = w;
    return FALSE;
}
void CALLBACK pressButton(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), _findDialog, (LPARAM)&dialog);
    if (!dialog) return;
    KillTimer(nullptr, id);
    _pressed++;
    char caption[128] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    _captions += std::string(caption) + "|";
    PostMessageA(dialog, WM_COMMAND, _answer, 0);
}

std::string device()
{
    char buf[256] = "";
    GetProfileStringA("windows", "device", "", buf, sizeof buf);
    return buf;
}

TEST(PrinterSetup, OkStoresThePrinterAndCancelLeavesWinIni)
{
    // Wine lists the CUPS printer.
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::string buf(needed + 1, '\0');
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, (BYTE *)&buf[0], needed, &needed, &count));
    bool found = false;
    for (DWORD i = 0; i < count; i++) found |= std::string(((PRINTER_INFO_2A *)&buf[0])[i].pPrinterName) == "PDF";
    ASSERT_TRUE(found) << "no printer PDF: run through printsetup_test.sh (cups, cups-pdf)";

    std::string dir = TESTscratchDir("printsetup");
    std::string ini = TESTjoin(dir, "sorvanix.ini");
    ASSERT_TRUE(TESTwriteFile(ini, ""));
    ASSERT_TRUE(OSsetIniFile(ini.c_str()));
    std::unique_ptr<Pg> g(new Pg("svnix", "Svnix", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0));
    if (g->resourceInstance && g->resourceInstance != g->programInstance) FreeLibrary(g->resourceInstance);
    g->resourceInstance = g->programInstance;
    AppFrame *frame = new AppFrame(g.get(), nullptr, 0);
    ASSERT_NE(nullptr, TWINmake([&] { return frame->createWindow(0) ? frame->hwnd : nullptr; }));

    // The default printer is the device line's first name: a printer that exists.
    std::string before = device();
    WriteProfileStringA("windows", "device", "PDF,olddrv,LPT9:");
    {
        TwinModalGuard guard("printer set-up (Cancel)");
        _answer = IDCANCEL;
        SetTimer(nullptr, 0, 200, pressButton);
        int32_t st = -1;
        EXPECT_FALSE(frame->printerSetup(&st));
        EXPECT_EQ(APPFRAME_ERR_CANCELLED, st);
    }
    EXPECT_EQ("PDF,olddrv,LPT9:", device());
    {
        TwinModalGuard guard("printer set-up (OK)");
        _answer = IDOK;
        SetTimer(nullptr, 0, 200, pressButton);
        int32_t st = -1;
        EXPECT_TRUE(frame->printerSetup(&st));
        EXPECT_EQ(0, st);
    }
    EXPECT_EQ(2, _pressed) << _captions;
    std::string line = device();
    EXPECT_EQ(0u, line.find("PDF,")) << line;
    EXPECT_NE("PDF,olddrv,LPT9:", line); // the dialog's driver and port
    EXPECT_EQ(2, (int)std::count(line.begin(), line.end(), ',')) << line;
    WriteProfileStringA("windows", "device", before.empty() ? nullptr : before.c_str());
    delete frame;
    g.reset();
    OSrunAtExit();
}

} // namespace
