// Kernel stand-in: the records a boot hands to the file system, each in a
// segment of exactly its size so that the file system cannot stray past it,
// the boot sequence over the entry table, and the hand-over consumer.
#include "platform/os2/kernel.h"

#include <cstdio>
#include <cstring>

#include "platform/os2/fshelper.h"
#include "platform/os2/ripl.h"

// A segment of the kernel's own memory for one call's record.
static SegFar _record(uint32_t size)
{
    // A size of 0 becomes 1, so a read of no bytes still asks for a segment.
    return SEGMEMfar(SEGMEMalloc(size ? size : 1), 0);
}

static void _drop(SegFar p)
{
    // Frees the whole segment whatever the offset in p; a null pointer is skipped.
    if (p) SEGMEMfree(SEGMEMselector(p));
}

static SegFar _text(const std::string &s, uint32_t size)
{
    SegFar p = _record(size);
    // The terminator is written too, so s must be shorter than size. Callers with names of open
    // length check this against KERNEL_MAXPATH first.
    SEGMEMwrite(p, s.c_str(), (uint32_t)s.size() + 1);
    return p;
}

static void _trace(std::vector<std::string> *trace, const char *entry, const std::string &arg, int32_t result)
{
    if (!trace) return;
    char buf[32];
    snprintf(buf, sizeof buf, "%d", (int)result);
    // An empty argument adds no extra space: "FS_INIT 0", but "FS_ATTACH C: 0".
    trace->push_back(std::string(entry) + (arg.empty() ? "" : " " + arg) + " " + buf);
}

void KERNELpowerOn(void)
{
    // FSHreset drops its selectors without freeing them, so segment memory has to be reset along
    // with it.
    SEGMEMreset();
    FSHreset();
    RIPLreset();
}

void KERNELrestart(void)
{
    SEGMEMreset();
    FSHreset();
    RIPLrestart();
}

int32_t KERNELopen(const KernelIfs *fs, const std::string &name, KernelFile *f)
{
    // Frees what an earlier open left in f, even when the name is then refused. f must therefore
    // be default-made or hold records from KERNELopen.
    KERNELrelease(f);
    // The terminator counts: 259 characters fit into the 260-byte buffer, 260 are refused.
    if (name.size() + 1 > KERNEL_MAXPATH) return f->openResult = KERNEL_ERROR_FILENAME_EXCED_RANGE;
    f->sffsi = SEGMEMalloc(KERNEL_SFFSI_SIZE);
    f->sffsd = SEGMEMalloc(KERNEL_SFFSD_SIZE);
    f->name = SEGMEMselector(_text(name, KERNEL_MAXPATH));
    SegFar cdfsi = _record(KERNEL_CDFSI_SIZE), cdfsd = _record(KERNEL_CDFSD_SIZE), action = _record(2);
    // Works on the same buffer that is passed to FS_OPENCREATE, so any change it makes to the name
    // is what gets opened. Its own result is not looked at.
    fs->FS_PROCESSNAME(SEGMEMfar(f->name, 0));
    // Open an existing file for reading, sharing with everyone.
    f->openResult = fs->FS_OPENCREATE(cdfsi, cdfsd, SEGMEMfar(f->name, 0), 0xFFFF, SEGMEMfar(f->sffsi, 0),
                                      SEGMEMfar(f->sffsd, 0), 0x0040, 0x0001, action, 0);
    f->action = SEGMEMget16(action);
    // These three serve the one call. The two open-file records and the name stay in f, also after
    // a failed open, so that the name can still be inspected.
    _drop(cdfsi);
    _drop(cdfsd);
    _drop(action);
    return f->openResult;
}

int32_t KERNELread(const KernelIfs *fs, KernelFile *f, uint32_t count, std::string *out)
{
    out->clear();
    // The count travels in a 16-bit cell; 65,536 would arrive there as 0.
    if (count > 0xFFFF) return KERNEL_ERROR_INVALID_PARAMETER;
    SegFar buf = _record(count), len = _record(2);
    SEGMEMput16(len, (uint16_t)count);
    int32_t rc = fs->FS_READ(SEGMEMfar(f->sffsi, 0), SEGMEMfar(f->sffsd, 0), buf, len, 0);
    uint16_t got = SEGMEMget16(len);
    // The buffer holds count bytes, so a larger answer is reported and taken as nothing delivered
    // rather than copied from beyond its end.
    if (got > count) {
        SEGMEMfault("kernel: FS_READ reported more bytes than were asked for");
        got = 0;
    }
    out->resize(got);
    if (got) SEGMEMread(buf, out->data(), got);
    _drop(buf);
    _drop(len);
    // Bytes and status are independent: a failing read still hands over what it reported as
    // delivered.
    return rc;
}

