// Remote-boot loader stand-in. Each service checks that it runs in real mode
// on a real-mode-reachable transfer block, as the real services can reach no
// other memory; a broken protocol is recorded as a machine fault.
#include "platform/os2/ripl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/os2/fshelper.h"

namespace {

// Serves an in-memory set of files through real-mode far entries. A restart builds the service
// record and registers the services as code entries in segment memory; a caller takes an entry
// from the record and calls it with a transfer block that holds the arguments. Open hands out a
// handle to a slot of the open-file table, which read and close look up again, and these three
// answer with a status in the same block. Files, slots, injected failures and the call log share
// one state behind one lock.
struct OpenFile {
    bool used = false;
    std::string name;
};

struct Fault {
    std::string name;
    int32_t kind;
    uint32_t value;
    int32_t skip;
};

struct State {
    std::mutex lock;
    std::map<std::string, std::pair<std::string, std::string>> files;  // key: upper-case name -> (name, bytes)
    std::vector<OpenFile> open;
    std::vector<Fault> faults;
    std::vector<RiplCall> log;
    uint8_t bootInfo[RIPL_BOOTINFO_SIZE] = {};
    std::string userName;
    SegSel recordSel = 0;
};

State &_state()
{
    static State s;
    return s;
}

}  // namespace

enum { _HANDLE_TAG = 0x5250 };   // second word of every handle the loader gives

static std::string _key(const std::string &name)
{
    std::string k = name;
    // toupper is defined for unsigned char values and EOF, so a char above 0x7F must not reach it
    // as a negative number.
    for (char &c : k) c = (char)toupper((unsigned char)c);
    return k;
}

// Also called with the loader lock held, so a fault hook must not call back into RIPL functions
// that take that lock, which is not recursive.
static void _protocolFault(const char *text)
{
    char msg[200];
    snprintf(msg, sizeof msg, "loader: %s", text);
    SEGMEMfault(msg);
}

// The injected failure of this kind that applies to a call on the file, or
// NULL. Counts the call against the failure's skip. Lock held.
static Fault *_fault(State &s, const std::string &name, int32_t kind)
{
    for (Fault &f : s.faults) {
        if (f.kind != kind || _key(f.name) != _key(name)) continue;
        // With skip 2 the first two matching calls get past this entry and the third meets it. A
        // call let past still goes on to later entries, so several failures on one file are tried
        // in the order they were added.
        if (f.skip > 0) {
            f.skip--;
            continue;
        }
        return &f;
    }
    return nullptr;
}

// True when the service may run: in real mode, on offset 0 of a block that
// real mode can reach.
static bool _callable(SegFar block, const char *service)
{
    // A refused call returns before its service touches the block: no status is written and no log
    // entry is made.
    if (!FSHinRealMode()) {
        char msg[120];
        snprintf(msg, sizeof msg, "%s service called outside real mode", service);
        _protocolFault(msg);
        return false;
    }
    if (SEGMEMoffset(block) != 0 || !FSHisRealModeSegment(SEGMEMselector(block))) {
        char msg[120];
        snprintf(msg, sizeof msg, "%s service given a block real mode cannot reach", service);
        _protocolFault(msg);
        return false;
    }
    return true;
}

// The open file of a handle in the block, or -1. Lock held.
static int32_t _slotOf(State &s, const uint16_t h[3])
{
    // Handle words are slot number plus one, tag, zero. Word 0 of a real handle is not 0, so a
    // zeroed block does not pass as open; after a close the number is refused until the slot is
    // used again.
    if (h[1] != _HANDLE_TAG || h[2] != 0 || h[0] == 0 || h[0] > s.open.size()) return -1;
    return s.open[h[0] - 1u].used ? (int32_t)h[0] - 1 : -1;
}

static void _readHandle(SegFar block, uint16_t h[3])
{
    for (int i = 0; i < 3; i++) h[i] = SEGMEMget16(SEGMEMadd(block, RIPL_XB_HANDLE + 2u * i));
}

