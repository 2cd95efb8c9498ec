// The font table over a fake font host: request defaults, FONT.MAP aliases,
// cache keys, the font records, the 50-handle cap and actual sizes.
#include "winframe/fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

namespace {

// Hands out numbered handles and measures every font the same way: cell
// height |height| + leading, leading 2, as a device that realizes a font a
// little larger than asked.
class FakeHost : public PfontHost {
public:
    int mode = 1;
    double perPoint = 1.0;
    // Incremented before use, so the first handle is 101 and 0 is never handed out; the tests rely
    // on 0 meaning that a record holds no handle.
    intptr_t next = 100;
    // Handles created and not yet deleted. The tests compare its size with liveCount(), so a
    // leaked handle shows up as a difference.
    std::set<intptr_t> live;
    std::vector<PlogFont> made;
    int32_t cell = 0; // when non-zero: the measured cell height of every font
    intptr_t createFont(const PlogFont &f) override
    {
        made.push_back(f);
        live.insert(++next);
        return next;
    }
    void deleteFont(intptr_t h) override
    {
        // erase() returns how many elements it removed, so a handle deleted twice, or one never
        // created, gives 0 and fails the test.
        EXPECT_EQ(live.erase(h), 1u) << "deleted a handle that was not live";
    }
    bool measure(intptr_t h, PtextMetric *m) override
    {
        *m = PtextMetric{};
        if (!h) return false;
        // The handle is not looked up: the metrics come from the record created last. This holds
        // only while a font is measured before the next one is created, and made must not be empty
        // here.
        const PlogFont &f = made.back();
        // Heights 12 and -12 both measure 14, unless cell overrides the result.
        m->height = cell ? cell : std::abs(f.height) + 2;
        m->internalLeading = 2;
        m->ascent = m->height * 3 / 4;
        // Taken as the remainder, so ascent and descent add up to the height despite the integer
        // division: 14 gives 10 and 4.
        m->descent = m->height - m->ascent;
        m->weight = f.weight;
        return true;
    }
    int32_t textWidth(intptr_t, const char *, int32_t length) override { return length * 7; }
    int mappingMode() override { return mode; }
    double unitsPerPoint() override { return perPoint; }
};

// The arguments come in a different order from the members of PfontRequest. Weight and slant are
// both char, so swapping them would still compile.
PfontRequest _request(Pfonts *t, const char *family, char weight, char slant, int32_t size,
                      const char *charset = nullptr)
{
    return PfontRequest{t, size, slant, weight, charset, family};
}

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetLog(nullptr, nullptr);
    }
    // googletest builds a new fixture for each test, so handles and records start afresh. A table
    // declared in a test body is destroyed before this host, which it may still call to delete its
    // fonts.
    FakeHost host;
};

