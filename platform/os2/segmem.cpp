// Segment memory stand-in: a table of selectors, each a byte array with a limit.
// Selectors are handed out round-robin, so a freed one is not reused soon and a
// stale far pointer meets a dead selector instead of someone else's data.
#include "platform/os2/segmem.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Models segmented memory as one table of slots, each free, a data segment or a code entry. A far
// pointer holds a selector, which names the slot, and a 16-bit offset. Reads, writes, copies and
// fills go through one lookup that checks selector, kind and limit under the lock; when it fails,
// nothing is moved and the fault is counted, kept as text and passed to the hook after the lock is
// released. Far calls find their procedure in the same table.
enum { KIND_FREE = 0, KIND_DATA = 1, KIND_CODE = 2 };
enum { SLOTS = 8192 };   // selector index range of a descriptor table

struct Slot {
    int kind = KIND_FREE;
    std::vector<uint8_t> own;   // storage of an allocated segment
    uint8_t *bytes = nullptr;   // own.data() or a mapped array
    uint32_t size = 0;
    SegEntryProc proc = nullptr;
    void *data = nullptr;
};

struct State {
    std::mutex lock;
    Slot slots[SLOTS];
    // Index 0 is left out, so selector 0 can stand for failure.
    uint32_t cursor = 1;
    uint32_t highest = SLOTS - 1; // no slot above it was handed out since the last reset
    int32_t live = 0;
    int32_t faults = 0;
    std::string lastFault;
    SegFaultHook hook = nullptr;
    void *hookData = nullptr;
};

State &_state()
{
    static State s;
    return s;
}

}  // namespace

// Index 1 becomes 0x000F and index 8191 becomes 0xFFFF; the low three bits are set in every
// selector made here, which _slotOf tests.
static SegSel _selOf(uint32_t index) { return (SegSel)((index << 3) | 7); }

// Slot of a selector, or NULL when the selector has no such form.
static Slot *_slotOf(State &s, SegSel sel)
{
    if ((sel & 7) != 7) return nullptr;
    uint32_t index = sel >> 3;
    if (index == 0 || index >= SLOTS) return nullptr;
    return &s.slots[index];
}

// Counts a fault and tells the hook. Called without the lock held.
static void _fault(const std::string &text)
{
    State &s = _state();
    SegFaultHook hook;
    void *data;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.faults++;
        s.lastFault = text;
        // The hook is copied out and called after the lock is released, so it may itself use
        // segment functions; the lock is not recursive.
        hook = s.hook;
        data = s.hookData;
    }
    if (hook) hook(data, text.c_str());
}

static std::string _describe(const char *what, SegFar p, uint32_t n)
{
    char buf[128];
    snprintf(buf, sizeof buf, "%s of %" PRIu32 " bytes at %04X:%04X", what, n,
             (unsigned)SEGMEMselector(p), (unsigned)SEGMEMoffset(p));
    return buf;
}

// Host address of n bytes at p, or NULL with the reason in *why. Lock held.
static uint8_t *_locate(State &s, SegFar p, uint32_t n, const char **why)
{
    Slot *slot = _slotOf(s, SEGMEMselector(p));
    if (!slot || slot->kind == KIND_FREE) {
        *why = "dead selector";
        return nullptr;
    }
    if (slot->kind != KIND_DATA) {
        *why = "code selector";
        return nullptr;
    }
    // Summed in 64 bits, so a huge n cannot wrap round to a small end. In a 16-byte segment,
    // offset 12 with n 4 ends at 16 and passes; n 5 does not. A zero-length access at offset 16
    // passes too.
    uint64_t end = (uint64_t)SEGMEMoffset(p) + n;
    if (end > slot->size) {
        *why = "beyond the segment limit";
        return nullptr;
    }
    return slot->bytes + SEGMEMoffset(p);
}

SegFar SEGMEMfar(SegSel sel, uint32_t offset)
{
    // An offset past 0xFFFF is reported, but a pointer still comes back: 0xFFFE plus 4 gives
    // offset 0x0002 in the same segment. Not to be called with the lock held, as _fault takes it.
    if (offset > 0xFFFF) _fault(_describe("far pointer offset wraps", ((SegFar)sel << 16), offset));
    return ((SegFar)sel << 16) | (offset & 0xFFFF);
}

SegFar SEGMEMadd(SegFar p, uint32_t n)
{
    return SEGMEMfar(SEGMEMselector(p), (uint32_t)SEGMEMoffset(p) + n);
}