int32_t KERNELseek(const KernelIfs *fs, KernelFile *f, int32_t offset, uint16_t type)
{
    return fs->FS_CHGFILEPTR(SEGMEMfar(f->sffsi, 0), SEGMEMfar(f->sffsd, 0), offset, type, 0);
}

uint32_t KERNELfileSize(const KernelFile *f)
{
    // Reads the record itself, so it has to be called between KERNELopen and KERNELclose, which
    // clears the selector.
    return SEGMEMget32(SEGMEMfar(f->sffsi, KERNEL_SFFSI_SIZEFIELD));
}

uint32_t KERNELfilePosition(const KernelFile *f)
{
    return SEGMEMget32(SEGMEMfar(f->sffsi, KERNEL_SFFSI_POSITION));
}

std::string KERNELfileName(const KernelFile *f)
{
    char buf[KERNEL_MAXPATH];
    int32_t n = SEGMEMstrlen(SEGMEMfar(f->name, 0), KERNEL_MAXPATH);
    // No terminator within the 260 bytes gives an empty name.
    if (n < 0) return std::string();
    SEGMEMread(SEGMEMfar(f->name, 0), buf, (uint32_t)n);
    return std::string(buf, (size_t)n);
}

int32_t KERNELclose(const KernelIfs *fs, KernelFile *f)
{
    int32_t rc = KERNEL_ERROR_INVALID_HANDLE;
    // FS_CLOSE is called just for a file that did open; otherwise the result is 6. The records are
    // freed either way.
    if (f->openResult == 0)
        rc = fs->FS_CLOSE(KERNEL_CLOSE_FINAL, 0, SEGMEMfar(f->sffsi, 0), SEGMEMfar(f->sffsd, 0));
    KERNELrelease(f);
    return rc;
}

void KERNELrelease(KernelFile *f)
{
    if (f->sffsi) SEGMEMfree(f->sffsi);
    if (f->sffsd) SEGMEMfree(f->sffsd);
    if (f->name) SEGMEMfree(f->name);
    *f = KernelFile();
}

int32_t KERNELfind(const KernelIfs *fs, const std::string &name)
{
    if (name.size() + 1 > KERNEL_MAXPATH) return KERNEL_ERROR_FILENAME_EXCED_RANGE;
    SegFar path = _text(name, KERNEL_MAXPATH);
    SegFar cdfsi = _record(KERNEL_CDFSI_SIZE), cdfsd = _record(KERNEL_CDFSD_SIZE);
    SegFar fsfsi = _record(KERNEL_FSFSI_SIZE), fsfsd = _record(KERNEL_FSFSD_SIZE);
    SegFar data = _record(512), match = _record(2);
    // On input the cell holds the number of matches wanted, here one.
    SEGMEMput16(match, 1);
    fs->FS_PROCESSNAME(path);
    int32_t rc = fs->FS_FINDFIRST(cdfsi, cdfsd, path, 0xFFFF, 0, fsfsi, fsfsd, data, 512, match, 1, 0);
    // Called whatever FS_FINDFIRST returned, and its result is dropped; the caller gets the find's
    // own result.
    fs->FS_FINDCLOSE();
    for (SegFar p : {path, cdfsi, cdfsd, fsfsi, fsfsd, data, match}) _drop(p);
    return rc;
}

