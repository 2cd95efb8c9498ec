// MINI over the stand-in machine: the loader serves files from memory, every
// segment access is bounds-checked, and any machine fault fails the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os2boot/mini/mini.h"
#include "platform/os2/fshelper.h"
#include "platform/os2/kernel.h"
#include "platform/os2/ripl.h"
#include "platform/os2/segmem.h"

namespace {

// The order matters as well as the names, because tests pick rows by index: 0, 1, 3, 15, 18 and 19
// are looked up by number, and the rows after index 3 are the ones expected unopened when
// PXDRVA.SYS is missing. Names are written as the loader gets them, without "C:\". The kernel-side
// calls in the tests add the drive.
const char *const kRows[20] = {
    "PXSETUP.CFG",          "PAXLINE\\PXCONFIG.DLL", "PAXLINE\\PXREQOS2.MSG", "PAXLINE\\PXDRVA.SYS",
    "PAXLINE\\PXDRVA.SYM",  "PAXLINE\\PXDRVB.SYS",   "PAXLINE\\PXDRVB.SYM",   "PAXLINE\\PXDRVC.SYS",
    "PAXLINE\\PXDRVC.SYM",  "PAXLINE\\PXDRVD.SYS",   "PAXLINE\\PXDRVD.SYM",   "PAXLINE\\PXDRVE.SYS",
    "PAXLINE\\PXDRVE.SYM",  "PAXLINE\\PXDRVF.SYS",   "PAXLINE\\PXDRVF.SYM",   "PAXLINE\\PXREQ.SYS",
    "PAXLINE\\PXREQ.SYM",   "PAXLINE\\PXIFS.IFS",    "PAXLINE\\PXIFS.SYM",    "OS2\\SYSTEM\\OSO001.MSG",
};
// kConfig is built from these bytes. Written out they are 001B2C3D4E5F; dropping the first digit
// leaves 01B2C3D4E5F, which splits into 01B2C3D4 and E5F. Change one constant without the other
// and MINI asks for a different file, so each test that puts a CONFIG.WSS would run as if it had
// none.
const uint8_t kNode[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const char kConfig[] = "COMPUTER\\01B2C3D4.E5F\\CONFIG.WSS";

// Repeatable bytes that differ from file to file and from place to place.
std::string _bytes(const std::string &seed, uint32_t n)
{
    // The seed alone sets the start value, n does not. So a shorter result is a prefix of a longer
    // one with the same seed, and a cut file differs from the whole one only in its length.
    uint32_t h = 2166136261u;
    for (char c : seed) h = (h ^ (uint8_t)c) * 16777619u;
    std::string s(n, '\0');
    for (uint32_t i = 0; i < n; i++) {
        h = h * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat quickly: the
        // lowest byte comes round every 256 steps. With that byte, data fetched from a place 65536
        // too early or too late would look right, and the segment boundary tests would miss it.
        s[i] = (char)(h >> 24);
    }
    return s;
}

// ADD_FAILURE marks the test failed but lets it run on, so the checks after the faulting call
// still report what state MINI was left in.
void _onFault(void *, const char *text) { ADD_FAILURE() << "machine fault: " << text; }

// A far pointer to a copy of s in a segment of size bytes (s's length + 1 when 0).
SegFar _text(const std::string &s, uint32_t size = 0)
{
    // A given size must be at least the length plus one, since the terminator is written too and a
    // shorter segment would fault. _text("", 4) is how the tests make a zeroed 4-byte result cell.
    // These segments come straight from SEGMEM, so they don't show in FSHsegLive, and the next
    // power-on drops them.
    SegSel sel = SEGMEMalloc(size ? size : (uint32_t)s.size() + 1);
    SEGMEMwrite(SEGMEMfar(sel, 0), s.c_str(), (uint32_t)s.size() + 1);
    return SEGMEMfar(sel, 0);
}

std::string _string(SegFar p)
{
    // 65536 is the largest segment, so the segment's own end is the real limit. A text with no
    // terminator gives -1 and comes back as "", which means an empty result does not tell an empty
    // string from an unterminated one.
    int32_t n = SEGMEMstrlen(p, 65536);
    std::string s(n < 0 ? 0 : (size_t)n, '\0');
    if (n > 0) SEGMEMread(p, s.data(), (uint32_t)n);
    return s;
}

// Requests of one service, in order.
std::vector<RiplCall> _calls(int32_t service, const std::string &name = "")
{
    // An empty name selects the requests for any file. The comparison here is exact, letter case
    // included, while RIPLcount matches names without regard to case, so pass the name just as
    // MINI sends it.
    std::vector<RiplCall> out;
    for (const RiplCall &c : RIPLlog())
        if (c.service == service && (name.empty() || c.name == name)) out.push_back(c);
    return out;
}

std::string _lastOpen()
{
    // The whole log is searched, so this describes the latest call only if that call did reach the
    // loader; otherwise an earlier open is returned.
    std::vector<RiplCall> opens = _calls(RIPL_OPEN);
    return opens.empty() ? std::string("(none)") : opens.back().name;
}

std::vector<uint32_t> _readSizes(const std::string &name)
{
    // Collects the counts MINI asked for, not those delivered, so a test sees how a transfer was
    // split even when the loader cuts it short.
    std::vector<uint32_t> sizes;
    for (const RiplCall &c : _calls(RIPL_READ, name)) sizes.push_back(c.asked);
    return sizes;
}

// A test puts its files first, then calls init(), because MFS_INIT reads CONFIG.WSS and preloads
// the rows there and then. take() has to come before term() when CONFIG.WSS gave a table: MFS_TERM
// leaves that segment to the new owner, and term() can release it only through the handover that
// take() filled in.
class Mini : public ::testing::Test {
protected:
    const KernelIfs *fs = MINIexports();
    SegFar handover = 0;
    uint8_t initFlag = 0;
    KernelHandover taken;

    void SetUp() override
    {
        // The hook goes in before the power-on, so a fault during the power-on counts as well. The
        // node address must follow it, because a power-on clears the boot information.
        SEGMEMsetFaultHook(_onFault, nullptr);
        KERNELpowerOn();
        RIPLsetNodeAddress(kNode);
    }

    void TearDown() override
    {
        // The semaphore check covers error paths too: an entry that returns early while holding a
        // semaphore would otherwise block the next caller and not this test.
        EXPECT_EQ(0, SEGMEMfaults()) << SEGMEMlastFault();
        EXPECT_EQ(0, FSHsemHeld());
        SEGMEMsetFaultHook(nullptr, nullptr);
    }

    void putBootFiles(uint32_t size = 300)
    {
        // Row i is size + i bytes long, so two rows differ in length as well as in content. With
        // the default, PXSETUP.CFG has exactly 300 bytes, which the file pointer test counts on.
        for (int i = 0; i < 20; i++) RIPLputFile(kRows[i], _bytes(kRows[i], size + (uint32_t)i));
    }

    // Rebuilds the expected bytes instead of keeping them, so size must be the one given to
    // putBootFiles. bootFile(15) is the 315 bytes of PXREQ.SYS.
    std::string bootFile(int row, uint32_t size = 300) { return _bytes(kRows[row], size + (uint32_t)row); }

    int32_t init()
    {
        // A power-on drops the segments, the module's data segment among them, so the module is
        // loaded again before its first entry is called.
        fs->load();
        // The cells are exactly as large as the values, one byte and four, so a write that is too
        // wide leaves the segment and fails the test as a machine fault.
        SegFar flag = _text("", 1), hand = _text("", 4);
        int32_t rc = MFS_INIT(RIPLserviceRecord(), flag, 0, 0, hand, 0);
        // Both cells are read even when MFS_INIT fails, so that a test can check that a refused
        // start hands over nothing.
        initFlag = SEGMEMget8(flag);
        handover = SEGMEMget32(hand);
        return rc;
    }

    KernelHandover &take()
    {
        // The result refers to the fixture's own record. The next take() overwrites it, so tests
        // that loop over cases take it anew for each one.
        KERNELtakeHandover(handover, &taken);
        return taken;
    }

    void term()
    {
        // MFS_TERM goes first, while the handover is still whole; after that the table it left
        // behind is released. Tests without a table may skip take(), and the record is then
        // released as it stands.
        EXPECT_EQ(0, MFS_TERM());
        KERNELreleaseHandover(&taken);
    }

    // Opens, reads whole in pieces and closes a file through the FS_ entries.
    int32_t readFile(const std::string &name, uint32_t piece, std::string *out)
    {
        KernelFile f;
        out->clear();
        // A failed open never gets to KERNELclose, so what the kernel set up for f is released
        // here instead.
        int32_t rc = KERNELopen(fs, name, &f);
        if (rc != 0) {
            KERNELrelease(&f);
            return rc;
        }
        // A successful read of no bytes marks the end of the file. A 300-byte file in pieces of
        // 512 takes two reads, one of 300 bytes and one of none.
        std::string part;
        while ((rc = KERNELread(fs, &f, piece, &part)) == 0 && !part.empty()) *out += part;
        // The file is closed after a failed read as well, or its handle would stay open and spoil
        // later open-file counts. The read's error is reported ahead of the close's.
        int32_t closed = KERNELclose(fs, &f);
        return rc != 0 ? rc : closed;
    }

    int32_t mfsOpen(const std::string &name, std::string *after = nullptr, uint32_t *size = nullptr)
    {
        // The name gets a full KERNEL_MAXPATH buffer because a directory entry writes the
        // redirected, perhaps longer, name back into it. That is the text returned through after.
        SegFar p = _text(name, KERNEL_MAXPATH), sz = _text("", 4);
        int32_t rc = MFS_OPEN(p, sz);
        if (after) *after = _string(p);
        if (size) *size = SEGMEMget32(sz);
        return rc;
    }
};

// ---- CONFIG.WSS -----------------------------------------------------------------

TEST_F(Mini, ConfigNameComesFromTheLast11DigitsOfTheNodeAddress)
{
    // The first of the 12 hex digits is dropped: 12 34 56 78 9A BC gives 123456789ABC, then
    // 23456789 and ABC. The last case shows that the digit goes even when it is the only one set
    // apart from the final 1, and that leading zeros are kept.
    struct {
        uint8_t node[6];
        const char *name;
    } cases[] = {
        {{0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, "COMPUTER\\01B2C3D4.E5F\\CONFIG.WSS"},
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, "COMPUTER\\23456789.ABC\\CONFIG.WSS"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "COMPUTER\\FFFFFFFF.FFF\\CONFIG.WSS"},
        {{0xA0, 0x00, 0x00, 0x00, 0x00, 0x01}, "COMPUTER\\00000000.001\\CONFIG.WSS"},
    };
    for (auto &c : cases) {
        KERNELpowerOn();
        RIPLsetNodeAddress(c.node);
        putBootFiles();
        ASSERT_EQ(0, init());
        // No CONFIG.WSS is put here. The name still shows in the log, and it must be the first
        // open, since the table has to be known before any row is preloaded.
        std::vector<RiplCall> opens = _calls(RIPL_OPEN);
        ASSERT_FALSE(opens.empty());
        EXPECT_EQ(c.name, opens[0].name);
        EXPECT_EQ(1, initFlag);
        term();
    }
}

TEST_F(Mini, ConfigTextBecomesTheRedirectionTableAndUserName)
{
    // Type 1 comes from FILES and type 2 from DIRECTORIES. The type stays in force for the pairs
    // that follow until the other keyword appears.
    struct Entry {
        uint16_t type;
        const char *from, *to;
    };
    // Some rows are less obvious than they look. USERNAME is matched as a prefix, so USERNAMEX1
    // gives the name X1. The name is a single word, so "more words" is dropped. Lower-case "files"
    // is not a keyword, so its pair counts as one before any keyword and the table is empty.
    // USERNAME counts only at the start of the text; "late" after FILES is ignored.
    struct {
        const char *text;
        const char *user;
        std::vector<Entry> table;
    } cases[] = {
        {"USERNAME bob\r\nFILES\r\n\"C:\\PXSETUP.CFG\" \"C:\\WS\\PXSETUP.CFG\"\r\n"
         "DIRECTORIES \"c:\\paxline\" \"C:\\wks\\PAXLINE\"\r\n",
         "bob",
         {{1, "C:\\PXSETUP.CFG", "C:\\WS\\PXSETUP.CFG"}, {2, "C:\\PAXLINE", "C:\\WKS\\PAXLINE"}}},
        {"USERNAME  \t ALICE  more words\r\n", "ALICE", {}},
        {"USERNAME\r\nFILES \"C:\\A\" \"C:\\B\"", "", {{1, "C:\\A", "C:\\B"}}},
        // Unix line ends: the name stays on the keyword's line.
        {"USERNAME\nFILES \"C:\\A\" \"C:\\B\"\n", "", {{1, "C:\\A", "C:\\B"}}},
        {"USERNAMEX1 FILES \"C:\\A\" \"C:\\B\"", "X1", {{1, "C:\\A", "C:\\B"}}},
        // A pair before any keyword ends the table before itself.
        {"\"C:\\A\" \"C:\\B\"\r\nFILES \"C:\\C\" \"C:\\D\"", "", {}},
        {"files \"C:\\A\" \"C:\\B\"", "", {}},
        // The text ending inside a pair ends the table there.
        {"FILES \"C:\\A\" \"C:\\B\" \"C:\\C\" \"C:\\D", "", {{1, "C:\\A", "C:\\B"}}},
        {"FILES \"C:\\A\" \"C:\\B\" \"C:\\C", "", {{1, "C:\\A", "C:\\B"}}},
        {"FILES \"C:\\A\" \"C:\\B\" \"", "", {{1, "C:\\A", "C:\\B"}}},
        {"FILES \"C:\\A\" \"C:\\B\" DIRECTORIES \"C:\\X\" \"C:\\Y\" \"C:\\P\" \"C:\\Q\" FILES \"C:\\F\" \"C:\\G\"",
         "",
         {{1, "C:\\A", "C:\\B"}, {2, "C:\\X", "C:\\Y"}, {2, "C:\\P", "C:\\Q"}, {1, "C:\\F", "C:\\G"}}},
        // An unknown word keeps the type and is skipped up to the quote.
        {"DIRECTORIES \"C:\\A\" \"C:\\B\"\r\nLIBS \"C:\\E\" \"C:\\F\"", "", {{2, "C:\\A", "C:\\B"}, {2, "C:\\E", "C:\\F"}}},
        // Only a-z are upper-cased; everything between the quotes is kept.
        {"FILES \"c:\\ab-\xE9z\" \"c:\\x y\"", "", {{1, "C:\\AB-\xE9Z", "C:\\X Y"}}},
        {"", "", {}},
        {"FILES \"C:\\A\" \"C:\\B\"\r\nUSERNAME late", "", {{1, "C:\\A", "C:\\B"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs a fresh machine, since the user name, the log and the files of the case
        // before would otherwise still be there. The power-on also drops the node address, so it
        // is set again.
        KERNELpowerOn();
        RIPLsetNodeAddress(kNode);
        putBootFiles();
        RIPLputFile(kConfig, c.text);
        ASSERT_EQ(0, init());
        KernelHandover &h = take();
        ASSERT_TRUE(h.hasTable);
        EXPECT_TRUE(h.tableSound);
        ASSERT_EQ(c.table.size(), h.table.size());
        for (size_t i = 0; i < c.table.size(); i++) {
            EXPECT_EQ(c.table[i].type, h.table[i].type);
            EXPECT_EQ(c.table[i].from, h.table[i].from);
            EXPECT_EQ(c.table[i].to, h.table[i].to);
        }
        // The loader hears of a user name only when there is one.
        EXPECT_EQ(c.user, RIPLuserName());
        // The empty name makes RIPLcount count the calls for any name, so this is the total number
        // of user name calls.
        EXPECT_EQ(c.user[0] ? 1 : 0, RIPLcount(RIPL_USERNAME, ""));
        // The user name starts at 84 because 48 hand-on bytes and 36 bytes of boot information
        // come before it. With no name set the field reads RPL and the call's result is 0 instead
        // of 1.
        std::string user((const char *)h.bootInfo + 84);
        EXPECT_EQ(c.user[0] ? c.user : "RPL", user);
        EXPECT_EQ(c.user[0] ? 1 : 0, h.bootInfoResult);
        term();
    }
}

std::string _pairs(int n)
{
    std::string s = "FILES\r\n";
    for (int i = 0; i < n; i++) s += "\"C:\\F" + std::to_string(i) + "\" \"C:\\T" + std::to_string(i) + "\"\r\n";
    return s;
}

TEST_F(Mini, ConfigLimitsAreRefusedWithTheFatalMessage)
{
    // "C:\" and 249 letters make 252 characters, the longest name accepted. The cases below add
    // one X to get the shortest one refused.
    std::string c252 = "C:\\" + std::string(249, 'N');
    // The limits come in pairs, the last value accepted beside the first refused: 127 and 128
    // redirections, 252 and 253 characters, 47 and 48 letters of user name, 65535 and 65536 bytes.
    // Forty-seven letters and a terminator just fill the 48-byte field in the boot information.
    struct {
        // This is a std::string because one case holds a zero byte. That case gives its length,
        // 21, by hand; a plain C string would end at the zero and hide the very thing it tests.
        std::string text;
        const char *why;   // empty: accepted
        size_t entries;
    } cases[] = {
        {_pairs(127), "", 127},
        {_pairs(128), "more than 127 redirections", 0},
        {"FILES \"" + c252 + "\" \"" + c252 + "\"", "", 1},
        {"FILES \"" + c252 + "X\" \"C:\\A\"", "a name is longer than 252 characters", 0},
        {"FILES \"C:\\A\" \"" + c252 + "X\"", "a name is longer than 252 characters", 0},
        {"FILES \"C:\\\" \"C:\\A\"", "", 1},
        {"FILES \"C:\" \"C:\\A\"", "a name is shorter than its drive, colon and backslash", 0},
        {"DIRECTORIES \"C:\\A\" \"\"", "a name is shorter than its drive, colon and backslash", 0},
        {std::string("FILES \"C:\\A\0B\" \"C:\\A\"", 21), "a name holds a zero byte", 0},
        {"USERNAME " + std::string(47, 'U') + "\r\n", "", 0},
        {"USERNAME " + std::string(48, 'U') + "\r\n", "the user name is longer than 47 characters", 0},
        {_pairs(3) + std::string(65535 - _pairs(3).size(), ' '), "", 3},
        {std::string(65536, ' '), "the file is 64 KB or larger", 0},
        {std::string(300000, ' '), "the file is 64 KB or larger", 0},
        // A pair after the end of the table is never looked at, long or not.
        {"\"C:\\A\" \"C:\\B\" FILES \"" + c252 + "XYZ\" \"C:\\A\"", "", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.why);
        KERNELpowerOn();
        RIPLsetNodeAddress(kNode);
        putBootFiles();
        RIPLputFile(kConfig, c.text);
        int32_t rc = init();
        if (!*c.why) {
            ASSERT_EQ(0, rc);
            EXPECT_EQ(0, FSHfatalCount());
            EXPECT_EQ(c.entries, take().table.size());
            // No read asked the block for more than it holds.
            for (uint32_t n : _readSizes(kConfig)) EXPECT_LE(n, 65513u);
            term();
        } else {
            EXPECT_EQ(KERNEL_ERROR_INVALID_DATA, rc);
            ASSERT_EQ(1, FSHfatalCount());
            std::string msg = std::string("Unable to use CONFIG.WSS: ") + c.why;
            // The fatal message is logged with the length it was sent with, and that length
            // includes the closing zero byte, so the expected text needs one appended.
            EXPECT_EQ(msg + std::string(1, '\0'), FSHfatalMessage(0));
            // A refusal has to undo the start completely: the transfer block is freed, the config
            // file is closed, and neither the first row nor the user name has been sent to the
            // loader.
            EXPECT_EQ(0, FSHsegLive());
            EXPECT_EQ(0, RIPLopenFiles());
            EXPECT_EQ(0, RIPLcount(RIPL_OPEN, "PXSETUP.CFG"));
            EXPECT_EQ(0, RIPLcount(RIPL_USERNAME, ""));
            EXPECT_EQ(0u, handover);
        }
    }
}

TEST_F(Mini, ConfigThatCannotBeReadWholeIsRefused)
{
    putBootFiles();
    // The file is long enough to need more than one read, and the fault lets the first pass and
    // cuts the second. It also holds far more than 127 pairs, yet the complaint is about the
    // reading: the text is not examined until all of it has arrived.
    RIPLputFile(kConfig, _pairs(2000).substr(0, 40000));
    RIPLaddFault(kConfig, RIPL_FAIL_SHORT_READ, 1000, 1);
    EXPECT_EQ(KERNEL_ERROR_INVALID_DATA, init());
    EXPECT_EQ(std::string("Unable to use CONFIG.WSS: the file could not be read whole") + '\0', FSHfatalMessage(0));
    EXPECT_EQ(0, FSHsegLive());
    EXPECT_EQ(0, RIPLopenFiles());
}

TEST_F(Mini, MissingConfigMeansNoTableAndNoUserName)
{
    putBootFiles();
    ASSERT_EQ(0, init());
    KernelHandover &h = take();
    EXPECT_TRUE(h.present);
    // A missing file is not the same as an empty one. An empty CONFIG.WSS gives a table with no
    // entries, while a missing one gives no table at all, with the handover itself present in both
    // cases.
    EXPECT_FALSE(h.hasTable);
    EXPECT_EQ(0, RIPLcount(RIPL_USERNAME, ""));
    EXPECT_EQ(0, h.bootInfoResult);
    EXPECT_STREQ("RPL", (const char *)h.bootInfo + 84);
    term();
}

// ---- redirection --------------------------------------------------------------

TEST_F(Mini, RedirectionFirstMatchWins)
{
    // Entries are tried from the top, whatever their type. OS2\B.SYS therefore meets the
    // DIRECTORIES entry for C:\OS2 before its own FILES entry, and C:\NEVER is out of reach
    // because C:\OS2 already covers its prefix. None of the targets exists on the server, so every
    // open below fails, but only after the loader has logged the name.
    RIPLputFile(kConfig,
                "FILES \"C:\\OS2\\A.SYS\" \"C:\\X\\A1.SYS\"\r\n"
                "\"C:\\OS2\\A.SYS\" \"C:\\X\\A2.SYS\"\r\n"
                "DIRECTORIES \"C:\\OS2\" \"C:\\WS1\\OS2\"\r\n"
                "\"C:\\OS2\\DLL\" \"C:\\NEVER\"\r\n"
                "FILES \"C:\\OS2\\B.SYS\" \"C:\\X\\B.SYS\"\r\n"
                "FILES \"C:\\Q.SYS\" \"C:\\R.SYS\"\r\n"
                "DIRECTORIES \"C:\\R.SYS\" \"C:\\S\"\r\n");
    putBootFiles();
    ASSERT_EQ(0, init());
    struct {
        const char *name;
        const char *sent;    // to the loader
        const char *after;   // the caller's buffer afterwards
    } cases[] = {
        {"OS2\\A.SYS", "X\\A1.SYS", "OS2\\A.SYS"},                 // a file entry leaves the name alone
        {"OS2\\DLL\\C.DLL", "WS1\\OS2\\DLL\\C.DLL", "WS1\\OS2\\DLL\\C.DLL"},   // a directory entry rewrites it
        {"OS2\\B.SYS", "WS1\\OS2\\B.SYS", "WS1\\OS2\\B.SYS"},        // the earlier directory entry wins
        {"OS2X\\C", "WS1\\OS2X\\C", "WS1\\OS2X\\C"},                 // a plain prefix, whatever follows it
        {"OS", "OS", "OS"},
        {"Q.SYS", "R.SYS", "Q.SYS"},                                 // one redirection only, no chains
        {"OTHER\\D", "OTHER\\D", "OTHER\\D"},
        {"\\OS2\\A.SYS", "OS2\\A.SYS", "\\OS2\\A.SYS"},              // redirected before the backslash goes
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string after;
        EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, mfsOpen(c.name, &after));
        EXPECT_EQ(c.sent, _lastOpen());
        EXPECT_EQ(c.after, after);
    }
    take();
    term();
}

TEST_F(Mini, RootDirectoryEntryPrefixesEveryName)
{
    // Both names of the pair end in a backslash, so C:\PXSETUP.CFG becomes C:\WS7\PXSETUP.CFG. The
    // rows exist only under WS7. CONFIG.WSS itself stays at its plain name, because it is read
    // before there is a table to redirect it.
    RIPLputFile(kConfig, "DIRECTORIES \"C:\\\" \"C:\\WS7\\\"\r\n");
    for (int i = 0; i < 20; i++) RIPLputFile(std::string("WS7\\") + kRows[i], bootFile(i));
    ASSERT_EQ(0, init());
    EXPECT_EQ(0, FSHfatalCount());
    // Every boot file was preloaded from its redirected name, once.
    for (int i = 0; i < 20; i++) EXPECT_EQ(1, RIPLcount(RIPL_OPEN, std::string("WS7\\") + kRows[i])) << kRows[i];
    // The kernel's names meet the rows through the same redirection.
    std::string bytes;
    EXPECT_EQ(0, readFile("C:\\PAXLINE\\PXREQ.SYS", 4096, &bytes));
    EXPECT_EQ(bootFile(15), bytes);
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\PAXLINE\\PXIFS.IFS", &f));
    EXPECT_EQ("C:\\WS7\\PAXLINE\\PXIFS.IFS", KERNELfileName(&f));
    KERNELclose(fs, &f);
    take();
    term();
}

TEST_F(Mini, RedirectedNamesThatDoNotFitAreRefused)
{
    std::string longTo = "C:\\" + std::string(240, 'L');
    RIPLputFile(kConfig, "DIRECTORIES \"C:\\LONG\" \"" + longTo + "\"\r\n\"C:\\T\" \"C:\\U\"\r\n");
    putBootFiles();
    ASSERT_EQ(0, init());
    uint32_t loaderOpens = (uint32_t)RIPLcount(RIPL_OPEN, "");
    // 240 + 20 characters and the terminator exceed the kernel's 260 bytes.
    EXPECT_EQ(KERNEL_ERROR_FILENAME_EXCED_RANGE, mfsOpen("LONG\\" + std::string(19, 'X')));
    // One X fewer: 240 + 19 characters and the terminator are exactly 260 bytes, so the name fits
    // and the open gets as far as the loader, which does not have the file.
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, mfsOpen("LONG\\" + std::string(18, 'X')));
    // A tail of 100 characters is longer than the name tail may be.
    EXPECT_EQ(KERNEL_ERROR_FILENAME_EXCED_RANGE, mfsOpen("T" + std::string(100, 'Y')));
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, mfsOpen("T" + std::string(99, 'Y')));
    // Only the two opens that ended in "not found" reached the loader. The two names that were too
    // long were refused before it was asked.
    EXPECT_EQ(loaderOpens + 2, (uint32_t)RIPLcount(RIPL_OPEN, ""));
    // A caller's buffer that ends with its name takes no longer name.
    SegFar tight = _text("C:\\T\\N"), sffsi = _text("", KERNEL_SFFSI_SIZE), sffsd = _text("", KERNEL_SFFSD_SIZE);
    SegFar action = _text("", 2);
    RIPLputFile("U\\N", "x");
    EXPECT_EQ(0, FS_OPENCREATE(0, 0, tight, 0xFFFF, sffsi, sffsd, 0x40, 1, action, 0));   // same length
    EXPECT_EQ("C:\\U\\N", _string(tight));
    EXPECT_EQ(0, FS_CLOSE(KERNEL_CLOSE_FINAL, 0, sffsi, sffsd));
    SegFar tight2 = _text("C:\\LONG\\N");
    EXPECT_EQ(KERNEL_ERROR_FILENAME_EXCED_RANGE, FS_OPENCREATE(0, 0, tight2, 0xFFFF, sffsi, sffsd, 0x40, 1, action, 0));
    // The refused name is left as the caller wrote it; no part of the longer name was stored
    // before the length was checked.
    EXPECT_EQ("C:\\LONG\\N", _string(tight2));
    // A name with no terminator inside its segment is refused too.
    SegSel raw = SEGMEMalloc(5);
    SEGMEMwrite(SEGMEMfar(raw, 0), "C:\\AB", 5);
    EXPECT_EQ(KERNEL_ERROR_FILENAME_EXCED_RANGE, FS_OPENCREATE(0, 0, SEGMEMfar(raw, 0), 0xFFFF, sffsi, sffsd, 0x40, 1, action, 0));
    take();
    term();
}

TEST_F(Mini, RowRedirectedPastItsNameFieldIsNotLoaded)
{
    // "PAXLINE" becomes 92 characters, so every PAXLINE row outgrows its 100 bytes.
    RIPLputFile(kConfig, "DIRECTORIES \"C:\\PAXLINE\" \"C:\\" + std::string(92, 'P') + "\"\r\n");
    putBootFiles();
    ASSERT_EQ(0, init());
    ASSERT_EQ(1, FSHfatalCount());
    // The message gives the row's own name, not the redirected one. Row 1 is the first PAXLINE
    // row, and preloading stops there, hence a single message for all of them. MFS_INIT itself
    // still succeeds.
    EXPECT_EQ(std::string("Unable to load file PAXLINE\\PXCONFIG.DLL") + '\0', FSHfatalMessage(0));
    take();
    term();
    EXPECT_EQ(0, FSHsegLive());
}

// ---- preloading ------------------------------------------------------------------

TEST_F(Mini, PreloadSplitsFilesIntoSegmentsAndReadsTheBlockCanHold)
{
    // Each 64 KB of the file fills one segment. A part that fits the transfer block, up to 65513
    // bytes, takes one read; a larger one takes a read of 32768 and then the rest. So 65514 splits
    // into 32768 and 32746, while 100000 is a full segment in two halves and then 34464 in one go.
    struct {
        uint32_t size;
        std::vector<uint32_t> reads;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {32768, {32768}},
        {65513, {65513}},
        {65514, {32768, 32746}},
        {65535, {32768, 32767}},
        {65536, {32768, 32768}},
        {65537, {32768, 32768, 1}},
        {100000, {32768, 32768, 34464}},
        {196608, {32768, 32768, 32768, 32768, 32768, 32768}},
        {262143, {32768, 32768, 32768, 32768, 32768, 32768, 32768, 32767}},
    };
    const char *ifs = "PAXLINE\\PXIFS.IFS";
    for (auto &c : cases) {
        SCOPED_TRACE(c.size);
        KERNELpowerOn();
        RIPLsetNodeAddress(kNode);
        putBootFiles();
        std::string bytes = _bytes("ifs", c.size);
        RIPLputFile(ifs, bytes);
        ASSERT_EQ(0, init());
        EXPECT_EQ(0, FSHfatalCount());
        EXPECT_EQ(c.reads, _readSizes(ifs));
        std::string got;
        EXPECT_EQ(0, readFile("C:\\PAXLINE\\PXIFS.IFS", 65535, &got));
        EXPECT_TRUE(got == bytes) << "read back " << got.size() << " bytes";
        // Counted before term(), which frees the segments. For 100000 bytes the division below
        // gives 165535 / 65536 = 2, so 22 segments are live; an empty file gives 0 and needs no
        // segment.
        int32_t live = FSHsegLive();
        term();
        // The transfer block, 19 small files and this one's segments went.
        EXPECT_EQ(1 + 19 + (int32_t)((c.size + 65535) / 65536), live);
        EXPECT_EQ(0, FSHsegLive());
    }
}

TEST_F(Mini, FileOf256KBIsNotPreloaded)
{
    putBootFiles();
    // This is one byte more than the largest size in the test above. It is refused on the size the
    // open reports, so not one read is made.
    RIPLputFile("PAXLINE\\PXIFS.IFS", std::string(262144, 'x'));
    ASSERT_EQ(0, init());
    ASSERT_EQ(1, FSHfatalCount());
    EXPECT_EQ(std::string("Unable to load file PAXLINE\\PXIFS.IFS") + '\0', FSHfatalMessage(0));
    EXPECT_TRUE(_readSizes("PAXLINE\\PXIFS.IFS").empty());
    EXPECT_EQ(0, RIPLcount(RIPL_OPEN, "PAXLINE\\PXIFS.SYM"));   // nothing after it
    EXPECT_EQ(0, RIPLopenFiles());
    term();
}

TEST_F(Mini, MissingRequiredFileStopsPreloading)
{
    putBootFiles();
    RIPLremoveFile("PAXLINE\\PXDRVA.SYS");
    ASSERT_EQ(0, init());
    ASSERT_EQ(1, FSHfatalCount());
    EXPECT_EQ(std::string("Unable to load file PAXLINE\\PXDRVA.SYS") + '\0', FSHfatalMessage(0));
    for (int i = 4; i < 20; i++) EXPECT_EQ(0, RIPLcount(RIPL_OPEN, kRows[i])) << kRows[i];
    // What was loaded before the missing row stays usable. PXDRVD.SYS is still on the server, so
    // "not found" for it shows that the open did not go to the loader for a row that was never
    // preloaded.
    std::string bytes;
    EXPECT_EQ(0, readFile("C:\\PXSETUP.CFG", 512, &bytes));
    EXPECT_EQ(bootFile(0), bytes);
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, readFile("C:\\PAXLINE\\PXDRVD.SYS", 512, &bytes));
    term();
}

TEST_F(Mini, MissingOptionalFileIsSkipped)
{
    putBootFiles();
    RIPLremoveFile("PAXLINE\\PXDRVA.SYM");
    ASSERT_EQ(0, init());
    EXPECT_EQ(0, FSHfatalCount());
    std::string bytes;
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, readFile("C:\\PAXLINE\\PXDRVA.SYM", 512, &bytes));
    EXPECT_EQ(0, readFile("C:\\PAXLINE\\PXIFS.SYM", 512, &bytes));
    EXPECT_EQ(bootFile(18), bytes);
    term();
}

