// The stand-in layers MINI runs on: segment memory, FSHELPER and the loader.
// Each must turn a broken contract into a recorded fault, never into a quiet
// success, or the MINI tests above them would prove nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/os2/fshelper.h"
#include "platform/os2/kernel.h"
#include "platform/os2/ripl.h"
#include "platform/os2/segmem.h"

namespace {

std::atomic<int> _seen{0};
void _count(void *, const char *) { _seen++; }

class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        SEGMEMsetFaultHook(_count, nullptr);
        KERNELpowerOn();
        _seen = 0;
    }
    void TearDown() override { SEGMEMsetFaultHook(nullptr, nullptr); }

    // Runs fn and tells whether it caused exactly one fault.
    template <class F> bool faults(F fn)
    {
        int before = SEGMEMfaults();
        fn();
        return SEGMEMfaults() == before + 1;
    }
};

TEST_F(Layers, SegmentAccessesStayInsideTheirLimits)
{
    struct {
        uint32_t size, offset, n;
        bool ok;
    } cases[] = {
        {10, 0, 10, true},   {10, 9, 1, true},     {10, 10, 0, true},  {10, 0, 11, false},
        {10, 9, 2, false},   {10, 11, 0, false},   {65536, 65535, 1, true}, {65536, 0, 65536, true},
        {65536, 1, 65536, false}, {1, 0, 1, true}, {1, 0, 2, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.offset) + "/" + std::to_string(c.n));
        SegSel sel = SEGMEMalloc(c.size);
        ASSERT_NE(0, sel);
        std::string buf(c.n, 'x');
        SegFar p = ((SegFar)sel << 16) | c.offset;
        EXPECT_EQ(c.ok, SEGMEMvalid(p, c.n));
        EXPECT_EQ(!c.ok, faults([&] { EXPECT_EQ(c.ok, SEGMEMwrite(p, buf.data(), c.n)); }));
        EXPECT_EQ(!c.ok, faults([&] { EXPECT_EQ(c.ok, SEGMEMread(p, buf.data(), c.n)); }));
    }
    // A bad write touches nothing.
    SegSel sel = SEGMEMalloc(4);
    SEGMEMput32(SEGMEMfar(sel, 0), 0x11223344);
    EXPECT_TRUE(faults([&] { SEGMEMwrite(SEGMEMfar(sel, 2), "abcd", 4); }));
    EXPECT_EQ(0x11223344u, SEGMEMget32(SEGMEMfar(sel, 0)));
    // Words are little-endian, as the machine stores them.
    uint8_t b[4];
    SEGMEMread(SEGMEMfar(sel, 0), b, 4);
    EXPECT_EQ(0x44, b[0]);
    EXPECT_EQ(0x11, b[3]);
}

TEST_F(Layers, FarPointersThatWrapAndDeadSelectorsAreFaults)
{
    SegSel sel = SEGMEMalloc(65536);
    EXPECT_FALSE(faults([&] { SEGMEMadd(SEGMEMfar(sel, 65000), 535); }));
    EXPECT_TRUE(faults([&] { SEGMEMadd(SEGMEMfar(sel, 65000), 536); }));
    EXPECT_TRUE(faults([&] { SEGMEMfar(sel, 65536); }));
    EXPECT_TRUE(SEGMEMfree(sel));
    EXPECT_TRUE(faults([&] { SEGMEMget8(SEGMEMfar(sel, 0)); }));
    EXPECT_TRUE(faults([&] { SEGMEMfree(sel); }));
    EXPECT_TRUE(faults([&] { SEGMEMget8(0); }));   // the null selector
    // A freed selector is not handed out again straight away.
    SegSel next = SEGMEMalloc(16);
    EXPECT_NE(sel, next);
    EXPECT_EQ(0u, SEGMEMsize(sel));
    EXPECT_TRUE(faults([&] { SEGMEMalloc(0); }));
    EXPECT_TRUE(faults([&] { SEGMEMalloc(65537); }));
    EXPECT_EQ(0, SEGMEMstrlen(SEGMEMfar(next, 0), 10));   // new segments are zero-filled
}