int32_t KERNELmfsReadFile(const KernelIfs *fs, const std::string &name, uint16_t chunk, std::string *out,
                          uint32_t *size)
{
    out->clear();
    *size = 0;
    if (name.size() + 1 > KERNEL_MAXPATH) return KERNEL_ERROR_FILENAME_EXCED_RANGE;
    SegFar path = _text(name, KERNEL_MAXPATH), sizeOut = _record(4);
    int32_t rc = fs->MFS_OPEN(path, sizeOut);
    *size = SEGMEMget32(sizeOut);
    _drop(path);
    _drop(sizeOut);
    // After a failed open neither MFS_READ nor MFS_CLOSE is called, though *size keeps what the
    // entry stored.
    if (rc != 0) return rc;
    // A chunk of 0 would ask for nothing and end the loop before the first byte.
    if (chunk == 0) chunk = 1;
    SegFar buf = _record(chunk), count = _record(2);
    while (out->size() < *size) {
        uint32_t want = *size - (uint32_t)out->size();
        // The last piece is cut to what remains: 10,000 bytes in chunks of 4,096 are asked for as
        // 4,096, 4,096 and 1,808.
        if (want > chunk) want = chunk;
        SEGMEMput16(count, (uint16_t)want);
        int32_t st = fs->MFS_READ(buf, count);
        uint16_t got = SEGMEMget16(count);
        if (got > want) {
            SEGMEMfault("kernel: MFS_READ reported more bytes than were asked for");
            got = 0;
        }
        size_t at = out->size();
        out->resize(at + got);
        if (got) SEGMEMread(buf, out->data() + at, got);
        // Tested after the copy, so bytes that came with a failing status are kept. The loop
        // leaves by break, so MFS_CLOSE still runs.
        if (st != 0) {
            rc = st;
            break;
        }
        // No progress without an error ends the read; *out is then shorter than *size.
        if (got == 0) break;
    }
    _drop(buf);
    _drop(count);
    fs->MFS_CLOSE();
    return rc;
}

// One string of a redirection entry: its stored length (string length + 1)
// must agree with the string, which must end inside its 253 bytes.
static bool _entryString(SegFar entry, uint32_t lenAt, std::string *out)
{
    // The string starts two bytes after its length. With lengths at 2 and 257 the strings fill 4
    // to 256 and 259 to 511, which makes up the 512-byte entry. "AB" must be stored with length 3.
    uint16_t stored = SEGMEMget16(SEGMEMadd(entry, lenAt));
    int32_t n = SEGMEMstrlen(SEGMEMadd(entry, lenAt + 2), 253);
    if (n < 0 || stored != (uint32_t)n + 1) return false;
    out->assign((size_t)n, '\0');
    SEGMEMread(SEGMEMadd(entry, lenAt + 2), out->data(), (uint32_t)n);
    return true;
}

void KERNELtakeHandover(SegFar record, KernelHandover *out)
{
    *out = KernelHandover();
    // The record is two far pointers of 4 bytes, then the marker and the drive byte. Without all
    // 10 bytes *out stays at its defaults, with present false.
    if (!record || !SEGMEMvalid(record, 10)) return;
    out->present = true;
    SegFar entry = SEGMEMget32(record);
    SegFar table = SEGMEMget32(SEGMEMadd(record, 4));
    out->marker = SEGMEMget8(SEGMEMadd(record, 8));
    out->drive = SEGMEMget8(SEGMEMadd(record, 9));
    SegFar dest = _record(sizeof out->bootInfo);
    // Called before the table is looked at, so the boot information is fetched even when there is
    // no table. The buffer is copied whatever the result.
    out->bootInfoResult = SEGMEMcallFar(entry, dest);
    SEGMEMread(dest, out->bootInfo, sizeof out->bootInfo);
    _drop(dest);
    if (!table) return;
    out->hasTable = true;
    // 127 entries of 512 bytes end at 65,024, within a 64 KB segment for a table that starts at
    // offset 0.
    for (uint32_t i = 0; i < 127; i++) {
        SegFar at = SEGMEMfar(SEGMEMselector(table), SEGMEMoffset(table) + i * 512);
        // Two bytes are enough here, because the closing entry may consist of its zero type alone;
        // the full 512 are demanded once the type is not 0.
        if (!SEGMEMvalid(at, 2)) {
            out->tableSound = false;
            break;
        }
        KernelRedirection r;
        r.type = SEGMEMget16(at);
        if (r.type == 0) break;
        if (!SEGMEMvalid(at, 512) || !_entryString(at, 2, &r.from) || !_entryString(at, 257, &r.to)) {
            out->tableSound = false;
            break;
        }
        out->table.push_back(r);
    }
    // Set for an unsound table as well, so that KERNELreleaseHandover frees it all the same.
    out->tableSel = SEGMEMselector(table);
}

void KERNELreleaseHandover(KernelHandover *h)
{
    if (h->tableSel) FSHsegFree(h->tableSel);
    // Cleared so that a second release does not free the selector again.
    h->tableSel = 0;
}