TEST_F(Mini, FailedPreloadReadMarksTheFileNotLoaded)
{
    // The file has 100000 bytes and is read as 32768, 32768 and 34464, and skip says how many of
    // those reads pass before the fault sets in. A skip of 2 therefore hits the remainder. A
    // failed close spoils the file too, although all its bytes arrived.
    struct {
        int kind;
        uint32_t value;
        int32_t skip;
        bool loaded;
    } cases[] = {
        {RIPL_FAIL_SHORT_READ, 30000, 0, false},   // the first half comes back short
        {RIPL_FAIL_SHORT_READ, 100, 2, false},     // the remainder comes back short
        {RIPL_FAIL_STATUS, 21, 1, false},
        {RIPL_FAIL_CLOSE, 5, 0, false},
        {RIPL_FAIL_OVERREPORT, 9999, 0, true},     // more than asked cannot have arrived
    };
    for (const char *name : {"PAXLINE\\PXREQ.SYS", "PAXLINE\\PXREQ.SYM"}) {
        // This holds for the two names in this loop only. It is no rule for the table: PXDRVB.SYS
        // may be missing without a fatal message.
        bool required = strstr(name, ".SYS") != nullptr;
        for (auto &c : cases) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(c.kind));
            KERNELpowerOn();
            RIPLsetNodeAddress(kNode);
            putBootFiles();
            std::string bytes = _bytes(name, 100000);
            RIPLputFile(name, bytes);
            RIPLaddFault(name, c.kind, c.value, c.skip);
            ASSERT_EQ(0, init());
            EXPECT_EQ(!c.loaded && required ? 1 : 0, FSHfatalCount());
            std::string got;
            int32_t rc = readFile(std::string("C:\\") + name, 4096, &got);
            if (c.loaded) {
                EXPECT_EQ(0, rc);
                EXPECT_TRUE(got == bytes);
            } else {
                EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, rc);
            }
            EXPECT_EQ(0, RIPLopenFiles());
            term();
            EXPECT_EQ(0, FSHsegLive());
        }
    }
}

