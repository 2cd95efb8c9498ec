// Stylesheets: the property table, reading stylesheet files, the style
// database with contextual chains and groups, and the cascade over small books.
#include "style/sty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/os.h"
#include "style/scr.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

// A stylesheet document around a list of styles.
std::string Sheet(const std::string &body, const std::string &prolog = "")
{
    // The prolog goes in front of the root element, where a document type with entities has to
    // stand. The levels attribute comes back through STYgetSheetAttributes, which the reader and
    // copy tests rely on.
    return prolog + "<sheet levels=3>\n" + body + "\n</sheet>\n";
}

// The fixture owns one sheet at a time and all books opened through book(). Tests that make a
// sheet by another way, such as STYcopy, have to destroy it themselves.
class StyTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TESTscratchDir("sty"); }
    void TearDown() override
    {
        // The sheet may be null here, after a refused load or when a test has destroyed it and
        // cleared the pointer; STYdestroy accepts that.
        STYdestroy(sheet);
        for (EtBook *b : books) ETcloseBook(b);
    }
    StyleSheet *load(const std::string &text, const std::string &name = "test.v")
    {
        std::string path = TESTjoin(dir, name);
        EXPECT_TRUE(TESTwriteFile(path, text));
        // A second load in the same test replaces the first sheet, so styles and records taken
        // from the old one must not be used afterwards unless they are held. If the new file is
        // refused, the member becomes null and the old sheet is gone all the same.
        STYdestroy(sheet);
        sheet = STYload(dir.c_str(), path.c_str());
        return sheet;
    }
    EtBook *book(const std::string &outline, const std::string &name = "b")
    {
        EXPECT_TRUE(BOOKTESTwrite(dir, name, outline));
        EtBook *b = ETopenBook(dir.c_str(), name.c_str(), 0);
        EXPECT_NE(nullptr, b);
        if (b) books.push_back(b);
        return b;
    }
    // The first element of a name in document order.
    Eid find(EtBook *b, const char *name, int nth = 1)
    {
        // The count goes down on a name match alone, because the comparison stands before the
        // decrement: for nth = 2 the first match leaves 1 and the second reaches 0 and returns.
        // ETnextPreorder ends the walk with 0.
        for (Eid e = 1; e && e <= b->elementCount; e = ETnextPreorder(b, e))
            if (strcmp(ETgetName(b, e), name) == 0 && --nth == 0) return e;
        return 0;
    }
    // Looks up the nth element of a name and computes its style with the fixture's sheet. The
    // record belongs to the sheet's cache, so the pointer is good until a flush, unless the caller
    // holds it.
    ComputedStyle *style(EtBook *b, const char *name, int nth = 1, const char *q = nullptr)
    {
        Eid e = find(b, name, nth);
        EXPECT_NE(0u, e) << name;
        return STYgetStyle(sheet, q, b, e);
    }
    std::string dir;
    StyleSheet *sheet = nullptr;
    std::vector<EtBook *> books;
};

// Makes an unset string comparable: building a std::string from a null pointer is undefined, and
// "(null)" also tells an unset slot from one that is set to an empty text.
std::string Str(const ComputedStyle *s, int slot)
{
    const char *t = STYstring(s, slot);
    return t ? t : "(null)";
}

// ---- Property table ------------------------------------------------------------

TEST(StyProperties, NamesSlotsAndDefaults)
{
    // Several names lead to one slot: font and font-family to 0, leading and line-spacing to 12,
    // break to 21, the slot of break-before. Names are matched without regard to case. A flag's
    // number is counted apart from the slots, so column and font-family can both be 0.
    struct {
        const char *name;
        int slot;
        int kind;
    } cases[] = {
        {"font-family", 0, PROP_STRING},  {"font", 0, PROP_STRING},           {"leading", 12, PROP_DIMENSION},
        {"line-spacing", 12, PROP_DIMENSION}, {"first-indent", 15, PROP_DIMENSION}, {"width", 10, PROP_DIMENSION},
        {"justify", 13, PROP_KEYWORD},    {"marginalize", 18, PROP_KEYWORD},  {"hide", 14, PROP_KEYWORD},
        {"bars", 20, PROP_KEYWORD},       {"break", 21, PROP_KEYWORD},        {"title", 23, PROP_STRING},
        {"script", 24, PROP_SCRIPT},      {"display", 25, PROP_STRING},       {"split", 29, PROP_STRING},
        {"column", 0, PROP_FLAG},         {"FONT-SIZE", 4, PROP_DIMENSION},   {"Font-Size", 4, PROP_DIMENSION},
    };
    for (const auto &c : cases) {
        // The search returns a row of the table, not a slot. With aliases in the table the two
        // differ, so the slot has to be read from the row.
        int row = _STYfindProperty(c.name);
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(c.slot, STYproperties[row].slot) << c.name;
        EXPECT_EQ(c.kind, STYproperties[row].kind) << c.name;
    }
    EXPECT_EQ(-1, _STYfindProperty("colour"));
    const char *name;
    int kind;
    bool inherited;
    intptr_t def;
    // Slots 14 and 15 lie on either side of the line between inherited and own properties, which
    // the cascade tests below depend on. Keyword defaults are given as a letter, here 'o' for
    // hide.
    ASSERT_TRUE(STYdescribeProperty(14, nullptr, &name, &kind, &inherited, &def, nullptr));
    EXPECT_STREQ("hide", name);
    EXPECT_TRUE(inherited);
    EXPECT_EQ('o', def);
    ASSERT_TRUE(STYdescribeProperty(15, nullptr, &name, &kind, &inherited, &def, nullptr));
    EXPECT_STREQ("first-indent", name);
    EXPECT_FALSE(inherited);
    // The last slot is 29, so 30 must be refused instead of reading past the table.
    EXPECT_FALSE(STYdescribeProperty(30, nullptr, &name, &kind, &inherited, &def, nullptr));
    ASSERT_TRUE(STYdescribeFlag(0, &name, &inherited, &def));
    EXPECT_STREQ("column", name);
    EXPECT_TRUE(inherited);
}

