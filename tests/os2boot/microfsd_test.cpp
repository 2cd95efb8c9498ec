// The boot file reader's image as assembled, run in a 16-bit x86 emulator with
// 1 MB of memory. The remote-boot loader is played by interrupt hooks that the
// service record at 00C0:0000 points to.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/testenv.h"

// The emulator keeps some bookkeeping of pages whose translated code is
// written over (the transfer block shares a page with the code) until exit.
extern "C" const char *__lsan_default_suppressions() { return "leak:tb_invalidate_phys_page_fast"; }

namespace {

// Linear addresses run from 0 to 0xFFFFF. linear() does not wrap at this limit, so segment:offset
// pairs must stay below it.
const uint32_t MEMORY = 0x100000;
const size_t HEADER = 512;
// The stack starts at linear 0x9FF00. The longest test read, 200000 bytes from linear 0x20005,
// ends below 0x50D46, well clear of it.
const uint16_t STACK_SEG = 0x9000, STACK_TOP = 0xFF00;
const uint16_t RETURN_IP = 0x0500;  // at 0000:0500
const uint16_t STUB_SEG = 0xF000;
const uint16_t XB_NAME_MAX = 259;      // longest name the transfer block carries
const uint8_t FILL = 0xCC;

// Real-mode address arithmetic: different pairs can name the same byte. For instance 1F00:1005 and
// 2000:0005 both give 0x20005.
uint32_t linear(uint16_t seg, uint16_t off) { return ((uint32_t)seg << 4) + off; }

// Byte at position p of every file the loader serves: not periodic over 512.
uint8_t pattern(uint32_t p) { return (uint8_t)(p * 7 + (p >> 9) + (p >> 17)); }

// Snapshot of the transfer block at the moment of one read request, taken before the loader writes
// its answer into the same block.
struct ReadCall {
  std::array<uint16_t, 3> handle;
  uint32_t position;
  uint16_t count;
  uint16_t destOff, destSeg;
  uint16_t destFlag;
};

// The remote-boot loader's open, read and close services.
struct Loader {
  // Looked up by the exact bytes of the requested name, with no case folding or path handling.
  std::map<std::string, uint32_t> files;  // name -> size
  std::array<uint16_t, 3> handle{};
  uint32_t size = 0;
  // Goes into the third handle word and rises with each successful open, so two opens give handles
  // that a test can tell apart.
  uint16_t nextId = 1;
  std::vector<std::string> opens;
  std::vector<uint16_t> openLengths;
  std::vector<ReadCall> reads;
  std::vector<std::array<uint16_t, 3>> closes;
  // The index is the position in reads, so clearing reads restarts the numbering at 0 and makes
  // old entries here apply again.
  std::map<size_t, uint16_t> readStatus;   // read call index -> status
  std::map<size_t, uint16_t> readDeliver;  // read call index -> bytes delivered
  uint16_t closeStatus = 0;
  int strayCalls = 0;
  std::string fault;
};

class Machine {
 public:
  Loader loader;
  uc_engine *uc = nullptr;
  uint16_t imageSeg = 0;
  std::string file;

