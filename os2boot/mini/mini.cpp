// MINI: boot files through the remote-boot loader's real-mode services, the
// CONFIG.WSS redirection table, the twenty preloaded files and the hand-over.
// Everything CONFIG.WSS and the loader say is network-fed and checked here.
#include "os2boot/mini/mini.h"

#include <cstddef>
#include <cstring>

const char FS_NAME[] = "PAXLINE";
const uint32_t FS_ATTRIBUTE = 5;

// Transfer block: the head of a 64 KB segment reachable from real mode.
enum {
    _XB_ENTRY = 0,        // far entry of the service to call
    _XB_STATUS = 4,       // status out
    _XB_HANDLE = 6,       // loader handle, three words
    _XB_SIZEPOS = 12,     // open: size out; read: position in
    _XB_COUNT = 16,       // open: name length; read: count asked
    _XB_NAME = 18,        // open: the name
    _XB_DELIVERED = 18,   // read: count delivered out
    _XB_DELIVERY = 20,    // read: 0, the data into this block
    _XB_DATA = 23,        // read: the data
    _XB_USERNAME = 4,     // user-name service: the name
    _XB_DATAMAX = 65536 - _XB_DATA,   // 65,513 bytes of data fit behind the head
};

// Loader service record.
enum {
    _SR_OPEN = 0,
    _SR_READ = 4,
    _SR_CLOSE = 8,
    _SR_USERNAME = 12,
    _SR_BOOTINFO = 16,
    _SR_DRIVE = 20,
    _SR_HANDON = 21,
    _SR_SIZE = 69,
};

// Redirection table: 512-byte entries in one 65,535-byte segment.
enum {
    _RT_SIZE = 65535,
    _RT_ENTRY = 512,
    _RT_ENTRIES = 127,
    _RT_FROMLEN = 2,
    _RT_FROM = 4,
    _RT_TOLEN = 257,
    _RT_TO = 259,
    _RT_FIELD = 253,
    _RT_STRMAX = _RT_FIELD - 1,
    _RT_PREFIX = 3,       // drive, colon, backslash: never compared, never copied
};
enum { _RT_END = 0, _RT_FILE = 1, _RT_DIR = 2 };

// The file system's own part of an open file.
enum { _SD_HANDLE = 0, _SD_ROW = 6, _SD_OPEN = 18 };

enum {
    _ROWS = 20,
    _ROW_NAME = 100,
    _ROW_SEGS = 4,
    _AHEAD = 1024,
    _BOOTINFO = 36,
    _NODE = 22,
    _USERNAME = 48,
    _TAIL = 100,
    _HANDOVER = 10,
    _GETBOOTINFO = 132,
    _PRELOAD_PIECE = 32768,
};

struct _BootRow {
    uint8_t required;
    uint8_t endsRealMode;
    uint8_t loaderFirst;
    char name[_ROW_NAME];
    uint8_t loaded;
    uint32_t size;
    SegSel sel[_ROW_SEGS];
};

// The library's data segment. The version marker comes first.
struct _MiniData {
    char version[16];
    uint8_t handover[_HANDOVER];
    uint8_t service[_SR_SIZE];
    SegSel transfer;
    uint8_t bootInfo[_BOOTINFO];
    char userName[_USERNAME];
    SegSel table;
    uint16_t rowCount;
    _BootRow rows[_ROWS];
    uint16_t curHandle[3];
    uint32_t curPos;
    uint8_t realModeEnded;
    uint32_t sem;
    char tail[_TAIL];
    struct {
        uint8_t used;
        uint16_t handle[3];
        uint32_t start;
        uint16_t valid;
        uint8_t data[_AHEAD];
    } ahead;
    SegSel dataSel;
    SegFar trampoline;
    SegFar bootInfoEntry;
};

static _MiniData _d;

static const struct {
    const char *name;
    uint8_t required, endsRealMode, loaderFirst;
} _BOOTFILES[_ROWS] = {
    {"PXSETUP.CFG", 0, 0, 0},
    {"PAXLINE\\PXCONFIG.DLL", 1, 0, 1},
    {"PAXLINE\\PXREQOS2.MSG", 1, 0, 1},
    {"PAXLINE\\PXDRVA.SYS", 1, 1, 0},
    {"PAXLINE\\PXDRVA.SYM", 0, 0, 0},
    {"PAXLINE\\PXDRVB.SYS", 0, 1, 0},
    {"PAXLINE\\PXDRVB.SYM", 0, 0, 0},
    {"PAXLINE\\PXDRVC.SYS", 1, 1, 0},
    {"PAXLINE\\PXDRVC.SYM", 0, 0, 0},
    {"PAXLINE\\PXDRVD.SYS", 1, 0, 0},
    {"PAXLINE\\PXDRVD.SYM", 0, 0, 0},
    {"PAXLINE\\PXDRVE.SYS", 1, 0, 0},
    {"PAXLINE\\PXDRVE.SYM", 0, 0, 0},
    {"PAXLINE\\PXDRVF.SYS", 1, 0, 0},
    {"PAXLINE\\PXDRVF.SYM", 0, 0, 0},
    {"PAXLINE\\PXREQ.SYS", 1, 0, 0},
    {"PAXLINE\\PXREQ.SYM", 0, 0, 0},
    {"PAXLINE\\PXIFS.IFS", 1, 0, 0},
    {"PAXLINE\\PXIFS.SYM", 0, 0, 0},
    {"OS2\\SYSTEM\\OSO001.MSG", 0, 0, 1},
};

