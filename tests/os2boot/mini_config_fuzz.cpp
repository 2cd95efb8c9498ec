// Fuzz target: any bytes as a workstation's CONFIG.WSS, through a whole boot.
// Whatever the file says, MINI must stay inside its segments, leave no segment,
// loader file or semaphore behind, and hand over a table whose entries agree
// with their lengths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "os2boot/mini/mini.h"
#include "platform/os2/fshelper.h"
#include "platform/os2/kernel.h"
#include "platform/os2/ripl.h"
#include "platform/os2/segmem.h"

static const char *const _ROWS[] = {
    "PXSETUP.CFG",          "PAXLINE\\PXCONFIG.DLL", "PAXLINE\\PXREQOS2.MSG", "PAXLINE\\PXDRVA.SYS",
    "PAXLINE\\PXDRVA.SYM",  "PAXLINE\\PXDRVB.SYS",   "PAXLINE\\PXDRVB.SYM",   "PAXLINE\\PXDRVC.SYS",
    "PAXLINE\\PXDRVC.SYM",  "PAXLINE\\PXDRVD.SYS",   "PAXLINE\\PXDRVD.SYM",   "PAXLINE\\PXDRVE.SYS",
    "PAXLINE\\PXDRVE.SYM",  "PAXLINE\\PXDRVF.SYS",   "PAXLINE\\PXDRVF.SYM",   "PAXLINE\\PXREQ.SYS",
    "PAXLINE\\PXREQ.SYM",   "PAXLINE\\PXIFS.IFS",    "PAXLINE\\PXIFS.SYM",    "OS2\\SYSTEM\\OSO001.MSG",
};

static void _stop(const char *why)
{
    fprintf(stderr, "mini_config_fuzz: %s\n", why);
    abort();
}

static void _onFault(void *, const char *text) { _stop(text); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t node[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    SEGMEMsetFaultHook(_onFault, nullptr);
    // The boot server's files are put once: each input boots a fresh machine
    // beside the same server (the loader only reads them).
    static bool served = false;
    if (!served) {
        KERNELpowerOn();
        // The boot files where the seeds send them, and where they stand by default.
        for (const char *row : _ROWS) {
            std::string name = row;
            RIPLputFile(name, std::string(200, 'r'));
            RIPLputFile("WS7\\" + name, std::string(300, 'w'));
            if (!name.compare(0, 8, "PAXLINE\\")) RIPLputFile("WS01\\" + name, std::string(400, 'p'));
        }
        RIPLputFile("OS2KRNL", std::string(3000, 'k'));
        RIPLputFile("WS01\\CONFIG.SYS", "IFS=C:\\PAXLINE\\PXIFS.IFS\r\n");
        served = true;
    }
    KERNELrestart();
    RIPLsetNodeAddress(node);
    RIPLputFile("COMPUTER\\01B2C3D4.E5F\\CONFIG.WSS", std::string((const char *)data, size));

    KernelBootPlan plan;
    plan.baseFiles = {"\\OS2KRNL", "A\\" + std::string(120, 'x'), "PAXLINE\\PXREQ.SYS"};
    plan.files = {"C:\\PXSETUP.CFG", "C:\\PAXLINE\\PXCONFIG.DLL", "C:\\CONFIG.SYS", "C:\\A\\B",
                  "C:\\PAXLINE\\PXDRVA.SYS", "C:\\PAXLINE\\PXREQ.SYS"};
    plan.finds = {"C:\\PAXLINE\\PXIFS.IFS", "C:\\A\\" + std::string(200, 'y'), "C:\\CONFIG.SYS"};
    KernelBootResult r;
    KERNELboot(MINIexports(), &plan, &r);

    if (r.initResult != 0 && r.initResult != KERNEL_ERROR_INVALID_DATA) _stop("MFS_INIT failed unexpectedly");
    if (r.initResult != 0 && FSHfatalCount() != 1) _stop("CONFIG.WSS refused without the fatal message");
    if (r.handover.hasTable && !r.handover.tableSound) _stop("the table's lengths disagree with its strings");
    for (const KernelRedirection &e : r.handover.table)
        if ((e.type != 1 && e.type != 2) || e.from.size() < 3 || e.to.size() < 3) _stop("a bad table entry");
    if (FSHsegLive() != 0) _stop("a segment was left behind");
    if (RIPLopenFiles() != 0) _stop("a loader file was left open");
    if (FSHsemHeld() != 0) _stop("the semaphore was left held");
    return 0;
}