  Machine() {
    file = TESTreadFile(MICROFSD_IMAGE);
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) return;
    uc_mem_map(uc, 0, MEMORY, UC_PROT_ALL);
    // The fill byte 0xCC is the INT 3 instruction, so code that runs off into unused memory raises
    // an interrupt that _service counts as a stray call.
    std::vector<uint8_t> fill(MEMORY, FILL);
    uc_mem_write(uc, 0, fill.data(), fill.size());
    // Service stubs: int 60h/61h/62h then a far return; 63h/64h are the
    // user-name and boot-information services, which the reader never calls.
    for (int i = 0; i < 5; i++) {
      // Service i is INT 60h+i followed by RETF. Service 2, for example, is reached through the
      // far pointer at 00C0:0008, which leads to F000:0120 and raises INT 62h there.
      uint8_t stub[3] = {0xCD, (uint8_t)(0x60 + i), 0xCB};
      uc_mem_write(uc, linear(STUB_SEG, 0x100 + 0x10 * i), stub, 3);
      uint16_t entry[2] = {(uint16_t)(0x100 + 0x10 * i), STUB_SEG};
      uc_mem_write(uc, linear(0x00C0, 4 * i), entry, 4);
    }
    uint8_t drive = 0x80;
    uc_mem_write(uc, linear(0x00C0, 20), &drive, 1);
    uint8_t hlt = 0xF4;
    uc_mem_write(uc, linear(0, RETURN_IP), &hlt, 1);
    uc_hook hook;
    // A begin address above the end address makes Unicorn apply the hook to all of memory. Passing
    // this lets the static callback find its Machine.
    uc_hook_add(uc, &hook, UC_HOOK_INTR, (void *)&Machine::_intr, this, 1, 0);
  }
  ~Machine() {
    if (uc) uc_close(uc);
  }
  bool ready() const { return uc != nullptr && file.size() > HEADER; }

  // The file header is dropped, so image offset 0 is file byte 512. No relocation is applied,
  // hence the image must work at whatever segment it is given. The size subtraction relies on
  // ready() having been checked.
  void load(uint16_t seg) {
    imageSeg = seg;
    uc_mem_write(uc, linear(seg, 0), file.data() + HEADER, file.size() - HEADER);
  }

  uint16_t rd16(uint32_t at) {
    uint8_t b[2];
    uc_mem_read(uc, at, b, 2);
    return (uint16_t)(b[0] | (b[1] << 8));
  }
  uint32_t rd32(uint32_t at) { return rd16(at) | ((uint32_t)rd16(at + 2) << 16); }
  void wr16(uint32_t at, uint16_t v) {
    uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    uc_mem_write(uc, at, b, 2);
  }
  void wr32(uint32_t at, uint32_t v) {
    wr16(at, (uint16_t)v);
    wr16(at + 2, (uint16_t)(v >> 16));
  }
  std::vector<uint8_t> bytes(uint32_t at, size_t n) {
    std::vector<uint8_t> v(n);
    if (n) uc_mem_read(uc, at, v.data(), n);
    return v;
  }

  // Far-calls seg:off with the words pushed in order, and checks that the
  // callee removed its arguments and kept every register but AX and DX.
  // Returns DX:AX.
  uint32_t call(uint16_t seg, uint16_t off, const std::vector<uint16_t> &pushes, size_t argWords) {
    // Builds the stack by hand as a far CALL would leave it. For read's six words SP goes from
    // FF00 to FEF4, then the return CS lands at FEF2 and the return IP at FEF0.
    uint16_t sp = STACK_TOP;
    for (uint16_t w : pushes) {
      sp -= 2;
      wr16(linear(STACK_SEG, sp), w);
    }
    sp -= 2;
    wr16(linear(STACK_SEG, sp), 0x0000);  // return CS
    sp -= 2;
    wr16(linear(STACK_SEG, sp), RETURN_IP);
    struct {
      int reg;
      uint16_t value;
    } kept[] = {{UC_X86_REG_BX, 0x1111}, {UC_X86_REG_CX, 0x2222}, {UC_X86_REG_SI, 0x3333},
                {UC_X86_REG_DI, 0x4444}, {UC_X86_REG_BP, 0x5555}, {UC_X86_REG_DS, 0x6666},
                {UC_X86_REG_ES, 0x7777}};
    // Distinct marker values show which register was lost. DS and ES hold foreign segments on
    // entry, so the image cannot count on the caller's DS to reach its own data.
    for (auto &k : kept) _set(k.reg, k.value);
    _set(UC_X86_REG_SS, STACK_SEG);
    _set(UC_X86_REG_SP, sp);
    _set(UC_X86_REG_CS, seg);
    // CS must be set before this, because Unicorn works out the starting IP from the linear
    // address and CS. The limits are two seconds and a million instructions. Reaching either is
    // not reported as an error, which is why CS:IP is checked afterwards.
    uc_err err = uc_emu_start(uc, linear(seg, off), linear(0, RETURN_IP), 2000000, 1000000);
    EXPECT_EQ(UC_ERR_OK, err) << uc_strerror(err);
    EXPECT_EQ(0, _get(UC_X86_REG_CS));
    EXPECT_EQ(RETURN_IP, _get(UC_X86_REG_IP)) << "the call did not return";
    EXPECT_EQ(STACK_SEG, _get(UC_X86_REG_SS));
    // Words beyond argWords would be the caller's to remove. The wrappers below count every pushed
    // word as an argument, so SP must come back to FF00.
    EXPECT_EQ(STACK_TOP - 2 * (pushes.size() - argWords), _get(UC_X86_REG_SP)) << "arguments not removed";
    for (auto &k : kept) EXPECT_EQ(k.value, _get(k.reg)) << "register " << k.reg << " not kept";
    // Neither field is reset between calls, so one breach also fails the later calls on the same
    // machine.
    EXPECT_EQ("", loader.fault);
    EXPECT_EQ(0, loader.strayCalls);
    return (uint32_t)_get(UC_X86_REG_AX) | ((uint32_t)_get(UC_X86_REG_DX) << 16);
  }