TEST_F(Layers, StringLengthStopsAtTheSegmentEnd)
{
    SegSel sel = SEGMEMalloc(6);
    SEGMEMwrite(SEGMEMfar(sel, 0), "abcdef", 6);
    EXPECT_EQ(-1, SEGMEMstrlen(SEGMEMfar(sel, 0), 100));
    SEGMEMput8(SEGMEMfar(sel, 5), 0);
    EXPECT_EQ(5, SEGMEMstrlen(SEGMEMfar(sel, 0), 100));
    EXPECT_EQ(-1, SEGMEMstrlen(SEGMEMfar(sel, 0), 5));
    EXPECT_EQ(2, SEGMEMstrlen(SEGMEMfar(sel, 3), 100));
    EXPECT_EQ(0, SEGMEMfaults());
}

TEST_F(Layers, MappedArraysAndFarEntries)
{
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SegSel sel = SEGMEMmap(data, sizeof data);
    EXPECT_EQ(8, SEGMEMget8(SEGMEMfar(sel, 7)));
    SEGMEMput8(SEGMEMfar(sel, 0), 9);
    EXPECT_EQ(9, data[0]);
    EXPECT_TRUE(faults([&] { SEGMEMget8(SEGMEMfar(sel, 8)); }));
    int calls = 0;
    SegFar entry = SEGMEMaddEntry([](void *d, SegFar arg) -> int32_t { ++*(int *)d; return (int32_t)arg + 1; }, &calls);
    EXPECT_EQ(42, SEGMEMcallFar(entry, 41));
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(faults([&] { EXPECT_EQ(-1, SEGMEMcallFar(SEGMEMfar(sel, 0), 0)); }));   // data is no code
    EXPECT_TRUE(faults([&] { SEGMEMread(entry, data, 1); }));                            // code is no data
    EXPECT_TRUE(SEGMEMremoveEntry(entry));
    EXPECT_TRUE(faults([&] { SEGMEMcallFar(entry, 0); }));
}

TEST_F(Layers, SemaphoreKnowsItsOwner)
{
    uint32_t sem = 0;
    EXPECT_EQ(0, FSHsemRequest(&sem, -1));
    EXPECT_EQ(FSHthreadId(), FSHsemOwner(&sem));
    EXPECT_EQ(1, FSHsemHeld());
    EXPECT_TRUE(faults([&] { EXPECT_EQ(FSH_ERROR_EXCL_SEM_ALREADY_OWNED, FSHsemRequest(&sem, -1)); }));
    // Another thread can neither release it nor take it while it is held.
    std::thread([&] {
        EXPECT_TRUE(faults([&] { EXPECT_EQ(FSH_ERROR_NOT_OWNER, FSHsemClear(&sem)); }));
        EXPECT_EQ(FSH_ERROR_SEM_TIMEOUT, FSHsemRequest(&sem, 0));
    }).join();
    // A waiter gets it once the owner lets go.
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        got = FSHsemRequest(&sem, -1) == 0;
        FSHsemClear(&sem);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);
    EXPECT_EQ(0, FSHsemClear(&sem));
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(0u, FSHsemOwner(&sem));
    EXPECT_EQ(0, FSHsemHeld());
    EXPECT_EQ(2, SEGMEMfaults());
}

TEST_F(Layers, SegmentAllocationCountsAndFailsOnRequest)
{
    SegSel a = 0, b = 0, c = 0;
    EXPECT_EQ(0, FSHsegAlloc(FSH_SEG_REALMODE, 65536, &a));
    EXPECT_TRUE(FSHisRealModeSegment(a));
    FSHfailAllocation(1, 99);
    EXPECT_EQ(0, FSHsegAlloc(0, 100, &b));
    EXPECT_FALSE(FSHisRealModeSegment(b));
    EXPECT_EQ(99, FSHsegAlloc(0, 100, &c));
    EXPECT_EQ(0, FSHsegAlloc(0, 100, &c));   // only the one
    EXPECT_EQ(3, FSHsegLive());
    EXPECT_EQ(4, FSHsegAllocCount());
    EXPECT_TRUE(faults([&] { EXPECT_EQ(FSH_ERROR_INVALID_PARAMETER, FSHsegAlloc(0, 0, &c)); }));
    EXPECT_EQ(0, FSHsegFree(a));
    EXPECT_FALSE(FSHisRealModeSegment(a));
    EXPECT_TRUE(faults([&] { EXPECT_EQ(FSH_ERROR_INVALID_HANDLE, FSHsegFree(a)); }));
    EXPECT_TRUE(faults([&] { EXPECT_EQ(FSH_ERROR_INVALID_HANDLE, FSHsegFree(SEGMEMalloc(4))); }));
    EXPECT_EQ(2, FSHsegLive());
    EXPECT_EQ(0, FSHprobeBuf(1, SEGMEMfar(b, 90), 10));
    EXPECT_EQ(FSH_ERROR_PROTECTION_VIOLATION, FSHprobeBuf(1, SEGMEMfar(b, 91), 10));
    FSHinternalError("Halt\0", 5);
    EXPECT_EQ(1, FSHfatalCount());
    EXPECT_EQ(std::string("Halt\0", 5), FSHfatalMessage(0));
}