static int32_t _open(void *, SegFar block)
{
    if (!_callable(block, "open")) return 0;
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    RiplCall call;
    call.service = RIPL_OPEN;
    uint16_t len = SEGMEMget16(SEGMEMadd(block, RIPL_XB_COUNT));
    // SEGMEMstrlen gives -1 when it finds no terminator, and the test below turns that into the
    // same protocol fault as a wrong count. Such a call gets status 87 but no log entry.
    int32_t real = SEGMEMstrlen(SEGMEMadd(block, RIPL_XB_NAME), SEGMEM_MAXSIZE);
    if (real < 0 || real != len) {
        _protocolFault("open: name length does not match the name");
        SEGMEMput16(SEGMEMadd(block, RIPL_XB_STATUS), 87);
        return 0;
    }
    std::string name((size_t)real, '\0');
    SEGMEMread(SEGMEMadd(block, RIPL_XB_NAME), name.data(), (uint32_t)real);
    call.name = name;
    auto it = s.files.find(_key(name));
    // Looked up even when the file does not exist, so the attempt counts against skip and an
    // injected status takes precedence over the plain not-found status 2.
    Fault *f = _fault(s, name, RIPL_FAIL_OPEN);
    uint16_t status = 0;
    if (f) status = f->value ? (uint16_t)f->value : 2;
    else if (it == s.files.end()) status = 2;
    if (status == 0) {
        size_t slot = 0;
        while (slot < s.open.size() && s.open[slot].used) slot++;   // lowest free: handles come back
        if (slot == s.open.size()) s.open.push_back(OpenFile());
        s.open[slot].used = true;
        s.open[slot].name = it->second.first;
        // Slot 0 gives the handle 1, 0x5250, 0.
        call.handle[0] = (uint16_t)(slot + 1);
        call.handle[1] = _HANDLE_TAG;
        call.handle[2] = 0;
        for (int i = 0; i < 3; i++) SEGMEMput16(SEGMEMadd(block, RIPL_XB_HANDLE + 2u * i), call.handle[i]);
        SEGMEMput32(SEGMEMadd(block, RIPL_XB_SIZEPOS), (uint32_t)it->second.second.size());
    }
    call.status = status;
    SEGMEMput16(SEGMEMadd(block, RIPL_XB_STATUS), status);
    s.log.push_back(call);
    return 0;
}

static int32_t _read(void *, SegFar block)
{
    if (!_callable(block, "read")) return 0;
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    RiplCall call;
    call.service = RIPL_READ;
    _readHandle(block, call.handle);
    call.position = SEGMEMget32(SEGMEMadd(block, RIPL_XB_SIZEPOS));
    call.asked = SEGMEMget16(SEGMEMadd(block, RIPL_XB_COUNT));
    call.delivery = SEGMEMget16(SEGMEMadd(block, RIPL_XB_DELIVERY));
    int32_t slot = _slotOf(s, call.handle);
    uint16_t status = 0;
    uint32_t n = 0;
    if (slot < 0) {
        _protocolFault("read of a handle that is not open");
        status = 6;
    } else if (call.delivery != 0 && call.delivery != 0xFFFF) {
        _protocolFault("read with a delivery word that is neither 0 nor 0xFFFF");
        status = 87;
    } else {
        call.name = s.open[(size_t)slot].name;
        const std::string &bytes = s.files[_key(call.name)].second;
        uint64_t size = bytes.size();
        // A read is cut at the end of the file: 512 bytes asked at position 900 of a 1000-byte
        // file give 100. At or past the end it gives 0 bytes, with status 0 unless a failure is
        // injected.
        n = call.position < size ? (uint32_t)std::min<uint64_t>(call.asked, size - call.position) : 0;
        if (Fault *f = _fault(s, call.name, RIPL_FAIL_SHORT_READ)) n = std::min(n, f->value);
        if (Fault *f = _fault(s, call.name, RIPL_FAIL_STATUS)) status = f->value ? (uint16_t)f->value : 1;
        SegFar to = call.delivery == 0 ? SEGMEMadd(block, RIPL_XB_DATA) : SEGMEMget32(block);
        // When the data does not fit the target, the segment layer records the fault and copies
        // nothing, so the count drops to 0 while the status stays as it was.
        if (n && !SEGMEMwrite(to, bytes.data() + call.position, n)) n = 0;
    }
    call.delivered = n;
    // The log keeps the true count and the block gets the inflated one: 100 bytes with a surplus
    // of 5 are logged as 100 and reported as 105.
    uint32_t reported = n;
    if (Fault *f = _fault(s, call.name, RIPL_FAIL_OVERREPORT)) reported += f->value;
    call.status = status;
    SEGMEMput16(SEGMEMadd(block, RIPL_XB_DELIVERED), (uint16_t)reported);
    SEGMEMput16(SEGMEMadd(block, RIPL_XB_STATUS), status);
    s.log.push_back(call);
    return 0;
}

static int32_t _close(void *, SegFar block)
{
    if (!_callable(block, "close")) return 0;
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    RiplCall call;
    call.service = RIPL_CLOSE;
    _readHandle(block, call.handle);
    int32_t slot = _slotOf(s, call.handle);
    uint16_t status = 0;
    if (slot < 0) {
        _protocolFault("close of a handle that is not open");
        status = 6;
    } else {
        call.name = s.open[(size_t)slot].name;
        // Empties the slot in place rather than erasing it, because table positions are part of
        // the other open handles.
        s.open[(size_t)slot] = OpenFile();
        if (Fault *f = _fault(s, call.name, RIPL_FAIL_CLOSE)) status = f->value ? (uint16_t)f->value : 5;
    }
    call.status = status;
    SEGMEMput16(SEGMEMadd(block, RIPL_XB_STATUS), status);
    s.log.push_back(call);
    return 0;
}