  // The entries, called as the boot code calls them.
  uint32_t init() { return call(imageSeg, 0, {}, 0); }
  // The table starts at image offset 4 with four bytes per entry, offset word first. Entry 2,
  // close, thus has its offset at 12 and its segment at 14.
  uint16_t entryOff(int i) { return rd16(linear(imageSeg, 4 + 4 * i)); }
  uint16_t entrySeg(int i) { return rd16(linear(imageSeg, 4 + 4 * i + 2)); }
  // Each segment is pushed before its offset. As the stack grows down, the pair then lies in
  // memory as an ordinary far pointer, offset at the lower address.
  uint16_t open(uint16_t nameSeg, uint16_t nameOff, uint16_t sizeSeg, uint16_t sizeOff) {
    return (uint16_t)call(entrySeg(0), entryOff(0), {nameSeg, nameOff, sizeSeg, sizeOff}, 4);
  }
  // 32-bit values go high word first, so they too lie little-endian on the stack: a count of
  // 200000 (0x30D40) is pushed as 0x0003, then 0x0D40.
  uint32_t read(uint32_t pos, uint16_t bufSeg, uint16_t bufOff, uint32_t count) {
    return call(entrySeg(1), entryOff(1),
                {(uint16_t)(pos >> 16), (uint16_t)pos, bufSeg, bufOff, (uint16_t)(count >> 16), (uint16_t)count}, 6);
  }
  uint16_t close() { return (uint16_t)call(entrySeg(2), entryOff(2), {}, 0); }
  uint16_t term() { return (uint16_t)call(entrySeg(3), entryOff(3), {}, 0); }

  // Puts a name at 3000:0010 and opens it; the size lands at 3000:0400.
  uint16_t openName(const std::string &name) {
    // The terminator is copied too. A 259-character name ends at offset 0x113, below the size at
    // 0x400, while the 5000-character one runs over it, so the size means nothing after that call.
    uc_mem_write(uc, linear(0x3000, 0x10), name.c_str(), name.size() + 1);
    return open(0x3000, 0x10, 0x3000, 0x400);
  }

 private:
  void _set(int reg, uint16_t v) {
    uint32_t x = v;  // unicorn writes at least 32 bits for some registers
    uc_reg_write(uc, reg, &x);
  }
  uint16_t _get(int reg) {
    uint32_t x = 0;
    uc_reg_read(uc, reg, &x);
    return (uint16_t)x;
  }

  static void _intr(uc_engine *uc, uint32_t intno, void *data) { ((Machine *)data)->_service(intno); }