static SegSel _newSlot(int kind, uint8_t *bytes, uint32_t size, SegEntryProc proc, void *data)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // Goes round the table once at most; 0 means that no slot was free, which the callers turn
    // into a fault with the lock released.
    for (uint32_t tries = 0; tries < SLOTS; tries++) {
        uint32_t index = s.cursor;
        s.cursor = s.cursor + 1 >= SLOTS ? 1 : s.cursor + 1;
        Slot &slot = s.slots[index];
        if (slot.kind != KIND_FREE) continue;
        if (index > s.highest) s.highest = index;
        slot.kind = kind;
        slot.proc = proc;
        slot.data = data;
        // An allocated segment owns zeroed storage; a mapped one points at the caller's array,
        // which therefore has to outlive the selector.
        if (kind == KIND_DATA && !bytes) {
            slot.own.assign(size, 0);
            slot.bytes = slot.own.data();
        } else {
            slot.bytes = bytes;
        }
        slot.size = size;
        if (kind == KIND_DATA) s.live++;
        return _selOf(index);
    }
    return 0;
}

SegSel SEGMEMalloc(uint32_t size)
{
    if (size == 0 || size > SEGMEM_MAXSIZE) {
        _fault(_describe("allocation of a bad size", 0, size));
        return 0;
    }
    SegSel sel = _newSlot(KIND_DATA, nullptr, size, nullptr, nullptr);
    if (!sel) _fault("no selector left");
    return sel;
}

SegSel SEGMEMmap(void *bytes, uint32_t size)
{
    if (!bytes || size == 0 || size > SEGMEM_MAXSIZE) {
        _fault(_describe("mapping of a bad size", 0, size));
        return 0;
    }
    SegSel sel = _newSlot(KIND_DATA, (uint8_t *)bytes, size, nullptr, nullptr);
    if (!sel) _fault("no selector left");
    return sel;
}

bool SEGMEMfree(SegSel sel)
{
    State &s = _state();
    {
        std::lock_guard<std::mutex> g(s.lock);
        Slot *slot = _slotOf(s, sel);
        if (slot && slot->kind == KIND_DATA) {
            slot->kind = KIND_FREE;
            std::vector<uint8_t>().swap(slot->own);
            slot->bytes = nullptr;
            slot->size = 0;
            s.live--;
            return true;
        }
    }
    // A second free of a selector not yet handed out again ends here, and so does a code entry,
    // which SEGMEMremoveEntry has to release.
    _fault(_describe("free of a selector that is not live", (SegFar)sel << 16, 0));
    return false;
}

uint32_t SEGMEMsize(SegSel sel)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    Slot *slot = _slotOf(s, sel);
    return slot && slot->kind == KIND_DATA ? slot->size : 0;
}

uint32_t SEGMEMroom(SegFar p)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    Slot *slot = _slotOf(s, SEGMEMselector(p));
    // Dead and code selectors, like an offset at or past the limit, give 0 without a fault, so
    // this can be used to probe.
    if (!slot || slot->kind != KIND_DATA || SEGMEMoffset(p) >= slot->size) return 0;
    return slot->size - SEGMEMoffset(p);
}

bool SEGMEMvalid(SegFar p, uint32_t n)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    const char *why;
    return _locate(s, p, n, &why) != nullptr;
}

bool SEGMEMread(SegFar src, void *dst, uint32_t n)
{
    State &s = _state();
    const char *why = "";
    {
        std::lock_guard<std::mutex> g(s.lock);
        uint8_t *at = _locate(s, src, n, &why);
        if (at) {
            // memcpy must not be given null pointers even for 0 bytes, so an empty read skips it.
            if (n) memcpy(dst, at, n);
            return true;
        }
    }
    // _fault takes the lock, so it has to wait until the block above has ended.
    _fault(_describe("read", src, n) + ": " + why);
    return false;
}

bool SEGMEMwrite(SegFar dst, const void *src, uint32_t n)
{
    State &s = _state();
    const char *why = "";
    {
        std::lock_guard<std::mutex> g(s.lock);
        uint8_t *at = _locate(s, dst, n, &why);
        if (at) {
            if (n) memcpy(at, src, n);
            return true;
        }
    }
    _fault(_describe("write", dst, n) + ": " + why);
    return false;
}

bool SEGMEMcopy(SegFar dst, SegFar src, uint32_t n)
{
    State &s = _state();
    const char *why = "";
    std::string what;
    {
        std::lock_guard<std::mutex> g(s.lock);
        uint8_t *from = _locate(s, src, n, &why);
        // The source is tested first, so with both ends bad the fault names the source. Both are
        // checked for the full length before a byte moves.
        if (!from) {
            what = _describe("copy from", src, n);
        } else {
            uint8_t *to = _locate(s, dst, n, &why);
            if (to) {
                // memmove, as the two ranges may overlap within one segment or through two
                // selectors mapped on one array.
                if (n) memmove(to, from, n);
                return true;
            }
            what = _describe("copy to", dst, n);
        }
    }
    _fault(what + ": " + why);
    return false;
}

bool SEGMEMfill(SegFar dst, uint8_t value, uint32_t n)
{
    State &s = _state();
    const char *why = "";
    {
        std::lock_guard<std::mutex> g(s.lock);
        uint8_t *at = _locate(s, dst, n, &why);
        if (at) {
            if (n) memset(at, value, n);
            return true;
        }
    }
    _fault(_describe("fill", dst, n) + ": " + why);
    return false;
}

