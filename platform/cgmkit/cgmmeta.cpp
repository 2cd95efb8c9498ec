// Metafile objects of the CGM viewer kit: reading the file, the picture index
// (through the decoder), the font list, the kit-wide error procedure and the
// reference count that keeps a metafile alive while kit views use it.
#include "platform/cgmkit/cgmmeta.h"

#include <cstring>

#include "core/err.h"
#include "core/os.h"
#include "platform/cgmkit/cgmdecode.h"

// Larger files are refused rather than read whole.
static const int64_t _MAX_FILE = (int64_t)256 << 20;

// Null means no handler is installed, and _CGMerror then reports through ERRreportFormat.
static CgmErrProc _metaErrProc;
static bool _metaAtExitDone;
MetaFile *_CGMcurrentMeta;
// Set by each successful _open. _free clears it rather than falling back to an older metafile that
// is still open.
static MetaFile *_metaLast;
// Handed out when there are no fonts, so a caller can walk the list up to its NULL without testing
// for a null array.
static char *_metaNoFonts[1] = {nullptr};

static void _reset(void)
{
    // Clearing the at-exit flag along with the procedure lets a later CGM_INSTALL_ERR_FUNC
    // register this reset again.
    _metaErrProc = nullptr;
    _metaAtExitDone = false;
    _CGMcurrentMeta = nullptr;
    _metaLast = nullptr;
}

void CGM_INSTALL_ERR_FUNC(CgmErrProc proc)
{
    // The flag keeps repeated installs from registering _reset more than once.
    if (!_metaAtExitDone) {
        OSatExit(_reset);
        _metaAtExitDone = true;
    }
    _metaErrProc = proc;
}

void _CGMerror(int32_t code, int32_t a, int32_t b, ZvView *view)
{
    if (_metaErrProc) {
        _metaErrProc(code, a, b, view);
        return;
    }
    // The kit's codes -1 to -4, in order.
    static const struct {
        int number;
        const char *text;
    } reports[] = {{META_ERR_DAMAGED, "damaged metafile data (element %d/%d)"},
                   {META_ERR_MEMORY, "out of memory (element %d/%d)"},
                   {META_ERR_UNREADABLE, "metafile cannot be read"},
                   {META_ERR_NOT_METAFILE, "not a metafile the kit reads"}};
    // Turns a code into a table index: -3 gives 2, the "cannot be read" entry. Codes outside -4 to
    // -1 fall to entry 0, damaged data, so the index stays inside the table.
    int k = code < 0 && code >= -4 ? -code - 1 : 0;
    ERRreportFormat(nullptr, reports[k].number, reports[k].text, a, b);
}

static void _free(MetaFile *m)
{
    // Both globals are cleared before the memory goes, because META_GET_FONT_LIST reads through
    // them.
    if (_metaLast == m)
        _metaLast = nullptr;
    if (_CGMcurrentMeta == m)
        _CGMcurrentMeta = nullptr;
    // The names go before the array that holds their pointers.
    for (int32_t k = 0; k < m->fontCount; k++)
        OSfree(m->fonts[k]);
    OSrelease(m->fonts);
    OSrelease(m->name);
    OSrelease(m->description);
    OSrelease(m->data);
    OSrelease(m->pictures);
    OSrelease(m->state);
    OSfree(m);
}

// Takes ownership of `data` (OSmalloc'd, size bytes).
static MetaFile *_open(uint8_t *data, size_t size)
{
    // Zeroed memory lets _free run on a half-built metafile: the font count is 0 and the pointers
    // are null.
    MetaFile *m = (MetaFile *)OScalloc(sizeof(MetaFile));
    if (!m) {
        // The heap counter counts failed allocations too, so the null pointer is freed as well to
        // keep the count even.
        OSfree(m);
        OSfree(data);
        _CGMerror(CGM_ERR_MEMORY, 0, 0, nullptr);
        return nullptr;
    }
    m->data = data;
    m->size = size;
    m->version = 1;
    // This is the owner's reference, given up by META_DESTROY. Each kit view adds its own in _new.
    m->refs = 1;
    m->state = (_MetaState *)OSmalloc(sizeof(_MetaState));
    char *empty = (char *)OSmalloc(1);
    if (!m->state || !empty) {
        // Not yet attached to the metafile, so _free would not reach it.
        OSfree(empty);
        if (!m->state)
            OSfree(m->state);
        _free(m);
        _CGMerror(CGM_ERR_MEMORY, 0, 0, nullptr);
        return nullptr;
    }
    empty[0] = 0;
    m->description = empty;
    bool ok = _CGMindex(m);
    // Views select picture 1 as soon as they are made, so a metafile without pictures must not
    // count as valid.
    m->valid = ok && m->pictureCount > 0;
    // An unknown encoding is reported, but the handle is still returned and the caller owns it.
    if (!m->encoding)
        _CGMerror(CGM_ERR_FORMAT, 0, 0, nullptr);
    _metaLast = m;
    return m;
}