TEST(StyProperties, KeywordListsComeFromTheValuesText)
{
    std::string data = TESTscratchDir("styvalues");
    // OSmakeDirs reports failure with a negative number, and the conditional folds its other
    // results to 0, so the assertion does not depend on which of them comes back.
    ASSERT_EQ(0, OSmakeDirs(TESTjoin(TESTjoin(data, "CONFIG"), OSlocale()).c_str()) < 0 ? 1 : 0);
    // A row begins with the number of its list, followed by the words. Rows 2 to 6 are left out on
    // purpose, to check below that a gap does not shift the later lists.
    std::string values = "1 medium;bold;;light\n7 none;on;off;line;page\n8 none;single;double\n";
    ASSERT_TRUE(TESTwriteFile(TESTjoin(TESTjoin(TESTjoin(data, "CONFIG"), OSlocale()), "values.TXT"), values));
    // The lists are kept once they are read, so those of an earlier test are dropped first;
    // otherwise the file written here would not be looked at.
    _STYfreeKeywordLists();
    char *const *words = nullptr;
    ASSERT_TRUE(STYdescribeProperty(1, data.c_str(), nullptr, nullptr, nullptr, nullptr, &words));
    ASSERT_NE(nullptr, words);
    EXPECT_STREQ("medium", words[0]);
    EXPECT_STREQ("bold", words[1]);
    EXPECT_STREQ("light", words[2]); // empty pieces are skipped
    EXPECT_EQ(nullptr, words[3]);
    // Lists 7 and 8 are each shared by two properties.
    char *const *before = nullptr, *const *after = nullptr;
    // Both break properties name list 7, whose fifth word is page. Asking for one after the other
    // shows that the second gets the full list and that the first is not used up.
    STYdescribeProperty(21, data.c_str(), nullptr, nullptr, nullptr, nullptr, &before);
    STYdescribeProperty(22, data.c_str(), nullptr, nullptr, nullptr, nullptr, &after);
    ASSERT_TRUE(before && after);
    EXPECT_STREQ("page", before[4]);
    EXPECT_STREQ("page", after[4]);
    STYdescribeProperty(2, data.c_str(), nullptr, nullptr, nullptr, nullptr, &words);
    ASSERT_NE(nullptr, words); // a missing line gives an empty list
    EXPECT_EQ(nullptr, words[0]);
    // Drops the lists of the scratch directory, so that a later test reads the words of its own
    // data directory. Freeing them also shows that a list shared by two properties is released
    // without trouble.
    _STYfreeKeywordLists();
}

// ---- Reading and the style database ---------------------------------------------------

TEST_F(StyTest, ContextualStylesTakeTheLongestMatchingTail)
{
    // One plain style and two longer chains end in TITLE, so a path can match several of them and
    // the longest has to win. PARA has a contextual style and no plain one, which leaves an entry
    // for the name without a style to apply.
    ASSERT_TRUE(load(Sheet("<style name=title><font-size>10</font-size></style>"
                           "<style name='chapter,title'><font-size>20</font-size></style>"
                           "<style name='book,chapter,title'><font-size>30</font-size></style>"
                           "<style name='note,para'><font-size>8</font-size></style>")));
    struct {
        const char *path;
        const char *style;
    } cases[] = {
        {"BOOK,CHAPTER,TITLE", "BOOK,CHAPTER,TITLE"},
        {"X,BOOK,CHAPTER,TITLE", "BOOK,CHAPTER,TITLE"},
        {"PART,CHAPTER,TITLE", "CHAPTER,TITLE"},
        {"BOOK,APPENDIX,TITLE", "TITLE"},
        {"BOOK,SUBCHAPTER,TITLE", "TITLE"}, // the tail must start at a comma
        {"TITLE", "TITLE"},
        {"CHAPTER,TITLE", "CHAPTER,TITLE"},
        {"NOTE,PARA", "NOTE,PARA"},
        {"SECTION,PARA", nullptr}, // only a contextual PARA exists: the placeholder is not applied
        {"PARA", nullptr},
        {"NOTHING", nullptr},
    };
    for (const auto &c : cases) {
        // For PART,CHAPTER,TITLE the three-part chain fails at BOOK, so the look-up falls back to
        // CHAPTER,TITLE. For BOOK,APPENDIX,TITLE that fails too and the plain TITLE is left.
        SoftStyle *s = STYfindStyle(sheet, c.path);
        if (!c.style)
            EXPECT_EQ(nullptr, s) << c.path;
        else {
            ASSERT_NE(nullptr, s) << c.path;
            EXPECT_STREQ(c.style, s->name) << c.path;
        }
    }
}

TEST_F(StyTest, ReaderReportsAndRecovers)
{
    BookTestReports reports;
    // One file holds several faults: a style defined twice, an unknown property, loose text inside
    // a style and an unknown element. A usable style follows the last of them, so the test shows
    // that reading goes on after each fault.
    ASSERT_TRUE(load(Sheet("<style name=title><font-size>10</font-size></style>"
                           "<style name=TITLE><colour>red</colour>stray<font-size>11</font-size></style>"
                           "<bogus>x</bogus>"
                           "<style name=empty><font-size></font-size><foreground>  red  </foreground>"
                           "<text-before>  Note: </text-before></style>")));
    EXPECT_TRUE(reports.has(STY_ERR_REDEFINED));
    EXPECT_TRUE(reports.has(STY_ERR_PROPERTY));
    EXPECT_TRUE(reports.has(STY_ERR_DATA));
    EXPECT_TRUE(reports.has(STY_ERR_ELEMENT));
    SoftStyle *t = STYfindStyle(sheet, "TITLE");
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("11", t->raw[STY_FONT_SIZE]); // the later definition wins
    SoftStyle *e = STYfindStyle(sheet, "EMPTY");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(nullptr, e->raw[STY_FONT_SIZE]); // an empty element leaves it unset
    // Blanks around a value are dropped for ordinary properties but are part of the text for
    // text-before, where they separate it from the content.
    EXPECT_STREQ("red", e->raw[STY_FOREGROUND]);
    EXPECT_STREQ("  Note: ", e->raw[STY_TEXT_BEFORE]); // text-before keeps its blanks
    EXPECT_STREQ("LEVELS=3", STYgetSheetAttributes(sheet)); // as the tokenizer hands it
}