// Calls a loader service the way a file system does: the entry at offset 0 of
// a real-mode block, through a trampoline run by FSHELPER in real mode.
struct Block {
    SegSel sel = 0;
    SegFar tramp = 0;
    SegFar at(uint32_t off) const { return SEGMEMfar(sel, off); }
    void call(uint32_t recordOffset)
    {
        SEGMEMput32(at(0), SEGMEMget32(SEGMEMadd(RIPLserviceRecord(), recordOffset)));
        FSHcallRealMode(tramp);
    }
};

int32_t _tramp(void *d, SegFar)
{
    Block *b = (Block *)d;
    return SEGMEMcallFar(SEGMEMget32(b->at(0)), b->at(0));
}

TEST_F(Layers, LoaderServesFilesThroughTheBlock)
{
    Block b;
    ASSERT_EQ(0, FSHsegAlloc(FSH_SEG_REALMODE, 65536, &b.sel));
    b.tramp = SEGMEMaddEntry(_tramp, &b);
    RIPLputFile("Dir\\File.Bin", "0123456789");
    SEGMEMput16(b.at(RIPL_XB_COUNT), 12);
    SEGMEMwrite(b.at(RIPL_XB_NAME), "DIR\\FILE.BIN", 13);
    b.call(RIPL_REC_OPEN);
    ASSERT_EQ(0, SEGMEMget16(b.at(RIPL_XB_STATUS)));
    EXPECT_EQ(10u, SEGMEMget32(b.at(RIPL_XB_SIZEPOS)));
    EXPECT_EQ(1, RIPLopenFiles());
    // Into the block.
    SEGMEMput32(b.at(RIPL_XB_SIZEPOS), 3);
    SEGMEMput16(b.at(RIPL_XB_COUNT), 100);
    SEGMEMput16(b.at(RIPL_XB_DELIVERY), 0);
    b.call(RIPL_REC_READ);
    EXPECT_EQ(7, SEGMEMget16(b.at(RIPL_XB_DELIVERED)));
    char got[8] = {};
    SEGMEMread(b.at(RIPL_XB_DATA), got, 7);
    EXPECT_STREQ("3456789", got);
    // Into a far buffer named at offset 0 (called straight, as a real-mode reader does).
    SegFar buf = SEGMEMfar(SEGMEMalloc(4), 0);
    SEGMEMput32(b.at(0), buf);
    SEGMEMput32(b.at(RIPL_XB_SIZEPOS), 0);
    SEGMEMput16(b.at(RIPL_XB_COUNT), 4);
    SEGMEMput16(b.at(RIPL_XB_DELIVERY), 0xFFFF);
    SegFar readEntry = SEGMEMget32(SEGMEMadd(RIPLserviceRecord(), RIPL_REC_READ));
    struct Direct {
        SegFar entry, block;
    } direct{readEntry, b.at(0)};
    SegFar straight = SEGMEMaddEntry([](void *d, SegFar) -> int32_t {
        Direct *x = (Direct *)d;
        return SEGMEMcallFar(x->entry, x->block);
    }, &direct);
    FSHcallRealMode(straight);
    EXPECT_EQ(4, SEGMEMget16(b.at(RIPL_XB_DELIVERED)));
    EXPECT_EQ(0x33323130u, SEGMEMget32(buf));
    // Any other delivery word breaks the protocol.
    SEGMEMput16(b.at(RIPL_XB_DELIVERY), 1);
    EXPECT_TRUE(faults([&] { b.call(RIPL_REC_READ); }));
    EXPECT_NE(0, SEGMEMget16(b.at(RIPL_XB_STATUS)));
    // Close gives the handle back, and the next open gets it again.
    uint16_t h0 = SEGMEMget16(b.at(RIPL_XB_HANDLE));
    b.call(RIPL_REC_CLOSE);
    EXPECT_EQ(0, SEGMEMget16(b.at(RIPL_XB_STATUS)));
    EXPECT_EQ(0, RIPLopenFiles());
    EXPECT_TRUE(faults([&] { b.call(RIPL_REC_CLOSE); }));   // a closed handle
    SEGMEMput16(b.at(RIPL_XB_COUNT), 12);
    SEGMEMwrite(b.at(RIPL_XB_NAME), "DIR\\FILE.BIN", 13);
    b.call(RIPL_REC_OPEN);
    EXPECT_EQ(h0, SEGMEMget16(b.at(RIPL_XB_HANDLE)));
    // A name length that does not match the name.
    SEGMEMput16(b.at(RIPL_XB_COUNT), 5);
    EXPECT_TRUE(faults([&] { b.call(RIPL_REC_OPEN); }));
    // User name and boot information.
    SEGMEMwrite(b.at(RIPL_XB_USERNAME), "JOE", 4);
    b.call(RIPL_REC_USERNAME);
    EXPECT_EQ("JOE", RIPLuserName());
    uint8_t node[6] = {1, 2, 3, 4, 5, 6};
    RIPLsetNodeAddress(node);
    b.call(RIPL_REC_BOOTINFO);
    uint8_t info[36];
    SEGMEMread(b.at(0), info, 36);
    EXPECT_EQ(0, memcmp(info + 22, node, 6));
    EXPECT_EQ(2, RIPLcount(RIPL_OPEN, "dir\\file.bin"));   // names are matched without regard to case
}