static uint32_t _le32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void _putLe32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

static SegFar _xb(uint32_t offset) { return SEGMEMfar(_d.transfer, offset); }

static bool _realModeOpen(void) { return !_d.realModeEnded && _d.transfer != 0; }

// ---- the loader's services ----------------------------------------------

// Runs in real mode: a far call through the doubleword at the block's start.
static int32_t _trampoline(void *, SegFar)
{
    return SEGMEMcallFar(SEGMEMget32(_xb(_XB_ENTRY)), _xb(0));
}

// Calls the service whose far entry stands at offset at of the service record.
static void _callService(uint32_t at)
{
    SEGMEMput32(_xb(_XB_ENTRY), _le32(_d.service + at));
    FSHcallRealMode(_d.trampoline);
}

static void _fetchBootInfo(void)
{
    _callService(_SR_BOOTINFO);
    SEGMEMread(_xb(0), _d.bootInfo, _BOOTINFO);
}

static void _putHandle(const uint16_t h[3])
{
    for (uint32_t i = 0; i < 3; i++) SEGMEMput16(_xb(_XB_HANDLE + 2 * i), h[i]);
}

// Opens name (shorter than the kernel's path buffers) at the loader: its status,
// with the handle and size on success.
static uint16_t _loaderOpen(const char *name, uint16_t h[3], uint32_t *size)
{
    uint32_t len = (uint32_t)strlen(name);
    SEGMEMput16(_xb(_XB_COUNT), (uint16_t)len);
    SEGMEMwrite(_xb(_XB_NAME), name, len + 1);
    _callService(_SR_OPEN);
    uint16_t status = SEGMEMget16(_xb(_XB_STATUS));
    if (status != 0) return status;
    for (uint32_t i = 0; i < 3; i++) h[i] = SEGMEMget16(_xb(_XB_HANDLE + 2 * i));
    *size = SEGMEMget32(_xb(_XB_SIZEPOS));
    return 0;
}

// Reads count bytes (at most what the block holds) at pos into the block's
// data area: the status, the bytes delivered through *delivered.
static uint16_t _loaderRead(const uint16_t h[3], uint32_t pos, uint32_t count, uint16_t *delivered)
{
    _putHandle(h);
    SEGMEMput32(_xb(_XB_SIZEPOS), pos);
    SEGMEMput16(_xb(_XB_COUNT), (uint16_t)count);
    SEGMEMput16(_xb(_XB_DELIVERY), 0);
    _callService(_SR_READ);
    uint16_t got = SEGMEMget16(_xb(_XB_DELIVERED));
    if (got > count) got = (uint16_t)count;   // more than asked cannot have fitted
    *delivered = got;
    return SEGMEMget16(_xb(_XB_STATUS));
}

static void _dropAhead(const uint16_t h[3])
{
    if (_d.ahead.used && !memcmp(_d.ahead.handle, h, sizeof _d.ahead.handle)) _d.ahead.used = 0;
}

static uint16_t _loaderClose(const uint16_t h[3])
{
    _dropAhead(h);   // the handle may come back for another file
    _putHandle(h);
    _callService(_SR_CLOSE);
    return SEGMEMget16(_xb(_XB_STATUS));
}

// ---- redirection --------------------------------------------------------

// Reads one string of a table entry into a field-sized buffer.
static void _entryString(SegFar entry, uint32_t at, char out[_RT_FIELD])
{
    SEGMEMread(SEGMEMadd(entry, at), out, _RT_FIELD);
    out[_RT_STRMAX] = 0;
}

// Redirects name (given without its drive, colon and backslash) held in a
// buffer of cap bytes. The first matching entry wins: a file entry gives its
// own "to" text through fileTo; a directory entry rewrites the name in place
// (*rewrote set). *use is the name to go on with. 0, or 206 when the result
// does not fit the buffer or the tail is longer than 99 characters.
static int32_t _redirect(char *name, uint32_t cap, char fileTo[_RT_FIELD], const char **use, bool *rewrote)
{
    *use = name;
    *rewrote = false;
    if (!_d.table) return 0;
    char from[_RT_FIELD], to[_RT_FIELD];
    for (uint32_t i = 0; i < _RT_ENTRIES; i++) {
        SegFar e = SEGMEMfar(_d.table, i * _RT_ENTRY);
        uint16_t type = SEGMEMget16(e);
        if (type == _RT_END) break;
        _entryString(e, _RT_FROM, from);
        _entryString(e, _RT_TO, to);
        const char *f = from + _RT_PREFIX, *t = to + _RT_PREFIX;
        if (type == _RT_FILE && !strcmp(name, f)) {
            strcpy(fileTo, t);
            *use = fileTo;
            return 0;
        }
        size_t flen = strlen(f);
        if (type == _RT_DIR && !strncmp(name, f, flen)) {
            const char *rest = name + flen;
            size_t restLen = strlen(rest);
            if (restLen >= _TAIL || strlen(t) + restLen + 1 > cap) return KERNEL_ERROR_FILENAME_EXCED_RANGE;
            memcpy(_d.tail, rest, restLen + 1);
            strcpy(name, t);
            strcat(name, _d.tail);
            *rewrote = true;
            return 0;
        }
    }
    return 0;
}