// ---- opening --------------------------------------------------------------------

TEST_F(Mini, OpenDecisionTable)
{
    putBootFiles();
    RIPLputFile("OTHER\\FILE.TXT", "through the loader");
    RIPLremoveFile("PAXLINE\\PXDRVB.SYS");   // optional, so only this row is missing
    ASSERT_EQ(0, init());
    ASSERT_EQ(0, FSHfatalCount());
    // The steps build on one another and must stay in this order. Opening PXDRVB.SYS ends real
    // mode, which raises the count of boot-information calls from 1 to 2, and from then on nothing
    // reaches the loader. PXCONFIG.DLL and FILE.TXT appear on both sides of that point to show the
    // difference.
    struct {
        const char *name;
        int32_t result;
        bool viaLoader;     // an open reached the loader
        int bootInfos;      // boot-information calls so far
    } steps[] = {
        {"C:\\PXSETUP.CFG", 0, false, 1},
        {"C:\\PAXLINE\\PXCONFIG.DLL", 0, true, 1},       // loader first while real mode is open
        {"C:\\OS2\\SYSTEM\\OSO001.MSG", 0, true, 1},
        {"C:\\OTHER\\FILE.TXT", 0, true, 1},             // no row: the loader
        {"C:\\OTHER\\MISSING.TXT", 2, true, 1},
        {"C:\\PAXLINE\\PXDRVA.SY", 2, true, 1},          // a prefix of a row's name is no row
        {"C:\\PAXLINE\\PXDRVB.SYS", 2, false, 2},        // ends real mode, but was not loaded
        {"C:\\PAXLINE\\PXDRVA.SYS", 0, false, 2},        // real mode has ended already
        {"C:\\PAXLINE\\PXCONFIG.DLL", 0, false, 2},      // now from its preloaded copy
        {"C:\\OTHER\\FILE.TXT", 2, false, 2},            // the loader is gone
        {"C:\\PAXLINE\\PXDRVA.SY", 2, false, 2},
    };
    for (auto &s : steps) {
        SCOPED_TRACE(s.name);
        int32_t opens = RIPLcount(RIPL_OPEN, "");
        KernelFile f;
        EXPECT_EQ(s.result, KERNELopen(fs, s.name, &f));
        EXPECT_EQ(s.viaLoader, RIPLcount(RIPL_OPEN, "") > opens);
        EXPECT_EQ(s.bootInfos, RIPLcount(RIPL_BOOTINFO, ""));
        if (s.result == 0) {
            EXPECT_EQ(1, f.action);
            std::string got;
            // The files opened here are all shorter than 4000 bytes, so one read brings the whole
            // file and its length can be compared with the size the open reported.
            EXPECT_EQ(0, KERNELread(fs, &f, 4000, &got));
            EXPECT_EQ(KERNELfileSize(&f), got.size());
            EXPECT_EQ(0, KERNELclose(fs, &f));
        }
        KERNELrelease(&f);
    }
    EXPECT_EQ(0, RIPLopenFiles());
    take();
    term();
}

