// FSHELPER stand-in: semaphores with owners, segment records over segment
// memory, the recorded fatal message and a serialised call into "real mode".
#include "platform/os2/fshelper.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace {

// The one record that the helpers below share. Semaphore cells stay in the callers' memory, but
// they are read and changed under this lock, so one mutex and one condition variable serve them
// all. FSHcallRealMode takes both mutexes, realMode first.
struct State {
    std::mutex lock;                 // guards everything below but realMode
    std::condition_variable semFreed;
    std::set<SegSel> segments;
    // A subset of segments: a selector enters both sets in FSHsegAlloc and leaves both in
    // FSHsegFree.
    std::set<SegSel> realModeSegments;
    int32_t allocCount = 0;
    int32_t failAt = -1;             // allocation number (counted by allocCount) to fail
    int32_t failCode = 0;
    std::vector<std::string> fatal;
    int32_t realModeCalls = 0;
    int32_t semHeld = 0;
    std::mutex realMode;             // held for the length of a real-mode call
};

State &_state()
{
    static State s;
    return s;
}

// Starts at 1 because 0 in a semaphore cell means free.
std::atomic<uint32_t> _nextThread{1};
// Per thread, so other threads still see false while one of them is in a real-mode call.
thread_local bool _inRealMode = false;

}  // namespace

// The longest wait the stand-in accepts for "without limit": a longer one can
// only be a lost release, and a test should fail rather than hang.
static const int32_t _LONGEST_WAIT_MS = 20000;

// Callers let go of State's lock before they come here, then return their error code as usual.
// Text beyond 199 characters is cut.
static void _fault(const char *text)
{
    char msg[200];
    snprintf(msg, sizeof msg, "FSHELPER: %s", text);
    SEGMEMfault(msg);
}

uint32_t FSHthreadId(void)
{
    thread_local uint32_t id = _nextThread++;
    return id;
}

int32_t FSHsemRequest(uint32_t *sem, int32_t timeout)
{
    State &s = _state();
    uint32_t me = FSHthreadId();
    std::unique_lock<std::mutex> l(s.lock);
    if (*sem == me) {
        l.unlock();
        _fault("semaphore requested again by its owner (it would never be granted)");
        return FSH_ERROR_EXCL_SEM_ALREADY_OWNED;
    }
    // A negative time-out and one of 30000 both become 20000; 500 stays 500, and 0 gives up at
    // once if the cell is taken.
    int32_t limit = timeout < 0 || timeout > _LONGEST_WAIT_MS ? _LONGEST_WAIT_MS : timeout;
    // Fixed once before the loop, so wake-ups for other semaphores do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    while (*sem != 0) {
        // The wait gives up the lock while it sleeps. The cell is looked at again after a
        // time-out, so a release that arrives just at the deadline still counts.
        if (s.semFreed.wait_until(l, deadline) == std::cv_status::timeout && *sem != 0) {
            l.unlock();
            if (timeout < 0) _fault("semaphore never released (a wait without limit would hang)");
            return FSH_ERROR_SEM_TIMEOUT;
        }
    }
    *sem = me;
    s.semHeld++;
    return FSH_NO_ERROR;
}

int32_t FSHsemClear(uint32_t *sem)
{
    State &s = _state();
    uint32_t me = FSHthreadId();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (*sem == me) {
            *sem = 0;
            s.semHeld--;
            // Waiters for different cells share semFreed; waking just one could pick a thread
            // whose own cell is still taken.
            s.semFreed.notify_all();
            return FSH_NO_ERROR;
        }
    }
    _fault("semaphore released by a thread that does not own it");
    return FSH_ERROR_NOT_OWNER;
}

int32_t FSHsemHeld(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.semHeld;
}

uint32_t FSHsemOwner(const uint32_t *sem)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return *sem;
}

int32_t FSHprobeBuf(uint16_t op, SegFar buf, uint32_t len)
{
    return SEGMEMvalid(buf, len) ? FSH_NO_ERROR : FSH_ERROR_PROTECTION_VIOLATION;
}

void FSHinternalError(const char *msg, uint32_t len)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // A null message is stored as an empty string, so FSHfatalCount still rises.
    s.fatal.push_back(msg ? std::string(msg, len) : std::string());
}

int32_t FSHfatalCount(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return (int32_t)s.fatal.size();
}

std::string FSHfatalMessage(int32_t index)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    if (index < 0 || index >= (int32_t)s.fatal.size()) return std::string();
    return s.fatal[(size_t)index];
}

int32_t FSHsegAlloc(uint16_t flags, uint32_t size, SegSel *sel)
{
    State &s = _state();
    {
        std::lock_guard<std::mutex> g(s.lock);
        // The number is taken before the size is checked, so a bad size also uses one up.
        int32_t n = s.allocCount++;
        if (n == s.failAt) {
            // An injected failure fires once; the next allocation goes through normally. *sel is
            // left untouched.
            s.failAt = -1;
            return s.failCode;
        }
    }
    if (size == 0 || size > SEGMEM_MAXSIZE) {
        _fault("segment of a size that cannot be allocated");
        return FSH_ERROR_INVALID_PARAMETER;
    }
    SegSel got = SEGMEMalloc(size);
    if (!got) return FSH_ERROR_NOT_ENOUGH_MEMORY;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.segments.insert(got);
        if (flags & FSH_SEG_REALMODE) s.realModeSegments.insert(got);
    }
    *sel = got;
    return FSH_NO_ERROR;
}

int32_t FSHsegFree(SegSel sel)
{
    State &s = _state();
    bool known;
    {
        std::lock_guard<std::mutex> g(s.lock);
        // Erasing is also the test: of two threads freeing the same selector, one finds it. The
        // record goes before the memory, so a selector handed out again cannot lose its new
        // record.
        known = s.segments.erase(sel) > 0;
        s.realModeSegments.erase(sel);
    }
    if (!known) {
        _fault("free of a segment that FSHELPER did not allocate or already freed");
        return FSH_ERROR_INVALID_HANDLE;
    }
    SEGMEMfree(sel);
    return FSH_NO_ERROR;
}

int32_t FSHsegLive(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return (int32_t)s.segments.size();
}

int32_t FSHsegAllocCount(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.allocCount;
}

void FSHfailAllocation(int32_t n, int32_t code)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // Turned into an absolute number: with 5 allocations made and n = 2, numbers 5 and 6 proceed
    // and number 7 fails.
    s.failAt = n < 0 ? -1 : s.allocCount + n;
    s.failCode = code;
}

bool FSHisRealModeSegment(SegSel sel)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.realModeSegments.count(sel) > 0;
}

int32_t FSHcallRealMode(SegFar routine)
{
    State &s = _state();
    std::lock_guard<std::mutex> rm(s.realMode);
    {
        // State's lock is held just for the count, so the routine itself can call the other
        // helpers.
        std::lock_guard<std::mutex> g(s.lock);
        s.realModeCalls++;
    }
    _inRealMode = true;
    SEGMEMcallFar(routine, 0);
    _inRealMode = false;
    return FSH_NO_ERROR;
}

bool FSHinRealMode(void) { return _inRealMode; }

int32_t FSHrealModeCalls(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.realModeCalls;
}

void FSHreset(void)
{
    State &s = _state();
    std::lock_guard<std::mutex> g(s.lock);
    // Forgets the selectors without freeing their memory, and leaves semaphore cells and thread
    // numbers as they are.
    s.segments.clear();
    s.realModeSegments.clear();
    s.allocCount = 0;
    s.failAt = -1;
    s.failCode = 0;
    s.fatal.clear();
    s.realModeCalls = 0;
    s.semHeld = 0;
}
