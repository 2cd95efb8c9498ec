// Context lifecycle: the three creators, the record they build, and its
// teardown, which also runs the core library's clean-ups so the next context
// starts afresh. Contexts therefore live one after another, never side by side.
#include <cstring>

#include "api/sxlctx.h"
#include "api/sxlhist.h"
#include "core/char.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/path.h"
#include "style/fnreg.h"
#include "style/sty.h"

namespace {

_SXLCONTEXT *_sxlLive; // the context between creation and teardown

enum { SXL_TABLE_LOG2 = 2, SXL_RECORDER_BUCKETS = 3 };

// Tears down a partly built record and leaves the status.
_SXLCONTEXT *_SXLfail(_SXLCONTEXT *context, int status)
{
    SXLDESTROYCONTEXT(context);
    _SXLsetStatus(status);
    return nullptr;
}

const char *_SXLorTmp(const char *dir) { return dir && dir[0] ? dir : PATHtemplate(PATH_TMP, nullptr); }

// Makes a private or public directory with its parents unless it is one.
void _SXLensureDirectory(const char *dir)
{
    if (OSfileType(dir) != 2) OSmakeDirs(dir);
}

// The record, common to the three creators. gui may be NULL (server).
_SXLCONTEXT *_SXLbuild(SxlGui *gui, const char *dataDir, const char *privateDir, const char *publicDir,
                       int32_t flags)
{
    Falloc *pool = FALLOCnew();
    if (!pool) {
        SXLGUIdestroy(gui);
        _SXLsetStatus(SXL_STATUS_MEMORY);
        return nullptr;
    }
    ERRsetCallback(nullptr, _SXLerrorSink, 0);
    _SXLCONTEXT *c = (_SXLCONTEXT *)FALLOCalloc(pool, sizeof *c, 1);
    if (!c) {
        FALLOCdestroy(pool);
        SXLGUIdestroy(gui);
        _SXLsetStatus(SXL_STATUS_MEMORY);
        return nullptr;
    }
    c->pool = pool;
    c->tag[0] = c->tag[1] = SXL_TAG_ALIVE;
    c->createdAt = OStime();
    c->gui = gui; // from here on the teardown owns it
    _sxlLive = c;

    c->scratch1 = (char *)OScalloc(SXL_SCRATCH_SIZE);
    c->scratch2 = (char *)OScalloc(SXL_SCRATCH_SIZE);
    c->scratch3 = (char *)OScalloc(SXL_SCRATCH_SIZE);
    c->scratchLarge = (char *)OScalloc(SXL_SCRATCH_LARGE_SIZE);
    if (!c->scratch1 || !c->scratch2 || !c->scratch3 || !c->scratchLarge) return _SXLfail(c, SXL_STATUS_MEMORY);

    CHARinit();
    // The built-in script library: every stylesheet value may call it.
    FNinstall();
    if (gui) SXLGUIsetDataDir(gui, _SXLorTmp(dataDir));

    ERRsetErrorsFile(nullptr);
    ERRsetMessagesFile(nullptr);
    c->err = ERRnew("Sxl");
    if (!c->err) return _SXLfail(c, SXL_STATUS_MEMORY);
    ERRsetLog(nullptr, nullptr);
    ERRsetCallback(nullptr, _SXLerrorSink, (intptr_t)c);

    if (gui && (flags & SXL_SPLASH)) SXLGUIprocessPending(gui);

    c->strings = HASHnew(SXL_TABLE_LOG2);
    if (!c->strings) return _SXLfail(c, SXL_STATUS_MEMORY);
    c->flags = flags | SXL_IN_FRAME;

    if (!dataDir || !dataDir[0]) ERRreport(c->err, SXL_ERR_NO_DATA_DIR);
    c->dataDir = HASHput(c->strings, _SXLorTmp(dataDir), 1);
    c->privateDir = HASHput(c->strings, _SXLorTmp(privateDir), 1);
    c->publicDir = HASHput(c->strings, _SXLorTmp(publicDir), 1);
    if (!c->dataDir || !c->privateDir || !c->publicDir) return _SXLfail(c, SXL_STATUS_MEMORY);
    _SXLensureDirectory(c->privateDir);
    _SXLensureDirectory(c->publicDir);

    c->openBooks = HASHnew(SXL_TABLE_LOG2);
    c->recorders = HASHnewLong(SXL_RECORDER_BUCKETS);
    if (!c->openBooks || !c->recorders) return _SXLfail(c, SXL_STATUS_MEMORY);

    if (gui) {
        c->progressNotice = SXLGUInewNotice(gui, 32, 0, nullptr);
        c->errorNotice = SXLGUInewNotice(gui, 128, 1, nullptr);
        c->confirmNotice = SXLGUInewNotice(gui, 16, 5, nullptr);
        if (!c->progressNotice || !c->errorNotice || !c->confirmNotice) return _SXLfail(c, SXL_STATUS_GUI);
        c->fonts = SXLGUInewFontTable(gui); // none: styles keep the sizes they ask for
        c->colors = SXLGUInewColorTable(gui);
    }

    c->scripts = HASHnew(SXL_TABLE_LOG2);
    c->annotTypes = ILISTnew(0, 0, CHARlower, nullptr);
    if (!c->scripts || !c->annotTypes) return _SXLfail(c, SXL_STATUS_MEMORY);
    if (_SXLregisterBuiltins(c) < 0) return _SXLfail(c, SXL_STATUS_MEMORY);

    if (gui && (flags & SXL_SPLASH)) {
        SXLGUIprocessPending(gui);
        SXLGUIhideSplash(gui);
    }
    return c;
}

// Refuses a second live context; otherwise prepares the core library.
bool _SXLbegin(const char *dataDir)
{
    if (_sxlLive) {
        _SXLsetStatus(SXL_STATUS_MEMORY);
        return false;
    }
    OSpreinit();
    OSinit(dataDir);
    return true;
}

} // namespace