TEST_F(Mini, EndingRealModeRefreshesTheBootInformation)
{
    putBootFiles();
    RIPLputFile(kConfig, "USERNAME WS042\r\n");
    // The two blocks are filled from different ranges, 0xA0 up and 0x10 up, so parts that are
    // swapped or shifted in the handover cannot compare equal.
    uint8_t handOn[48], info[36];
    for (int i = 0; i < 48; i++) handOn[i] = (uint8_t)(0xA0 + i);
    for (int i = 0; i < 36; i++) info[i] = (uint8_t)(0x10 + i);
    // The node address sits at offset 22 of the boot information, and RIPLsetBootInfo replaces all
    // 36 bytes. Without this copy MINI would build another config name and never see the user
    // name.
    memcpy(info + 22, kNode, 6);
    RIPLsetHandOn(handOn);
    RIPLsetDrive(5);
    RIPLsetBootInfo(info);
    ASSERT_EQ(0, init());
    EXPECT_EQ("WS042", RIPLuserName());
    // The network driver takes over and the loader has new information.
    info[0] = 0x77;
    // The first and the last byte change, so a refresh that copied only part of the 36 bytes would
    // show.
    info[35] = 0x88;
    RIPLsetBootInfo(info);
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\PAXLINE\\PXDRVA.SYS", &f));
    KERNELclose(fs, &f);
    KernelHandover &h = take();
    EXPECT_EQ(2, h.marker);
    EXPECT_EQ(5, h.drive);
    EXPECT_EQ(1, h.bootInfoResult);
    EXPECT_EQ(0, memcmp(h.bootInfo, handOn, 48));
    EXPECT_EQ(0, memcmp(h.bootInfo + 48, info, 36));
    // The rest of the array is zero, so the comparison over 48 bytes also checks that the field is
    // zero-filled after the name.
    char user[48] = "WS042";
    EXPECT_EQ(0, memcmp(h.bootInfo + 84, user, 48));
    term();
}

