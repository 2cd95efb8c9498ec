// Segment memory of a 16-bit OS/2 machine, as a stand-in: selectors mapped to
// byte arrays and far pointers as (selector, offset), with every access checked
// against its segment's limit. Not responsible for allocation policy (FSHELPER).
#pragma once
#include <cstdint>

typedef uint16_t SegSel;   // a selector; 0 is the null selector
typedef uint32_t SegFar;   // a 16:16 far pointer: selector in the high word, offset in the low word

// Largest segment: 64 KB.
enum { SEGMEM_MAXSIZE = 65536 };

// A far pointer from a selector and an offset. An offset above 0xFFFF cannot
// be addressed and is recorded as a fault (the pointer keeps the low 16 bits).
SegFar SEGMEMfar(SegSel sel, uint32_t offset);
inline SegSel SEGMEMselector(SegFar p) { return (SegSel)(p >> 16); }
inline uint16_t SEGMEMoffset(SegFar p) { return (uint16_t)(p & 0xFFFF); }

// The far pointer n bytes further on in the same segment; an offset that would
// wrap past 0xFFFF is recorded as a fault.
SegFar SEGMEMadd(SegFar p, uint32_t n);

// A new zero-filled segment of size bytes (1 to 65,536); 0 when the size is
// out of range or no selector is left (both recorded as faults).
SegSel SEGMEMalloc(uint32_t size);

// Maps an existing byte array (a module's static data) as a segment of size
// bytes; the array must outlive the mapping. 0 on failure.
SegSel SEGMEMmap(void *bytes, uint32_t size);

// Ends a segment made by SEGMEMalloc or SEGMEMmap; later accesses through its
// selector are faults. False (and a fault) for a selector that is not live.
bool SEGMEMfree(SegSel sel);

// Size of a live segment in bytes; 0 for a selector that is not live (no fault).
uint32_t SEGMEMsize(SegSel sel);

// Bytes from the pointer's offset to its segment's end; 0 when the selector is
// not live or the offset lies outside (no fault: a probe, as LSL is).
uint32_t SEGMEMroom(SegFar p);

// True when n bytes from p lie inside a live segment (no fault recorded).
bool SEGMEMvalid(SegFar p, uint32_t n);

// Copies n bytes out of / into segment memory, or between two far pointers.
// An access outside a live segment touches nothing, is recorded as a fault
// and gives false.
bool SEGMEMread(SegFar src, void *dst, uint32_t n);
bool SEGMEMwrite(SegFar dst, const void *src, uint32_t n);
bool SEGMEMcopy(SegFar dst, SegFar src, uint32_t n);
bool SEGMEMfill(SegFar dst, uint8_t value, uint32_t n);

// Little-endian words and doublewords, as the 16-bit machine stores them.
// A bad access gives 0 (and a fault) on reading, false on writing.
uint8_t SEGMEMget8(SegFar p);
uint16_t SEGMEMget16(SegFar p);
uint32_t SEGMEMget32(SegFar p);
bool SEGMEMput8(SegFar p, uint8_t v);
bool SEGMEMput16(SegFar p, uint16_t v);
bool SEGMEMput32(SegFar p, uint32_t v);

// Length of the zero-terminated string at p, looking at most max bytes and
// never past the segment's end; -1 when no terminator is found there (no fault).
int32_t SEGMEMstrlen(SegFar p, uint32_t max);

// Far code entries. A far address made by SEGMEMaddEntry stands for a routine;
// SEGMEMcallFar calls it with its data and one far argument and returns its
// result. Calling an address that is no entry is a fault and gives -1.
typedef int32_t (*SegEntryProc)(void *data, SegFar arg);
SegFar SEGMEMaddEntry(SegEntryProc proc, void *data);
bool SEGMEMremoveEntry(SegFar entry);
int32_t SEGMEMcallFar(SegFar entry, SegFar arg);

// Faults: every access outside a segment, bad free or bad call is counted and
// its text kept; an optional hook hears each one as it happens (a test makes
// it a failure).
typedef void (*SegFaultHook)(void *data, const char *text);
void SEGMEMsetFaultHook(SegFaultHook hook, void *data);

// Records a fault found by another stand-in layer (a broken helper contract),
// so that one record and one hook see every fault of the machine.
void SEGMEMfault(const char *text);
int32_t SEGMEMfaults(void);
const char *SEGMEMlastFault(void);

// Number of live segments (allocated or mapped, not yet freed).
int32_t SEGMEMlive(void);

// Forgets every segment, entry and fault (a fresh machine); the hook stays.
void SEGMEMreset(void);