// Copies the caller's zero-terminated name into buf (KERNEL_MAXPATH bytes);
// *cap is the size of the caller's buffer as far as it can be known (the
// kernel's path size, or less when the segment ends sooner). 0, or 206 when
// the name does not end inside it.
static int32_t _callerName(SegFar name, char buf[KERNEL_MAXPATH], uint32_t *cap)
{
    uint32_t room = SEGMEMroom(name);
    *cap = room < (uint32_t)KERNEL_MAXPATH ? room : (uint32_t)KERNEL_MAXPATH;
    int32_t n = SEGMEMstrlen(name, *cap);
    if (n < 0) return KERNEL_ERROR_FILENAME_EXCED_RANGE;
    SEGMEMread(name, buf, (uint32_t)n + 1);
    return 0;
}

// ---- CONFIG.WSS -----------------------------------------------------------

// Reports a CONFIG.WSS that cannot be used safely through the fatal boot
// message: booting with part of a workstation's redirections could load
// another workstation's files.
static int32_t _configFatal(const char *why)
{
    char msg[128] = "Unable to use CONFIG.WSS: ";
    strncat(msg, why, sizeof msg - strlen(msg) - 1);
    FSHinternalError(msg, (uint32_t)strlen(msg) + 1);
    return KERNEL_ERROR_INVALID_DATA;
}

static bool _keyword(SegFar text, uint32_t size, uint32_t i, const char *word)
{
    uint32_t n = (uint32_t)strlen(word);
    if (size - i < n) return false;
    for (uint32_t k = 0; k < n; k++)
        if (SEGMEMget8(SEGMEMadd(text, i + k)) != (uint8_t)word[k]) return false;
    return true;
}

// Finds the next double quote from i: its position, or size when there is none.
static uint32_t _quote(SegFar text, uint32_t size, uint32_t i)
{
    while (i < size && SEGMEMget8(SEGMEMadd(text, i)) != '"') i++;
    return i;
}