TEST_F(Mini, GetBootInfoSetsAnEmptyUserNameToRPLOnce)
{
    putBootFiles();
    ASSERT_EQ(0, init());
    // 132 is 48 + 36 + 48, the whole record and nothing over, so a copy that runs too long faults.
    SegFar dest = _text("", 132);
    EXPECT_EQ(0, MINI_GETBOOTINFO(dest));
    EXPECT_EQ("RPL", _string(SEGMEMadd(dest, 84)));
    // The first call found no name, stored RPL and answered 0. That name is kept, so the second
    // call finds one and answers 1.
    EXPECT_EQ(1, MINI_GETBOOTINFO(dest));
    term();
}

TEST_F(Mini, ModuleCarriesItsMarkerAndExports)
{
    fs->load();
    char marker[13] = {};
    SEGMEMread(MINIdataSegment(), marker, 12);
    EXPECT_STREQ("VeRsIoN=2.10", marker);
    EXPECT_STREQ("PAXLINE", fs->fsName);
    EXPECT_EQ(5u, *fs->fsAttribute);
}

// ---- reading -------------------------------------------------------------------

TEST_F(Mini, PreloadedReadsCrossSegmentBoundaries)
{
    putBootFiles();
    std::string bytes = _bytes("ifs", 100000);
    RIPLputFile("PAXLINE\\PXIFS.IFS", bytes);
    ASSERT_EQ(0, init());
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\PAXLINE\\PXIFS.IFS", &f));
    EXPECT_EQ(100000u, KERNELfileSize(&f));
    int32_t reads = RIPLcount(RIPL_READ, "");
    // The last case guards against wrapping: 0xFFFFFFF0 + 100 is 84 in 32 bits, so a check on the
    // sum alone would take the read to lie inside the file. The position has to be compared with
    // the size first.
    struct {
        uint32_t pos, count, delivered;
    } cases[] = {
        {65530, 12, 12},   // 6 from the end of the first segment, 6 from the second
        {65536, 10, 10},
        {0, 65535, 65535},
        {99990, 100, 10},  // cut at the end
        {100000, 10, 0},
        {200000, 10, 0},   // far past the end: nothing, not a huge copy
        {0xFFFFFFF0u, 100, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.pos);
        // The position is stored directly instead of through a seek, because a seek takes a signed
        // offset and cannot name a place such as 0xFFFFFFF0 in one absolute move.
        SEGMEMput32(SEGMEMfar(f.sffsi, KERNEL_SFFSI_POSITION), c.pos);
        std::string got;
        EXPECT_EQ(0, KERNELread(fs, &f, c.count, &got));
        ASSERT_EQ(c.delivered, got.size());
        // substr throws when the start lies beyond the string, as it does for 200000, so the bytes
        // are compared only when some were delivered.
        if (c.delivered) {
            EXPECT_TRUE(got == bytes.substr(c.pos, c.delivered));
        }
        EXPECT_EQ(c.pos + c.delivered, KERNELfilePosition(&f));
    }
    EXPECT_EQ(reads, RIPLcount(RIPL_READ, ""));   // none reached the loader
    KERNELclose(fs, &f);
    term();
}