// A restart is a power-on beside the same server: the files stay, and the
// rest is as after KERNELpowerOn (no open handle, no log, no user name, no
// boot information, a working service record); a power-on drops the files.
TEST_F(Layers, RestartKeepsTheServersFilesOnly)
{
    RIPLputFile("Dir\\File.Bin", "0123456789");
    RIPLputFile("Gone", "x");
    RIPLremoveFile("gone");
    uint8_t node[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        void (*reset)(void);
        bool kept;
    } cases[] = {{KERNELrestart, true}, {KERNELrestart, true}, {KERNELpowerOn, false}};
    for (const Case &c : cases) {
        Block b;
        ASSERT_EQ(0, FSHsegAlloc(FSH_SEG_REALMODE, 65536, &b.sel));
        b.tramp = SEGMEMaddEntry(_tramp, &b);
        SEGMEMput16(b.at(RIPL_XB_COUNT), 12);
        SEGMEMwrite(b.at(RIPL_XB_NAME), "DIR\\FILE.BIN", 13);
        b.call(RIPL_REC_OPEN); // left open across the reset
        ASSERT_EQ(0, SEGMEMget16(b.at(RIPL_XB_STATUS)));
        SEGMEMwrite(b.at(RIPL_XB_USERNAME), "JOE", 4);
        b.call(RIPL_REC_USERNAME);
        RIPLsetNodeAddress(node);
        ASSERT_EQ(1, RIPLopenFiles());
        ASSERT_GT(SEGMEMlive(), 0);

        c.reset();
        EXPECT_EQ(1, SEGMEMlive()); // the loader's new service record alone
        EXPECT_EQ(0, RIPLopenFiles());
        EXPECT_EQ(0, RIPLcount(RIPL_OPEN, "dir\\file.bin"));
        EXPECT_EQ("", RIPLuserName());
        Block after;
        ASSERT_EQ(0, FSHsegAlloc(FSH_SEG_REALMODE, 65536, &after.sel));
        after.tramp = SEGMEMaddEntry(_tramp, &after);
        after.call(RIPL_REC_BOOTINFO);
        uint8_t info[36];
        SEGMEMread(after.at(0), info, 36);
        EXPECT_EQ(0, info[22] | info[23] | info[27]);
        SEGMEMput16(after.at(RIPL_XB_COUNT), 12);
        SEGMEMwrite(after.at(RIPL_XB_NAME), "DIR\\FILE.BIN", 13);
        after.call(RIPL_REC_OPEN);
        EXPECT_EQ(c.kept, SEGMEMget16(after.at(RIPL_XB_STATUS)) == 0);
        if (c.kept) EXPECT_EQ(10u, SEGMEMget32(after.at(RIPL_XB_SIZEPOS)));
        SEGMEMput16(after.at(RIPL_XB_COUNT), 4);
        SEGMEMwrite(after.at(RIPL_XB_NAME), "GONE", 5);
        after.call(RIPL_REC_OPEN);
        EXPECT_NE(0, SEGMEMget16(after.at(RIPL_XB_STATUS)));
        KERNELrestart(); // drops the blocks' entries before the blocks go
    }
}