TEST_F(StyTest, EntityReferencesStayInsideOneWord)
{
    // An entity splits the text into pieces, and the pieces must be joined as they stand: x&co;y
    // has to become xNewy without a blank, while blanks written next to the reference are kept.
    // Trimming is for the whole value, not for the single piece.
    ASSERT_TRUE(load(Sheet("<style name=a><font-family> Times &co; Roman </font-family>"
                           "<title-tag>x&co;y</title-tag><text-before> &co; </text-before></style>",
                           "<!DOCTYPE sheet [<!ENTITY co \"New\">]>\n")));
    SoftStyle *a = STYfindStyle(sheet, "A");
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("Times New Roman", a->raw[STY_FONT_FAMILY]);
    EXPECT_STREQ("xNewy", a->raw[STY_TITLE_TAG]);
    EXPECT_STREQ(" New ", a->raw[STY_TEXT_BEFORE]);
}

TEST_F(StyTest, LongValuesAndNamesAreCut)
{
    std::string big(3000, 'x');
    std::string group(200, 'g');
    // The group name of 200 letters is used twice, as the style's reference and as the group's own
    // name. Both have to be shortened in the same way, or the two no longer match and the red
    // foreground below is lost.
    ASSERT_TRUE(load(Sheet("<style name=long group=" + group + "><text-after>" + big + "</text-after>"
                           "<font-family> a " + big + "</font-family></style><group name=" + group +
                           "><foreground>red</foreground></group>")));
    SoftStyle *s = STYfindStyle(sheet, "LONG");
    ASSERT_NE(nullptr, s);
    ASSERT_NE(nullptr, s->raw[STY_TEXT_AFTER]);
    EXPECT_EQ(std::string(1023, 'x'), s->raw[STY_TEXT_AFTER]);
    EXPECT_EQ(1022u, strlen(s->raw[STY_FONT_FAMILY])); // cut at 1,023, then the leading blank goes
    EtBook *b = book("<LONG>t</>");
    ComputedStyle *c = STYgetStyle(sheet, nullptr, b, 1);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ("red", Str(c, STY_FOREGROUND));
    // The computed value goes through the evaluator, whose result has the same limit of 1,023
    // characters, so the text that was cut while reading is not shortened again.
    EXPECT_EQ(1023u, strlen(STYstring(c, STY_TEXT_AFTER)));
}

TEST_F(StyTest, NestedPropertyEndsTheWholeStyle)
{
    // left-indent opens inside font-size and its value is still stored in the style. The end tags
    // that follow then close the style early, so right-indent finds none to belong to, and the
    // style named b starts normally.
    ASSERT_TRUE(load(Sheet("<style name=a><font-size><left-indent>5</left-indent></font-size>"
                           "<right-indent>9</right-indent></style><style name=b><width>3</width></style>")));
    SoftStyle *a = STYfindStyle(sheet, "A");
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("5", a->raw[STY_LEFT_INDENT]);
    EXPECT_EQ(nullptr, a->raw[STY_RIGHT_INDENT]); // read after the style ended
    ASSERT_NE(nullptr, STYfindStyle(sheet, "B"));
}

TEST_F(StyTest, LoadRefusesMissingAndNonMarkupFiles)
{
    BookTestReports reports;
    EXPECT_EQ(nullptr, STYload(dir.c_str(), TESTjoin(dir, "missing.v").c_str()));
    EXPECT_TRUE(reports.has(STY_ERR_FILE));
    // A file that does not begin as markup is refused as a whole, so no empty sheet is returned
    // for it.
    EXPECT_EQ(nullptr, load("style name=a\n"));
    EXPECT_EQ(nullptr, STYload(dir.c_str(), dir.c_str())); // a folder is not a regular file
}

TEST_F(StyTest, CopyKeepsStylesGroupsAndSheetAttributes)
{
    ASSERT_TRUE(load(Sheet("<group name=g><foreground>blue</foreground></group>"
                           "<style name=a group=g><font-size>9</font-size></style>"
                           "<style name='x,a'><font-size>7</font-size></style>")));
    StyleSheet *copy = STYcopy(sheet);
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("LEVELS=3", STYgetSheetAttributes(copy));
    // The path Y,A has no chain of its own in the copy, so it falls back to the plain A. Group
    // keys keep the case in which they were written, unlike style names.
    SoftStyle *a = STYfindStyle(copy, "Y,A");
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("9", a->raw[STY_FONT_SIZE]);
    EXPECT_STREQ("g", a->groupKey);
    SoftStyle *xa = STYfindStyle(copy, "X,A");
    ASSERT_NE(nullptr, xa);
    EXPECT_STREQ("7", xa->raw[STY_FONT_SIZE]);
    // The nodes are X 1, A 2, text 3, Y 4, A 5 and text 6. Element 2 has the path X,A and takes
    // the contextual style; element 5 has X,Y,A and takes the plain A with its group.
    EtBook *b = book("<X><A>t</><Y><A>u</></></>");
    // The two styles are not merged: the contextual one gives 7 points and no colour, although the
    // plain A has a group that would supply blue.
    ComputedStyle *s = STYgetStyle(copy, nullptr, b, 2);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ("black", Str(s, STY_FOREGROUND)); // X,A has no group
    EXPECT_EQ(7, STYpoints(s, STY_FONT_SIZE));
    s = STYgetStyle(copy, nullptr, b, 5);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ("blue", Str(s, STY_FOREGROUND));
    EXPECT_EQ(9, STYpoints(s, STY_FONT_SIZE));
    // The copy is not known to the fixture, so it is destroyed here. The original stays with
    // TearDown.
    STYdestroy(copy);
    EXPECT_EQ(nullptr, STYcopy(nullptr));
}