// Stores one string of an entry, upper-cased (a-z only), with its length + 1.
static void _putString(uint8_t *entry, uint32_t lenAt, SegFar text, uint32_t start, uint32_t len)
{
    entry[lenAt] = (uint8_t)(len + 1);
    entry[lenAt + 1] = (uint8_t)((len + 1) >> 8);
    char *s = (char *)entry + lenAt + 2;
    for (uint32_t k = 0; k < len; k++) {
        char c = (char)SEGMEMget8(SEGMEMadd(text, start + k));
        s[k] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    s[len] = 0;
}

// A string of a pair that the table can hold and the redirection can use, or
// the reason it cannot.
static const char *_badString(SegFar text, uint32_t start, uint32_t len)
{
    if (len > _RT_STRMAX) return "a name is longer than 252 characters";
    if (len < _RT_PREFIX) return "a name is shorter than its drive, colon and backslash";
    for (uint32_t k = 0; k < len; k++)
        if (SEGMEMget8(SEGMEMadd(text, start + k)) == 0) return "a name holds a zero byte";
    return nullptr;
}

// Parses the text of CONFIG.WSS (size bytes at text) into the table segment
// and the user name. 0, or 13 after the fatal message.
static int32_t _parseConfig(SegFar text, uint32_t size)
{
    char user[_USERNAME] = "";
    uint32_t i = 0;
    if (_keyword(text, size, 0, "USERNAME")) {
        i = 8;
        // The name stays on the keyword's line: a line end before it leaves it empty.
        while (i < size) {
            uint8_t c = SEGMEMget8(SEGMEMadd(text, i));
            if (c > ' ' || c == '\r' || c == '\n') break;
            i++;
        }
        uint32_t n = 0;
        while (i < size && SEGMEMget8(SEGMEMadd(text, i)) > ' ') {
            if (n >= _USERNAME - 1) return _configFatal("the user name is longer than 47 characters");
            user[n++] = (char)SEGMEMget8(SEGMEMadd(text, i));
            i++;
        }
        user[n] = 0;
    }
    uint16_t type = _RT_END;
    uint32_t count = 0;
    for (;;) {
        while (i < size && SEGMEMget8(SEGMEMadd(text, i)) <= ' ') i++;
        if (i >= size) break;
        if (_keyword(text, size, i, "DIRECTORIES")) {
            type = _RT_DIR;
            i += 11;
        } else if (_keyword(text, size, i, "FILES")) {
            type = _RT_FILE;
            i += 5;
        }
        uint32_t fromAt = _quote(text, size, i) + 1;
        uint32_t fromEnd = fromAt <= size ? _quote(text, size, fromAt) : size;
        if (fromEnd >= size) break;   // the text ends inside the pair
        uint32_t toAt = _quote(text, size, fromEnd + 1) + 1;
        uint32_t toEnd = toAt <= size ? _quote(text, size, toAt) : size;
        if (toEnd >= size) break;
        i = toEnd + 1;
        if (type == _RT_END) break;   // a pair before any keyword ends the table before itself
        if (count == _RT_ENTRIES) return _configFatal("more than 127 redirections");
        const char *bad = _badString(text, fromAt, fromEnd - fromAt);
        if (!bad) bad = _badString(text, toAt, toEnd - toAt);
        if (bad) return _configFatal(bad);
        uint8_t entry[_RT_ENTRY] = {};
        entry[0] = (uint8_t)type;
        entry[1] = (uint8_t)(type >> 8);
        _putString(entry, _RT_FROMLEN, text, fromAt, fromEnd - fromAt);
        _putString(entry, _RT_TOLEN, text, toAt, toEnd - toAt);
        SEGMEMwrite(SEGMEMfar(_d.table, count * _RT_ENTRY), entry, _RT_ENTRY);
        count++;
    }
    SEGMEMput16(SEGMEMfar(_d.table, count * _RT_ENTRY), _RT_END);
    memcpy(_d.userName, user, sizeof user);
    return 0;
}

static void _freeSeg(SegSel *sel)
{
    if (*sel) FSHsegFree(*sel);
    *sel = 0;
}

// Reads count bytes of the current file into far memory at to, in pieces the
// block can hold. 0, the loader's status, or 30 for a short delivery.
static int32_t _readInto(SegFar to, uint32_t count, uint32_t piece)
{
    uint32_t done = 0;
    while (done < count) {
        uint32_t n = count - done < piece ? count - done : piece;
        uint16_t got = 0;
        uint16_t status = _loaderRead(_d.curHandle, _d.curPos, n, &got);
        if (got) SEGMEMcopy(SEGMEMadd(to, done), _xb(_XB_DATA), got);
        _d.curPos += got;
        done += got;
        if (status != 0) return status;
        if (got != n) return KERNEL_ERROR_READ_FAULT;
    }
    return 0;
}

// Opens name as the current boot-time file: the loader's status.
static uint16_t _openCurrent(const char *name, uint32_t *size)
{
    uint16_t status = _loaderOpen(name, _d.curHandle, size);
    if (status == 0) _d.curPos = 0;
    return status;
}

// Reads CONFIG.WSS into the redirection table and the user name. A missing
// file leaves neither; 0, an allocation's code, or 13 after the fatal message.
static int32_t _readConfig(void)
{
    static const char hex[] = "0123456789ABCDEF";
    char name[] = "COMPUTER\\12345678.123\\CONFIG.WSS";
    char digits[12];
    for (int k = 0; k < 6; k++) {
        digits[2 * k] = hex[_d.bootInfo[_NODE + k] >> 4];
        digits[2 * k + 1] = hex[_d.bootInfo[_NODE + k] & 15];
    }
    memcpy(name + 9, digits + 1, 8);   // the first byte's high digit is dropped
    memcpy(name + 18, digits + 9, 3);
    uint32_t size = 0;
    if (_openCurrent(name, &size) != 0) return 0;
    if (size >= SEGMEM_MAXSIZE) {
        _loaderClose(_d.curHandle);
        return _configFatal("the file is 64 KB or larger");
    }
    SegSel text = 0;
    int32_t rc = size ? FSHsegAlloc(0, size, &text) : 0;
    if (rc != 0) {
        _loaderClose(_d.curHandle);
        return rc;
    }
    rc = size ? _readInto(SEGMEMfar(text, 0), size, _PRELOAD_PIECE) : 0;
    _loaderClose(_d.curHandle);
    if (rc != 0) {
        _freeSeg(&text);
        return _configFatal("the file could not be read whole");
    }
    rc = FSHsegAlloc(0, _RT_SIZE, &_d.table);
    if (rc != 0) {
        _d.table = 0;
        _freeSeg(&text);
        return rc;
    }
    rc = _parseConfig(SEGMEMfar(text, 0), size);
    _freeSeg(&text);
    if (rc != 0) _freeSeg(&_d.table);
    return rc;
}

// ---- preloading -----------------------------------------------------------

static void _freeRow(_BootRow *row)
{
    for (int k = 0; k < _ROW_SEGS && row->sel[k]; k++) _freeSeg(&row->sel[k]);
    row->loaded = 0;
}

// Preloads one boot file into its segments: 0 when it is loaded.
static int32_t _preloadRow(_BootRow *row)
{
    char fileTo[_RT_FIELD];
    const char *use;
    bool rewrote;
    int32_t rc = _redirect(row->name, _ROW_NAME, fileTo, &use, &rewrote);
    if (rc != 0) return rc;
    if (use == fileTo) {
        if (strlen(fileTo) >= _ROW_NAME) return KERNEL_ERROR_FILENAME_EXCED_RANGE;
        strcpy(row->name, fileTo);
    }
    // Opened at the loader as it stands: it is redirected already.
    if (_openCurrent(row->name, &row->size) != 0) return KERNEL_ERROR_FILE_NOT_FOUND;
    if (row->size >= (uint32_t)_ROW_SEGS * SEGMEM_MAXSIZE) {
        _loaderClose(_d.curHandle);
        return KERNEL_ERROR_NOT_ENOUGH_MEMORY;
    }
    for (uint32_t k = 0; rc == 0 && k * SEGMEM_MAXSIZE < row->size; k++) {
        uint32_t part = row->size - k * SEGMEM_MAXSIZE;
        if (part > SEGMEM_MAXSIZE) part = SEGMEM_MAXSIZE;
        rc = FSHsegAlloc(0, part, &row->sel[k]);
        if (rc != 0) {
            row->sel[k] = 0;
            break;
        }
        // Full segments go in two halves; a remainder in one read when the block holds it.
        uint32_t piece = part == SEGMEM_MAXSIZE || part > _XB_DATAMAX ? (uint32_t)_PRELOAD_PIECE : part;
        rc = _readInto(SEGMEMfar(row->sel[k], 0), part, piece);
    }
    uint16_t closed = _loaderClose(_d.curHandle);
    if (rc == 0 && closed == 0) {
        row->loaded = 1;
        return 0;
    }
    _freeRow(row);
    return rc != 0 ? rc : closed;
}

static void _preload(void)
{
    for (int i = 0; i < _ROWS; i++) {
        _BootRow *row = &_d.rows[i];
        if (_preloadRow(row) == 0 || !row->required) continue;
        char msg[32 + _ROW_NAME] = "Unable to load file ";
        strcat(msg, row->name);
        FSHinternalError(msg, (uint32_t)strlen(msg) + 1);
        break;
    }
}

// ---- module -----------------------------------------------------------------

static int32_t _getBootInfoEntry(void *, SegFar dest) { return MINI_GETBOOTINFO(dest); }

void MINIload(void)
{
    memset(&_d, 0, sizeof _d);
    strcpy(_d.version, "VeRsIoN=2.10");
    _d.rowCount = _ROWS;
    for (int i = 0; i < _ROWS; i++) {
        _d.rows[i].required = _BOOTFILES[i].required;
        _d.rows[i].endsRealMode = _BOOTFILES[i].endsRealMode;
        _d.rows[i].loaderFirst = _BOOTFILES[i].loaderFirst;
        strcpy(_d.rows[i].name, _BOOTFILES[i].name);
    }
    _d.dataSel = SEGMEMmap(&_d, sizeof _d);
    _d.trampoline = SEGMEMaddEntry(_trampoline, nullptr);
    _d.bootInfoEntry = SEGMEMaddEntry(_getBootInfoEntry, nullptr);
}

SegFar MINIdataSegment(void) { return SEGMEMfar(_d.dataSel, 0); }

// ---- mini file-system entries ----------------------------------------------

int32_t MFS_INIT(SegFar bootData, SegFar flagOut, SegFar, SegFar, SegFar handoverOut, SegFar)
{
    if (!SEGMEMread(bootData, _d.service, _SR_SIZE)) return KERNEL_ERROR_INVALID_PARAMETER;
    int32_t rc = FSHsegAlloc(FSH_SEG_REALMODE, SEGMEM_MAXSIZE, &_d.transfer);
    if (rc != 0) {
        _d.transfer = 0;
        return rc;
    }
    _fetchBootInfo();
    SEGMEMput8(flagOut, 1);
    rc = _readConfig();
    if (rc != 0) {
        _freeSeg(&_d.transfer);
        return rc;
    }
    _putLe32(_d.handover, _d.bootInfoEntry);
    _putLe32(_d.handover + 4, _d.table ? SEGMEMfar(_d.table, 0) : 0);
    _d.handover[8] = 2;
    _d.handover[9] = _d.service[_SR_DRIVE];
    SEGMEMput32(handoverOut, SEGMEMfar(_d.dataSel, offsetof(_MiniData, handover)));
    if (_d.userName[0]) {
        SEGMEMwrite(_xb(_XB_USERNAME), _d.userName, (uint32_t)strlen(_d.userName) + 1);
        _callService(_SR_USERNAME);
    }
    _preload();
    return 0;
}

int32_t MFS_OPEN(SegFar name, SegFar sizeOut)
{
    char buf[KERNEL_MAXPATH], fileTo[_RT_FIELD];
    uint32_t cap;
    const char *use;
    bool rewrote;
    SEGMEMput32(sizeOut, 0);
    int32_t rc = _callerName(name, buf, &cap);
    if (rc == 0) rc = _redirect(buf, cap, fileTo, &use, &rewrote);
    if (rc != 0) return rc;
    if (rewrote) SEGMEMwrite(name, buf, (uint32_t)strlen(buf) + 1);
    if (*use == '\\') use++;
    uint32_t size = 0;
    if (!_d.transfer || _openCurrent(use, &size) != 0) return KERNEL_ERROR_FILE_NOT_FOUND;
    SEGMEMput32(sizeOut, size);
    return 0;
}

int32_t MFS_READ(SegFar buffer, SegFar countInOut)
{
    uint16_t count = SEGMEMget16(countInOut);
    SEGMEMput16(countInOut, 0);
    if (!_d.transfer) return KERNEL_ERROR_INVALID_HANDLE;
    if (count > _XB_DATAMAX) return KERNEL_ERROR_INVALID_PARAMETER;
    uint16_t got = 0;
    uint16_t status = _loaderRead(_d.curHandle, _d.curPos, count, &got);
    if (got) SEGMEMcopy(buffer, _xb(_XB_DATA), got);
    SEGMEMput16(countInOut, got);
    _d.curPos += got;
    return status;
}

int32_t MFS_CHGFILEPTR(int32_t offset, uint16_t type)
{
    if (type == 0) {
        _d.curPos = offset < 0 ? 0 : (uint32_t)offset;
    } else if (type == 1) {
        int64_t pos = (int64_t)_d.curPos + offset;
        _d.curPos = pos < 0 ? 0 : pos > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)pos;
    }
    return 0;
}

