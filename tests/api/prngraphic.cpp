// Prints a raster graphic through its frame's Print command, on the default
// printer into a file:
//   prngraphic DATADIR PICTURE OUTPUT
// The picture is loaded into a graphic frame of the main window, and the
// frame is sent its Print command. Exits 0 when a document was written, 1
// without a printer, 2 when printing failed, 3 when the frame could not be
// made.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "api/print/sxlprintint.h"
#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlgraphicwin.h"
#include "graphics/gframe.h"
#include "tests/api/apiwin.h"
#include "tests/api/prnfile.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: prngraphic DATADIR PICTURE OUTPUT\n");
        return 3;
    }
    PRNFILEoutput = argv[3];
    PrintDevice *probe = PRNopenDefaultPrinter();
    if (!probe) return 1;
    delete probe;
    // The run's own files go beside the output.
    std::string scratch = PRNFILEoutput;
    scratch = scratch.substr(0, scratch.find_last_of('\\'));
    _SXLCONTEXT *c = APIWINnewContext(argv[1], scratch);
    if (!c || !c->mainFrame) return 3;
    _SXLGRAPHIC *g = SXLNEWGRAPHIC(c, "Printed picture", 0);
    if (!g || SXLLOADGRAPHICFILE(g, argv[2]) != 0) return 3;
    SXLMAPGRAPHIC(g);
    HWND view = SXLINQGRAPHICHWND(g), frame = view ? GetParent(view) : nullptr;
    if (!TWINpumpUntil([&] { return frame && IsWindowVisible(frame); })) {
        fprintf(stderr, "prngraphic: waited in vain for the picture's frame to show\n");
        return 3;
    }
    if (!frame) return 3;
    DeleteFileA(PRNFILEoutput);
    _SXLsetPrintDeviceMaker(PRNFILEmakeDevice);
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(CMD_PRINT, 0), 0);
    bool written = TWINpumpUntil([] { return GetFileAttributesA(PRNFILEoutput) != INVALID_FILE_ATTRIBUTES; });
    if (!written) fprintf(stderr, "prngraphic: waited in vain for the printed file\n");
    _SXLsetPrintDeviceMaker(nullptr);
    SXLDESTROYGRAPHIC(g);
    SXLDESTROYCONTEXT(c);
    return written ? 0 : 2;
}