  // The transfer block is taken from DS:0, so the image must have DS on it when it calls. Word +4
  // returns the status, +6 holds the three handle words, and +12 the size or position. From +16
  // on, the layout depends on the service: name length and name for open, or count, delivered
  // count and destination flag for read.
  void _service(uint32_t intno) {
    uint32_t xb = linear(_get(UC_X86_REG_DS), 0);
    switch (intno) {
      case 0x60: {
        uint16_t len = rd16(xb + 16);
        // One byte more than the stated length is fetched, so that the terminator after the name
        // can be checked as well.
        std::vector<uint8_t> name = bytes(xb + 18, (size_t)len + 1);
        if (name[len] != 0) loader.fault = "name without terminator";
        std::string n((const char *)name.data(), len);
        loader.opens.push_back(n);
        loader.openLengths.push_back(len);
        auto it = loader.files.find(n);
        if (it == loader.files.end()) {
          wr16(xb + 4, 2);
          // A junk size accompanies the refusal. A reader that copied the size without looking at
          // the status would overwrite the caller's value and be caught.
          wr32(xb + 12, 0xDEADBEEF);
        } else {
          // Only the latest open is remembered. Reads are served from its size whatever handle
          // they carry, so the tests must compare the recorded handles themselves.
          loader.handle = {0x4C44, 0x5231, loader.nextId++};
          loader.size = it->second;
          for (int i = 0; i < 3; i++) wr16(xb + 6 + 2 * i, loader.handle[i]);
          wr32(xb + 12, it->second);
          wr16(xb + 4, 0);
        }
        break;
      }
      case 0x61: {
        ReadCall c;
        for (int i = 0; i < 3; i++) c.handle[i] = rd16(xb + 6 + 2 * i);
        c.position = rd32(xb + 12);
        c.count = rd16(xb + 16);
        c.destOff = rd16(xb + 0);
        c.destSeg = rd16(xb + 2);
        c.destFlag = rd16(xb + 20);
        size_t index = loader.reads.size();
        loader.reads.push_back(c);
        // A position at or past the end gives 0 instead of wrapping the unsigned subtraction. With
        // 12345 bytes in the file, a request for 65024 at position 0 delivers 12345.
        uint32_t left = c.position < loader.size ? loader.size - c.position : 0;
        uint16_t n = (uint16_t)(c.count < left ? c.count : left);
        if (loader.readDeliver.count(index)) n = loader.readDeliver[index];
        std::vector<uint8_t> data(n);
        for (uint16_t i = 0; i < n; i++) data[i] = pattern(c.position + i);
        if (n) uc_mem_write(uc, linear(c.destSeg, c.destOff), data.data(), n);
        wr16(xb + 18, n);
        // A failing status does not hold back the data or the delivered count, so the reader can
        // notice the failure only by testing the status.
        wr16(xb + 4, loader.readStatus.count(index) ? loader.readStatus[index] : 0);
        break;
      }
      case 0x62: {
        std::array<uint16_t, 3> h;
        for (int i = 0; i < 3; i++) h[i] = rd16(xb + 6 + 2 * i);
        loader.closes.push_back(h);
        wr16(xb + 4, loader.closeStatus);
        break;
      }
      default:
        loader.strayCalls++;
        return;
    }
    // A loader may leave any register changed except SS:SP.
    const int junk[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                        UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_DS, UC_X86_REG_ES};
    // Even DS is ruined, so the image has to restore it before reading the answer from the block.
    // The register checks in call() would expose values it had not saved.
    for (int r : junk) _set(r, 0xBAD0 + (uint16_t)r);
  }
};

// Each test gets a new Machine, loaded at 1000:0000 and initialised. A failed assertion in SetUp
// keeps the test body from running.
class MicrofsdTest : public ::testing::Test {
 protected:
  Machine m;
  void SetUp() override {
    ASSERT_TRUE(m.ready()) << "cannot run the image " << MICROFSD_IMAGE;
    m.load(0x1000);
    m.loader.files["OS2KRNL"] = 12345;
    m.loader.files["OS2LDR"] = 600000;
    uint32_t table = m.init();
    ASSERT_EQ(0x1000u, table >> 16);
    ASSERT_EQ(4u, table & 0xFFFF);
  }
};