int32_t MFS_CLOSE(void)
{
    if (!_d.transfer) return KERNEL_ERROR_INVALID_HANDLE;
    return _loaderClose(_d.curHandle);
}

int32_t MFS_TERM(void)
{
    _freeSeg(&_d.transfer);
    for (int i = 0; i < _ROWS; i++) _freeRow(&_d.rows[i]);
    _d.ahead.used = 0;
    return 0;
}

int32_t MINI_GETBOOTINFO(SegFar dest)
{
    bool empty = _d.userName[0] == 0;
    if (empty) strcpy(_d.userName, "RPL");
    uint8_t out[_GETBOOTINFO];
    memcpy(out, _d.service + _SR_HANDON, 48);
    memcpy(out + 48, _d.bootInfo, _BOOTINFO);
    memcpy(out + 48 + _BOOTINFO, _d.userName, _USERNAME);
    SEGMEMwrite(dest, out, sizeof out);
    return empty ? 0 : 1;
}

// ---- installable file-system entries -------------------------------------

int32_t FS_INIT(void) { return 0; }
int32_t FS_IOCTL(void) { return 0; }
int32_t FS_COMMIT(void) { return 0; }
int32_t FS_FINDCLOSE(void) { return 0; }

int32_t FS_ATTACH(uint16_t flag, SegFar, SegFar vpfsd, SegFar cdfsd, SegFar parm, SegFar lenInOut)
{
    uint8_t drive = _d.service[_SR_DRIVE];
    if (flag == KERNEL_ATTACH) {
        SEGMEMwrite(vpfsd, "NMBR", 4);
        SEGMEMput8(SEGMEMadd(vpfsd, 8), 1);
        SEGMEMput8(SEGMEMadd(vpfsd, 9), drive);
        SEGMEMput8(SEGMEMadd(cdfsd, 2), drive);
        SEGMEMput8(SEGMEMadd(cdfsd, 7), 1);
    } else if (flag == KERNEL_ATTACH_QUERY) {
        uint16_t len = SEGMEMget16(lenInOut);
        int32_t rc = FSHprobeBuf(1, parm, len);
        if (rc != 0) return rc;
        if (len < 4) {
            SEGMEMput16(lenInOut, 4);
            return KERNEL_ERROR_BUFFER_OVERFLOW;
        }
        SEGMEMput32(parm, 1);
        SEGMEMput16(lenInOut, 0);
    }
    return 0;
}