int _SXLbeginDestroy(uint16_t tag[2], const char *function)
{
    if (tag[0] == SXL_TAG_DYING && tag[1] == SXL_TAG_DYING) return 0;
    if (tag[0] != SXL_TAG_ALIVE || tag[1] != SXL_TAG_ALIVE) {
        ERRreport(nullptr, SXL_ERR_BAD_HANDLE, function);
        _SXLsetStatus(SXL_STATUS_BAD_HANDLE);
        return 0;
    }
    tag[0] = tag[1] = SXL_TAG_DYING;
    return 1;
}

_SXLCONTEXT *SXLNEWCONTEXTFROMWINDOWS(HINSTANCE instance, HINSTANCE previous, const char *commandLine, int show,
                                      const char *dataDir, const char *privateDir, const char *publicDir,
                                      int32_t flags)
{
    if (!_SXLbegin(dataDir)) return nullptr;
    SxlGui *gui = SXLGUInew("svnix", "Svnix", instance, previous, commandLine, show, 1);
    if (!gui) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    // No temporary file is made around the build: nothing would read it.
    return _SXLbuild(gui, dataDir, privateDir, publicDir, flags);
}

_SXLCONTEXT *SXLNEWCONTEXTFROMGUI(const char *instanceName, const char *className, const char *dataDir,
                                  const char *privateDir, const char *publicDir, int32_t flags,
                                  const SxlEntryPoint *entry)
{
    if (!_SXLbegin(dataDir)) return nullptr;
    SxlGui *gui = SXLGUInew(instanceName, className, entry ? entry->instance : nullptr,
                            entry ? entry->previous : nullptr, entry ? entry->commandLine : nullptr, 0, 1);
    if (!gui) {
        _SXLsetStatus(SXL_STATUS_GUI);
        return nullptr;
    }
    return _SXLbuild(gui, dataDir, privateDir, publicDir, flags);
}

_SXLCONTEXT *SXLNEWCONTEXTSERVER(const char *dataDir, const char *privateDir, const char *publicDir, int32_t flags)
{
    if (!_SXLbegin(dataDir)) return nullptr;
    return _SXLbuild(nullptr, dataDir, privateDir, publicDir, flags);
}

const char *SXLINQVERSION(_SXLCONTEXT *) { return "v2.2(b)"; }

void SXLDESTROYCONTEXT(_SXLCONTEXT *c)
{
    if (!c) return;
    if (!_SXLbeginDestroy(c->tag, "SXLdestroyContext")) return;

    // The books first, each without its link to the context, so their own
    // teardown neither touches the table being walked nor processes messages.
    if (c->openBooks && HASHfirst(c->openBooks)) {
        intptr_t value;
        while (HASHnext(c->openBooks, nullptr, &value)) {
            _SXLBOOK *b = (_SXLBOOK *)value;
            if (!b) continue;
            b->context = nullptr;
            _SXLdestroyBookQuietly(b);
        }
    }
    ERRsetCallback(nullptr, nullptr, 0);
    _SXLdestroyCollectionWindows(c);
    ILISTdestroy(c->collectionWindows);
    c->collectionWindows = nullptr;
    _SXLdestroyRecorders(c, true); // journal windows and histories, then their table
    delete c->errorLogWindow; // a window of the main frame: before it
    c->errorLogWindow = nullptr;
    delete c->mainFrame;
    c->mainFrame = nullptr;
    _SXLdestroyStyleCache(c);
    SXLGUIdeleteFontTable(c->fonts);
    c->fonts = nullptr;
    SXLGUIdeleteColorTable(c->colors);
    c->colors = nullptr;
    SXLGUIdeleteNotice(c->progressNotice);
    SXLGUIdeleteNotice(c->errorNotice);
    SXLGUIdeleteNotice(c->confirmNotice);
    SXLGUIdestroy(c->gui);
    char path[PATH_SIZE];
    if (_SXLerrorLogPath(c, path, sizeof path)) OSremove(path);
    HASHdestroy(c->openBooks);
    HASHdestroy(c->scripts);
    ILISTdestroy(c->annotTypes);
    HASHdestroy(c->strings);
    OSfree(c->scratch1);
    OSfree(c->scratch2);
    OSfree(c->scratch3);
    OSfree(c->scratchLarge);
    c->tag[0] = c->tag[1] = 0;
    ERRdestroy(c->err);
    if (_sxlLive == c) _sxlLive = nullptr;
    FALLOCdestroy(c->pool);
    OSrunAtExit();
}