TEST(MicrofsdImage, HeaderDescribesTheImage) {
  std::string f = TESTreadFile(MICROFSD_IMAGE);
  ASSERT_GT(f.size(), HEADER);
  auto w = [&](size_t at) { return (uint16_t)((uint8_t)f[at] | ((uint8_t)f[at + 1] << 8)); };
  EXPECT_EQ("MZ", f.substr(0, 2));
  // The header counts 512-byte pages, and the word at 2 gives the bytes used in the last one, with
  // 0 meaning a full page. Two pages with 388 in the last make 1024 - 124 = 900 bytes.
  uint32_t size = w(4) * 512u - (w(2) ? 512u - w(2) : 0);
  EXPECT_EQ(f.size(), size) << "pages and last-page bytes";
  EXPECT_EQ(0, w(6)) << "no relocations";
  EXPECT_EQ(HEADER / 16, w(8)) << "header paragraphs";
  EXPECT_EQ(0, w(20)) << "IP";
  EXPECT_EQ(0, w(22)) << "CS";
  for (size_t i = 28; i < HEADER; i++) ASSERT_EQ(0, f[i]) << i;
  // Offset 0 of the image jumps to the initialisation; the entry table follows.
  EXPECT_EQ(0xE9, (uint8_t)f[HEADER]);
  // The explicit length of 13 keeps the zero byte in the searched string, so the version text must
  // be terminated in the image.
  EXPECT_NE(std::string::npos, f.find(std::string("VeRsIoN=2.10\0", 13), HEADER));
  EXPECT_LT(f.size() - HEADER, 1024u);
}

TEST(MicrofsdImage, InitialisationHandsOutTheEntryTable) {
  // Several load segments show that the table's segment words follow the place where the image was
  // loaded.
  for (uint16_t seg : {0x1000, 0x2345, 0x8000}) {
    SCOPED_TRACE(seg);
    Machine m;
    ASSERT_TRUE(m.ready());
    m.load(seg);
    uint32_t table = m.init();
    EXPECT_EQ(seg, table >> 16);
    EXPECT_EQ(4u, table & 0xFFFF);
    uint16_t last = 0;
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(seg, m.entrySeg(i)) << i;
      EXPECT_GT(m.entryOff(i), last) << "open, read, close and terminate, in that order";
      EXPECT_LT(m.entryOff(i), m.file.size() - HEADER);
      last = m.entryOff(i);
    }
    // The copied service entries reach the loader's open, read and close.
    m.loader.files["A"] = 10;
    EXPECT_EQ(0, m.openName("A"));
    EXPECT_EQ(10u, m.read(0, 0x4000, 0, 10));
    EXPECT_EQ(0, m.close());
    EXPECT_EQ(0, m.term());
    // The single close recorded below comes from close(). Terminating afterwards adds no further
    // loader call.
    EXPECT_EQ(1u, m.loader.opens.size());
    EXPECT_EQ(1u, m.loader.reads.size());
    EXPECT_EQ(1u, m.loader.closes.size());
  }
}