TEST_F(Mini, FilePointerMoves)
{
    putBootFiles();
    ASSERT_EQ(0, init());
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\PXSETUP.CFG", &f));   // 300 bytes
    // Each move starts where the one before left off. Type 0 counts from the start, 1 from the
    // current position, 2 from the end: 300 - 10 is 290 and 300 + 500 is 800, as going past the
    // end is allowed. A refused move leaves the position alone, which is why 800 - 801 still reads
    // 800 afterwards.
    struct {
        int32_t offset;
        uint16_t type;
        int32_t result;
        uint32_t pos;
    } cases[] = {
        {100, 0, 0, 100},  {50, 1, 0, 150},   {-150, 1, 0, 0},  {-1, 1, KERNEL_ERROR_NEGATIVE_SEEK, 0},
        {-10, 2, 0, 290},  {500, 2, 0, 800},  {-801, 1, KERNEL_ERROR_NEGATIVE_SEEK, 800},
        {-1, 0, KERNEL_ERROR_NEGATIVE_SEEK, 800}, {5, 3, KERNEL_ERROR_INVALID_FUNCTION, 800},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.result, KERNELseek(fs, &f, c.offset, c.type)) << c.offset << "/" << c.type;
        EXPECT_EQ(c.pos, KERNELfilePosition(&f));
    }
    KERNELclose(fs, &f);
    term();
}

TEST_F(Mini, LoaderReadsGoThroughTheReadAheadBuffer)
{
    putBootFiles();
    std::string bytes = _bytes("a.txt", 70000);
    RIPLputFile("OTHER\\A.TXT", bytes);
    ASSERT_EQ(0, init());
    RIPLclearLog();
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\OTHER\\A.TXT", &f));
    // The buffer carries over from step to step, so the order counts. The first read fills it with
    // bytes 0 to 1023; 900 + 124 ends exactly at 1024 and is served from it, and 900 + 125 is one
    // too many and refills it from 900 to 1923. The last step asks for the most the transfer block
    // can carry.
    struct {
        uint32_t pos, count;
        std::vector<uint32_t> asked;   // reads that reached the loader, by count asked
    } steps[] = {
        {0, 100, {1024}},
        {100, 100, {}},           // inside the buffer
        {900, 124, {}},           // up to its very end
        {900, 125, {1024}},       // one byte past it
        {900, 100, {}},           // the new buffer starts at 900
        {2000, 1024, {1024}},     // 1024 bytes always go to the loader
        {2000, 100, {1024}},      // the buffer still holds 900 on, as that read left it
        {0, 65513, {65513}},
    };
    for (auto &s : steps) {
        SCOPED_TRACE(std::to_string(s.pos) + "+" + std::to_string(s.count));
        // The log is emptied for each step, so the sizes compared below belong to this read alone.
        RIPLclearLog();
        SEGMEMput32(SEGMEMfar(f.sffsi, KERNEL_SFFSI_POSITION), s.pos);
        std::string got;
        EXPECT_EQ(0, KERNELread(fs, &f, s.count, &got));
        EXPECT_TRUE(got == bytes.substr(s.pos, s.count));
        EXPECT_EQ(s.asked, _readSizes("OTHER\\A.TXT"));
    }
    // More than the transfer block holds is refused before the loader is asked.
    RIPLclearLog();
    SEGMEMput32(SEGMEMfar(f.sffsi, KERNEL_SFFSI_POSITION), 0);
    std::string got;
    EXPECT_EQ(KERNEL_ERROR_INVALID_PARAMETER, KERNELread(fs, &f, 65514, &got));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(0, RIPLcount(RIPL_READ, ""));
    EXPECT_EQ(0u, KERNELfilePosition(&f));
    EXPECT_EQ(0, KERNELclose(fs, &f));
    take();
    term();
}

TEST_F(Mini, ReopenedHandleNeverGetsStaleReadAheadBytes)
{
    putBootFiles();
    RIPLputFile("OTHER\\A.TXT", std::string(2000, 'o'));
    ASSERT_EQ(0, init());
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\OTHER\\A.TXT", &f));
    std::string got;
    // This small read leaves 1024 old bytes in the read-ahead buffer, and the closed handle is the
    // one they were read under.
    EXPECT_EQ(0, KERNELread(fs, &f, 100, &got));
    EXPECT_EQ(0, KERNELclose(fs, &f));
    // The file changes at the server; the loader hands out the same handle again.
    RIPLputFile("OTHER\\A.TXT", std::string(2000, 'n'));
    ASSERT_EQ(0, KERNELopen(fs, "C:\\OTHER\\A.TXT", &f));
    std::vector<RiplCall> opens = _calls(RIPL_OPEN, "OTHER\\A.TXT");
    ASSERT_EQ(2u, opens.size());
    // The test depends on this. With a different handle the old buffer would not match anyway, and
    // the check on the new bytes would prove nothing.
    EXPECT_EQ(0, memcmp(opens[0].handle, opens[1].handle, 6));
    EXPECT_EQ(0, KERNELread(fs, &f, 100, &got));
    EXPECT_EQ(std::string(100, 'n'), got);
    EXPECT_EQ(0, KERNELclose(fs, &f));
    term();
}

TEST_F(Mini, BytesThatCameWithAFailureAreNotReadAhead)
{
    putBootFiles();
    std::string bytes = _bytes("a.txt", 3000);
    RIPLputFile("OTHER\\A.TXT", bytes);
    ASSERT_EQ(0, init());
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\OTHER\\A.TXT", &f));
    RIPLaddFault("OTHER\\A.TXT", RIPL_FAIL_STATUS, 59, 0);
    std::string got;
    EXPECT_EQ(59, KERNELread(fs, &f, 100, &got));
    RIPLclearFaults();
    RIPLclearLog();
    // Position 100 lies inside the 1024 bytes that came with the failed read. Had they been kept,
    // this read would be served without the loader and the count below would be 0.
    SEGMEMput32(SEGMEMfar(f.sffsi, KERNEL_SFFSI_POSITION), 100);
    EXPECT_EQ(0, KERNELread(fs, &f, 100, &got));
    EXPECT_EQ(1, RIPLcount(RIPL_READ, ""));
    EXPECT_TRUE(got == bytes.substr(100, 100));
    // A loader that claims more than it was asked for is held to the request.
    RIPLaddFault("OTHER\\A.TXT", RIPL_FAIL_OVERREPORT, 5000, 0);
    // 1200 is over the read-ahead size, so this read goes straight through the transfer block. The
    // loader claims 6200 bytes and exactly 1200 must be delivered.
    SEGMEMput32(SEGMEMfar(f.sffsi, KERNEL_SFFSI_POSITION), 1500);
    EXPECT_EQ(0, KERNELread(fs, &f, 1200, &got));
    EXPECT_TRUE(got == bytes.substr(1500, 1200));
    KERNELclose(fs, &f);
    term();
}

TEST_F(Mini, MfsEntriesReadTheCurrentFile)
{
    putBootFiles();
    std::string bytes = _bytes("os2krnl", 70000);
    RIPLputFile("OS2KRNL", bytes);
    ASSERT_EQ(0, init());
    std::string got;
    uint32_t size;
    EXPECT_EQ(0, KERNELmfsReadFile(fs, "\\OS2KRNL", 4096, &got, &size));
    EXPECT_EQ(70000u, size);
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, KERNELmfsReadFile(fs, "NOPE", 4096, &got, &size));
    EXPECT_EQ(0u, size);

    ASSERT_EQ(0, mfsOpen("OS2KRNL"));
    // Unlike the FS_ seek, this one stops at 0 instead of failing: -5 from the start gives 0, and
    // 100 - 500 gives 0. An unknown type is accepted as well. The moves are chained, so each
    // relative one counts from the position in the row above.
    struct {
        int32_t offset;
        uint16_t type;
        uint32_t pos;
    } moves[] = {{1000, 0, 1000}, {-5, 0, 0}, {300, 1, 300}, {-200, 1, 100}, {-500, 1, 0}, {7, 9, 0}, {60000, 0, 60000}};
    for (auto &m : moves) {
        EXPECT_EQ(0, MFS_CHGFILEPTR(m.offset, m.type));
        SegFar buf = _text("", 10), count = _text("", 2);
        SEGMEMput16(count, 10);
        EXPECT_EQ(0, MFS_READ(buf, count));
        EXPECT_EQ(10, SEGMEMget16(count));
        // The position is taken from the loader's log, which works because even a 10-byte MFS_READ
        // goes to the loader and not to a read-ahead buffer.
        EXPECT_EQ(m.pos, _calls(RIPL_READ).back().position);
        EXPECT_EQ(0, MFS_CHGFILEPTR(-10, 1));   // back to where it was
    }
    // Counts the block cannot hold are refused; the largest it holds is fine.
    SegFar big = _text("", 65535), count = _text("", 2);
    // The count cell goes in as the size wanted and comes back as the size delivered, so a refusal
    // has to set it to 0. Otherwise the caller would take 65514 bytes as read.
    SEGMEMput16(count, 65514);
    int32_t reads = RIPLcount(RIPL_READ, "");
    EXPECT_EQ(KERNEL_ERROR_INVALID_PARAMETER, MFS_READ(big, count));
    EXPECT_EQ(0, SEGMEMget16(count));
    EXPECT_EQ(reads, RIPLcount(RIPL_READ, ""));
    SEGMEMput16(count, 65513);
    EXPECT_EQ(0, MFS_CHGFILEPTR(0, 0));
    EXPECT_EQ(0, MFS_READ(big, count));
    EXPECT_EQ(65513, SEGMEMget16(count));
    // A loader that claims more than asked cannot make MINI overrun the buffer.
    RIPLaddFault("OS2KRNL", RIPL_FAIL_OVERREPORT, 3000, 0);
    // The buffer has exactly the 10 bytes asked for, so copying the 3010 the loader claims would
    // run out of its segment and fault.
    SegFar small = _text("", 10);
    SEGMEMput16(count, 10);
    EXPECT_EQ(0, MFS_READ(small, count));
    EXPECT_EQ(10, SEGMEMget16(count));
    EXPECT_EQ(0, MFS_CLOSE());
    term();
}