TEST_F(FontsTest, RequestDefaultsShareOneRecord)
{
    Pfonts fonts(&host, false);
    Pfont *a = fonts.getFont(_request(&fonts, nullptr, 0, 0, 10));
    // A null or zero field and "*" both ask for the default, and equal pointers prove that the two
    // requests share one cache entry.
    Pfont *b = fonts.getFont(_request(&fonts, "*", '*', '*', 10, "*"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    // The key is family, charset, weight, slant and size, with the defaults already filled in.
    EXPECT_STREQ(a->key(), "SYSTEM-ISO8859-M-R-10");
    // "M" and "m" are two entries, both of weight 400.
    Pfont *upper = fonts.getFont(_request(&fonts, "Arial", 'M', 'R', 10));
    Pfont *lower = fonts.getFont(_request(&fonts, "Arial", 'm', 'R', 10));
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper->logFont().weight, 400);
    EXPECT_EQ(lower->logFont().weight, 400);
    EXPECT_EQ(fonts.getFont(_request(&fonts, "Arial", 'b', 'i', 10))->logFont().weight, 700);
}

TEST_F(FontsTest, RecordsDescribeTheRequest)
{
    // Charset names match in any case, and names without a value of their own, such as MAC and
    // KOI8, give 0 like the default. Faces are upper-cased, the Latin-1 letter E9 to C9 included,
    // and cut to 31 characters, which leaves room for the terminating null in a 32-character
    // field.
    struct Case {
        const char *family, *charset;
        char weight, slant;
        uint8_t charSet;
        int32_t weightValue;
        uint8_t italic;
        const char *face;
    } cases[] = {
        {"Times", "oem", 'M', 'R', 255, 400, 0, "TIMES"},
        {"Times", "OEM", 'M', 'I', 255, 400, 1, "TIMES"},
        {"symbol", "ISO8859", 'M', 'R', 2, 400, 0, "SYMBOL"}, // the family decides
        {"Times", "Symbol", 'B', 'R', 2, 700, 0, "TIMES"},
        {"Times", "MAC", 'M', 'r', 0, 400, 0, "TIMES"},
        {"Times", "KOI8", 'M', 'R', 0, 400, 0, "TIMES"},
        {"Caf\xe9 Noir", nullptr, 'M', 'R', 0, 400, 0, "CAF\xc9 NOIR"},
        {"A Family Name Longer Than The Face Field", nullptr, 'M', 'R', 0, 400, 0,
         "A FAMILY NAME LONGER THAN THE F"},
    };
    Pfonts fonts(&host, false);
    for (const Case &c : cases) {
        Pfont *f = fonts.getFont(_request(&fonts, c.family, c.weight, c.slant, 12, c.charset));
        ASSERT_TRUE(f) << c.family;
        EXPECT_EQ(f->logFont().charSet, c.charSet) << c.family << " " << (c.charset ? c.charset : "");
        EXPECT_EQ(f->logFont().weight, c.weightValue) << c.family;
        EXPECT_EQ(f->logFont().italic, c.italic) << c.family;
        EXPECT_STREQ(f->logFont().faceName, c.face);
        EXPECT_EQ(f->logFont().quality, PFONT_QUALITY); // one quality for every weight
        EXPECT_NE(f->handle(), 0);
    }
    // The whole request is the key, however long the family.
    std::string family(200, 'x');
    // Both names share their first 31 characters, so a key built from the shortened face name
    // would wrongly merge them. The temporary string lives until the end of the statement, past
    // the getFont call.
    Pfont *a = fonts.getFont(_request(&fonts, (family + "a").c_str(), 'M', 'R', 12));
    Pfont *b = fonts.getFont(_request(&fonts, (family + "b").c_str(), 'M', 'R', 12));
    EXPECT_NE(a, b);
    EXPECT_EQ(std::string(a->key()).size(), 201 + strlen("-ISO8859-M-R-12"));
}

TEST_F(FontsTest, HeightsByDevice)
{
    {
        // 12 points at 96/72 units each are 16 units. The table's second argument only turns the
        // sign: in a Windows font record a positive height is the cell height, a negative one the
        // character height without internal leading.
        host.perPoint = 96.0 / 72;
        Pfonts screen(&host, false);
        EXPECT_EQ(screen.getFont(_request(&screen, "A", 'M', 'R', 12))->logFont().height, 16);
        Pfonts em(&host, true);
        EXPECT_EQ(em.getFont(_request(&em, "A", 'M', 'R', 12))->logFont().height, -16);
    }
    host.mode = PFONT_MM_TWIPS;
    host.perPoint = 20;
    Pfonts printer(&host, false);
    // 12 x 20 = 240, negative here although the em flag is false.
    EXPECT_EQ(printer.getFont(_request(&printer, "A", 'M', 'R', 12))->logFont().height, -240);
    // A request by pixel height is taken as it is, and kept apart from sizes.
    Pfont *px = printer.getFontByHeight(_request(&printer, "A", 'M', 'R', 0), -12);
    EXPECT_EQ(px->logFont().height, -12);
    // The same number -12, once as a height and once as a size, must not find the same record.
    EXPECT_NE(px, printer.getFont(_request(&printer, "A", 'M', 'R', -12)));
    EXPECT_EQ(px->metrics().height, 14);
    EXPECT_EQ(px->metrics().internalLeading, 2);
}

TEST_F(FontsTest, FiftyFirstFontLeavesThirtyOneHandles)
{
    Pfonts fonts(&host, false);
    std::vector<Pfont *> all;
    // Fifty different sizes make fifty keys, which fills the table to the cap without releasing
    // anything. all[i] has size i + 1.
    for (int i = 1; i <= 50; i++) all.push_back(fonts.getFont(_request(&fonts, "A", 'M', 'R', i)));
    EXPECT_EQ(fonts.liveCount(), 50);
    EXPECT_EQ(host.live.size(), 50u);
    // Use the first five again: they become the newest.
    for (int i = 0; i < 5; i++) fonts.realize(all[i]);
    Pfont *extra = fonts.getFont(_request(&fonts, "A", 'M', 'R', 51));
    // The 51st font releases the 20 least recently used handles, leaving 30, and then adds its
    // own. After the reuse above, the oldest are all[5] to all[24]. Only handles go: the Pfont
    // pointers stay valid.
    EXPECT_EQ(fonts.liveCount(), 31);
    EXPECT_EQ(host.live.size(), 31u);
    EXPECT_NE(extra->handle(), 0);
    for (int i = 0; i < 5; i++) EXPECT_NE(all[i]->handle(), 0) << i;       // recently used
    for (int i = 5; i < 25; i++) EXPECT_EQ(all[i]->handle(), 0) << i;      // oldest released
    for (int i = 25; i < 50; i++) EXPECT_NE(all[i]->handle(), 0) << i;
    // A released record gets a handle again when it is realized.
    fonts.realize(all[5]);
    EXPECT_NE(all[5]->handle(), 0);
    int32_t w = 0;
    // Measuring fetches a handle for a released record by itself, without a realize() call.
    // Unwanted results may be null, and the host's 7 units a character make 21.
    all[6]->measureText("abc", 3, nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(w, 21);
    EXPECT_NE(all[6]->handle(), 0);
    fonts.trim(true);
    EXPECT_EQ(fonts.liveCount(), 0);
    EXPECT_TRUE(host.live.empty());
}

TEST_F(FontsTest, ActualSizeOfLargerFonts)
{
    struct Case {
        bool em;
        int32_t size, line;
        bool larger;
        int32_t actual, outLine;
    } cases[] = {
        {false, 10, 0, true, 12, 14},  // 12 x 1.2 = 14.4
        {true, 10, 0, true, 12, 14},   // the em flag negates the scale, not the size
        {false, 10, 12, true, 12, 14}, // 12 x 12 / 10 = 14.4
        {false, 10, 20, true, 12, 24},
        {false, 12, 0, false, 0, 0},   // realized as asked
        {false, 0, 0, false, 0, 0},
    };
    // 14 less the leading of 2 is 12 points, so a request for 10 is realized larger and one for 12
    // is not. Without a given line height the actual size is scaled by 1.2; otherwise the given
    // ratio is kept, as in 12 x 20 / 10 = 24.
    host.cell = 14; // every font: 14 high with leading 2, 12 points at one unit a point
    for (const Case &c : cases) {
        Pfonts fonts(&host, c.em);
        // Values no case expects, to show that both outputs stay untouched when the function
        // returns false.
        int32_t line = -1, actual = -1;
        EXPECT_EQ(fonts.actualSize("A", nullptr, 'M', 'R', c.size, c.line, &line, &actual), c.larger)
            << c.size << " em " << c.em;
        if (c.larger) {
            EXPECT_EQ(actual, c.actual);
            EXPECT_EQ(line, c.outLine);
        } else {
            EXPECT_EQ(actual, -1);
            EXPECT_EQ(line, -1);
        }
    }
}

TEST_F(FontsTest, FontMapAliases)
{
    std::string dir = TESTscratchDir("fontmap");
    std::string path = TESTjoin(dir, "FONT.MAP");
    // Tag and attribute names come in mixed case and values with or without quotes. Aliases split
    // at a colon unless sep lists other characters, each of which then separates: ";," yields
    // three names for Mono.
    ASSERT_TRUE(TESTwriteFile(path,
        "<!-- faces of the locale -->\n"
        "<FONT name=\"Plain Face\" aliases=\"serif:roman\" weight=medium>\n"
        "<font NAME=\"Plain Face\" ALIASES=\"sans\" weight=\"bold\">\n"
        "<Font name=Mono sep=\";,\" aliases=\"courier;typewriter,tt\" slant=italic>\n"
        "<FONT name=\"*\" aliases=\"keep\">\n"
        "<FONT name=\"Other Face\" aliases=\"roman\">\n"
        "<OTHER name=Ignored aliases=ignored>\n"));
    Pfonts fonts(&host, false);
    ASSERT_TRUE(fonts.readFontMap(path.c_str()));

    // Only attributes present in the map replace the caller's letters: "tt" asked for in bold
    // stays bold and becomes italic. Alias lookup is case-sensitive, so "Serif" is not found.
    struct Case {
        const char *family;
        char weight, slant;
        bool alias;
        const char *toFamily;
        char toWeight, toSlant;
    } cases[] = {
        {"serif", 'B', 'R', true, "Plain Face", 'M', 'R'},
        {"sans", 'M', 'R', true, "Plain Face", 'B', 'R'},
        {"typewriter", 'M', 'R', true, "Mono", 'M', 'I'},
        {"tt", 'B', 'R', true, "Mono", 'B', 'I'},
        {"courier", 'M', 'R', true, "Mono", 'M', 'I'},
        {"roman", 'B', 'I', true, "Other Face", 'B', 'I'}, // the later alias replaces the earlier
        {"keep", 'B', 'I', true, "keep", 'B', 'I'},         // "*" changes nothing
        {"ignored", 'M', 'R', false, "ignored", 'M', 'R'},
        {"Serif", 'M', 'R', false, "Serif", 'M', 'R'},
    };
    for (const Case &c : cases) {
        // resolveAlias rewrites the family pointer and both letters in place, so it gets copies
        // and the case keeps its input.
        const char *family = c.family;
        char w = c.weight, s = c.slant;
        EXPECT_EQ(fonts.resolveAlias(&family, &w, &s), c.alias) << c.family;
        EXPECT_STREQ(family, c.toFamily);
        EXPECT_EQ(w, c.toWeight) << c.family;
        EXPECT_EQ(s, c.toSlant) << c.family;
    }
    // getFont resolves aliases itself: the map's bold overrides the requested 'M', and the key
    // carries the mapped name in its original case, not the alias.
    Pfont *f = fonts.getFont(_request(&fonts, "sans", 'M', 'R', 10));
    EXPECT_STREQ(f->logFont().faceName, "PLAIN FACE");
    EXPECT_EQ(f->logFont().weight, 700);
    EXPECT_EQ(std::string(f->key()).rfind("Plain Face-", 0), 0u);

    // Aliases belong to the table that read them; a second table does not see them. The letter
    // pointers may be null.
    Pfonts bare(&host, false);
    const char *family = "serif";
    EXPECT_FALSE(bare.resolveAlias(&family, nullptr, nullptr));
    EXPECT_FALSE(bare.readFontMap(TESTjoin(dir, "missing.map").c_str()));
}

TEST_F(FontsTest, TableReadsTheLocalesFontMap)
{
    std::string dir = TESTscratchDir("fontdata");
    std::string sep = TESTisWin64() ? "\\" : "/";
    ASSERT_EQ(OSmakeDirs((dir + sep + "CONFIG" + sep + "C").c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(dir + sep + "CONFIG" + sep + "C" + sep + "FONT.MAP",
                              "<FONT name=\"Liberation Serif\" aliases=\"serif\">\n"));
    OSrunAtExit();
    OSinit(dir.c_str());
    OSsetLocale("C");
    {
        // There is no readFontMap call here: the constructor finds the map through the data
        // directory and locale, so both must be set first. The inner block destroys the table
        // before OSrunAtExit() runs again.
        Pfonts fonts(&host, false);
        const char *family = "serif";
        EXPECT_TRUE(fonts.resolveAlias(&family, nullptr, nullptr));
        EXPECT_STREQ(family, "Liberation Serif");
    }
    OSrunAtExit();
}

TEST_F(FontsTest, SampleFontMapNamesInstalledFaces)
{
    for (const char *locale : {"C", "ENU"}) {
        Pfonts fonts(&host, false);
        std::string path = TESTsourcePath(std::string("sample/data/config/") + locale + "/FONT.MAP");
        ASSERT_TRUE(fonts.readFontMap(path.c_str())) << locale;
        // "heading" and "sans" share a face and differ only in weight. "system" maps to its own
        // name and still counts as an alias.
        struct Case {
            const char *alias, *face;
            char weight;
        } cases[] = {{"serif", "Liberation Serif", 'M'}, {"sans", "Liberation Sans", 'M'},
                     {"typewriter", "Liberation Mono", 'M'}, {"heading", "Liberation Sans", 'B'},
                     {"system", "system", 'M'}};
        for (const Case &c : cases) {
            const char *family = c.alias;
            // Starting from 'M' means that the 'B' expected for "heading" can only come from the
            // map.
            char w = 'M', s = 'R';
            EXPECT_TRUE(fonts.resolveAlias(&family, &w, &s)) << locale << " " << c.alias;
            EXPECT_STREQ(family, c.face);
            EXPECT_EQ(w, c.weight) << c.alias;
        }
    }
}

} // namespace