TEST_F(MicrofsdTest, OpenPassesTheNameAndReturnsTheSize) {
  m.wr32(linear(0x3000, 0x400), 0x11111111);
  EXPECT_EQ(0, m.openName("OS2KRNL"));
  EXPECT_EQ(12345u, m.rd32(linear(0x3000, 0x400)));
  ASSERT_EQ(1u, m.loader.opens.size());
  EXPECT_EQ("OS2KRNL", m.loader.opens[0]);
  EXPECT_EQ(7, m.loader.openLengths[0]);

  // A refused name gives 2 and leaves the size alone.
  m.wr32(linear(0x3000, 0x400), 0x22222222);
  EXPECT_EQ(2, m.openName("\\NOSUCH.SYS"));
  EXPECT_EQ(0x22222222u, m.rd32(linear(0x3000, 0x400)));
  EXPECT_EQ("\\NOSUCH.SYS", m.loader.opens[1]) << "the name goes unchanged";

  // The longest name the block holds reaches the loader; one more is refused
  // without asking it.
  std::string longest(XB_NAME_MAX, 'N');
  m.loader.files[longest] = 1;
  EXPECT_EQ(0, m.openName(longest));
  EXPECT_EQ(longest, m.loader.opens.back());
  size_t opens = m.loader.opens.size();
  // One character over the limit is refused by the reader itself with 2, the same result as for a
  // name the loader does not know.
  EXPECT_EQ(2, m.openName(std::string(XB_NAME_MAX + 1, 'N')));
  EXPECT_EQ(2, m.openName(std::string(5000, 'X')));
  EXPECT_EQ(opens, m.loader.opens.size());
}

TEST_F(MicrofsdTest, CloseAndReadUseTheHandleOfTheLastOpen) {
  ASSERT_EQ(0, m.openName("OS2KRNL"));
  auto first = m.loader.handle;
  ASSERT_EQ(0, m.openName("OS2LDR"));
  auto second = m.loader.handle;
  ASSERT_NE(first, second);
  EXPECT_EQ(100u, m.read(0, 0x4000, 0, 100));
  EXPECT_EQ(second, m.loader.reads[0].handle);
  EXPECT_EQ(0, m.close());
  EXPECT_EQ(second, m.loader.closes[0]);
  m.loader.closeStatus = 0x1234;
  // This second close has no open in between, yet it still reaches the loader. With term() adding
  // none, the total stays at two.
  EXPECT_EQ(0x1234, m.close()) << "the loader's result as it stands";
  EXPECT_EQ(0, m.term());
  EXPECT_EQ(2u, m.loader.closes.size());
}

// A full chunk is 65024 bytes, which is 127 * 512. A count of 200000 therefore splits into three
// full chunks, 195072 bytes, and a last one of 4928.
TEST_F(MicrofsdTest, ReadsInChunksThatFitTheirSegment) {
  struct {
    uint16_t seg, off;
    uint32_t pos, count;
    std::vector<uint16_t> chunks;
  } cases[] = {
      // 1F00:1005 is 2000:0005 unnormalised.
      {0x1F00, 0x1005, 1000, 200000, {65024, 65024, 65024, 4928}},
      {0x2000, 0x0005, 0, 200000, {65024, 65024, 65024, 4928}},
      {0x2000, 0x0000, 7, 65024, {65024}},
      {0x2000, 0x000F, 7, 65025, {65024, 1}},
      {0x1000, 0xFFF1, 3, 512, {512}},  // normalised first: 2FFF:0001
      {0x2000, 0x0000, 513, 1, {1}},
      {0x2000, 0x0000, 0, 0, {0}},  // one call for a chunk of 0
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.seg << ":" << c.off << std::dec << " count " << c.count);
    m.loader.reads.clear();
    ASSERT_EQ(0, m.openName("OS2LDR"));
    uint32_t start = linear(c.seg, c.off);
    // Adds 32 guard bytes on each side of the buffer, which must still hold the fill value after
    // the read.
    std::vector<uint8_t> fill(c.count + 64, FILL);
    uc_mem_write(m.uc, start - 32, fill.data(), fill.size());
    EXPECT_EQ(c.count, m.read(c.pos, c.seg, c.off, c.count));
    ASSERT_EQ(c.chunks.size(), m.loader.reads.size());
    uint32_t at = start, pos = c.pos;
    for (size_t i = 0; i < c.chunks.size(); i++) {
      const ReadCall &r = m.loader.reads[i];
      EXPECT_EQ(c.chunks[i], r.count) << i;
      EXPECT_EQ(pos, r.position) << i;
      // With an offset of at most 15, a full chunk ends by 15 + 65024 = 65039, so it cannot run
      // past the 64 KB segment.
      EXPECT_LT(r.destOff, 16) << "address normalised";
      EXPECT_EQ(at, linear(r.destSeg, r.destOff)) << i;
      EXPECT_EQ(0xFFFF, r.destFlag) << "data goes to the caller's buffer";
      at += r.count;
      pos += r.count;
    }
    // The data lands contiguously, and nothing around it is touched.
    std::vector<uint8_t> got = m.bytes(start - 32, c.count + 64);
    for (uint32_t i = 0; i < 32; i++) ASSERT_EQ(FILL, got[i]) << "before " << i;
    for (uint32_t i = 0; i < c.count; i++) ASSERT_EQ(pattern(c.pos + i), got[32 + i]) << "byte " << i;
    for (uint32_t i = 0; i < 32; i++) ASSERT_EQ(FILL, got[32 + c.count + i]) << "after " << i;
  }
}