// ---- The cascade --------------------------------------------------------------------

TEST_F(StyTest, RootWithoutStylesHasTheTableDefaults)
{
    ASSERT_TRUE(load(Sheet("")));
    EtBook *b = book("<DOC>x</>");
    ComputedStyle *s = STYgetStyle(sheet, nullptr, b, 1);
    ASSERT_NE(nullptr, s);
    // With zoom and display scale at 1 the device value equals the points. Keywords are held as
    // one letter, so 'l' and 'm' stand for the defaults of justification and font weight.
    EXPECT_EQ(12, STYpoints(s, STY_FONT_SIZE));
    EXPECT_EQ(12, STYdevice(s, STY_FONT_SIZE));
    EXPECT_EQ(14, STYpoints(s, STY_LINE_SPACING));
    EXPECT_EQ('l', STYkeyword(s, STY_JUSTIFICATION));
    EXPECT_EQ('m', STYkeyword(s, STY_FONT_WEIGHT));
    EXPECT_EQ('o', STYkeyword(s, STY_HIDE));
    EXPECT_EQ("black", Str(s, STY_FOREGROUND));
    EXPECT_EQ("iso8859-1", Str(s, STY_CHARSET));
    // The font family has no default in the table, so callers must be ready for a null string.
    EXPECT_EQ(nullptr, STYstring(s, STY_FONT_FAMILY));
    EXPECT_EQ(0u, s->flags);
    // A second request returns the same record, which means a change made to a cached style is
    // seen by later callers until a flush.
    EXPECT_EQ(s, STYgetStyle(sheet, nullptr, b, 1)); // cached
    EXPECT_EQ(nullptr, STYgetStyle(nullptr, nullptr, b, 1));
    BookTestReports reports;
    EXPECT_EQ(nullptr, STYgetStyle(sheet, nullptr, nullptr, 1));
    EXPECT_TRUE(reports.has(STY_ERR_NO_BOOK));
}

TEST_F(StyTest, UnstyledElementsTakeTheLookButNotTheBoundaries)
{
    // DOC sets values on both sides of slot 14: size, family, justification and hide are passed to
    // children, while spacing, breaks, texts and rules are not. STYLED has a style of its own and
    // PLAIN has none, and apart from the indent both must come out alike.
    ASSERT_TRUE(load(Sheet("<style name=doc><font-size>14</font-size><space-before>5</space-before>"
                           "<first-indent>3</first-indent><hide>all</hide><column>yes</column>"
                           "<font-family>Georgia</font-family><justification>center</justification>"
                           "<break-before>line</break-before><break-after>page</break-after>"
                           "<text-before>- </text-before><text-after>;</text-after><hrule>above</hrule>"
                           "<icon-position>inline</icon-position><inline>raster x</inline></style>"
                           "<style name=styled><left-indent>4</left-indent></style>"
                           "<style name='#default'><foreground>navy</foreground><space-after>2</space-after></style>")));
    EtBook *b = book("<DOC><PLAIN>a</><STYLED>b</></>");
    ComputedStyle *plain = style(b, "PLAIN");
    ComputedStyle *styled = style(b, "STYLED");
    ASSERT_TRUE(plain && styled);
    // An element without a style of its own is styled as one whose style is
    // empty: the look passes down, the parent's boundaries stay the parent's.
    struct {
        int slot;
        int plainPoints, styledPoints;
    } dims[] = {
        {STY_FONT_SIZE, 14, 14},     // slot 4: inherited by both
        {STY_SPACE_BEFORE, 0, 0},    // slot 16: a boundary, never inherited
        {STY_FIRST_INDENT, 0, 0},    // slot 15: the first slot not passed to children
        {STY_LEFT_INDENT, 0, 4},
        {STY_SPACE_AFTER, 2, 2},     // from #DEFAULT for both
    };
    // DOC has 5 before and 3 as first indent, yet both children have 0 there. The 2 points after
    // come from #DEFAULT, which is applied to an element with a style as well as to one without.
    for (const auto &d : dims) {
        EXPECT_EQ(d.plainPoints, STYpoints(plain, d.slot)) << d.slot;
        EXPECT_EQ(d.styledPoints, STYpoints(styled, d.slot)) << d.slot;
    }
    for (ComputedStyle *s : {plain, styled}) {
        EXPECT_EQ('a', STYkeyword(s, STY_HIDE));
        EXPECT_EQ('c', STYkeyword(s, STY_JUSTIFICATION));
        EXPECT_EQ("Georgia", Str(s, STY_FONT_FAMILY));
        EXPECT_EQ(1u, s->flags & 1); // the column flag passes as slots 0-14 do
        EXPECT_EQ("navy", Str(s, STY_FOREGROUND));
        // DOC sets these four keywords to something other than the default, so a child that has
        // the same letter must have inherited it, which is the error this looks for.
        for (int slot : {STY_BREAK_BEFORE, STY_BREAK_AFTER, STY_HRULE, STY_ICON_POSITION})
            EXPECT_NE(STYkeyword(style(b, "DOC"), slot), STYkeyword(s, slot)) << slot;
        EXPECT_EQ("(null)", Str(s, STY_TEXT_BEFORE));
        EXPECT_EQ("(null)", Str(s, STY_TEXT_AFTER));
        EXPECT_EQ("(null)", Str(s, STY_INLINE));
    }
    // A text node takes its element's look.
    ComputedStyle *text = STYgetStyle(sheet, nullptr, b, find(b, "STYLED") + 1);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(4, STYpoints(text, STY_LEFT_INDENT));
    EXPECT_EQ(14, STYpoints(text, STY_FONT_SIZE));
    // A qualified look-up without a style of its own (the generated text's,
    // the page header's) has the element's look and none of its texts or breaks.
    ComputedStyle *before = style(b, "DOC", 1, "#TEXT-BEFORE");
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(14, STYpoints(before, STY_FONT_SIZE));
    EXPECT_EQ(0, STYpoints(before, STY_SPACE_BEFORE));
    EXPECT_NE('l', STYkeyword(before, STY_BREAK_BEFORE));
    EXPECT_NE('p', STYkeyword(before, STY_BREAK_AFTER));
    ComputedStyle *header = style(b, "DOC", 1, "#HEADER");
    ASSERT_NE(nullptr, header);
    EXPECT_EQ("(null)", Str(header, STY_TEXT_BEFORE));
}