MetaFile *META_CREATE(const char *fileName)
{
    if (!fileName || OSfileType(fileName) != 1) {
        _CGMerror(CGM_ERR_FILE, 0, 0, nullptr);
        return nullptr;
    }
    int64_t size = OSfileSize(fileName);
    if (size < 0 || size > _MAX_FILE) {
        _CGMerror(CGM_ERR_FILE, 0, 0, nullptr);
        return nullptr;
    }
    FILE *f = OSfopen(fileName, "rb");
    if (!f) {
        _CGMerror(CGM_ERR_FILE, 0, 0, nullptr);
        return nullptr;
    }
    // The extra byte keeps the request above zero for an empty file.
    uint8_t *data = (uint8_t *)OSmalloc((size_t)size + 1);
    if (!data) {
        OSfree(data);
        OSfclose(f);
        _CGMerror(CGM_ERR_MEMORY, 0, 0, nullptr);
        return nullptr;
    }
    // An empty file skips the read and counts as success, so it goes on to _open with size 0
    // instead of being reported as unreadable.
    int got = size ? OSfread(f, data, (size_t)size) : 1;
    OSfclose(f);
    if (!got) {
        OSfree(data);
        _CGMerror(CGM_ERR_FILE, 0, 0, nullptr);
        return nullptr;
    }
    return _open(data, (size_t)size);
}

MetaFile *META_CREATE_FROM_MEMORY(const void *bytes, size_t size)
{
    // A null pointer is accepted only with size 0. A refusal here returns NULL without a report,
    // unlike those in META_CREATE.
    if ((!bytes && size) || (int64_t)size > _MAX_FILE)
        return nullptr;
    uint8_t *data = (uint8_t *)OSmalloc(size + 1);
    if (!data) {
        OSfree(data);
        _CGMerror(CGM_ERR_MEMORY, 0, 0, nullptr);
        return nullptr;
    }
    if (size)
        OSmemcpy(data, bytes, size);
    return _open(data, size);
}

int META_VALID_CGM(MetaFile *meta)
{
    // A destroyed metafile that a view still keeps alive answers 0, so ZV_CREATE makes no new view
    // on it.
    return meta && meta->valid && !meta->destroyed ? 1 : 0;
}

int META_GET_CGM_INFO(MetaFile *meta, int16_t, int16_t, int16_t, int16_t, double *x1, double *y1, double *x2,
                      double *y2)
{
    double v[4] = {0, 0, 0, 0};
    int ok = 0;
    if (meta && meta->pictureCount > 0) {
        OSmemcpy(v, meta->pictures[0].desc.vdc, sizeof v);
        ok = 1;
    }
    if (x1) *x1 = v[0];
    if (y1) *y1 = v[1];
    if (x2) *x2 = v[2];
    if (y2) *y2 = v[3];
    return ok;
}

void META_GET_FONT_LIST_OF(MetaFile *meta, char ***list, int32_t *count)
{
    if (meta && meta->fonts && meta->fontCount > 0) {
        // The array still belongs to the metafile and is gone once the last reference is dropped.
        if (list) *list = meta->fonts;
        if (count) *count = meta->fontCount;
        return;
    }
    if (list) *list = _metaNoFonts;
    if (count) *count = 0;
}

void META_GET_FONT_LIST(char ***list, int32_t *count)
{
    META_GET_FONT_LIST_OF(_CGMcurrentMeta ? _CGMcurrentMeta : _metaLast, list, count);
}

// Drops one reference; the last one frees the metafile.
void _CGMrelease(MetaFile *meta)
{
    if (meta && --meta->refs <= 0)
        _free(meta);
}

void META_DESTROY(MetaFile *meta)
{
    if (!meta || meta->destroyed)
        return;
    // Set before the release, which may free the metafile. While views still hold it, the flag
    // stops a second call from dropping a reference that belongs to one of them.
    meta->destroyed = true;
    _CGMrelease(meta);
}