int32_t FS_PROCESSNAME(SegFar name)
{
    char buf[KERNEL_MAXPATH];
    uint32_t cap;
    int32_t rc = _callerName(name, buf, &cap);
    if (rc != 0) return rc;
    for (char *p = buf; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    SEGMEMwrite(name, buf, (uint32_t)strlen(buf) + 1);
    return 0;
}

// Row whose name is exactly name, or -1.
static int _findRow(const char *name)
{
    for (int i = 0; i < _ROWS; i++)
        if (!strcmp(_d.rows[i].name, name)) return i;
    return -1;
}

static int32_t _openCreate(SegFar name, SegFar sffsi, SegFar sffsd, SegFar actionOut)
{
    char buf[KERNEL_MAXPATH], fileTo[_RT_FIELD];
    uint32_t cap;
    const char *use;
    bool rewrote;
    SEGMEMfill(sffsd, 0, KERNEL_SFFSD_SIZE);
    int32_t rc = _callerName(name, buf, &cap);
    if (rc != 0) return rc;
    if (strlen(buf) < _RT_PREFIX) return KERNEL_ERROR_FILE_NOT_FOUND;
    rc = _redirect(buf + _RT_PREFIX, cap - _RT_PREFIX, fileTo, &use, &rewrote);
    if (rc != 0) return rc;
    if (rewrote) SEGMEMwrite(SEGMEMadd(name, _RT_PREFIX), buf + _RT_PREFIX, (uint32_t)strlen(buf + _RT_PREFIX) + 1);
    int r = _findRow(use);
    uint32_t size = 0;
    if (r >= 0 && (!_d.rows[r].loaderFirst || !_realModeOpen())) {
        _BootRow *row = &_d.rows[r];
        if (row->endsRealMode && !_d.realModeEnded) {
            if (_d.transfer) _fetchBootInfo();
            _d.realModeEnded = 1;
        }
        if (!row->loaded) return KERNEL_ERROR_FILE_NOT_FOUND;
        size = row->size;
        SEGMEMput16(SEGMEMadd(sffsd, _SD_ROW), (uint16_t)(r + 1));
    } else {
        uint16_t h[3];
        if (!_realModeOpen() || _loaderOpen(use, h, &size) != 0) return KERNEL_ERROR_FILE_NOT_FOUND;
        for (uint32_t k = 0; k < 3; k++) SEGMEMput16(SEGMEMadd(sffsd, _SD_HANDLE + 2 * k), h[k]);
    }
    SEGMEMput32(SEGMEMadd(sffsi, KERNEL_SFFSI_SIZEFIELD), size);
    SEGMEMput32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION), 0);
    SEGMEMput8(SEGMEMadd(sffsd, _SD_OPEN), 1);
    SEGMEMput16(actionOut, 1);   // the file existed
    return 0;
}

