// Character classes and case maps: the built-in Latin-1 tables, the .X and .I
// readers, the locale loading (again after a clean-up), the shipped sample
// locales, the table builders and the class tokenizer.
#include "core/char.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "tests/support/testenv.h"

namespace {

// A path below dir given with backslashes, in the system's form.
std::string below(const std::string &dir, std::string rel)
{
    if (!TESTisWin64())
        for (auto &c : rel)
            if (c == '\\') c = '/';
    return TESTjoin(dir, rel);
}

// Fixture that gives each test the built-in tables, no named maps and a scratch folder of its own.
// The character tables are shared by the whole process, so a test may only change them because
// SetUp and TearDown put them back.
class CharTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clean-up registry ends whatever context an earlier test left open, and the reset
        // then starts the character tables anew.
        OSrunAtExit();
        CHARreset();
        // The test's name is part of the folder name, so files written by one test are not picked
        // up by another.
        dir = TESTscratchDir(std::string("char_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { OSrunAtExit(); }
    // Writes a file below dir, making its folders first, and returns the full path. A failed write
    // is recorded as a test failure, but the path still comes back.
    std::string write(const std::string &rel, const std::string &text)
    {
        std::string p = below(dir, rel);
        // The separator searched for must be the one below() produced, or the folder part would be
        // cut at the wrong place.
        std::string folder = p.substr(0, p.find_last_of(TESTisWin64() ? '\\' : '/'));
        OSmakeDirs(folder.c_str());
        EXPECT_TRUE(TESTwriteFile(p, text));
        return p;
    }
    std::string dir;
};

TEST_F(CharTest, BuiltInLatin1Tables)
{
    // Case partners in Latin-1 lie 32 apart, so 233 goes to 201. The codes 223, 255, 247 and 215
    // must stay as they are, although taking 32 from 255 or 247 would land on 223 or 215.
    EXPECT_EQ(201, CHARupper[233]); // e acute
    EXPECT_EQ(223, CHARupper[223]); // sharp s has no upper case
    EXPECT_EQ(255, CHARupper[255]);
    EXPECT_EQ(247, CHARupper[247]);
    EXPECT_EQ(233, CHARlower[201]);
    EXPECT_EQ(215, CHARlower[215]);
    EXPECT_EQ(223, CHARlower[223]);
    EXPECT_EQ('A', CHARupper['a']);
    EXPECT_EQ('z', CHARlower['Z']);
    for (int c = 0; c < 256; c++) EXPECT_EQ(c, CHARidentity[c]);

    // Both ends of a range are inclusive, and bits is the exact value expected, so an extra class
    // bit on a code fails as well as a lacking one.
    struct {
        int from, to, bits;
    } ranges[] = {
        {0, 8, CHAR_CONTROL},     {9, 13, CHAR_CONTROL | CHAR_SPACE}, {14, 31, CHAR_CONTROL},
        {32, 32, CHAR_SPACE},     {33, 47, CHAR_PUNCT},               {48, 57, CHAR_DIGIT},
        {58, 64, CHAR_PUNCT},     {65, 90, CHAR_UPPER},               {91, 96, CHAR_PUNCT},
        {97, 122, CHAR_LOWER},    {123, 126, CHAR_PUNCT},             {127, 159, CHAR_CONTROL},
        {160, 160, CHAR_SPACE | CHAR_NBSP}, {161, 191, CHAR_PUNCT},   {192, 214, CHAR_UPPER},
        {215, 215, CHAR_PUNCT},   {216, 223, CHAR_UPPER},             {224, 246, CHAR_LOWER},
        {247, 247, CHAR_PUNCT},   {248, 255, CHAR_LOWER},
    };
    // Counts the codes visited. Leaving a range out of the table lowers the sum below 256 instead
    // of letting its codes go untested.
    int covered = 0;
    for (const auto &r : ranges)
        for (int c = r.from; c <= r.to; c++, covered++) EXPECT_EQ(r.bits, CHARclasses[c]) << c;
    EXPECT_EQ(256, covered);
    // Every letter with a case partner maps back to itself.
    for (int c = 0; c < 256; c++)
        if (CHARupper[c] != c) {
            EXPECT_EQ(c, CHARlower[CHARupper[c]]) << c;
        }
}

TEST_F(CharTest, MapFileLinesAndValues)
{
    // The tail starts after 78 characters. A reader that took the rest of a long line for a new
    // one would map f (0x66) to F (0x46), which the check on 'f' would show.
    std::string longComment = "#" + std::string(77, 'x') + " 0x66 0x46"; // its tail must stay dropped
    // Quoted, decimal, hexadecimal and octal values are mixed with lines that must have no effect:
    // 300 and -1 lie outside 0 to 255, 'g' has no second value, and h H is neither quoted nor
    // numeric.
    std::string p = write("maps\\upper.x",
                          "# a comment\r\n"
                          "\r\n"
                          "'a' 'B'\r\n"
                          "300 65\r\n"
                          "0x63 0x43\r\n"
                          "0144 'D'\r\n"
                          "'e' 0x45\r\n"
                          "-1 65\r\n"
                          "'g'\r\n"
                          "h H\r\n" +
                              longComment + "\r\n");
    unsigned char map[256];
    // With zeros in place beforehand, an unlisted entry can only equal its own code if the load
    // wrote it.
    memset(map, 0, sizeof map);
    ASSERT_TRUE(CHARloadMap(map, p.c_str(), nullptr));
    EXPECT_EQ('B', map['a']);
    EXPECT_EQ('C', map['c']);
    EXPECT_EQ('D', map['d']); // octal 0144
    EXPECT_EQ('E', map['e']);
    EXPECT_EQ('g', map['g']);
    EXPECT_EQ('h', map['h']);
    EXPECT_EQ('f', map['f']);
    EXPECT_EQ('A', map['A']); // identity where nothing is listed (0 before reading)
    // 300 cut down to a byte would be 44, so this entry would hold 65 if the range were not
    // checked first.
    EXPECT_EQ(44, map[44]);

    std::string q = write("maps\\hex.x", "0x61 0x41\n");
    ASSERT_TRUE(CHARloadMap(map, q.c_str(), nullptr));
    EXPECT_EQ('A', map['a']);
    EXPECT_EQ('c', map['c']); // a new load starts from the identity

    // The sevens show that a file that cannot be opened leaves the caller's map untouched.
    memset(map, 7, sizeof map);
    EXPECT_FALSE(CHARloadMap(map, below(dir, "maps\\missing.x").c_str(), nullptr));
    EXPECT_EQ(7, map['a']);
}

TEST_F(CharTest, ClassFileListsTheWholeClass)
{
    std::string p = write("cls\\space.I", "# spaces\n32 9\n");
    unsigned char table[256];
    // Works on a copy, so the shared class table stays as it was.
    CHARcopyTable(table, CHARclasses);
    ASSERT_TRUE(CHARloadClass(table, CHAR_SPACE, p.c_str(), nullptr));
    // The file is the complete list of the class: 32 and 9 have the bit and other codes lose it.
    // Their other bits stay, so 10 is left with CHAR_CONTROL and 160 with CHAR_NBSP.
    for (int c = 0; c < 256; c++) EXPECT_EQ(c == 32 || c == 9, (table[c] & CHAR_SPACE) != 0) << c;
    EXPECT_EQ(CHAR_CONTROL, table[10]);
    EXPECT_EQ(CHAR_NBSP, table[160]);

    // Values may be parted by tabs or blanks, yet a quoted blank is itself a value. 300 and -4 are
    // skipped, and '0' to '9' lose the digit bit because they are not listed.
    std::string q = write("cls\\digit.I", "'a'\t'b' 0x63 300 -4 ' '\n");
    ASSERT_TRUE(CHARloadClass(table, CHAR_DIGIT, q.c_str(), nullptr));
    for (int c = 0; c < 256; c++) EXPECT_EQ(c == 'a' || c == 'b' || c == 'c' || c == ' ', (table[c] & CHAR_DIGIT) != 0) << c;

    unsigned char before[256];
    CHARcopyTable(before, table);
    EXPECT_FALSE(CHARloadClass(table, CHAR_UPPER, below(dir, "cls\\none.I").c_str(), nullptr));
    EXPECT_EQ(0, memcmp(before, table, 256));
}

TEST_F(CharTest, NamedMapsAreFoundByName)
{
    write("named\\greek.x", "#name GREEK\r\n'a' 0xE1\r\n");
    std::string plain = write("named\\plain.x", "'b' 'c'\n");
    std::string longName = "#name " + std::string(70, 'n') + "   \n";
    std::string lp = write("named\\long.x", longName);

    // The record is passed along with its own map, so one load fills the table and the name
    // together.
    CharMap *m = CHARaddMap();
    ASSERT_NE(nullptr, m);
    ASSERT_TRUE(CHARloadMap(m->map, below(dir, "named\\greek.x").c_str(), m));
    m = CHARaddMap();
    ASSERT_TRUE(CHARloadMap(m->map, plain.c_str(), m));
    m = CHARaddMap();
    ASSERT_TRUE(CHARloadMap(m->map, lp.c_str(), m));
    EXPECT_EQ(63u, strlen(m->name)); // a longer name keeps its first 63 characters

    // The search ignores case and returns the 256-byte table, not the record around it.
    unsigned char *g = CHARfindMap("greek");
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(0xE1, g['a']);
    // Without a "#name" line a map is named after its path (its first 63 characters).
    EXPECT_STREQ(plain.substr(0, 63).c_str(), CHARmapAt(1)->name);
    unsigned char *pm = CHARfindMap(plain.substr(0, 63).c_str());
    ASSERT_NE(nullptr, pm);
    EXPECT_EQ('c', pm['b']);
    EXPECT_NE(nullptr, CHARfindMap(std::string(63, 'N').c_str()));
    EXPECT_EQ(nullptr, CHARfindMap("latin"));
    EXPECT_EQ(nullptr, CHARfindMap(nullptr));

    // The array grows past its first five records and keeps the earlier ones.
    for (int i = 0; i < 12; i++) ASSERT_NE(nullptr, CHARaddMap());
    // Three loaded maps and twelve empty ones make 15. The Greek map is then looked up by name
    // again, which shows that its contents survived the growth.
    EXPECT_EQ(15, CHARmapCount());
    EXPECT_EQ(0xE1, CHARfindMap("GREEK")['a']);
}

TEST_F(CharTest, NamedMapsWithoutMemory)
{
    for (int i = 0; i < 5; i++) ASSERT_NE(nullptr, CHARaddMap());
    // Zero makes the very next allocation fail, and -1 turns the failures off again. The failed
    // call must not raise the count, so the later one brings it from 5 to 6.
    OSsetAllocFailAfter(0);
    EXPECT_EQ(nullptr, CHARaddMap()); // the array cannot grow
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(5, CHARmapCount());
    EXPECT_NE(nullptr, CHARaddMap());
    EXPECT_EQ(6, CHARmapCount());
}

TEST_F(CharTest, LocaleLoadsAgainAfterCleanUp)
{
    // The two trees differ on purpose: "one" replaces the upper-case map and the space class and
    // adds a named map, while "two" has just a lower-case map, under a file name in capitals.
    write("one\\CONFIG\\C\\upper.x", "'a' 'Q'\n");
    write("one\\CONFIG\\C\\space.I", "32\n");
    write("one\\CONFIG\\C\\rot.x", "#name rot\n'a' 'n'\n");
    write("one\\CONFIG\\C\\notes.txt", "'a' 'z'\n");
    write("two\\CONFIG\\C\\LOWER.X", "'A' 'x'\n");

    // Locale and data directory have to be set before CHARinit, which reads the files found under
    // them.
    OSsetLocale("C");
    OSinit(below(dir, "one").c_str());
    CHARinit();
    EXPECT_EQ('Q', CHARupper['a']);
    EXPECT_EQ('b', CHARlower['B']);
    // The tab was CHAR_CONTROL | CHAR_SPACE. The locale's space.I lists 32 alone, so only the
    // control bit is left.
    EXPECT_EQ(CHAR_CONTROL, CHARclasses['\t']);
    ASSERT_NE(nullptr, CHARfindMap("ROT"));
    EXPECT_EQ('n', CHARfindMap("rot")['a']);
    EXPECT_EQ(1, CHARmapCount()); // notes.txt is not a map
    // The mark would turn back into 'Q' if the second CHARinit read the files again.
    CHARupper['a'] = '!';
    CHARinit(); // once per context
    EXPECT_EQ('!', CHARupper['a']);

    // The clean-up restores the built-in tables and lets the next context load its own.
    OSrunAtExit();
    EXPECT_EQ('A', CHARupper['a']);
    EXPECT_EQ(CHAR_CONTROL | CHAR_SPACE, CHARclasses['\t']);
    EXPECT_EQ(nullptr, CHARfindMap("rot"));
    OSsetLocale("C");
    OSinit(below(dir, "two").c_str());
    CHARinit();
    // The second tree has no upper.x, so 'A' here means that the 'Q' of the first context is gone.
    EXPECT_EQ('A', CHARupper['a']);
    EXPECT_EQ('x', CHARlower['A']);
    EXPECT_EQ(0, CHARmapCount());
}

TEST_F(CharTest, MissingLocaleKeepsBuiltIns)
{
    OSsetLocale("C");
    OSinit(dir.c_str());
    CHARinit();
    EXPECT_EQ(201, CHARupper[233]);
    // Code 223 tells the built-in table from the shipped locales, where it is a lower-case letter.
    EXPECT_EQ(CHAR_UPPER, CHARclasses[223]);
}

// The shipped locales describe code page 1252: the built-in (ISO 8859-1)
// tables, except that the sharp s is a lower-case letter and that 0x80-0x9F
// hold the code page's punctuation and letters (its five unused bytes stay
// control characters), and a map folding accents.
TEST_F(CharTest, SampleLocalesAreCodePage1252)
{
    // One row for each code from 0x80 to 0x9F. A letter with other 0, such as 0x83, has no case
    // partner in the code page and maps to itself.
    const struct {
        int c, classes, other; // the character's classes and its other case (0: none)
    } high[] = {{0x80, CHAR_PUNCT, 0}, {0x81, CHAR_CONTROL, 0}, {0x82, CHAR_PUNCT, 0}, {0x83, CHAR_LOWER, 0},
                {0x84, CHAR_PUNCT, 0}, {0x85, CHAR_PUNCT, 0}, {0x86, CHAR_PUNCT, 0}, {0x87, CHAR_PUNCT, 0},
                {0x88, CHAR_PUNCT, 0}, {0x89, CHAR_PUNCT, 0}, {0x8A, CHAR_UPPER, 0x9A}, {0x8B, CHAR_PUNCT, 0},
                {0x8C, CHAR_UPPER, 0x9C}, {0x8D, CHAR_CONTROL, 0}, {0x8E, CHAR_UPPER, 0x9E}, {0x8F, CHAR_CONTROL, 0},
                {0x90, CHAR_CONTROL, 0}, {0x91, CHAR_PUNCT, 0}, {0x92, CHAR_PUNCT, 0}, {0x93, CHAR_PUNCT, 0},
                {0x94, CHAR_PUNCT, 0}, {0x95, CHAR_PUNCT, 0}, {0x96, CHAR_PUNCT, 0}, {0x97, CHAR_PUNCT, 0},
                {0x98, CHAR_PUNCT, 0}, {0x99, CHAR_PUNCT, 0}, {0x9A, CHAR_LOWER, 0x8A}, {0x9B, CHAR_PUNCT, 0},
                {0x9C, CHAR_LOWER, 0x8C}, {0x9D, CHAR_CONTROL, 0}, {0x9E, CHAR_LOWER, 0x8E}, {0x9F, CHAR_UPPER, 0xFF}};
    // Taken before the first CHARinit, because loading a locale changes CHARclasses.
    unsigned char builtin[256];
    CHARcopyTable(builtin, CHARclasses);
    for (const char *locale : {"C", "ENU"}) {
        // CHARinit loads once per context. Without this clean-up the second round would compare
        // the tables of "C" again.
        OSrunAtExit();
        OSsetLocale(locale);
        OSinit(TESTsourcePath("sample/data").c_str());
        CHARinit();
        unsigned char upper[256], lower[256];
        CHARbuildMap(upper, "", "");
        CHARbuildMap(lower, "", "");
        for (int c = 'a'; c <= 'z'; c++) upper[c] = (unsigned char)(c - 32), lower[c - 32] = (unsigned char)c;
        // 247 is no letter. 255 is left out because its upper case is not 32 below but at 0x9F,
        // which is set further down.
        for (int c = 224; c <= 254; c++)
            if (c != 247) upper[c] = (unsigned char)(c - 32), lower[c - 32] = (unsigned char)c;
        unsigned char classes[256];
        CHARcopyTable(classes, builtin);
        classes[223] = CHAR_LOWER;
        for (const auto &h : high) {
            classes[h.c] = (unsigned char)h.classes;
            // An upper-case row fills the lower map and a lower-case row the upper map: 0x8A gives
            // lower[0x8A] = 0x9A, and the row for 0x9A gives the way back.
            if (h.other && h.classes == CHAR_UPPER) lower[h.c] = (unsigned char)h.other;
            if (h.other && h.classes == CHAR_LOWER) upper[h.c] = (unsigned char)h.other;
        }
        upper[0xFF] = 0x9F;
        EXPECT_EQ(0, memcmp(upper, CHARupper, 256)) << locale;
        EXPECT_EQ(0, memcmp(lower, CHARlower, 256)) << locale;
        for (int c = 0; c < 256; c++) EXPECT_EQ((int)classes[c], CHARclasses[c]) << locale << " " << c;
        unsigned char *accents = CHARfindMap("accents");
        ASSERT_NE(nullptr, accents) << locale;
        EXPECT_EQ('e', accents[0xE9]);
        EXPECT_EQ('N', accents[0xD1]);
        EXPECT_EQ(0xDF, accents[0xDF]);
        EXPECT_EQ('a', accents['a']);
        EXPECT_EQ('s', accents[0x9A]);
        EXPECT_EQ('Y', accents[0x9F]);
    }
}

TEST_F(CharTest, BuildsDerivedTables)
{
    unsigned char t[256];
    CHARcopyTable(t, CHARclasses);
    CHARderiveClass(t, 128, CHARclasses, CHAR_UPPER | CHAR_LOWER);
    // The mask 3 has to pick out the same codes as CHAR_UPPER | CHAR_LOWER.
    for (int c = 0; c < 256; c++) EXPECT_EQ((CHARclasses[c] & 3) != 0, (t[c] & 128) != 0) << c;
    // The union replaces the bit instead of adding to it, so the letters marked by the step before
    // must lose it.
    CHARunionClass(t, 128, CHARclasses, CHAR_DIGIT, CHARclasses, CHAR_SPACE);
    for (int c = 0; c < 256; c++) EXPECT_EQ((CHARclasses[c] & (CHAR_DIGIT | CHAR_SPACE)) != 0, (t[c] & 128) != 0) << c;
    // Adding characters only sets bits. Without the clear, digits and spaces would still carry
    // 128.
    CHARclearClass(t, 128);
    CHARaddChars(t, 128, "-_");
    CHARaddChar(t, 128, 0xE9);
    for (int c = 0; c < 256; c++) EXPECT_EQ(c == '-' || c == '_' || c == 0xE9, (t[c] & 128) != 0) << c;
    CHARaddChars(t, 128, nullptr);

    unsigned char m[256];
    // The second string holds the characters to map and the first their targets. 'c' has no
    // partner in "xy" and keeps its own code.
    ASSERT_TRUE(CHARbuildMap(m, "xy", "abc"));
    EXPECT_EQ('x', m['a']);
    EXPECT_EQ('y', m['b']);
    EXPECT_EQ('c', m['c']); // over the shorter string only
    EXPECT_FALSE(CHARbuildMap(nullptr, "a", "b"));
}

TEST_F(CharTest, TokenizerSplitsRunsOfClasses)
{
    char text[] = "  ab, cd";
    // The mask names the classes a token is made of, the reverse of strtok's list of delimiters.
    // Blanks and the comma are skipped here because they are not letters.
    EXPECT_STREQ("ab", CHARtoken(text, CHARclasses, CHAR_UPPER | CHAR_LOWER));
    EXPECT_STREQ("cd", CHARtoken(nullptr, CHARclasses, CHAR_UPPER | CHAR_LOWER));
    // Asked twice, so that a text that has run out stays run out.
    EXPECT_EQ(nullptr, CHARtoken(nullptr, CHARclasses, CHAR_UPPER | CHAR_LOWER));
    EXPECT_EQ(nullptr, CHARtoken(nullptr, CHARclasses, CHAR_UPPER | CHAR_LOWER));
    char digits[] = "12a34";
    // Passing a text starts over, even after the one before it was used up.
    EXPECT_STREQ("12", CHARtoken(digits, CHARclasses, CHAR_DIGIT));
    EXPECT_STREQ("34", CHARtoken(nullptr, CHARclasses, CHAR_DIGIT));
    char none[] = ",,,";
    EXPECT_EQ(nullptr, CHARtoken(none, CHARclasses, CHAR_DIGIT));
}

} // namespace