TEST_F(StyTest, RelativeValuesZoomAndDisplayScale)
{
    // BIG is relative to DOC: 10 + 2 = 12 for the font and 10 - 1 = 9 for the left indent. DOC has
    // no right indent, so -=1 starts from 0 and gives -1. The width shows that an exponent, blanks
    // and a unit are accepted.
    ASSERT_TRUE(load(Sheet("<style name=doc><font-size>10</font-size><left-indent>10</left-indent></style>"
                           "<style name=big><font-size>+=2</font-size><left-indent>-=1</left-indent>"
                           "<right-indent>-=1</right-indent><width> 2.9e1 pt</width></style>")));
    EtBook *b = book("<DOC><BIG>x</></>");
    ComputedStyle *big = style(b, "BIG");
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(12, STYpoints(big, STY_FONT_SIZE));
    EXPECT_EQ(9, STYpoints(big, STY_LEFT_INDENT));
    EXPECT_EQ(-1, STYpoints(big, STY_RIGHT_INDENT));
    EXPECT_EQ(29, STYpoints(big, STY_WIDTH));
    // Setting the zoom does not touch styles that are already computed; a caller has to flush the
    // cache for the change to show.
    STYsetZoom(sheet, 1.5);
    EXPECT_EQ(12, STYpoints(style(b, "BIG"), STY_FONT_SIZE)); // not flushed: the old zoom stays
    STYflushCache(sheet);
    big = style(b, "BIG");
    // Both the inherited size and the step are zoomed: 10 * 1.5 = 15 and 2 * 1.5 = 3. Zooming just
    // one of them would give 17 or 13.
    EXPECT_EQ(18, STYpoints(big, STY_FONT_SIZE)); // 15 + 3
    // The zoom goes back to 1 so that the next values show the display scale alone: 10 * 1.3333 is
    // 13.333, kept as 13, while the points stay 10.
    STYsetZoom(sheet, 1.0);
    STYsetDisplayScale(sheet, 1.3333);
    STYflushCache(sheet);
    ComputedStyle *doc = style(b, "DOC");
    EXPECT_EQ(10, STYpoints(doc, STY_LEFT_INDENT));
    EXPECT_EQ(13, STYdevice(doc, STY_LEFT_INDENT));
    EXPECT_EQ(10, STYdevice(doc, STY_FONT_SIZE)); // fonts are not scaled to the device
    STYzoomBy(sheet, 2.0);
    EXPECT_DOUBLE_EQ(2.0, STYgetZoom(sheet));
}

TEST_F(StyTest, HugeValuesClampToSixteenBits)
{
    // A sum is clamped after it is formed: 30000 + 30000 = 60000 becomes 32767, where a plain
    // 16-bit store would turn it into -5536. The lower end stops at -32768 in the same way.
    ASSERT_TRUE(load(Sheet("<style name=doc><font-size>99999</font-size><left-indent>30000</left-indent></style>"
                           "<style name=in><left-indent>+=30000</left-indent><right-indent>-40000</right-indent></style>")));
    EtBook *b = book("<DOC><IN>x</></>");
    EXPECT_EQ(32767, STYpoints(style(b, "DOC"), STY_FONT_SIZE));
    ComputedStyle *in = style(b, "IN");
    EXPECT_EQ(32767, STYpoints(in, STY_LEFT_INDENT));
    EXPECT_EQ(-32768, STYpoints(in, STY_RIGHT_INDENT));
}

TEST_F(StyTest, FlagsAndKeywords)
{
    ASSERT_TRUE(load(Sheet("<style name=a><column>Yes</column><break-before>on</break-before>"
                           "<break-after>off</break-after><justify>Center</justify></style>"
                           "<style name=b><column>no</column><break-before>odd</break-before></style>"
                           "<style name=c><column>1</column><break>page</break></style>"
                           "<style name=d><column>TRUE</column></style>")));
    EtBook *b = book("<R><A>a</><B>b</><C>c</><D>d</></>");
    // Yes and TRUE set the column flag, but 1 does not. For keywords, on and off are stored as 't'
    // and 'f', so on cannot be confused with odd, whose first letter gives 'o'. D sets no break
    // and keeps the default 'n'.
    struct {
        const char *name;
        uint32_t column;
        char before;
    } cases[] = {{"A", 1, 't'}, {"B", 0, 'o'}, {"C", 0, 'p'}, {"D", 1, 'n'}};
    for (const auto &c : cases) {
        ComputedStyle *s = style(b, c.name);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.column, s->flags & 1) << c.name;
        EXPECT_EQ(c.before, STYkeyword(s, STY_BREAK_BEFORE)) << c.name;
    }
    EXPECT_EQ('f', STYkeyword(style(b, "A"), STY_BREAK_AFTER));
    EXPECT_EQ('c', STYkeyword(style(b, "A"), STY_JUSTIFICATION));
}