int32_t FS_OPENCREATE(SegFar, SegFar, SegFar name, uint16_t, SegFar sffsi, SegFar sffsd, uint16_t, uint16_t,
                      SegFar actionOut, uint16_t)
{
    int32_t rc = FSHsemRequest(&_d.sem, -1);
    if (rc != 0) return rc;
    rc = _openCreate(name, sffsi, sffsd, actionOut);
    FSHsemClear(&_d.sem);
    return rc;
}

// Reads a preloaded file straight from its segments; no lock is needed as
// nothing changes them while they exist.
static int32_t _readPreloaded(const _BootRow *row, SegFar sffsi, SegFar data, SegFar lenInOut)
{
    uint16_t count = SEGMEMget16(lenInOut);
    SEGMEMput16(lenInOut, 0);
    if (!row->loaded) return KERNEL_ERROR_INVALID_HANDLE;   // freed by MFS_TERM
    uint32_t pos = SEGMEMget32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION));
    uint32_t left = pos < row->size ? row->size - pos : 0;
    uint32_t n = count < left ? count : left;
    uint32_t done = 0;
    while (done < n) {
        uint32_t at = pos + done;
        uint32_t seg = at / SEGMEM_MAXSIZE, off = at % SEGMEM_MAXSIZE;
        uint32_t piece = SEGMEM_MAXSIZE - off;
        if (piece > n - done) piece = n - done;
        SEGMEMcopy(SEGMEMadd(data, done), SEGMEMfar(row->sel[seg], off), piece);
        done += piece;
    }
    SEGMEMput32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION), pos + n);
    SEGMEMput16(lenInOut, (uint16_t)n);
    return 0;
}

static int32_t _readLoader(SegFar sffsi, SegFar sffsd, SegFar data, SegFar lenInOut)
{
    uint16_t count = SEGMEMget16(lenInOut);
    SEGMEMput16(lenInOut, 0);
    if (!_d.transfer) return KERNEL_ERROR_INVALID_HANDLE;
    uint16_t h[3];
    for (uint32_t k = 0; k < 3; k++) h[k] = SEGMEMget16(SEGMEMadd(sffsd, _SD_HANDLE + 2 * k));
    uint32_t pos = SEGMEMget32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION));
    if (count < _AHEAD && _d.ahead.used && !memcmp(_d.ahead.handle, h, sizeof h) && pos >= _d.ahead.start &&
        (uint64_t)pos + count <= (uint64_t)_d.ahead.start + _d.ahead.valid) {
        SEGMEMwrite(data, _d.ahead.data + (pos - _d.ahead.start), count);
        SEGMEMput32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION), pos + count);
        SEGMEMput16(lenInOut, count);
        return 0;
    }
    if (count > _XB_DATAMAX) return KERNEL_ERROR_INVALID_PARAMETER;
    uint32_t ask = count < _AHEAD ? (uint32_t)_AHEAD : count;
    uint16_t got = 0;
    uint16_t status = _loaderRead(h, pos, ask, &got);
    if (count < _AHEAD) {
        // Bytes that came with a failure are not kept for later reads.
        _d.ahead.used = status == 0;
        if (status == 0) {
            memcpy(_d.ahead.handle, h, sizeof h);
            _d.ahead.start = pos;
            _d.ahead.valid = got;
            SEGMEMread(_xb(_XB_DATA), _d.ahead.data, _AHEAD);
        }
    }
    uint16_t n = count < got ? count : got;
    if (n) SEGMEMcopy(data, _xb(_XB_DATA), n);
    SEGMEMput32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION), pos + n);
    SEGMEMput16(lenInOut, n);
    return status;
}

int32_t FS_READ(SegFar sffsi, SegFar sffsd, SegFar data, SegFar lenInOut, uint16_t)
{
    uint16_t row = SEGMEMget16(SEGMEMadd(sffsd, _SD_ROW));
    if (row > _ROWS) {
        SEGMEMput16(lenInOut, 0);
        return KERNEL_ERROR_INVALID_HANDLE;
    }
    if (row != 0) return _readPreloaded(&_d.rows[row - 1], sffsi, data, lenInOut);
    int32_t rc = FSHsemRequest(&_d.sem, -1);
    if (rc != 0) return rc;
    rc = _readLoader(sffsi, sffsd, data, lenInOut);
    FSHsemClear(&_d.sem);
    return rc;
}