// ---- searching, attaching, the rest ---------------------------------------------

TEST_F(Mini, FindFirstAndFindNext)
{
    putBootFiles();
    RIPLputFile(kConfig, "DIRECTORIES \"C:\\PAXLINE\" \"C:\\WS\\PAXLINE\"\r\n");
    // Rows 1 to 18 are the PAXLINE ones. The entry above redirects them, so they must exist under
    // WS too; rows 0 and 19 keep their plain names.
    for (int i = 1; i < 19; i++) RIPLputFile(std::string("WS\\") + kRows[i], bootFile(i));
    RIPLputFile("OTHER\\FILE.TXT", "x");
    ASSERT_EQ(0, init());
    ASSERT_EQ(0, FSHfatalCount());
    // A name with * or ? is refused as not supported, even where files would match. Other names
    // are answered as an open would find them: through the redirection, among the rows or at the
    // loader.
    struct {
        const char *name;
        int32_t result;
    } before[] = {
        {"C:\\PAX*.SYS", 50},
        {"C:\\PAXLINE\\PXREQ.SY?", 50},
        {"C:\\*", 50},
        {"C:\\PAXLINE\\PXREQ.SYS", 0},   // found through the redirection, as an open finds it
        {"C:\\WS\\PAXLINE\\PXREQ.SYS", 0},
        {"C:\\PXSETUP.CFG", 0},
        {"C:\\OTHER\\FILE.TXT", 0},
        {"C:\\OTHER\\NONE.TXT", 2},
        {"C:\\PAXLINE\\PXREQ.SY", 2},
    };
    for (auto &c : before) EXPECT_EQ(c.result, KERNELfind(fs, c.name)) << c.name;
    // A file found at the loader is closed again at once.
    EXPECT_EQ(1, RIPLcount(RIPL_CLOSE, "OTHER\\FILE.TXT"));
    EXPECT_EQ(0, RIPLopenFiles());
    SegFar name = _text("C:\\PAXLINE\\PXREQ.SYS", KERNEL_MAXPATH), match = _text("", 2);
    EXPECT_EQ(0, FS_FINDFIRST(0, 0, name, 0xFFFF, 0, 0, 0, 0, 0, match, 1, 0));
    EXPECT_EQ("C:\\PAXLINE\\PXREQ.SYS", _string(name));   // the caller's name stays
    KernelFile f;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\PAXLINE\\PXDRVA.SYS", &f));   // real mode ends
    KERNELclose(fs, &f);
    EXPECT_EQ(2, KERNELfind(fs, "C:\\OTHER\\FILE.TXT"));
    // The rows can still be found after real mode has ended, as they are in memory. FILE.TXT has
    // no row, so it went with the loader.
    EXPECT_EQ(0, KERNELfind(fs, "C:\\PAXLINE\\PXCONFIG.DLL"));
    EXPECT_EQ(KERNEL_ERROR_NO_MORE_FILES, FS_FINDNEXT(0, 0, 0, 0, match, 1, 0));
    take();
    term();
}

TEST_F(Mini, AttachFillsTheRecordsAndQueryChecksTheBuffer)
{
    putBootFiles();
    // The drive set here must turn up in both records, at v[9] and at c[2].
    RIPLsetDrive(4);
    ASSERT_EQ(0, init());
    SegFar dev = _text("C:"), vpfsd = _text("", KERNEL_VPFSD_SIZE), cdfsd = _text("", KERNEL_CDFSD_SIZE);
    EXPECT_EQ(0, FS_ATTACH(KERNEL_ATTACH, dev, vpfsd, cdfsd, 0, 0));
    uint8_t v[KERNEL_VPFSD_SIZE], c[KERNEL_CDFSD_SIZE];
    SEGMEMread(vpfsd, v, sizeof v);
    SEGMEMread(cdfsd, c, sizeof c);
    EXPECT_EQ(0, memcmp(v, "NMBR", 4));
    EXPECT_EQ(1, v[8]);
    EXPECT_EQ(4, v[9]);
    EXPECT_EQ(4, c[2]);
    EXPECT_EQ(1, c[7]);

    SegFar parm = _text("", 8), len = _text("", 2);
    SEGMEMfill(parm, 0xEE, 8);
    // The length word goes in as the size of the buffer. It comes back as 0 when the value was
    // stored and as 4, the size needed, when the buffer was too short.
    SEGMEMput16(len, 8);
    EXPECT_EQ(0, FS_ATTACH(KERNEL_ATTACH_QUERY, dev, vpfsd, cdfsd, parm, len));
    EXPECT_EQ(1u, SEGMEMget32(parm));
    EXPECT_EQ(0, SEGMEMget16(len));
    // Too short for the value: the length needed comes back, nothing is written.
    SEGMEMfill(parm, 0xEE, 8);
    SEGMEMput16(len, 3);
    EXPECT_EQ(KERNEL_ERROR_BUFFER_OVERFLOW, FS_ATTACH(KERNEL_ATTACH_QUERY, dev, vpfsd, cdfsd, parm, len));
    EXPECT_EQ(4, SEGMEMget16(len));
    EXPECT_EQ(0xEEEEEEEEu, SEGMEMget32(parm));
    // A length beyond the caller's segment fails the check; nothing is written.
    SEGMEMput16(len, 16);
    // The buffer is probed before it is used, so a false length gives an error code. Simply
    // writing would be a machine fault, which fails the test.
    EXPECT_EQ(FSH_ERROR_PROTECTION_VIOLATION, FS_ATTACH(KERNEL_ATTACH_QUERY, dev, vpfsd, cdfsd, parm, len));
    EXPECT_EQ(0xEEEEEEEEu, SEGMEMget32(parm));
    EXPECT_EQ(0, FS_ATTACH(KERNEL_DETACH, dev, vpfsd, cdfsd, 0, 0));
    term();
}

TEST_F(Mini, OtherEntriesAnswerAsTheirTableSays)
{
    int32_t (*const unsupported[])(void) = {
        FS_CANCELLOCKREQUEST, FS_CHDIR,     FS_COPY,     FS_DELETE,        FS_EXIT,        FS_FILEATTRIBUTE,
        FS_FILEINFO,          FS_FILEIO,    FS_FILELOCKS, FS_FINDFROMNAME, FS_FINDNOTIFYCLOSE,
        FS_FINDNOTIFYFIRST,   FS_FINDNOTIFYNEXT, FS_FLUSHBUF, FS_FSCTL,     FS_FSINFO,      FS_MKDIR,
        FS_MOUNT,             FS_MOVE,      FS_NEWSIZE,  FS_NMPIPE,        FS_PATHINFO,    FS_RMDIR,
        FS_SETSWAP,           FS_SHUTDOWN,  FS_VERIFYUNCNAME, FS_WRITE,
    };
    EXPECT_EQ(27u, sizeof unsupported / sizeof unsupported[0]);
    for (auto entry : unsupported) EXPECT_EQ(KERNEL_ERROR_NOT_SUPPORTED, entry());
    for (auto entry : {FS_INIT, FS_IOCTL, FS_COMMIT, FS_FINDCLOSE}) EXPECT_EQ(0, entry());
    // Only a to z are changed, so the byte E9 stays. It is followed by q on purpose: a hex escape
    // takes in as many hex digits as it can, and a letter from a to f there would become part of
    // it.
    SegFar name = _text("c:\\paxline\\px\xE9q.sys", KERNEL_MAXPATH);
    EXPECT_EQ(0, FS_PROCESSNAME(name));
    EXPECT_EQ("C:\\PAXLINE\\PX\xE9Q.SYS", _string(name));
}

// ---- termination and leaks ------------------------------------------------------