static int32_t _userName(void *, SegFar block)
{
    if (!_callable(block, "user-name")) return 0;
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    RiplCall call;
    call.service = RIPL_USERNAME;
    int32_t len = SEGMEMstrlen(SEGMEMadd(block, RIPL_XB_USERNAME), RIPL_USERNAME_SIZE);
    // The terminator must lie within the 48 bytes, so the longest name taken has 47 characters. A
    // bad name leaves the previous one in place, but the call is still logged, with an empty name.
    if (len < 0) {
        _protocolFault("user name not terminated within its 48 bytes");
    } else {
        std::string name((size_t)len, '\0');
        SEGMEMread(SEGMEMadd(block, RIPL_XB_USERNAME), name.data(), (uint32_t)len);
        s.userName = name;
        call.name = name;
    }
    s.log.push_back(call);
    return 0;
}

static int32_t _bootInfo(void *, SegFar block)
{
    if (!_callable(block, "boot-information")) return 0;
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // The result covers the start of the block, entry and status fields included, so a caller has
    // no status word to test after this service.
    SEGMEMwrite(block, s.bootInfo, RIPL_BOOTINFO_SIZE);
    RiplCall call;
    call.service = RIPL_BOOTINFO;
    s.log.push_back(call);
    return 0;
}

// The loader as after a power-on of the workstation; the server's files go
// too unless they are kept.
static void _restart(bool keepFiles)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!keepFiles) s.files.clear();
    s.open.clear();
    s.faults.clear();
    s.log.clear();
    memset(s.bootInfo, 0, sizeof s.bootInfo);
    s.userName.clear();
    // SEGMEMalloc zeroes the segment, which is what sets the hand-on bytes to 0. The former record
    // is not freed here.
    s.recordSel = SEGMEMalloc(RIPL_REC_SIZE);
    SegFar rec = SEGMEMfar(s.recordSel, 0);
    SEGMEMput32(SEGMEMadd(rec, RIPL_REC_OPEN), SEGMEMaddEntry(_open, nullptr));
    SEGMEMput32(SEGMEMadd(rec, RIPL_REC_READ), SEGMEMaddEntry(_read, nullptr));
    SEGMEMput32(SEGMEMadd(rec, RIPL_REC_CLOSE), SEGMEMaddEntry(_close, nullptr));
    SEGMEMput32(SEGMEMadd(rec, RIPL_REC_USERNAME), SEGMEMaddEntry(_userName, nullptr));
    SEGMEMput32(SEGMEMadd(rec, RIPL_REC_BOOTINFO), SEGMEMaddEntry(_bootInfo, nullptr));
    SEGMEMput8(SEGMEMadd(rec, RIPL_REC_DRIVE), 3);
}

void RIPLreset(void) { _restart(false); }

void RIPLrestart(void) { _restart(true); }

SegFar RIPLserviceRecord(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return SEGMEMfar(s.recordSel, 0);
}

void RIPLputFile(const std::string &name, const std::string &bytes)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // Putting a name again, in whatever case, replaces both spelling and content. A file open at
    // that moment shows the new bytes at its next read, since reads look the file up by name each
    // time.
    s.files[_key(name)] = std::make_pair(name, bytes);
}

void RIPLremoveFile(const std::string &name)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    s.files.erase(_key(name));
}

void RIPLsetBootInfo(const uint8_t info[RIPL_BOOTINFO_SIZE])
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    memcpy(s.bootInfo, info, RIPL_BOOTINFO_SIZE);
}

void RIPLsetNodeAddress(const uint8_t node[6])
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // Overwrites bytes 22-27 of the boot information, so it has to follow RIPLsetBootInfo, which
    // replaces all 36.
    memcpy(s.bootInfo + RIPL_NODE_OFFSET, node, 6);
}

void RIPLsetDrive(uint8_t drive)
{
    // RIPLserviceRecord takes and releases the lock itself. The byte goes straight into the
    // current record segment; a restart builds a new record with 3 again.
    SEGMEMput8(SEGMEMadd(RIPLserviceRecord(), RIPL_REC_DRIVE), drive);
}

void RIPLsetHandOn(const uint8_t data[48])
{
    SEGMEMwrite(SEGMEMadd(RIPLserviceRecord(), RIPL_REC_HANDON), data, 48);
}

void RIPLaddFault(const std::string &name, int32_t kind, uint32_t value, int32_t skip)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    s.faults.push_back(Fault{name, kind, value, skip});
}

void RIPLclearFaults(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    s.faults.clear();
}

std::vector<RiplCall> RIPLlog(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.log;
}

void RIPLclearLog(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    s.log.clear();
}

int32_t RIPLcount(int32_t service, const std::string &name)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    int32_t n = 0;
    // An open that ended with a status such as 2 is counted too, as it is logged under the name
    // sent.
    for (const RiplCall &c : s.log)
        if (c.service == service && (name.empty() || _key(c.name) == _key(name))) n++;
    return n;
}

int32_t RIPLopenFiles(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    int32_t n = 0;
    for (const OpenFile &f : s.open) n += f.used;
    return n;
}

std::string RIPLuserName(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.userName;
}