int32_t FS_CHGFILEPTR(SegFar sffsi, SegFar, int32_t offset, uint16_t type, uint16_t)
{
    int64_t base;
    if (type == 0) base = 0;
    else if (type == 1) base = SEGMEMget32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION));
    else if (type == 2) base = SEGMEMget32(SEGMEMadd(sffsi, KERNEL_SFFSI_SIZEFIELD));
    else return KERNEL_ERROR_INVALID_FUNCTION;
    int64_t pos = base + offset;
    if (pos < 0) return KERNEL_ERROR_NEGATIVE_SEEK;
    if (pos > 0xFFFFFFFF) return KERNEL_ERROR_INVALID_PARAMETER;
    SEGMEMput32(SEGMEMadd(sffsi, KERNEL_SFFSI_POSITION), (uint32_t)pos);
    return 0;
}

int32_t FS_CLOSE(uint16_t, uint16_t, SegFar, SegFar sffsd)
{
    if (SEGMEMget16(SEGMEMadd(sffsd, _SD_ROW)) != 0) return 0;
    int32_t rc = FSHsemRequest(&_d.sem, -1);
    if (rc != 0) return rc;
    uint16_t h[3];
    for (uint32_t k = 0; k < 3; k++) h[k] = SEGMEMget16(SEGMEMadd(sffsd, _SD_HANDLE + 2 * k));
    _dropAhead(h);
    rc = _d.transfer ? (int32_t)_loaderClose(h) : (int32_t)KERNEL_ERROR_INVALID_HANDLE;
    FSHsemClear(&_d.sem);
    return rc;
}

static int32_t _findFirst(SegFar name)
{
    char buf[KERNEL_MAXPATH], fileTo[_RT_FIELD];
    uint32_t cap;
    const char *use;
    bool rewrote;
    int32_t rc = _callerName(name, buf, &cap);
    if (rc != 0) return rc;
    if (strchr(buf, '*') || strchr(buf, '?')) return KERNEL_ERROR_NOT_SUPPORTED;
    if (strlen(buf) < _RT_PREFIX) return KERNEL_ERROR_FILE_NOT_FOUND;
    // Looked up as an open would find it; the caller's name stays as it is.
    rc = _redirect(buf + _RT_PREFIX, cap - _RT_PREFIX, fileTo, &use, &rewrote);
    if (rc != 0) return rc;
    if (_findRow(use) >= 0) return 0;
    uint16_t h[3];
    uint32_t size;
    if (!_realModeOpen() || _loaderOpen(use, h, &size) != 0) return KERNEL_ERROR_FILE_NOT_FOUND;
    _loaderClose(h);
    return 0;
}

int32_t FS_FINDFIRST(SegFar, SegFar, SegFar name, uint16_t, uint16_t, SegFar, SegFar, SegFar, uint16_t, SegFar,
                     uint16_t, uint16_t)
{
    int32_t rc = FSHsemRequest(&_d.sem, -1);
    if (rc != 0) return rc;
    rc = _findFirst(name);
    FSHsemClear(&_d.sem);
    return rc;
}

int32_t FS_FINDNEXT(SegFar, SegFar, SegFar, uint16_t, SegFar, uint16_t, uint16_t)
{
    return KERNEL_ERROR_NO_MORE_FILES;
}

int32_t FS_CANCELLOCKREQUEST(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_CHDIR(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_COPY(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_DELETE(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_EXIT(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FILEATTRIBUTE(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FILEINFO(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FILEIO(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FILELOCKS(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FINDFROMNAME(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FINDNOTIFYCLOSE(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FINDNOTIFYFIRST(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FINDNOTIFYNEXT(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FLUSHBUF(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FSCTL(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_FSINFO(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_MKDIR(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_MOUNT(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_MOVE(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_NEWSIZE(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_NMPIPE(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_PATHINFO(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_RMDIR(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_SETSWAP(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_SHUTDOWN(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_VERIFYUNCNAME(void) { return KERNEL_ERROR_NOT_SUPPORTED; }
int32_t FS_WRITE(void) { return KERNEL_ERROR_NOT_SUPPORTED; }

const KernelIfs *MINIexports(void)
{
    static const KernelIfs table = {
        .load = MINIload,
        .fsName = FS_NAME,
        .fsAttribute = &FS_ATTRIBUTE,
        .MFS_INIT = MFS_INIT,
        .MFS_OPEN = MFS_OPEN,
        .MFS_READ = MFS_READ,
        .MFS_CHGFILEPTR = MFS_CHGFILEPTR,
        .MFS_CLOSE = MFS_CLOSE,
        .MFS_TERM = MFS_TERM,
        .FS_INIT = FS_INIT,
        .FS_ATTACH = FS_ATTACH,
        .FS_PROCESSNAME = FS_PROCESSNAME,
        .FS_OPENCREATE = FS_OPENCREATE,
        .FS_READ = FS_READ,
        .FS_CHGFILEPTR = FS_CHGFILEPTR,
        .FS_CLOSE = FS_CLOSE,
        .FS_FINDFIRST = FS_FINDFIRST,
        .FS_FINDNEXT = FS_FINDNEXT,
        .FS_FINDCLOSE = FS_FINDCLOSE,
    };
    return &table;
}