TEST_F(MicrofsdTest, ShortDeliveryEndsTheRead) {
  // The file ends inside the first chunk: one call.
  ASSERT_EQ(0, m.openName("OS2KRNL"));  // 12,345 bytes
  EXPECT_EQ(12345u, m.read(0, 0x2000, 0, 200000));
  EXPECT_EQ(1u, m.loader.reads.size());

  // It ends inside the second chunk: two calls.
  m.loader.reads.clear();
  m.loader.files["MID"] = 70000;
  ASSERT_EQ(0, m.openName("MID"));
  EXPECT_EQ(70000u, m.read(0, 0x2000, 3, 200000));
  ASSERT_EQ(2u, m.loader.reads.size());
  // The full chunk is requested although only 70000 - 65024 = 4976 bytes remain. The short
  // delivery is what tells the reader to stop.
  EXPECT_EQ(65024, m.loader.reads[1].count);
  // These eight bytes straddle the chunk boundary at 65024, where a gap or overlap between the two
  // chunks would show.
  EXPECT_EQ(0, memcmp(m.bytes(linear(0x2000, 3) + 65020, 8).data(),
                      std::vector<uint8_t>{pattern(65020), pattern(65021), pattern(65022), pattern(65023),
                                           pattern(65024), pattern(65025), pattern(65026), pattern(65027)}
                          .data(),
                      8));

  // A loader that delivers less than asked in mid-file also ends it.
  m.loader.reads.clear();
  ASSERT_EQ(0, m.openName("OS2LDR"));
  // One byte less than the full chunk is enough to end the read, though the file has far more to
  // give. Index 0 is right because reads was just cleared.
  m.loader.readDeliver[0] = 65023;
  EXPECT_EQ(65023u, m.read(0, 0x2000, 0, 200000));
  EXPECT_EQ(1u, m.loader.reads.size());

  // Reading at or past the end delivers nothing in one call.
  m.loader.reads.clear();
  // Without this, the override for index 0 would make the loader deliver 65023 bytes to the read
  // at the end of the file.
  m.loader.readDeliver.clear();
  EXPECT_EQ(0u, m.read(600000, 0x2000, 0, 4096));
  EXPECT_EQ(1u, m.loader.reads.size());
}

TEST_F(MicrofsdTest, FailedReadStatusIsAFailureNotAShortRead) {
  for (size_t failAt : {0, 2}) {
    SCOPED_TRACE(failAt);
    m.loader.reads.clear();
    m.loader.readStatus.clear();
    ASSERT_EQ(0, m.openName("OS2LDR"));
    // With failAt 2, two full chunks have already arrived, yet the result must be 0xFFFFFFFF and
    // not the 130048 bytes delivered so far.
    m.loader.readStatus[failAt] = 0x15;
    EXPECT_EQ(0xFFFFFFFFu, m.read(0, 0x2000, 0, 200000));
    EXPECT_EQ(failAt + 1, m.loader.reads.size()) << "nothing more is asked after the failure";
  }
}

}  // namespace