TEST_F(Layers, LoaderRefusesCallsFromOutsideRealMode)
{
    SegSel plain = 0, real = 0;
    FSHsegAlloc(0, 65536, &plain);
    FSHsegAlloc(FSH_SEG_REALMODE, 65536, &real);
    SegFar open = SEGMEMget32(SEGMEMadd(RIPLserviceRecord(), RIPL_REC_OPEN));
    // Called straight from protected mode.
    EXPECT_TRUE(faults([&] { SEGMEMcallFar(open, SEGMEMfar(real, 0)); }));
    // In real mode, but on memory real mode cannot reach.
    struct Call {
        SegFar entry, block;
    } call{open, SEGMEMfar(plain, 0)};
    SegFar via = SEGMEMaddEntry([](void *d, SegFar) -> int32_t {
        Call *c = (Call *)d;
        return SEGMEMcallFar(c->entry, c->block);
    }, &call);
    EXPECT_TRUE(faults([&] { FSHcallRealMode(via); }));
    EXPECT_FALSE(FSHinRealMode());
    EXPECT_EQ(1, FSHrealModeCalls());
    EXPECT_TRUE(RIPLlog().empty());
}

TEST_F(Layers, LoaderInjectsFailures)
{
    Block b;
    FSHsegAlloc(FSH_SEG_REALMODE, 65536, &b.sel);
    b.tramp = SEGMEMaddEntry(_tramp, &b);
    RIPLputFile("F", std::string(5000, 'f'));
    auto open = [&] {
        SEGMEMput16(b.at(RIPL_XB_COUNT), 1);
        SEGMEMwrite(b.at(RIPL_XB_NAME), "F", 2);
        b.call(RIPL_REC_OPEN);
        return SEGMEMget16(b.at(RIPL_XB_STATUS));
    };
    auto read = [&](uint16_t n, uint16_t *status) {
        SEGMEMput32(b.at(RIPL_XB_SIZEPOS), 0);
        SEGMEMput16(b.at(RIPL_XB_COUNT), n);
        SEGMEMput16(b.at(RIPL_XB_DELIVERY), 0);
        b.call(RIPL_REC_READ);
        *status = SEGMEMget16(b.at(RIPL_XB_STATUS));
        return SEGMEMget16(b.at(RIPL_XB_DELIVERED));
    };
    RIPLaddFault("f", RIPL_FAIL_OPEN, 0, 1);
    EXPECT_EQ(0, open());
    b.call(RIPL_REC_CLOSE);
    EXPECT_EQ(2, open());   // the second open fails, and every one after it
    RIPLclearFaults();
    ASSERT_EQ(0, open());
    uint16_t st;
    RIPLaddFault("F", RIPL_FAIL_SHORT_READ, 7, 0);
    EXPECT_EQ(7, read(100, &st));
    RIPLclearFaults();
    RIPLaddFault("F", RIPL_FAIL_STATUS, 0, 0);
    EXPECT_EQ(100, read(100, &st));
    EXPECT_EQ(1, st);
    RIPLclearFaults();
    RIPLaddFault("F", RIPL_FAIL_OVERREPORT, 10, 0);
    EXPECT_EQ(110, read(100, &st));
    EXPECT_EQ(100u, RIPLlog().back().delivered);
    RIPLclearFaults();
    RIPLaddFault("F", RIPL_FAIL_CLOSE, 0, 0);
    b.call(RIPL_REC_CLOSE);
    EXPECT_EQ(5, SEGMEMget16(b.at(RIPL_XB_STATUS)));
    EXPECT_EQ(0, RIPLopenFiles());   // closed all the same
    EXPECT_EQ(0, SEGMEMfaults());
}

}  // namespace