TEST_F(StyTest, GroupsDefinedLaterOrNever)
{
    BookTestReports reports;
    // The group heads is defined after the style that refers to it, so a reference can be resolved
    // no earlier than when a style is computed. For the same reason a group that never appears
    // raises no report while the file is read.
    ASSERT_TRUE(load(Sheet("<style name=a group=heads><font-size>20</font-size></style>"
                           "<style name=b group=nothing><font-size>21</font-size></style>"
                           "<style name=c group=Heads></style>"
                           "<group name=heads><font-size>5</font-size><foreground>red</foreground></group>")));
    EXPECT_TRUE(reports.numbers.empty());
    EtBook *b = book("<R><A>a</><B>b</><C>c</></>");
    ComputedStyle *a = style(b, "A");
    EXPECT_EQ(20, STYpoints(a, STY_FONT_SIZE)); // its own value first
    EXPECT_EQ("red", Str(a, STY_FOREGROUND));  // the group's as fallback
    ComputedStyle *bs = style(b, "B");
    EXPECT_EQ("black", Str(bs, STY_FOREGROUND));
    // Heads and heads are different groups: group names are compared with their case, so C finds
    // no group and keeps the default colour.
    EXPECT_EQ("black", Str(style(b, "C"), STY_FOREGROUND)); // group names are exact
}

TEST_F(StyTest, QualifiedLookupsShareOneRecordPerElement)
{
    // The qualifier acts as the last part of the path, so a style for it is written as a chain.
    // Its values build on the element's own style: the footer's +=1 on 11 gives 12.
    ASSERT_TRUE(load(Sheet("<style name=p><font-size>11</font-size></style>"
                           "<style name='p,#header'><text-before>H </text-before></style>"
                           "<style name='p,#footer'><font-size>+=1</font-size></style>")));
    EtBook *b = book("<R><P>x</></>");
    Eid p = find(b, "P");
    ComputedStyle *plain = STYgetStyle(sheet, nullptr, b, p);
    ComputedStyle *h = STYgetStyle(sheet, "#header", b, p);
    ASSERT_TRUE(plain && h);
    EXPECT_NE(plain, h);
    // The record of a qualified style carries the negated element number, which keeps it apart
    // from the plain style of the same element in the cache.
    EXPECT_EQ(-(int32_t)p, h->element);
    EXPECT_EQ("H ", Str(h, STY_TEXT_BEFORE));
    EXPECT_EQ(11, STYpoints(h, STY_FONT_SIZE));
    EXPECT_EQ(h, STYgetStyle(sheet, "#HEADER", b, p));
    ComputedStyle *f = STYgetStyle(sheet, "#FOOTER", b, p);
    // Asking for another qualifier refills the one record the element has for them. The header's
    // text is gone from h after this call, so a caller must be done with one qualified style
    // before asking for the next, or hold it.
    EXPECT_EQ(h, f); // the same record, now with the footer style
    EXPECT_EQ(12, STYpoints(f, STY_FONT_SIZE));
    EXPECT_EQ(nullptr, STYstring(f, STY_TEXT_BEFORE));
    EXPECT_EQ(plain, STYgetStyle(sheet, "", b, p));
}

// Takes the book and element from the evaluation context, so it works just as long as the cascade
// sets that context before it evaluates a value. Without an argument or a book the result buffer
// is left as it was passed in.
void _attr(char *result, int16_t size, int16_t argc, char **argv)
{
    EtBook *b;
    Eid e;
    SCRgetCurrentValues(&b, nullptr, &e, nullptr);
    if (argc >= 1 && b) ETgetAttribute(b, e, argv[1], result, size, CHARupper);
}

TEST_F(StyTest, ValuesAreEvaluatedForTheElement)
{
    ScriptEval *eval = SCRgetEvaluator();
    ASSERT_NE(nullptr, eval);
    // The evaluator is shared by the whole program and refuses a name that it already has, so the
    // function is added once and a repeated run finds it in place.
    if (!SCRfindFunction(eval, "ATTR")) {
        ASSERT_EQ(1, SCRaddFunction(eval, "ATTR", _attr));
    }
    // Both P elements share this one style, so the raw values have to stay unevaluated in the
    // sheet and be worked out anew for each element. Storing the first result would give the
    // second P the size and number of the first.
    ASSERT_TRUE(load(Sheet("<style name=p><font-size>ATTR(size)</font-size><text-before>No. ATTR(n) </text-before>"
                           "<script>ATTR(n)</script><foreground>ATTR(missing)</foreground></style>")));
    EtBook *b = book("<R><P size=16 n=4>x</><P n=5>y</></>");
    ComputedStyle *p1 = style(b, "P", 1);
    EXPECT_EQ(16, STYpoints(p1, STY_FONT_SIZE));
    EXPECT_EQ("No. 4 ", Str(p1, STY_TEXT_BEFORE));
    EXPECT_EQ("ATTR(n)", Str(p1, STY_SCRIPT)); // scripts are kept as written
    EXPECT_EQ("black", Str(p1, STY_FOREGROUND)); // an empty value leaves the slot
    ComputedStyle *p2 = style(b, "P", 2);
    // This P has no size attribute, so the expression comes out empty and the table's 12 points
    // remain.
    EXPECT_EQ(12, STYpoints(p2, STY_FONT_SIZE));
    EXPECT_EQ("No. 5 ", Str(p2, STY_TEXT_BEFORE));
}