TEST_F(Mini, TerminationLeavesNoPreloadedFileBehind)
{
    putBootFiles();
    // The pair maps a name to itself, so there is a table to hand over while no name changes.
    RIPLputFile(kConfig, "FILES \"C:\\PXSETUP.CFG\" \"C:\\PXSETUP.CFG\"\r\n");
    RIPLputFile("OTHER\\FILE.TXT", "x");
    ASSERT_EQ(0, init());
    KernelFile open;
    ASSERT_EQ(0, KERNELopen(fs, "C:\\PAXLINE\\PXREQ.SYS", &open));
    take();
    // The entry is called directly because term() would also release the table, and the checks
    // below need the state in between.
    EXPECT_EQ(0, MFS_TERM());
    // Only the redirection table is left: the network product's file system owns it.
    EXPECT_EQ(1, FSHsegLive());
    // The entries that needed the freed segments now refuse.
    std::string got;
    EXPECT_EQ(KERNEL_ERROR_INVALID_HANDLE, KERNELread(fs, &open, 10, &got));
    // A close must still succeed after termination, so a kernel with a file open can let go of it
    // even though reading is refused.
    EXPECT_EQ(0, KERNELclose(fs, &open));
    KernelFile f;
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, KERNELopen(fs, "C:\\PAXLINE\\PXREQ.SYS", &f));
    KERNELrelease(&f);
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, KERNELopen(fs, "C:\\OTHER\\FILE.TXT", &f));
    KERNELrelease(&f);
    EXPECT_EQ(KERNEL_ERROR_FILE_NOT_FOUND, mfsOpen("OTHER\\FILE.TXT"));
    EXPECT_EQ(0, RIPLopenFiles());
    KERNELreleaseHandover(&taken);
    EXPECT_EQ(0, FSHsegLive());
}

KernelBootPlan _plan()
{
    KernelBootPlan plan;
    plan.baseFiles = {"\\OS2KRNL", "OS2LDR.MSG"};
    // The order drives the test. PXCONFIG.DLL comes once before PXDRVA.SYS, which ends real mode,
    // and once after it, so it is served by the loader first and from its preloaded copy later.
    // CONFIG.SYS has no row and comes last, when the loader can no longer supply it.
    plan.files = {"C:\\PXSETUP.CFG",        "C:\\PAXLINE\\PXCONFIG.DLL", "C:\\OS2\\SYSTEM\\OSO001.MSG",
                  "C:\\PAXLINE\\PXDRVA.SYS", "C:\\PAXLINE\\PXREQ.SYS",   "C:\\PAXLINE\\PXCONFIG.DLL",
                  "C:\\CONFIG.SYS"};
    plan.finds = {"C:\\PAXLINE\\*.*", "C:\\PAXLINE\\PXIFS.IFS", "C:\\CONFIG.SYS"};
    return plan;
}

void _putBootServer()
{
    RIPLputFile(kConfig, "USERNAME WS01\r\nDIRECTORIES \"C:\\PAXLINE\" \"C:\\WS01\\PAXLINE\"\r\n"
                         "FILES \"C:\\CONFIG.SYS\" \"C:\\WS01\\CONFIG.SYS\"\r\n");
    for (int i = 0; i < 20; i++) {
        std::string name = kRows[i];
        // The file moves to its redirected place, but its bytes are still made from the plain row
        // name, which is what the tests compare with.
        if (!name.compare(0, 8, "PAXLINE\\")) name = "WS01\\" + name;
        // Sizes run from 5000 to 138000 bytes, so the rows cover files of one, two and three
        // segments while staying below the 256 KB limit.
        RIPLputFile(name, _bytes(kRows[i], 5000 + 7000 * (uint32_t)i));
    }
    RIPLputFile("OS2KRNL", _bytes("OS2KRNL", 120000));
    RIPLputFile("OS2LDR.MSG", _bytes("OS2LDR.MSG", 3000));
    RIPLputFile("WS01\\CONFIG.SYS", "IFS=C:\\PAXLINE\\PXIFS.IFS\r\n");
}

TEST_F(Mini, BootEndToEnd)
{
    _putBootServer();
    KernelBootPlan plan = _plan();
    KernelBootResult r;
    KERNELboot(fs, &plan, &r);
    ASSERT_EQ(0, r.initResult);
    EXPECT_EQ(1, r.initFlag);
    EXPECT_EQ(0, FSHfatalCount());
    ASSERT_EQ(2u, r.baseFiles.size());
    EXPECT_TRUE(r.baseFiles[0].bytes == _bytes("OS2KRNL", 120000));
    EXPECT_TRUE(r.baseFiles[1].bytes == _bytes("OS2LDR.MSG", 3000));
    EXPECT_EQ(0, r.attachResult);
    EXPECT_EQ(0, r.queryResult);
    EXPECT_EQ(1u, r.queryValue);
    // Gives the row behind each of the first six files in the plan. The seventh, CONFIG.SYS, has
    // no row and is checked on its own below.
    int rows[] = {0, 1, 19, 3, 15, 1};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(r.files[(size_t)i].name);
        EXPECT_EQ(0, r.files[(size_t)i].result);
        EXPECT_TRUE(r.files[(size_t)i].bytes == _bytes(kRows[rows[i]], 5000 + 7000 * (uint32_t)rows[i]));
    }
    // CONFIG.SYS was asked for after the network driver ended real mode.
    EXPECT_EQ(2, r.files[6].result);
    EXPECT_EQ((std::vector<int32_t>{50, 0, 2}), r.findResults);
    EXPECT_EQ(18, r.findNextResult);
    EXPECT_TRUE(r.handover.present);
    EXPECT_EQ(1, r.handover.bootInfoResult);
    EXPECT_STREQ("WS01", (const char *)r.handover.bootInfo + 84);
    ASSERT_EQ(2u, r.handover.table.size());
    EXPECT_EQ("C:\\WS01\\PAXLINE", r.handover.table[0].to);
    EXPECT_EQ(0, r.termResult);
    EXPECT_EQ("MFS_INIT 0", r.trace.front());
    EXPECT_EQ("MFS_TERM 0", r.trace.back());
    // There is no term() here: KERNELboot runs through MFS_TERM and also releases the table, so
    // nothing may be left.
    EXPECT_EQ(0, FSHsegLive());
    EXPECT_EQ(0, RIPLopenFiles());
}

TEST_F(Mini, EveryAllocationFailureLeavesNothingBehind)
{
    _putBootServer();
    KernelBootPlan plan = _plan();
    KernelBootResult r;
    KERNELboot(fs, &plan, &r);
    // The undisturbed boot tells how many allocations there are, and the loop then fails them one
    // at a time. The check for more than 20 makes sure the boot got past preloading, so the loop
    // is not cut short.
    int32_t allocations = FSHsegAllocCount();
    ASSERT_GT(allocations, 20);
    for (int32_t n = 0; n < allocations; n++) {
        SCOPED_TRACE(n);
        KERNELpowerOn();
        RIPLsetNodeAddress(kNode);
        _putBootServer();
        // n counts the allocations that succeed first, so this has to come right before the boot.
        // Just one allocation fails; those after it work again, which lets MINI carry on from a
        // half-finished state.
        FSHfailAllocation(n, FSH_ERROR_NOT_ENOUGH_MEMORY);
        KERNELboot(fs, &plan, &r);
        if (n == 0) {
            EXPECT_EQ(FSH_ERROR_NOT_ENOUGH_MEMORY, r.initResult);   // the transfer block
        }
        if (r.initResult != 0) {
            MFS_TERM();   // a kernel that cleans up anyway finds nothing to free twice
        }
        EXPECT_EQ(0, FSHsegLive());
        EXPECT_EQ(0, RIPLopenFiles());
    }
}

TEST_F(Mini, LoaderFilesAreReadSafelyFromTwoThreads)
{
    putBootFiles();
    std::string a = _bytes("a", 50000), b = _bytes("b", 50000);
    RIPLputFile("OTHER\\A.BIN", a);
    RIPLputFile("OTHER\\B.BIN", b);
    ASSERT_EQ(0, init());
    // Each thread keeps to its own name, buffer and flag, and readFile works on locals, so what
    // the two share is MINI itself, with its single transfer block. The two files hold different
    // bytes, so a reply that ends up with the wrong reader fails the comparison.
    auto reader = [this](const std::string &name, const std::string &want, bool *ok) {
        *ok = true;
        for (int round = 0; round < 10 && *ok; round++) {
            std::string got;
            // Small pieces use the read-ahead buffer, large ones the block alone.
            *ok = readFile(name, round % 2 ? 100 : 3000, &got) == 0 && got == want;
        }
    };
    bool okA = false, okB = false;
    std::thread ta(reader, "C:\\OTHER\\A.BIN", a, &okA);
    std::thread tb(reader, "C:\\OTHER\\B.BIN", b, &okB);
    // Both threads are joined before the flags are read, since they write to okA and okB in this
    // frame and use MINI, which term() shuts down.
    ta.join();
    tb.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    EXPECT_EQ(0, RIPLopenFiles());
    term();
}

}  // namespace