void KERNELboot(const KernelIfs *fs, const KernelBootPlan *plan, KernelBootResult *out)
{
    *out = KernelBootResult();
    std::vector<std::string> *trace = &out->trace;
    fs->load();
    SegFar flag = _record(1), hand = _record(4);
    // The two output cells are read back before they are dropped; the hand-over pointer is kept in
    // the result for use near the end of the boot.
    out->initResult = fs->MFS_INIT(RIPLserviceRecord(), flag, 0, 0, hand, 0);
    out->initFlag = SEGMEMget8(flag);
    out->handoverRecord = SEGMEMget32(hand);
    _drop(flag);
    _drop(hand);
    _trace(trace, "MFS_INIT", "", out->initResult);
    if (out->initResult != 0) return;

    for (const std::string &name : plan->baseFiles) {
        KernelBootFile f;
        f.name = name;
        f.result = KERNELmfsReadFile(fs, name, plan->mfsChunk, &f.bytes, &f.size);
        _trace(trace, "MFS_OPEN", name, f.result);
        out->baseFiles.push_back(f);
    }

    // The result goes into the trace alone; a failing FS_INIT does not stop the boot. The same
    // holds for the attach below.
    _trace(trace, "FS_INIT", "", fs->FS_INIT());
    SegFar dev = _text("C:", 3), vpfsd = _record(KERNEL_VPFSD_SIZE), cdfsd = _record(KERNEL_CDFSD_SIZE);
    out->attachResult = fs->FS_ATTACH(KERNEL_ATTACH, dev, vpfsd, cdfsd, 0, 0);
    _trace(trace, "FS_ATTACH", "C:", out->attachResult);
    SegFar parm = _record(16), len = _record(2);
    SEGMEMput16(len, 16);
    out->queryResult = fs->FS_ATTACH(KERNEL_ATTACH_QUERY, dev, vpfsd, cdfsd, parm, len);
    // Taken from the first four bytes of the 16-byte answer, whatever the query returned.
    out->queryValue = SEGMEMget32(parm);
    _trace(trace, "FS_ATTACH query", "C:", out->queryResult);
    for (SegFar p : {dev, vpfsd, cdfsd, parm, len}) _drop(p);

    for (const std::string &name : plan->files) {
        KernelBootFile bf;
        bf.name = name;
        KernelFile f;
        bf.result = KERNELopen(fs, name, &f);
        _trace(trace, "FS_OPENCREATE", name, bf.result);
        if (bf.result == 0) {
            bf.size = KERNELfileSize(&f);
            std::string piece;
            // A file system that never reaches the end would keep a boot reading for ever.
            while (bf.bytes.size() < (1u << 24)) {
                // The limit of 16,777,216 bytes is tested before each read, so the last piece may
                // carry the total past it.
                int32_t rc = KERNELread(fs, &f, plan->fsChunk, &piece);
                bf.bytes += piece;
                if (rc != 0) {
                    bf.result = rc;
                    break;
                }
                if (piece.empty()) break;
            }
            // The close runs as the argument is evaluated, after a failed read too. Its result is
            // seen in the trace alone, not in bf.result.
            _trace(trace, "FS_CLOSE", name, KERNELclose(fs, &f));
        }
        // Needed when the open failed and KERNELclose was not called. After a close f is already
        // back at its defaults, so this frees nothing.
        KERNELrelease(&f);
        out->files.push_back(bf);
    }

    for (const std::string &name : plan->finds) {
        int32_t rc = KERNELfind(fs, name);
        _trace(trace, "FS_FINDFIRST", name, rc);
        out->findResults.push_back(rc);
    }
    SegFar match = _record(2);
    // Called with null search records and no data buffer; just the match cell is real.
    out->findNextResult = fs->FS_FINDNEXT(0, 0, 0, 0, match, 1, 0);
    _drop(match);
    _trace(trace, "FS_FINDNEXT", "", out->findNextResult);

    // The hand-over is read while the file system is still up, before MFS_TERM.
    if (plan->takeHandover) {
        KERNELtakeHandover(out->handoverRecord, &out->handover);
        _trace(trace, "MINI_GETBOOTINFO", "", out->handover.bootInfoResult);
    }
    out->termResult = fs->MFS_TERM();
    _trace(trace, "MFS_TERM", "", out->termResult);
    // Without a hand-over tableSel is still 0 and nothing is freed.
    KERNELreleaseHandover(&out->handover);
}