void _sel(char *result, int16_t size, int16_t argc, char **argv)
{
    snprintf(result, (size_t)size, "%s", "list,item");
}

TEST_F(StyTest, SelectStylesTheElementAsAnotherPath)
{
    ScriptEval *eval = SCRgetEvaluator();
    if (!SCRfindFunction(eval, "PICK")) {
        ASSERT_EQ(1, SCRaddFunction(eval, "PICK", _sel));
    }
    // PICK() sends ODD to the path LIST,ITEM. The styles along that path are applied one after the
    // other, so the indent is LIST's 10 plus ITEM's 5 and the colour comes from LIST.
    ASSERT_TRUE(load(Sheet("<style name=doc><font-size>9</font-size><space-after>4</space-after></style>"
                           "<style name=list><left-indent>10</left-indent><foreground>red</foreground></style>"
                           "<style name='list,item'><left-indent>+=5</left-indent><text-before>- </text-before></style>"
                           "<style name=odd><select>PICK()</select><font-size>30</font-size></style>"
                           "<style name=plainsel><select>LIST</select></style>")));
    EtBook *b = book("<DOC><ODD>x</><PLAINSEL>y</></>");
    ComputedStyle *odd = style(b, "ODD");
    ASSERT_NE(nullptr, odd);
    // The font size comes from DOC, the real parent in the book, and not from the 30 that stands
    // next to the select.
    EXPECT_EQ(9, STYpoints(odd, STY_FONT_SIZE)); // the selecting style's own value is not applied
    EXPECT_EQ(15, STYpoints(odd, STY_LEFT_INDENT));
    EXPECT_EQ("red", Str(odd, STY_FOREGROUND));
    EXPECT_EQ("- ", Str(odd, STY_TEXT_BEFORE));
    EXPECT_EQ(0, STYpoints(odd, STY_SPACE_AFTER)); // only slots 0-14 are inherited
    // A select value without a call is taken as the path itself.
    ComputedStyle *ps = style(b, "PLAINSEL");
    EXPECT_EQ(10, STYpoints(ps, STY_LEFT_INDENT));
}

// The hook gets its data as an integer, here the address of a counter, so that variable has to
// live as long as styles are computed with the sheet. The changes made here are what the caller of
// STYgetStyle sees.
void _hook(StyleSheet *sheet, intptr_t data, ComputedStyle *s)
{
    (*(int *)data)++;
    STYsetString(s, STY_FONT_FAMILY, "Mapped");
    STYsetKeyword(s, STY_FONT_SLANT, 'i');
}

TEST_F(StyTest, HookRevealedElementAndSetters)
{
    ASSERT_TRUE(load(Sheet("<style name=secret><hide>all</hide><script>X()</script><icon>note</icon>"
                           "<icon-position>left</icon-position></style>"
                           "<style name=shown><inline>fn</inline><hide>all</hide></style>")));
    int calls = 0;
    STYsetStyleHook(sheet, _hook, (intptr_t)&calls);
    EtBook *b = book("<R><SECRET>s</><SHOWN>x</></>");
    Eid secret = find(b, "SECRET"), shown = find(b, "SHOWN");
    ComputedStyle *s = STYgetStyle(sheet, nullptr, b, secret);
    // Computing SECRET first needs the style of its parent, so the hook runs for R and then for
    // SECRET, and a cached style does not call it again.
    EXPECT_EQ(2, calls); // the root and the element
    EXPECT_EQ("Mapped", Str(s, STY_FONT_FAMILY));
    EXPECT_EQ('i', STYkeyword(s, STY_FONT_SLANT));
    EXPECT_EQ('a', STYkeyword(s, STY_HIDE));
    STYsetRevealedElement(sheet, secret);
    // The cached style still says hidden, so without this flush the revealed element would stay as
    // it was.
    STYflushCache(sheet);
    s = STYgetStyle(sheet, nullptr, b, secret);
    // Revealing clears more than the hide keyword: the script and icon, which would stand in for
    // the content, are dropped too, and the icon position returns to 'o'.
    EXPECT_EQ('o', STYkeyword(s, STY_HIDE));
    EXPECT_EQ(nullptr, STYstring(s, STY_SCRIPT));
    EXPECT_EQ(nullptr, STYstring(s, STY_ICON_TYPE));
    EXPECT_EQ('o', STYkeyword(s, STY_ICON_POSITION));
    STYsetRevealedElement(sheet, shown);
    STYflushCache(sheet);
    EXPECT_EQ('a', STYkeyword(STYgetStyle(sheet, nullptr, b, shown), STY_HIDE)); // inline keeps it
    // The flush above discarded the earlier record, so it has to be fetched again before the
    // setters write to it.
    s = STYgetStyle(sheet, nullptr, b, secret);
    STYsetDisplayScale(sheet, 2.0);
    // The setter returns the device value. A slot that has no points yet offers no ratio of device
    // to points, so 10 is multiplied by the scale of 2. The font already has 12 points on 12
    // device units, so its ratio of 1 is kept and the scale is left out.
    EXPECT_EQ(20, STYsetDimension(s, STY_SPACE_BEFORE, 10)); // no ratio yet: the display scale
    EXPECT_EQ(10, STYsetDimension(s, STY_FONT_SIZE, 10));   // font: ratio 12/12
    EXPECT_EQ(10, STYpoints(s, STY_FONT_SIZE));
}

