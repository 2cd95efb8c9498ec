// The kernel's file-system helpers (FSHELPER) as a stand-in: the semaphore,
// buffer checks, the fatal boot message, segments and the call into real mode.
// It records what a test needs to see; it is not the kernel's scheduler.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os2/segmem.h"

// Results, as the kernel numbers them.
enum {
    FSH_NO_ERROR = 0,
    FSH_ERROR_INVALID_HANDLE = 6,
    FSH_ERROR_NOT_ENOUGH_MEMORY = 8,
    FSH_ERROR_INVALID_PARAMETER = 87,
    FSH_ERROR_EXCL_SEM_ALREADY_OWNED = 101,
    FSH_ERROR_PROTECTION_VIOLATION = 115,
    FSH_ERROR_SEM_TIMEOUT = 121,
    FSH_ERROR_NOT_OWNER = 288,
};

// Segment allocation flag: the segment is reachable from real mode (the
// transfer block that real-mode services read and write).
enum { FSH_SEG_REALMODE = 1 };

// Ordinal 6: takes a 32-bit RAM semaphore (0 when free). The time-out is in
// milliseconds, -1 waiting without limit. The stand-in holds the owner's
// thread number in the cell. A request by the thread that already owns the
// semaphore would hang for ever: it is recorded as a fault and gives 101.
// A wait that would never end (over 20 seconds) is a fault and gives 121.
int32_t FSHsemRequest(uint32_t *sem, int32_t timeout);

// Ordinal 7: releases the semaphore; 288 (and a fault) when the calling
// thread does not own it.
int32_t FSHsemClear(uint32_t *sem);

// Thread number that owns the semaphore, 0 when free.
uint32_t FSHsemOwner(const uint32_t *sem);

// Semaphores held now, by anyone (a file system must hold none between calls).
int32_t FSHsemHeld(void);

// Number of the calling thread as the semaphore records it (from 1).
uint32_t FSHthreadId(void);

// Ordinal 8: verifies that len bytes at buf may be read (op 0) or written
// (op 1): 0, or 115 when they lie outside a live segment (every live segment
// of the stand-in may be written).
int32_t FSHprobeBuf(uint16_t op, SegFar buf, uint32_t len);

// Ordinal 34: the fatal boot message of len bytes. The real helper halts the
// machine; the stand-in records the bytes as given and returns.
void FSHinternalError(const char *msg, uint32_t len);
int32_t FSHfatalCount(void);
std::string FSHfatalMessage(int32_t index);   // the bytes of message index, "" when none

// Ordinal 35: a new segment of size bytes (1 to 65,536) with the flags above,
// its selector through sel; 0, 87 for a bad size, or 8 when memory is short
// (or an injected failure's code).
int32_t FSHsegAlloc(uint16_t flags, uint32_t size, SegSel *sel);

// Ordinal 36: frees a segment made by FSHsegAlloc; 6 (and a fault) for any
// other selector.
int32_t FSHsegFree(SegSel sel);

// Segments made by FSHsegAlloc and not yet freed (leak checks).
int32_t FSHsegLive(void);

// Allocations made since the last reset (successful or not).
int32_t FSHsegAllocCount(void);

// Makes allocation number n (0 = the next one) from now fail with code;
// a negative n stops injecting.
void FSHfailAllocation(int32_t n, int32_t code);

// True when the segment was made with FSH_SEG_REALMODE and is still live.
bool FSHisRealModeSegment(SegSel sel);

// Ordinal 38: runs the far routine "in real mode" (one at a time machine-wide,
// as real mode stops everything else) and returns 0; the routine's results
// are in its transfer block afterwards. A routine that is no far entry is
// recorded as a fault by the segment memory.
int32_t FSHcallRealMode(SegFar routine);

// True while a routine runs under FSHcallRealMode.
bool FSHinRealMode(void);

// Calls made through FSHcallRealMode since the last reset.
int32_t FSHrealModeCalls(void);

// Forgets the fatal messages, the segment records, the counters and injected
// failures (a fresh machine); call after SEGMEMreset.
void FSHreset(void);