uint8_t SEGMEMget8(SegFar p)
{
    // A failed read leaves the buffer untouched, so the result is 0 after the fault; the return
    // value alone does not tell it from a stored 0.
    uint8_t b[1] = {0};
    SEGMEMread(p, b, 1);
    return b[0];
}

uint16_t SEGMEMget16(SegFar p)
{
    uint8_t b[2] = {0, 0};
    if (!SEGMEMread(p, b, 2)) return 0;
    // Low byte first, whatever the host's order: bytes 0x34, 0x12 give 0x1234.
    return (uint16_t)(b[0] | (b[1] << 8));
}

uint32_t SEGMEMget32(SegFar p)
{
    uint8_t b[4] = {0, 0, 0, 0};
    if (!SEGMEMread(p, b, 4)) return 0;
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

bool SEGMEMput8(SegFar p, uint8_t v) { return SEGMEMwrite(p, &v, 1); }

bool SEGMEMput16(SegFar p, uint16_t v)
{
    uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    return SEGMEMwrite(p, b, 2);
}

bool SEGMEMput32(SegFar p, uint32_t v)
{
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    return SEGMEMwrite(p, b, 4);
}

int32_t SEGMEMstrlen(SegFar p, uint32_t max)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    Slot *slot = _slotOf(s, SEGMEMselector(p));
    // Gives -1 without a fault here, and also below when no zero byte lies within max bytes or the
    // rest of the segment, whichever is shorter.
    if (!slot || slot->kind != KIND_DATA || SEGMEMoffset(p) >= slot->size) return -1;
    uint32_t room = slot->size - SEGMEMoffset(p);
    if (room > max) room = max;
    const uint8_t *at = slot->bytes + SEGMEMoffset(p);
    const void *nul = memchr(at, 0, room);
    return nul ? (int32_t)((const uint8_t *)nul - at) : -1;
}

SegFar SEGMEMaddEntry(SegEntryProc proc, void *data)
{
    SegSel sel = proc ? _newSlot(KIND_CODE, nullptr, 0, proc, data) : 0;
    if (!sel) {
        _fault("no code entry made");
        return 0;
    }
    // Offset 0 is the only one SEGMEMcallFar and SEGMEMremoveEntry accept.
    return (SegFar)sel << 16;
}

bool SEGMEMremoveEntry(SegFar entry)
{
    State &s = _state();
    {
        std::lock_guard<std::mutex> g(s.lock);
        Slot *slot = _slotOf(s, SEGMEMselector(entry));
        if (slot && slot->kind == KIND_CODE && SEGMEMoffset(entry) == 0) {
            *slot = Slot();
            return true;
        }
    }
    _fault(_describe("removal of something that is no entry", entry, 0));
    return false;
}

int32_t SEGMEMcallFar(SegFar entry, SegFar arg)
{
    State &s = _state();
    SegEntryProc proc = nullptr;
    void *data = nullptr;
    {
        std::lock_guard<std::mutex> g(s.lock);
        Slot *slot = _slotOf(s, SEGMEMselector(entry));
        if (slot && slot->kind == KIND_CODE && SEGMEMoffset(entry) == 0) {
            // Copied out so that the procedure runs without the lock; one that reads or writes
            // segment memory would otherwise deadlock.
            proc = slot->proc;
            data = slot->data;
        }
    }
    if (!proc) {
        _fault(_describe("far call to an address that is no entry", entry, 0));
        return -1;
    }
    return proc(data, arg);
}

void SEGMEMfault(const char *text) { _fault(text ? text : "fault"); }

void SEGMEMsetFaultHook(SegFaultHook hook, void *data)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    s.hook = hook;
    s.hookData = data;
}

int32_t SEGMEMfaults(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.faults;
}

const char *SEGMEMlastFault(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // The pointer leads into the shared state and holds until the next fault or SEGMEMreset
    // changes the text; copy it if it is needed longer.
    return s.lastFault.c_str();
}

int32_t SEGMEMlive(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.live;
}

void SEGMEMreset(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // Only slots that hold something are made anew (a boot uses few of them),
    // and none above the highest handed out can: selectors go round from 1.
    for (uint32_t i = 0; i <= s.highest; i++) {
        Slot &slot = s.slots[i];
        // Slots given back by SEGMEMfree or SEGMEMremoveEntry are already empty and are passed
        // over. Mapped arrays are just let go; they belong to the caller.
        if (slot.kind != KIND_FREE || slot.bytes || slot.size || slot.proc || slot.data || slot.own.capacity())
            slot = Slot();
    }
    s.highest = 0;
    // Starting again at 1 makes selectors repeat from run to run: the first one after a reset is
    // 0x000F.
    s.cursor = 1;
    s.live = 0;
    s.faults = 0;
    // The hook and its data are left in place.
    s.lastFault.clear();
}