TEST_F(StyTest, HeldStylesOutliveFlushesAndTheSheet)
{
    ASSERT_TRUE(load(Sheet("<style name=p><title-tag>#Title</title-tag></style>")));
    std::string outline = "<R>";
    // One R and 1,100 paragraphs with a text node each make 2,201 nodes, enough to take the cache
    // over its limit.
    for (int i = 0; i < 1100; i++) outline += "<P>t</>";
    outline += "</>";
    EtBook *b = book(outline);
    ComputedStyle *held = style(b, "P", 1);
    ComputedStyle *q = STYgetStyle(sheet, "#ANNOT", b, find(b, "P", 1));
    // Holding keeps a record alive after the cache lets go of it. Each hold needs a release, which
    // is done at the end, after the sheet itself is gone.
    STYholdStyle(held);
    STYholdStyle(q);
    for (Eid e = 1; e <= b->elementCount; e++) ASSERT_NE(nullptr, STYgetStyle(sheet, nullptr, b, e));
    EXPECT_EQ((int32_t)b->elementCount + 1, sheet->cachedCount); // each style made once, plus the qualified one
    EXPECT_GT(sheet->cachedCount, STY_CACHE_LIMIT);
    // Trimming empties the cache completely once it is over the limit; it does not pick out old
    // records. A held record is taken out of the cache too, but its memory and strings stay.
    STYtrimCache(sheet);
    EXPECT_EQ(0, sheet->cachedCount);
    EXPECT_FALSE(held->cached);
    EXPECT_EQ("#Title", Str(held, STY_TITLE_TAG));
    EXPECT_STREQ("#ANNOT", q->qualifier);
    ComputedStyle *fresh = style(b, "P", 1);
    // The held record still occupies its memory, so the new one for the same element must have
    // another address. From here on the two are independent.
    EXPECT_NE(held, fresh);
    STYsetString(held, STY_INLINE, "kept");
    STYdestroy(sheet);
    // The pointer is cleared because TearDown would otherwise destroy the sheet a second time.
    sheet = nullptr;
    // Strings of a held style, set later or taken from the sheet, must not point into the sheet's
    // memory, which has been freed by now.
    EXPECT_EQ("kept", Str(held, STY_INLINE));
    EXPECT_EQ("#Title", Str(held, STY_TITLE_TAG));
    STYreleaseStyle(held);
    STYreleaseStyle(q);
}

TEST_F(StyTest, CreateDestroyCreate)
{
    for (int i = 0; i < 2; i++) {
        StyleSheet *s = STYnew();
        ASSERT_NE(nullptr, s);
        STYdestroy(s);
        // Running the exit functions between the rounds drops what the modules keep for the whole
        // program. The second round shows that a sheet can be made again after that.
        OSrunAtExit();
    }
    STYdestroy(nullptr);
}

} // namespace

namespace {

// The stylesheets and the values text of the sample data directory read
// without a single report, and style a real compiled DocBook book.
TEST(StySample, SampleStylesheetsLoadCleanly)
{
    for (const char *locale : {"C", "ENU"}) {
        std::string dir = TESTsourcePath(std::string("sample/data/config/") + locale + "/STYLES");
        for (const char *name : {"DEFAULT.V", "DEFAULT.TV", "DEFAULT.PV"}) {
            // The collector is made anew for each file, so a report is blamed on the stylesheet
            // that caused it.
            BookTestReports reports;
            StyleSheet *s = STYload(dir.c_str(), TESTjoin(dir, name).c_str());
            ASSERT_NE(nullptr, s) << locale << " " << name;
            EXPECT_TRUE(reports.numbers.empty()) << locale << " " << name << " " << reports.numbers[0];
            STYdestroy(s);
        }
    }
    std::string dir = TESTsourcePath("sample/data/config/ENU/STYLES");
    StyleSheet *s = STYload(dir.c_str(), TESTjoin(dir, "DEFAULT.V").c_str());
    ASSERT_NE(nullptr, s);
    EtBook *b = ETopenBook(TESTsourcePath("tests/style/data/books").c_str(), "CALS", 0);
    ASSERT_NE(nullptr, b);
    // Zero means not found yet, which is no valid element number, so the loop keeps the first
    // match of each kind. The title is chosen by its full path, because titles elsewhere in the
    // article may be styled differently.
    Eid entry = 0, title = 0;
    for (Eid e = 1; e <= b->elementCount; e = ETnextPreorder(b, e)) {
        if (!entry && strcmp(ETgetName(b, e), "ENTRY") == 0) entry = e;
        if (!title && strcmp(ETgetContext(b, e), "#ROOT,ARTICLE,SECT1,TITLE") == 0) title = e;
        if (!e) break;
    }
    ASSERT_TRUE(entry && title);
    ComputedStyle *t = STYgetStyle(s, nullptr, b, title);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(16, STYpoints(t, STY_FONT_SIZE));
    EXPECT_EQ('b', STYkeyword(t, STY_FONT_WEIGHT));
    EXPECT_STREQ("Arial", STYstring(t, STY_FONT_FAMILY));
    EXPECT_EQ(12, STYpoints(t, STY_SPACE_BEFORE));
    ComputedStyle *en = STYgetStyle(s, nullptr, b, entry);
    ASSERT_NE(nullptr, en);
    // The column flag is bit 0. Together with the bold weight from THEAD this checks that flags
    // and keywords reach a table cell through several levels of a real book.
    EXPECT_EQ(1u, en->flags & 1);
    EXPECT_EQ('b', STYkeyword(en, STY_FONT_WEIGHT)); // inherited from THEAD
    STYdestroy(s);
    ETcloseBook(b);
    // Lists read from another data directory would be returned unchanged, so they are dropped
    // before the sample directory is asked.
    _STYfreeKeywordLists();
    char *const *words = nullptr;
    for (int slot : {1, 2, 3, 13, 18, 14, 19, 21, 7}) {
        ASSERT_TRUE(STYdescribeProperty(slot, TESTsourcePath("sample/data").c_str(), nullptr, nullptr, nullptr,
                                        nullptr, &words));
        ASSERT_NE(nullptr, words) << slot;
        EXPECT_NE(nullptr, words[0]) << slot;
    }
    _STYfreeKeywordLists();
}

} // namespace
