// Tests of the SGML tokenizer: events, options, delimiters, the tag stack,
// entities, declarations, attributes and character data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "sgml/tok.h"
#include "sgml/tokint.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

// Numbers in the order of their reports, repeats included, so a test can count how often one came.
// SetUp empties the list; a test with several phases clears it itself before the phase it checks.
std::vector<int> g_errors;
// Each new context text replaces the one before. SetUp leaves it alone, so read it only after a
// report made by the same test.
std::string g_context; // the context lines of the last report

// Callback given to ERRsetCallback. It sorts reports by their text: one that starts with two
// blanks is the block of context lines and is kept as text, while any other counts as an error of
// its own and adds its number.
void _collect(intptr_t, const char *, const char *text, int number)
{
    // The second character is read only when the first is a blank, so an empty text falls through
    // and its number is recorded.
    if (text[0] == ' ' && text[1] == ' ') {
        g_context = text;
        return;
    }
    g_errors.push_back(number);
}

bool _reported(int number)
{
    return std::find(g_errors.begin(), g_errors.end(), number) != g_errors.end();
}

// Writes CR and LF as two visible characters, so that one event stays on one line of events(): the
// data x, CR, y comes out as "x\ry". Other bytes, such as 0x1A, pass unchanged.
std::string _show(const char *s)
{
    std::string out;
    for (; *s; s++) {
        if (*s == '\r') out += "\\r";
        else if (*s == '\n') out += "\\n";
        else out += *s;
    }
    return out;
}

// Holds one lazily made tokenizer. The order matters: change sizes first, then call make() if
// options are to be set, then open() or run(). A test that needs a second tokenizer destroys the
// first and sets tok to null before it goes on.
struct TokFixture : ::testing::Test {
    // Null until make() or the test itself fills it. After a TOKdestroy in mid-test it must be
    // reset to null, or make() would keep the dead pointer and TearDown would destroy it twice.
    Tokenizer *tok = nullptr;
    std::string dir;
    // Arguments of TOKnew; the first three are also the sizes of b1, b2 and b3 in events(). They
    // must not change between making a tokenizer and reading from it, or the buffers would no
    // longer match what it was told. The end NUL is included: 64 for the second gives text pieces
    // of at most 63 characters.
    int32_t sizes[4] = {256, 1024, 1024, 0};

    // The callback is set before any tokenizer exists, so reports from TOKnew itself are collected
    // too.
    void SetUp() override
    {
        g_errors.clear();
        ERRsetCallback(nullptr, _collect, 0);
        dir = TESTscratchDir("sgml_tok");
    }
    // tok may still be null here, as in tests that make their own tokenizers. The callback goes
    // last because it is global and would otherwise stay set after the test.
    void TearDown() override
    {
        TOKdestroy(tok);
        ERRsetCallback(nullptr, nullptr, 0);
    }
    // Does nothing when a tokenizer is there, so options set earlier survive the make() inside
    // open(). A failed ASSERT leaves this function only, not the test that called it.
    void make()
    {
        if (tok) return;
        tok = TOKnew(sizes[0], sizes[1], sizes[2], sizes[3]);
        ASSERT_NE(tok, nullptr);
        TOKsetOption(tok, TOK_OPT_PATH, 0); // as every client does
    }
    // Writes the text into the scratch directory and gives its path. A second call with the same
    // name replaces the earlier document. EXPECT is used because ASSERT cannot return from a
    // function that has a result.
    std::string file(const std::string &text, const std::string &name = "doc.sgm")
    {
        std::string path = TESTjoin(dir, name);
        EXPECT_TRUE(TESTwriteFile(path, text));
        return path;
    }
    bool open(const std::string &text)
    {
        make();
        return TOKopenDocument(tok, file(text).c_str());
    }
    // Every event up to the end as "code text [attrs] {keyword}" lines; the
    // prolog end (24) is left out unless wanted.
    std::string events(bool prolog = false, int limit = 2000)
    {
        std::string out;
        // Sized from the same numbers as the tokenizer, since TOKnextEvent is told nothing about
        // the buffers it fills.
        std::vector<char> b1(sizes[0]), b2(sizes[1]), b3(sizes[2]);
        int32_t offset = 0;
        // The limit turns a stream that never ends into a failed comparison instead of a hanging
        // test. Skipped prolog events count towards it.
        for (int i = 0; i < limit; i++) {
            TokEvent ev = TOKnextEvent(tok, b1.data(), b2.data(), b3.data(), &offset);
            if (ev == TOK_END) break;
            if (ev == TOK_PROLOG_END && !prolog) continue;
            // The order is text, attributes, keyword, which is b2, b3, b1. Empty buffers leave no
            // mark, so an ELEMENT event reads "13 B [(#PCDATA)] {ELEMENT}" and the end of a marked
            // section just "21".
            out += std::to_string((int)ev);
            if (b2[0]) out += " " + _show(b2.data());
            if (b3[0]) out += " [" + _show(b3.data()) + "]";
            if (b1[0]) out += " {" + _show(b1.data()) + "}";
            out += "\n";
        }
        return out;
    }
    // The events of a document file read by a tokenizer of its own.
    std::string events_of(const std::string &path)
    {
        Tokenizer *t = TOKnew(sizes[0], sizes[1], sizes[2], sizes[3]);
        TOKsetOption(t, TOK_OPT_PATH, 0);
        std::string out = TOKopenDocument(t, path.c_str()) ? drain(t) : "";
        TOKdestroy(t);
        return out;
    }
    // events() reads from the member tok, so the given tokenizer is swapped in for the call and
    // the fixture's own is put back afterwards. Without the second swap TearDown would destroy the
    // caller's tokenizer again.
    std::string drain(Tokenizer *t)
    {
        std::swap(t, tok);
        std::string out = events();
        std::swap(t, tok);
        return out;
    }
    // A refused open is marked as a failure but does not stop the test. Tests that expect a
    // refusal therefore call open() instead.
    std::string run(const std::string &text, bool prolog = false)
    {
        EXPECT_TRUE(open(text));
        return events(prolog);
    }
};

// ---- Object, options and events ---------------------------------------------

TEST_F(TokFixture, OpenNeedsMarkupAfterBlanks)
{
    // A document of blanks alone and one with text before its first markup are both refused, with
    // different reports, while leading blanks before a tag are accepted. A refused open needs no
    // close before the next try.
    EXPECT_FALSE(open("   \r\n  "));
    EXPECT_TRUE(_reported(4551));
    g_errors.clear();
    EXPECT_FALSE(TOKopenDocument(tok, file("text <a>").c_str()));
    EXPECT_TRUE(_reported(4538));
    EXPECT_TRUE(TOKopenDocument(tok, file("  <a>x</a>").c_str()));
    EXPECT_FALSE(TOKopenDocument(tok, file("<a>").c_str())); // one open at a time
    // The result tells whether something was open: true here, false below, where the open before
    // it failed.
    EXPECT_TRUE(TOKcloseEntities(tok));
    // A missing file opens nothing, so the next document opens and is read.
    EXPECT_FALSE(TOKopenDocument(tok, TESTjoin(dir, "missing.sgm").c_str()));
    EXPECT_FALSE(TOKcloseEntities(tok));
    EXPECT_TRUE(TOKopenDocument(tok, file("<b>y</b>", "next.sgm").c_str()));
    EXPECT_EQ(events(), "1 B\n4 y\n2 B\n");
}

TEST_F(TokFixture, DefaultEventsAndPath)
{
    ASSERT_TRUE(open("<A>text</A>"));
    EXPECT_EQ(events(true), "24\n1 A\n4 text\n2 A\n");
    char b1[256], b2[1024], b3[1024];
    int32_t off;
    // The end is lasting: further calls go on giving TOK_END. A null buffer is still checked there
    // and gives TOK_ERROR.
    EXPECT_EQ(TOKnextEvent(tok, b1, b2, b3, &off), TOK_END);
    EXPECT_EQ(TOKnextEvent(tok, b1, b2, b3, &off), TOK_END);
    EXPECT_EQ(TOKnextEvent(tok, b1, nullptr, b3, &off), TOK_ERROR);
    EXPECT_TRUE(_reported(6531));
}

TEST_F(TokFixture, PathOptionNamesOpenElements)
{
    // Made by hand because make() would switch the path option off, and this test needs its
    // default. run() finds tok set and leaves it as it is.
    tok = TOKnew(256, 1024, 1024, 0);
    ASSERT_TRUE(TOKgetOption(tok, TOK_OPT_PATH));
    // With the option on, the text of a tag event lists the open elements from the outermost
    // inwards, for end tags as well: "2 A,B" ends B inside A.
    EXPECT_EQ(run("<a><b>x</b></a>"), "1 A\n1 A,B\n4 x\n2 A,B\n2 A\n");
    TOKdestroy(tok);
    tok = nullptr;
    make();
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    TOKsetOption(tok, TOK_OPT_FOLD, 0);
    EXPECT_EQ(run("<a><b>x</b></a>"), "1 a\n1 b\n4 x\n2 b\n2 a\n");
}

TEST_F(TokFixture, OptionNumbers)
{
    make();
    // The numbers on both sides of the accepted range, 0 and 68, are refused on setting. Reading a
    // bad number gives -1 with a report of its own, so -1 can be told from a flag that is off.
    TOKsetOption(tok, 0, 1);
    EXPECT_TRUE(_reported(4580));
    g_errors.clear();
    TOKsetOption(tok, 68, 1);
    EXPECT_TRUE(_reported(4580));
    EXPECT_EQ(TOKgetOption(tok, 0), -1);
    EXPECT_TRUE(_reported(4581));
    EXPECT_NE(TOKgetOption(tok, 5), 0);
    TOKsetOption(tok, 5, 0);
    EXPECT_EQ(TOKgetOption(tok, 5), 0);
    EXPECT_EQ(TOKgetOption(tok, 64), 32767);
    EXPECT_EQ(TOKgetOption(tok, 66), 128);
    // Some options hold a number and not a flag: 99 must come back as 99, not as 1.
    TOKsetOption(tok, 65, 99);
    EXPECT_EQ(TOKgetOption(tok, 65), 99);
    // Expansion is switched by the reserved-name code of an entity kind, so a plain 1 names no
    // kind and is refused.
    EXPECT_FALSE(TOKsetExpand(tok, 1, 0));
    EXPECT_TRUE(_reported(6015));
    EXPECT_TRUE(TOKsetExpand(tok, TOKR_SDATA, 0));
    EXPECT_FALSE(TOKsetExpand(nullptr, TOKR_SDATA, 0));
}

TEST_F(TokFixture, ReportsCarryClauseEntityAndPosition)
{
    // The reference to character 300 does not fit a byte and gives the report. The context lines
    // must then hold the clause, the entity being read, the input after the error and the open
    // element.
    run("<!DOCTYPE a [<!ELEMENT a - - (#PCDATA)>]><a>one&#300;two</a>");
    ASSERT_TRUE(_reported(4541));
    EXPECT_NE(g_context.find("9.5"), std::string::npos) << g_context;
    EXPECT_NE(g_context.find("#DOCUMENT"), std::string::npos) << g_context;
    EXPECT_NE(g_context.find("two</a>"), std::string::npos) << g_context;
    EXPECT_NE(g_context.find("FQGI:      A"), std::string::npos) << g_context;
    // Once the document is read the count is 1 and no clause is current; a clause left behind on
    // the way out of an error would show here.
    EXPECT_EQ(tok->clauseCount, 1);
    EXPECT_EQ(tok->clause, nullptr);
    char name[64];
    EXPECT_STREQ(TOKtokenTypeName(0, name), "Unknown Token Type");
}

TEST_F(TokFixture, OptionsOfTagHandling)
{
    // The document holds one case for each of the two options: the first b is ended by the start
    // of the second, as its end tag may be omitted, and c has no declaration.
    const char *dtd = "<!DOCTYPE a [<!ELEMENT a - - (b)+><!ELEMENT b - O (#PCDATA)>]>";
    make();
    TOKsetOption(tok, TOK_OPT_REPORT_OMIT, 1);
    TOKsetOption(tok, TOK_OPT_UNDECLARED, 1);
    run(std::string(dtd) + "<a><b>x<b>y<c>z</c></a>");
    EXPECT_TRUE(_reported(5503));
    EXPECT_TRUE(_reported(4544));
    TOKdestroy(tok);
    tok = nullptr;
    make();
    TOKsetOption(tok, TOK_OPT_EMPTY_CURRENT, 1);
    // "<>" repeats the element that is current, so a second A opens inside the first, and "</>"
    // ends that inner one.
    EXPECT_EQ(run("<a><>x</></a>"), "1 A\n1 A\n4 x\n2 A\n2 A\n");
    TOKdestroy(tok);
    tok = nullptr;
    make();
    TOKsetOption(tok, TOK_OPT_FOLD_ENTITY, 1);
    TOKsetOption(tok, TOK_OPT_FOLD, 0);
    std::string out = run("<!DOCTYPE a [<!ENTITY Ent \"t\">]><a>&Ent;&ent;</a>");
    EXPECT_NE(out.find("1 a\n4 t\n2 a\n"), std::string::npos) << out; // look-ups use the name as written
    // Folding changes the name stored in the definition but not the key of the table. "&Ent;"
    // therefore gives "t", while "&ent;" finds nothing and adds no text.
    EXPECT_EQ(((TokEntityDef *)HASHget(tok->general, "Ent"))->name, std::string("ENT"));
}

TEST_F(TokFixture, UnsupportedDeclarations)
{
    // Each of the three declarations gives event 9 with its keyword and one 4507, and the stream
    // goes on: the one after the DOCTYPE does not keep the start tag from being read.
    std::string out = run("<!DOCTYPE a [<!USEMAP map a><!LINKTYPE l #IMPLICIT #SIMPLE>]><!SGML \"x\"><a>");
    EXPECT_EQ(out, "22 A [DOCTYPE='A' PUBLICID='' SYSTEMID=''] {DOCTYPE}\n9 {USEMAP}\n9 {LINKTYPE}\n23\n23\n9 {SGML}\n1 A\n");
    EXPECT_EQ(std::count(g_errors.begin(), g_errors.end(), 4507), 3);
}

TEST_F(TokFixture, LongCommentComesInPieces)
{
    // The comment text is 102 characters, a blank on each side of 100 letters, and a piece holds
    // at most 31, so it needs at least four events.
    sizes[1] = 32;
    std::string out = run("<!-- " + std::string(100, 'c') + " --><a>");
    std::string joined;
    int pieces = 0;
    // Walks over the "18 " lines and joins what follows each, up to the line end. The comment text
    // has no digits, so the search cannot hit inside a piece.
    for (size_t at = 0; (at = out.find("18 ", at)) != std::string::npos; at++, pieces++)
        joined += out.substr(at + 3, out.find('\n', at) - at - 3);
    EXPECT_GE(pieces, 3) << out;
    EXPECT_EQ(joined, " " + std::string(100, 'c') + " ");
    // The tail searched for is 7 characters long, so this demands that one end event and the start
    // tag are the last things in the stream.
    EXPECT_EQ(out.rfind("19\n1 A\n"), out.size() - 7);
}

TEST_F(TokFixture, BadSizesAndExhaustedHeap)
{
    EXPECT_EQ(TOKnew(-1, 100, 100, 0), nullptr);
    EXPECT_TRUE(_reported(6518));
    // Every failing step gives NULL and frees what was made (the leak checker
    // of the sanitizer build sees the rest).
    bool made = false;
    // Run n lets n allocations pass and then fails, so raising n moves the failure through TOKnew
    // step by step until one run gets through. The 2000 is just a stop for a TOKnew that never
    // succeeds.
    for (int n = 0; n < 2000 && !made; n++) {
        OSsetAllocFailAfter(n);
        Tokenizer *t = TOKnew(256, 1024, 256, 0);
        // Set back at once, so that the simulated failure does not reach the rest of the test.
        OSsetAllocFailAfter(-1);
        made = t != nullptr;
        TOKdestroy(t);
    }
    EXPECT_TRUE(made);
    EXPECT_TRUE(_reported(5598));
}

// Without declarations a run of blanks and record ends between tags gives no data event. This also
// holds for the content of c, which is opened with a slash and ended by the end tag of a.
TEST_F(TokFixture, BlanksBetweenUndeclaredTagsAreDropped)
{
    EXPECT_EQ(run("<a>\r\n  <b>x</b>\r\n  <c/ \r\n</a>\r\n"), "1 A\n1 B\n4 x\n2 B\n1 C\n2 C\n2 A\n");
}

TEST_F(TokFixture, LongDataComesInPiecesBrokenAtBlanks)
{
    // The text is 200 characters (ten words of 6 and twenty of 7, with their blanks), so pieces of
    // at most 63 make four or more.
    sizes[1] = 64;
    std::string words;
    for (int i = 0; i < 30; i++) words += "word" + std::to_string(i) + " ";
    std::string out = run("<a>" + words + "</a>");
    std::string joined;
    size_t pieces = 0, start = 0;
    while ((start = out.find("4 ", start)) != std::string::npos) {
        size_t end = out.find('\n', start);
        std::string piece = out.substr(start + 2, end - start - 2);
        EXPECT_LE(piece.size(), 63u);
        joined += piece;
        pieces++;
        // The search goes on from the line end, so the next hit is the start of the next data
        // line. Going on from inside the piece would also hit the "4 " in "word4 ".
        start = end;
    }
    EXPECT_GT(pieces, 2u);
    // Only the last word is looked for, which shows that the text was read to its end without
    // fixing where the breaks fall.
    EXPECT_NE(joined.find("word29"), std::string::npos);
}

TEST_F(TokFixture, LocationCountsLinesByRecordEnd)
{
    ASSERT_TRUE(open("<a>\r\nx\r\n<b>\r\n"));
    char b1[256], b2[1024], b3[1024], name[256];
    int32_t off, line;
    while (TOKnextEvent(tok, b1, b2, b3, &off) != TOK_END && strcmp(b2, "B") != 0) {}
    EXPECT_EQ(TOKgetLocation(tok, name, &off, &line), 3);
    EXPECT_STREQ(name, "#DOCUMENT");
    EXPECT_TRUE(TOKcloseEntities(tok));
    EXPECT_EQ(TOKgetLocation(tok, name, &off, &line), 0);
    EXPECT_FALSE(TOKcloseEntities(tok));
    // LF-only line ends are RS: every position is on line 1.
    ASSERT_TRUE(TOKopenDocument(tok, file("<a>\nx\n<b>\n").c_str()));
    while (TOKnextEvent(tok, b1, b2, b3, &off) != TOK_END) {}
    EXPECT_EQ(TOKgetLocation(tok, nullptr, nullptr, nullptr), 1);
}

TEST_F(TokFixture, ByteOrderMarkIsSkipped)
{
    // The mark must be taken off before the check for leading text, which would otherwise refuse
    // the document.
    EXPECT_EQ(run("\xEF\xBB\xBF<a>x</a>"), "1 A\n4 x\n2 A\n");
}

// ---- Delimiters and modes -----------------------------------------------------

TEST_F(TokFixture, DelimiterConstraints)
{
    // A delimiter counts as markup only where the right character follows it: in "</ x" and "&# 2"
    // a blank follows, so both stay data. A character made by a reference is data too: "&#60;"
    // gives "<" without starting a tag.
    struct {
        const char *doc;
        const char *events;
        // 0 means that no particular report is asked for.
        int error;
    } cases[] = {
        {"<a>1</ x</a>", "1 A\n4 1</ x\n2 A\n", 0},
        {"<a>1&# 2</a>", "1 A\n4 1&# 2\n2 A\n", 0},
        {"<a>1]]x2</a>", "1 A\n4 1]]x2\n2 A\n", 0},
        {"<a>1 ) 2</a>", "1 A\n4 1 ) 2\n2 A\n", 0}, // ")" is recognised in groups only
        {"<a>x</a><>y</>", "1 A\n4 x\n2 A\n1 A\n4 y\n2 A\n", 0},
        {"<a>2&#65;3</a>", "1 A\n4 2A3\n2 A\n", 0},
        {"<a>2&#60;3</a>", "1 A\n4 2<3\n2 A\n", 0},
    };
    for (auto &c : cases) {
        TOKdestroy(tok);
        tok = nullptr;
        g_errors.clear();
        EXPECT_EQ(run(c.doc), c.events) << c.doc;
        if (c.error) {
            EXPECT_TRUE(_reported(c.error)) << c.doc;
        }
    }
}

TEST_F(TokFixture, EmptyTagIsDataWhenNotTolerant)
{
    // The option must be set after make() and before the document is read. "<>" then stays in the
    // text with a report, where the tolerant default would open another A.
    make();
    TOKsetOption(tok, TOK_OPT_TOLERANT, 0);
    EXPECT_EQ(run("<a>1<>2</a>"), "1 A\n4 1<>2\n2 A\n");
    EXPECT_TRUE(_reported(4528));
}

TEST_F(TokFixture, OverlongNameIsCut)
{
    // 16 bytes hold 15 characters and the end NUL, so the name ends at O and the P is left over.
    sizes[1] = 16;
    // The rest of the name is then an attribute token, dropped for want of definitions.
    EXPECT_EQ(run("<ABCDEFGHIJKLMNOP>x"), "1 ABCDEFGHIJKLMNO\n4 x\n");
    EXPECT_TRUE(_reported(4587));
}

// The tables every new tokenizer takes from the first one's are those its
// own delimiters and classes give: the same as a fresh derivation, which a
// delimiter set again to its own string makes, and a changed delimiter makes
// them anew without touching the next tokenizer's.
TEST_F(TokFixture, NewTokenizersDeriveTheSameTables)
{
    // Copies the derived tables byte by byte into one string, so that a single comparison covers
    // them all. The lengths are explicit because the tables may hold zero bytes, and sizeof gives
    // the whole table only while these members are arrays.
    auto tables = [](Tokenizer *t) {
        std::string out((const char *)t->classes, TOKC_BLOCK);
        out.append((const char *)t->order, sizeof t->order);
        out.append((const char *)t->delimLen, sizeof t->delimLen);
        out.append((const char *)t->delimsAt, sizeof t->delimsAt);
        out.append((const char *)t->plainData, sizeof t->plainData);
        out += std::to_string(t->RS) + "," + std::to_string(t->RE) + "," + std::to_string(t->space) + "," +
               std::to_string(t->maxDelimLen) + "," + std::to_string(t->firstOneChar);
        return out;
    };
    Tokenizer *a = TOKnew(64, 64, 64, 0), *b = TOKnew(64, 64, 64, 0);
    ASSERT_TRUE(a && b);
    std::string first = tables(a);
    EXPECT_EQ(first, tables(b));
    for (int code : {TOKD_STAGO, TOKD_MSC, TOKD_NET, TOKD_VI}) {
        // The string set is the one b already has, so b works out its own tables and any
        // difference from the first copy would show.
        ASSERT_TRUE(_TOKsetDelim(b, code, TOKgetDelim(a, code)));
        EXPECT_EQ(first, tables(b)) << code;
    }
    ASSERT_TRUE(_TOKsetDelim(b, TOKD_STAGO, "[["));
    std::string changed = tables(b);
    EXPECT_NE(first, changed);
    // Made after b was changed: it must still start from the unchanged tables. The same change to
    // c then gives the same result as in b.
    Tokenizer *c = TOKnew(64, 64, 64, 0);
    ASSERT_TRUE(c);
    EXPECT_EQ(first, tables(c));
    ASSERT_TRUE(_TOKsetDelim(c, TOKD_STAGO, "[["));
    EXPECT_EQ(changed, tables(c));
    TOKdestroy(a);
    TOKdestroy(b);
    TOKdestroy(c);
}

TEST_F(TokFixture, RecognitionOrderAndNames)
{
    make();
    int pos[TOKD_COUNT] = {0};
    // Inverts the order table: order[i] is the delimiter tried at place i, and pos[code] is the
    // place of that delimiter. Place 0 is not used.
    for (int i = 1; i < TOKD_COUNT; i++) pos[tok->order[i]] = i;
    // Two-character delimiters must be tried before the one-character delimiter they begin with.
    // If "<" came first, "</", "<!" and "<?" would never be recognised, and the same goes for "&"
    // and "&#".
    EXPECT_LT(pos[TOKD_MDO], pos[TOKD_STAGO]);
    EXPECT_LT(pos[TOKD_PIO], pos[TOKD_STAGO]);
    EXPECT_LT(pos[TOKD_ETAGO], pos[TOKD_STAGO]);
    EXPECT_LT(pos[TOKD_CRO], pos[TOKD_ERO]);
    // firstOneChar is the place where the one-character delimiters begin, so the place just before
    // it holds a delimiter of length 2.
    EXPECT_EQ(tok->delimLen[tok->order[tok->firstOneChar]], 1);
    EXPECT_EQ(tok->delimLen[tok->order[tok->firstOneChar - 1]], 2);
    char buf[64];
    EXPECT_STREQ(TOKdelimiterName(0, buf), "No delimiter");
    EXPECT_STREQ(TOKdelimiterName(TOKD_VI, buf), "VI");
    EXPECT_STREQ(TOKdelimiterName(32, buf), "Unknown delimiter code 32");
    EXPECT_STREQ(TOKmodeName(TOKM_TAG, buf), "TAG");
    EXPECT_STREQ(TOKmodeName(3, buf), "Unknown mode 3");
    EXPECT_STREQ(TOKgetDelim(tok, TOKD_MSC), "]]");
    EXPECT_EQ(TOKgetDelim(tok, 40), nullptr);
    EXPECT_TRUE(_reported(4532));
    g_errors.clear();
    EXPECT_FALSE(_TOKsetDelim(tok, 32, "x"));
    EXPECT_TRUE(_reported(4532));
    EXPECT_TRUE(_TOKsetDelim(tok, TOKD_VI, ":="));
    EXPECT_STREQ(TOKgetDelim(tok, TOKD_VI), ":=");
    EXPECT_EQ(tok->maxDelimLen, 2);
    // Recognition keeps comparing the reference strings.
    EXPECT_EQ(run("<a v=1>x</a>"), "1 A [V=1]\n4 x\n2 A\n");
}

TEST_F(TokFixture, ModeStackBounds)
{
    make();
    // More pushes than the stack holds: the surplus is reported and the top stays at its last
    // place. The 12 pops are then more than it holds, and the bottom mode remains so that there is
    // always a current one.
    for (int i = 0; i < 12; i++) _TOKpushMode(tok, TOKM_MD);
    EXPECT_TRUE(_reported(6582));
    EXPECT_EQ(tok->modeTop, TOK_MODE_MAX - 1);
    for (int i = 0; i < 12; i++) _TOKpopMode(tok);
    EXPECT_TRUE(_reported(6585));
    EXPECT_EQ(_TOKmode(tok), TOKM_CON);
}

// ---- Tag stack ------------------------------------------------------------------

TEST_F(TokFixture, OmittedEndTagsAreImplied)
{
    // The second b start and the a end both find a b open whose end tag may be omitted. Each time
    // an end event for B comes first, so a client sees a balanced stream.
    const char *dtd = "<!DOCTYPE a [<!ELEMENT a - - (b)+><!ELEMENT b - O (#PCDATA)>]>";
    EXPECT_EQ(run(std::string(dtd) + "<a><b>x<b>y</a>"),
              "22 A [DOCTYPE='A' PUBLICID='' SYSTEMID=''] {DOCTYPE}\n"
              "13 A [(b)+] {ELEMENT}\n13 B [(#PCDATA)] {ELEMENT}\n23\n23\n"
              "1 A\n1 B\n4 x\n2 B\n1 B\n4 y\n2 B\n2 A\n");
}

TEST_F(TokFixture, EndTagOfOuterElementEndsInnerOnes)
{
    // No declarations are needed for this: the end tag is matched against the open elements, and
    // end events come from the innermost outwards until A itself is ended.
    EXPECT_EQ(run("<a><b><c>x</a>"), "1 A\n1 B\n1 C\n4 x\n2 C\n2 B\n2 A\n");
}

TEST_F(TokFixture, EndTagOfClosedTypeIsAnError)
{
    // Nothing is closed when no open element has the name. The tag becomes an error event and the
    // text after it still belongs to A.
    EXPECT_EQ(run("<a>x</b>y</a>"), "1 A\n4 x\n9 B\n4 y\n2 A\n");
    EXPECT_TRUE(_reported(4586));
}

TEST_F(TokFixture, StackGrowsAndShrinksByTen)
{
    std::string doc;
    for (int i = 0; i < 11; i++) doc += "<e" + std::to_string(i) + ">";
    // Eleven open elements exceed the first ten places, so the stack grows to 20. The end of e6
    // also closes e10 to e7, which leaves six and brings the stack back to 10. openTop is the
    // index of the last one, 5, and not the count.
    ASSERT_TRUE(open(doc + "x</e6>"));
    char b1[256], b2[1024], b3[1024];
    int32_t off;
    while (TOKnextEvent(tok, b1, b2, b3, &off) != TOK_DATA) {}
    EXPECT_EQ(tok->openCap, 20);
    while (TOKnextEvent(tok, b1, b2, b3, &off) != TOK_END) {}
    EXPECT_EQ(tok->openTop, 5); // e0-e5 remain open
    EXPECT_EQ(tok->openCap, 10);
}

TEST_F(TokFixture, ConrefAndEmptyGiveEmptyTags)
{
    // Two ways to an empty element, both giving event 3 and no end event: br is declared through
    // the call, and x is empty because its #CONREF attribute has a value. The "t" therefore
    // belongs to A.
    make();
    TOKdeclareEmpty(tok, "br");
    EXPECT_EQ(run("<!DOCTYPE a [<!ATTLIST x ref CDATA #CONREF>]><a><br><x ref=r1>t</a>"),
              "22 A [DOCTYPE='A' PUBLICID='' SYSTEMID=''] {DOCTYPE}\n14 X [[1 attributes]]\n23\n23\n"
              "1 A\n3 BR\n3 X [REF=r1]\n4 t\n2 A\n");
}

TEST_F(TokFixture, NestingIsBounded)
{
    const char *dtd = "<!DOCTYPE a [<!ELEMENT a - - ANY +(b)>]>";
    std::string doc = dtd;
    // More levels than the stack allows. The start tags beyond TOK_OPEN_MAX are reported and add
    // no level.
    for (int i = 0; i < 1100; i++) doc += "<a>";
    std::string out = run(doc + "x");
    EXPECT_TRUE(_reported(TOK_ERR_NESTING));
    EXPECT_EQ(tok->openTop, TOK_OPEN_MAX - 1);
    EXPECT_STREQ(tok->open[tok->openTop].inclusions, "(B)"); // inherited once, not once per level
}

TEST_F(TokFixture, ConrefStartTagThatEndsAnElementStaysEmpty)
{
    const char *dtd = "<!DOCTYPE a [<!ELEMENT a - - (p|x)*><!ELEMENT p - O (#PCDATA)><!ELEMENT x - - (#PCDATA)>"
                      "<!ATTLIST x ref CDATA #CONREF>]>";
    // x is not allowed in p, so p is ended first and its end event comes before that of x. The tag
    // must still be known as empty after this delay, or the "u" would land inside X.
    std::string out = run(std::string(dtd) + "<a><p>t<x ref=r>u</a>");
    EXPECT_NE(out.find("1 A\n1 P\n4 t\n2 P\n3 X [REF=r]\n4 u\n2 A\n"), std::string::npos) << out;
}

TEST_F(TokFixture, ExclusionsAndInclusionsFollowTheStack)
{
    const char *dtd = "<!DOCTYPE a [<!ELEMENT a - - (p)* +(f)><!ELEMENT p - O (#PCDATA) -(p)>"
                      "<!ELEMENT f - - (#PCDATA)>]>";
    // f may stand in p only through the inclusion on a, so it does not end p. p excludes itself,
    // so the second p start ends the first.
    std::string out = run(std::string(dtd) + "<a><p>x<f>n</f><p>y</a>");
    EXPECT_NE(out.find("1 P\n4 x\n1 F\n4 n\n2 F\n2 P\n1 P\n4 y\n2 P\n2 A\n"), std::string::npos) << out;
}

// ---- Entities and input -----------------------------------------------------------

TEST_F(TokFixture, CtrlZEndsFileOnlyWhenOnlyBlanksFollow)
{
    // The mark is dropped here because nothing but the end of the file follows it. In the second
    // document a letter follows, and the byte stays in the data.
    EXPECT_EQ(run("<a>x</a>\r\n\x1A"), "1 A\n4 x\n2 A\n");
    TOKdestroy(tok);
    tok = nullptr;
    EXPECT_EQ(run("<a>x\x1Ay</a>"), "1 A\n4 x\x1Ay\n2 A\n");
}

TEST_F(TokFixture, LongRunOfCtrlZIsReadInLinearTime)
{
    // Whether a Ctrl-Z ends the file depends on what follows it. Looking ahead afresh from each
    // one would take about 20 thousand million steps for this run. At 1023 characters an event the
    // data needs some 196 events, well within the limit of events().
    std::string doc = "<a>" + std::string(200000, '\x1A') + "x</a>";
    std::string out = run(doc);
    EXPECT_NE(out.find("x\n2 A\n"), std::string::npos);
}

TEST_F(TokFixture, NulBytesBecomeBlanks)
{
    // The length 10 is given because the text holds a NUL, at which the string would otherwise
    // end.
    EXPECT_EQ(run(std::string("<a>x\0y</a>", 10)), "1 A\n4 x y\n2 A\n");
    EXPECT_TRUE(_reported(4592));
}

TEST_F(TokFixture, CharacterReferences)
{
    // Names of characters are recognised in either case, so both RE forms give CR. The number 300
    // and the unknown name are reported and leave a blank in their place: "4 5 6".
    EXPECT_EQ(run("<a>1&#RE;2&#re;3&#SPACE;4&#300;5&#xyz;6</a>"), "1 A\n4 1\\r2\\r3 4 5 6\n2 A\n");
    EXPECT_TRUE(_reported(4541));
    EXPECT_TRUE(_reported(4577));
}

// A character reference is read and its character put back into the input;
// that must work wherever the reference ends against the edges of the input
// window (a refused put-back lost the character).
TEST_F(TokFixture, CharacterReferenceAtEveryEdgeOfTheInputWindow)
{
    struct Case {
        // Each reference is 5 characters long. The one closed by a record end uses that record end
        // up, so the CR does not appear in the expected text.
        const char *ref, *expected;
    } cases[] = {{"&#60;", "<"}, {"&#RE;", "\r"}, {"&#62\r", ">"}, {"&#32;", " "}};
    std::vector<size_t> lengths;
    for (size_t edge : {(size_t)TOK_INPUT_MIN - 1, (size_t)TOK_INPUT_BLOCK - 1})
        for (size_t d = 0; d < 10; d++) lengths.push_back(edge - 3 - 8 + d);
    // A full window must follow the reference for the put-back to meet one.
    const std::string tail = "y" + std::string(TOK_INPUT_BLOCK + 16, 'z');
    for (const Case &c : cases)
        for (size_t fill : lengths) {
            SCOPED_TRACE(std::string(c.ref) + " after " + std::to_string(fill));
            std::string head = "<a>" + std::string(fill - 3, 'x');
            ASSERT_TRUE(open(head + c.ref + tail + "</a>"));
            std::string data;
            std::vector<char> b1(sizes[0]), b2(sizes[1]), b3(sizes[2]);
            int32_t offset = 0;
            // Pieces are joined here because the text is longer than one event holds and the
            // places of the breaks do not matter.
            for (TokEvent ev; (ev = TOKnextEvent(tok, b1.data(), b2.data(), b3.data(), &offset)) != TOK_END;)
                if (ev == TOK_DATA) data += b2.data();
            EXPECT_EQ(std::string(fill - 3, 'x') + c.expected + tail, data);
            EXPECT_FALSE(_reported(TOK_ERR_UNREAD_NO_ROOM));
            TOKdestroy(tok);
            tok = nullptr;
            g_errors.clear();
        }
}

// Characters put back where nothing was taken before move the text, and the
// window grows when the text fills it; they are read again in order.
TEST_F(TokFixture, PutBackGrowsTheWindow)
{
    ASSERT_TRUE(open("<a>xyz</a>"));
    const int count = 3 * TOK_INPUT_BLOCK + 7;
    // Done before anything is read, so there is no used room in front of the text and each
    // character has to make its own.
    for (int i = 0; i < count; i++) ASSERT_TRUE(_TOKpushBack(tok, 'a' + i % 26)) << i;
    // Look-ahead counts from 1: the next character is the last one put back, number count - 1, so
    // place k holds number count - k. The reads below then go through the numbers downwards.
    EXPECT_EQ(_TOKpeek(tok, TOK_LOOKAHEAD_MAX), 'a' + (count - TOK_LOOKAHEAD_MAX) % 26);
    for (int i = count - 1; i >= 0; i--) ASSERT_EQ(_TOKadvance(tok), 'a' + i % 26) << i;
    std::string rest;
    for (int c; (c = _TOKadvance(tok)) >= 0;) rest += (char)c;
    EXPECT_EQ("<a>xyz</a>", rest);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(TokFixture, EntityReferences)
{
    const char *dtd = "<!DOCTYPE a [<!ENTITY e \"text\"><!ENTITY e \"other\"><!ENTITY self \"x&self;y\">"
                      "<!ENTITY s STARTTAG \"b\"><!ENTITY #DEFAULT \"dflt\">]>";
    // The first declaration of e holds, so "other" is not used. The reference to self inside its
    // own text is dropped, leaving "xy". s acts as a start tag for b, and the undeclared name
    // takes the #DEFAULT text.
    std::string out = run(std::string(dtd) + "<a>1&e;2&self;3&s;4&none;5</a>");
    EXPECT_NE(out.find("1 A\n4 1text2xy3\n1 B\n4 4dflt5\n"), std::string::npos) << out;
    EXPECT_TRUE(_reported(4516));
}

TEST_F(TokFixture, UndefinedEntityIsReportedOnce)
{
    // Both references vanish from the data, but the name is remembered and the second one is not
    // reported again.
    EXPECT_EQ(run("<a>1&no;2&no;3</a>"), "1 A\n4 123\n2 A\n");
    EXPECT_EQ(std::count(g_errors.begin(), g_errors.end(), 4514), 1);
}

TEST_F(TokFixture, EntityKindSwitchedOffIsReported)
{
    make();
    TOKsetExpand(tok, TOKR_LITERAL, 0);
    std::string out = run("<!DOCTYPE a [<!ENTITY e \"text\">]><a>one &e; two</a>");
    // A reference that is not expanded becomes event 5 with the entity name and splits the data.
    // The blank before it is kept, the one after it is not.
    EXPECT_NE(out.find("\n1 A\n4 one \n5 e\n4 two\n2 A\n"), std::string::npos) << out;
}

TEST_F(TokFixture, SdataAndPiEntities)
{
    // The text of these entities is not merged with the data around it: each stands between a
    // start event with the entity name and an end event, and the brackets are plain text.
    std::string out = run("<!DOCTYPE a [<!ENTITY s SDATA \"[s]\"><!ENTITY p PI \"pi text\">]><a>x&s;y&p;z</a>");
    EXPECT_NE(out.find("1 A\n4 x\n31 s\n4 [s]\n32\n4 y\n25 p\n4 pi text\n26\n4 z\n2 A\n"), std::string::npos)
        << out;
}

TEST_F(TokFixture, DataEntityTextLongerThanTheTextBufferComesInPieces)
{
    sizes[1] = 16; // 15 characters an event
    std::string out =
        run("<!DOCTYPE a [<!ENTITY s SDATA \"0123456789abcdefghij\x1aKLMNOPQRSTUVWXYZ\">]><a>x&s;y</a>");
    // The 37 characters come as 15, 15 and 7. The 0x1A in the middle counts as an ordinary
    // character and does not end the text.
    EXPECT_NE(out.find("1 A\n4 x\n31 s\n4 0123456789abcde\n4 fghij\x1aKLMNOPQRS\n4 TUVWXYZ\n32\n4 y\n2 A\n"),
              std::string::npos)
        << out;
}

TEST_F(TokFixture, ExternalEntitiesAreFoundAndDataEntitiesReported)
{
    file("<b>inside</b>", "part.sgm");
    std::string part = TESTjoin(dir, "part.sgm");
    std::string doc = "<!DOCTYPE a [<!ENTITY part SYSTEM \"" + part + "\">"
                      "<!NOTATION gif SYSTEM \"viewer\"><!ENTITY pic SYSTEM \"p.gif\" NDATA gif>"
                      "<!ENTITY gone SYSTEM \"no-such-file.sgm\">]><a>&part;&gone;&pic;</a>";
    make();
    TOKsetExpand(tok, TOKR_NDATA, 0);
    // Three outcomes of an external entity: the found file is read in place as markup, the missing
    // one gives a report and no event, and the NDATA one, with its expansion off, is handed over
    // by its identifiers. The notation name is folded, the entity name is not.
    std::string out = run(doc);
    EXPECT_NE(out.find("1 A\n1 B\n4 inside\n2 B\n5 #NDATA [ nd.ent='pic' nd.pub='' nd.sys='p.gif' "
                       "nn.not='GIF' nn.pub='viewer' nn.sys='']\n2 A\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(_reported(5511));
}

TEST_F(TokFixture, ExpansionIsBounded)
{
    std::string dtd = "<!DOCTYPE a [<!ENTITY e0 \"lollollollollollollollollol\">";
    // Each entity refers ten times to the one before, so e9 would stand for e0 a thousand million
    // times. The limit must stop this long before the end.
    for (int i = 1; i < 10; i++) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; j++) dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    make();
    TOKsetLimits(tok, 0, 100000);
    std::string out = run(dtd + "]><a>&e9;</a>");
    EXPECT_TRUE(_reported(TOK_ERR_EXPANSION));
    // This size is the tokenizer's doing: the 2000 events that events() allows could carry about
    // two million characters.
    EXPECT_LT(out.size(), 200000u);
    // Nesting depth: each level opens the next.
    TOKdestroy(tok);
    tok = nullptr;
    g_errors.clear();
    dtd = "<!DOCTYPE a [<!ENTITY d0 \"x\">";
    for (int i = 1; i < 60; i++)
        dtd += "<!ENTITY d" + std::to_string(i) + " \"&d" + std::to_string(i - 1) + ";\">";
    // A chain of 60 entities with hardly any text, so it meets the limit on nesting and not the
    // one on expanded text. The new tokenizer has its default limits.
    out = run(dtd + "]><a>&d59;</a>");
    EXPECT_TRUE(_reported(TOK_ERR_DEPTH));
}

TEST_F(TokFixture, ParameterEntitiesInTheSubset)
{
    // The text of decl is read as markup in the subset, so its ELEMENT declaration takes effect: b
    // is empty in the document and gives event 3 without an end.
    std::string out = run("<!DOCTYPE a [<!ENTITY % p \"x\"><!ENTITY % decl \"<!ELEMENT b - O EMPTY>\">%decl;]>"
                          "<a><b>t</a>");
    EXPECT_NE(out.find("11 p [x]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("13 B [EMPTY] {ELEMENT}\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1 A\n3 B\n4 t\n2 A\n"), std::string::npos) << out;
}

// ---- Declarations and marked sections ------------------------------------------------

TEST_F(TokFixture, DeclarationKinds)
{
    // A comment declaration gives 17, then an 18 for each comment in it, then 19. An empty
    // declaration gives a bare 16, and a second declaration of x still gives its event.
    std::string out = run("<!DOCTYPE doc SYSTEM \"doc.dtd\" [<!><!USEMAP #EMPTY><!SHORTREF map \"&#TAB;\" x>"
                          "<!ELEMENT x - - ANY><!ELEMENT x - - EMPTY><!-- c1 -- -- c2 --><!FOO bar>]><doc>");
    EXPECT_EQ(out, "22 DOC [DOCTYPE='DOC' PUBLICID='' SYSTEMID='doc.dtd'] {DOCTYPE}\n16\n16 {USEMAP}\n9 {SHORTREF}\n"
                   "13 X [ANY] {ELEMENT}\n13 X [EMPTY] {ELEMENT}\n17\n18  c1 \n18  c2 \n19\n9 {FOO}\n23\n23\n1 DOC\n");
    EXPECT_TRUE(_reported(4507));
    EXPECT_TRUE(_reported(4522));
    EXPECT_TRUE(_reported(4508));
}

TEST_F(TokFixture, NameGroupsAndMinimization)
{
    // One declaration with a name group must define each name in it. "- O" means that the start
    // tag is required and the end tag may be omitted.
    run("<!DOCTYPE a [<!ELEMENT (a|b) - O (#PCDATA)>]>");
    TokElementDef *a = _TOKlookupElement(tok, "A"), *b = _TOKlookupElement(tok, "B");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->omitStart);
    EXPECT_TRUE(a->omitEnd && b->omitEnd);
    EXPECT_EQ(a->content, TOKR_MODEL);
}

TEST_F(TokFixture, MarkedSections)
{
    // With TEMP and IGNORE together, IGNORE decides, and the whole skipped content is a single 16.
    // A section without keywords is read as usual, and in CDATA both the tag and the reference are
    // data.
    EXPECT_EQ(run("<a><![ TEMP IGNORE [ <b>gone</b> ]]>1<![[2]]><![ CDATA [<c>&x;]]></a>"),
              "1 A\n20 {IGNORE}\n16\n21\n4 1\n20\n4 2\n21\n20 {CDATA}\n4 <c>&x;\n21\n2 A\n");
}

TEST_F(TokFixture, RcdataMarkedSectionExpandsReferencesOnly)
{
    // The tag stays text, while the entity and the character reference are replaced: "<b>"
    // followed by E and B.
    std::string out = run("<!DOCTYPE a [<!ENTITY e \"E\">]><a><![RCDATA[<b>&e;&#66;]]></a>");
    EXPECT_NE(out.find("\n1 A\n20 {RCDATA}\n4 <b>EB\n21\n2 A\n"), std::string::npos) << out;
}

TEST_F(TokFixture, MarkedSectionsNestedInIgnoredTextAreCounted)
{
    // The first "]]>" closes the inner section only. Without the count the outer one would end
    // there, and " still ignored " would become data with a stray close after it.
    EXPECT_EQ(run("<a><![ IGNORE [ <![ INCLUDE [ inner ]]> still ignored ]]>after</a>"),
              "1 A\n20 {IGNORE}\n16\n21\n4 after\n2 A\n");
    EXPECT_FALSE(_reported(4537));
}

TEST_F(TokFixture, UnclosedIgnoredSectionEndsTheDocument)
{
    EXPECT_EQ(run("<a><![ IGNORE [ never closed"), "1 A\n20 {IGNORE}\n");
    EXPECT_TRUE(_reported(4566));
}

TEST_F(TokFixture, ExternalIdentifiers)
{
    std::string out = run("<!DOCTYPE d SYSTEM \"one\" \"two\">\r\n<!DOCTYPE e PUBLIC \"-//X//DTD Y//EN\"\r\n\"y.dtd\"><d>");
    // A second literal after SYSTEM is reported and left out of the event. After PUBLIC the second
    // literal is the system identifier, and a record end may stand between the two.
    EXPECT_EQ(out.find("22 D [DOCTYPE='D' PUBLICID='' SYSTEMID='one'] {DOCTYPE}\n"), 0u) << out;
    EXPECT_NE(out.find("22 E [DOCTYPE='E' PUBLICID='-//X//DTD Y//EN' SYSTEMID='y.dtd'] {DOCTYPE}\n"), std::string::npos)
        << out;
    EXPECT_TRUE(_reported(4512));
}

TEST_F(TokFixture, OverlongModelGroupIsReported)
{
    sizes[2] = 32;
    // As written, the group is 42 characters long, more than the 32 bytes of the buffer.
    run("<!DOCTYPE a [<!ELEMENT a - - (b, c, d, e, f, g, h, i, j, k, l, m, n, o)>]><a>");
    EXPECT_TRUE(_reported(4524));
}

// ---- Attributes ------------------------------------------------------------------------

TEST_F(TokFixture, AttributeSpecifications)
{
    const char *dtd = "<!DOCTYPE a [<!ATTLIST b type (x|y) x kind CDATA #REQUIRED fix CDATA #FIXED \"f\">"
                      "<!ATTLIST b other CDATA #IMPLIED>]>";
    // Given values keep the quotes they had, and declared defaults are added after them in double
    // quotes. The bare y belongs to TYPE because it is in that group. The undeclared GENRE is
    // passed on, and OTHER, being implied, is left out.
    std::string out = run(std::string(dtd) + "<a><b kind='k k'></b><b y genre=6 kind=\"q\" fix=g></b>"
                                             "<c n=v m='s'></c></a>");
    EXPECT_NE(out.find("1 B [KIND='k k' FIX=\"f\" TYPE=\"X\"]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1 B [TYPE=Y GENRE=6 KIND=\"q\" FIX=g]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1 C [N=v M='s']\n"), std::string::npos) << out;
    EXPECT_TRUE(_reported(5501));
    EXPECT_TRUE(_reported(4578));
    g_errors.clear();
    // Closing the document keeps the declarations. The next one has no DOCTYPE, yet its b still
    // gets the defaults, and the missing required attribute comes as an empty value with a report.
    TOKcloseEntities(tok);
    ASSERT_TRUE(TOKopenDocument(tok, file("<b>").c_str()));
    EXPECT_EQ(events(), "1 B [FIX=\"f\" KIND=\"\" TYPE=\"X\"]\n"); // last declared first
    EXPECT_TRUE(_reported(4579));
}

TEST_F(TokFixture, AttlistBeforeElementKeepsItsAttributes)
{
    // The attribute list creates the entry for a, and the later ELEMENT declaration must fill in
    // that entry, not replace it, or the default of v would be lost.
    EXPECT_NE(run("<!DOCTYPE a [<!ATTLIST a v CDATA \"d\"><!ELEMENT a - - ANY>]><a>").find("1 A [V=\"d\"]"),
              std::string::npos);
}

TEST_F(TokFixture, AttributeTextOverflowIsReported)
{
    sizes[2] = 32;
    // Together the four attributes take 46 characters, which cannot fit in 32 bytes.
    run("<a one=111111 two=222222 three=333333 four=444444>");
    EXPECT_TRUE(_reported(4567));
}

TEST_F(TokFixture, EntityDeclarationBuffers)
{
    // The outer brackets come from events(), so "[[y]]" is the text "[y]". An entity with just a
    // public identifier has no text to show.
    EXPECT_EQ(run("<!DOCTYPE a [<!ENTITY % p \"x\"><!ENTITY s SDATA '[y]'><!ENTITY e PUBLIC \"-//P//EN\">]>"),
              "22 A [DOCTYPE='A' PUBLICID='' SYSTEMID=''] {DOCTYPE}\n11 p [x]\n12 s [[y]] {SDATA}\n"
              "12 e {PUBLIC}\n23\n23\n");
}

TEST_F(TokFixture, DataEntitiesWhenExpanded)
{
    file("raw <data>", "p.dat");
    std::string doc = "<!DOCTYPE a [<!NOTATION n SYSTEM \"nv\"><!ENTITY pic SYSTEM \"" + TESTjoin(dir, "p.dat") +
                      "\" NDATA n><!ENTITY sub SYSTEM \"s.sgm\" SUBDOC>]><a>&pic;&sub;</a>";
    // The content of the data entity comes as it is, so "<data>" is not taken for a tag. The
    // SUBDOC entity is not opened but reported by its identifiers, so its file need not exist.
    std::string out = run(doc);
    EXPECT_NE(out.find("1 A\n29 pic [N]\n4 raw <data>\n30\n5 #SUBDOC [ sd.ent='sub' sd.pub='' sd.sys='s.sgm']\n2 A\n"),
              std::string::npos)
        << out;
}

TEST_F(TokFixture, PublicIdentifiersResolveThroughTheMapFile)
{
    std::string ents = TESTjoin(dir, "ENTS");
    OSmakeDirs(ents.c_str());
    // Each map line pairs a public identifier with a file, and lines starting with "#" are
    // comments. The identifier has a blank of its own, so the file name is what follows the last
    // blank. The file is found in the same ENTS directory.
    ASSERT_TRUE(TESTwriteFile(TESTjoin(ents, "MAP.TXT"), "# entity files\r\n-//TEST//ENTITIES Pub//EN pub.ent\r\n"));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(ents, "pub.ent"), "<!ENTITY x \"from the map\">"));
    make();
    // Must come before the document is read, because the entity is looked up while the subset is
    // being processed.
    TOKsetSearchContext(tok, dir.c_str(), nullptr, nullptr);
    std::string out = run("<!DOCTYPE a [<!ENTITY % pub PUBLIC \"-//TEST//ENTITIES Pub//EN\">%pub;]><a>&x;</a>");
    EXPECT_NE(out.find("1 A\n4 from the map\n2 A\n"), std::string::npos) << out;
    EXPECT_FALSE(TOKsetSearchContext(nullptr, "x", nullptr, nullptr));
    EXPECT_TRUE(_reported(6502));
}

// ---- Reserved names ------------------------------------------------------------------------

TEST(TokReserved, CodesAreExact)
{
    // Look-up is by exact spelling, so lower case gives 0. Code 59 is beyond the last name: one
    // call gives null for it, the other an empty text. A short buffer cuts the name, here to 5
    // characters and the NUL.
    TokReservedNames *r = _TOKnewReservedNames();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(_TOKgetReservedCode(r, "PCDATA"), 22);
    EXPECT_EQ(_TOKgetReservedCode(r, "CDATA"), 41);
    EXPECT_EQ(_TOKgetReservedCode(r, "(model)"), 58);
    EXPECT_EQ(_TOKgetReservedCode(r, "pcdata"), 0);
    char buf[16];
    EXPECT_STREQ(_TOKreservedNameText(r, 59, buf, sizeof buf), "");
    EXPECT_EQ(_TOKgetReservedName(r, 59), nullptr);
    EXPECT_STREQ(_TOKreservedNameText(r, 56, buf, 6), "(enum");
    _TOKfreeReservedNames(r);
}

// ---- Character data ----------------------------------------------------------------------------

TEST_F(TokFixture, RecordEndsInContent)
{
    make();
    // Trimming is switched off so that it cannot hide the rule under test: the record end right
    // after the start tag and the one right before the end tag are dropped, while the one between
    // x and y stays.
    TOKsetOption(tok, TOK_OPT_TRIM_LEAD, 0);
    TOKsetOption(tok, TOK_OPT_TRIM_TAIL, 0);
    std::string out = run("<!DOCTYPE a [<!ELEMENT a - - (#PCDATA|b)*>]><a>\r\nx\r\ny\r\n</a>");
    EXPECT_NE(out.find("\n1 A\n4 x\\ry\n2 A\n"), std::string::npos) << out;
    TOKdestroy(tok);
    tok = nullptr;
    make();
    TOKsetOption(tok, TOK_OPT_RE_SPACE, 1);
    EXPECT_EQ(run("<a>x\r\ny\r\n</a>"), "1 A\n4 x y\n2 A\n");
}

TEST_F(TokFixture, BlanksOfMixedContentBecomeOneSpace)
{
    // a allows text, so blanks between its children are data, unlike those in undeclared elements.
    // Trimming reduces the three blanks to one; without it all three come through.
    const char *dtd = "<!DOCTYPE a [<!ELEMENT a - - (#PCDATA|b)*><!ELEMENT b - - (#PCDATA)>]>";
    std::string out = run(std::string(dtd) + "<a><b>x</b>   <b>y</b></a>");
    EXPECT_NE(out.find("2 B\n4  \n1 B\n"), std::string::npos) << out;
    TOKdestroy(tok);
    tok = nullptr;
    make();
    TOKsetOption(tok, TOK_OPT_TRIM_LEAD, 0);
    TOKsetOption(tok, TOK_OPT_TRIM_TAIL, 0);
    out = run(std::string(dtd) + "<a><b>x</b>   <b>y</b></a>");
    EXPECT_NE(out.find("2 B\n4    \n1 B\n"), std::string::npos) << out;
}

TEST_F(TokFixture, SeparatorRunLongerThanTheBufferDoesNotEndTheDocument)
{
    // The 500 blanks do not fit the 64-byte text buffer and also give no event. The tokenizer must
    // go on to the next markup after them instead of returning an empty result.
    sizes[1] = 64;
    EXPECT_EQ(run("<a>" + std::string(500, ' ') + "<b>x</b></a>"), "1 A\n1 B\n4 x\n2 B\n2 A\n");
}

TEST_F(TokFixture, ProcessingInstructions)
{
    // Three forms: the QOR: prefix is taken off and gives its own pair of events, 27 and 28; a
    // plain instruction gives 25 and 26; one that starts with "@" gives no event.
    EXPECT_EQ(run("<a><?QOR:app text>x<?other>y<b><?@extra>z</a>"),
              "1 A\n27\n4 app text\n28\n4 x\n25\n4 other\n26\n4 y\n1 B\n4 z\n2 B\n2 A\n");
}

TEST_F(TokFixture, NullEndTags)
{
    make();
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    // The first slash ends the start tag of b and the second one ends the element, so "more" is
    // data of A.
    EXPECT_EQ(run("<a><b/text/more</a>"), "1 A\n1 B\n4 text\n2 B\n4 more\n2 A\n");
}

TEST_F(TokFixture, CdataElementContent)
{
    make();
    // The last argument decides about references: with 0 the content is taken as it stands, with 1
    // references are replaced but tags are not. The end tag of the element is recognised in both.
    TOKdeclareCdata(tok, "script", 0);
    TOKdeclareCdata(tok, "title", 1);
    EXPECT_EQ(run("<a><script>if (a<b) &x;</script><title>&#65;<b></title></a>"),
              "1 A\n1 SCRIPT\n4 if (a<b) &x;\n2 SCRIPT\n1 TITLE\n4 A<b>\n2 TITLE\n2 A\n");
}

// ---- Malformed input -------------------------------------------------------

// Each malformed document and the report it must give; "strict" clears the
// tolerance of "<>", "</>", unclosed tags and "/" in tags first.
TEST_F(TokFixture, MalformedInputGivesItsReport)
{
    // c is declared but is not in the content of a, which makes it a tag in the wrong place rather
    // than an unknown one.
    const std::string subset = "<!DOCTYPE a [<!ELEMENT a - - (b)*><!ELEMENT b - O (#PCDATA)>"
                               "<!ELEMENT c - - (#PCDATA)><!ATTLIST b kind (x|y) x>]>";
    // Longer than the 1024 bytes of the text and attribute buffers.
    const std::string big(1100, 'z');
    struct Case {
        const char *what;
        std::string text;
        int report;
        bool strict = false;
    } cases[] = {
        {"a start tag its parent's content does not allow", subset + "<a><c>x</c></a>", TOK_ERR_START_TAG_NOT_ALLOWED},
        {"a null-end-tag element ended by an end tag", "<a><b/x</a>", TOK_ERR_NET_ENDED_OTHERWISE},
        {"a start tag cut by the next tag", "<a x=1<b>y</b></a>", TOK_ERR_TAG_UNENDED, true},
        {"a slash inside a start tag", "<a x=1 / y>z</a>", TOK_ERR_SLASH_IN_START_TAG, true},
        {"a value without a name, no attributes declared", "<a>x<c q>y</c></a>", TOK_ERR_VALUE_NO_ATTRIBUTES},
        {"a value without a name that fits no group", subset + "<a><b z>y</a>", TOK_ERR_VALUE_FITS_NO_ATTRIBUTE},
        {"a marked section without keywords before ]", "<a><![ ]]>x</a>", TOK_ERR_MS_KEYWORD_DSC},
        {"a marked section keyword not followed by [", "<a><![ CDATA x]]>y</a>", TOK_ERR_MS_NO_DSO},
        {"a literal that leaves its entity", "<!DOCTYPE a [<!ENTITY % q '\"x'><!ENTITY e %q;\">]><a>b</a>",
         TOK_ERR_LITERAL_LEAVES_ENTITY},
        {"a literal longer than its buffer", "<!DOCTYPE a [<!ENTITY e \"" + big + "\">]><a>b</a>",
         TOK_ERR_LITERAL_TOO_LONG},
        {"a literal that does not end", "<!DOCTYPE a [<!ENTITY e \"abc", TOK_ERR_LITERAL_AT_END},
        {"a system identifier longer than its buffer", "<!DOCTYPE a SYSTEM \"" + big + "\"><a>b</a>",
         TOK_ERR_LITERAL_CUT},
        {"an entity text whose blanks must be squeezed", "<!DOCTYPE a [<!ENTITY e \"a" + std::string(1100, ' ') +
         "b\">]><a>b</a>", TOK_ERR_LITERAL_SEPS_REDUCED},
        {"a long declaration skipped", "<!DOCTYPE a [<!USEMAP m " + big + ">]><a>b</a>", TOK_ERR_MARKUP_SKIPPED},
        {"a group that does not end", "<!DOCTYPE a [<!ELEMENT a - - (b>]><a>b</a>", TOK_ERR_GROUP_UNENDED},
        {"text inside a comment declaration", "<a><!-- x -- text -- y -->b</a>", TOK_ERR_TEXT_IN_COMMENT_DECL},
        {"text between declarations", "<!DOCTYPE a [ text <!ELEMENT a - - ANY>]><a>b</a>",
         TOK_ERR_TEXT_BETWEEN_DECLS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOKdestroy(tok);
        tok = nullptr;
        make();
        if (c.strict) TOKsetOption(tok, TOK_OPT_TOLERANT, 0);
        // Cleared after make(), so that a report counts only if this case's document caused it.
        g_errors.clear();
        // run() is not used because it would demand that every one of these documents opens, while
        // here only the report matters.
        if (open(c.text)) events();
        std::string got;
        for (int n : g_errors) got += " " + std::to_string(n);
        EXPECT_TRUE(_reported(c.report)) << "reports:" << got;
    }
}

// ---- An exhausted heap -----------------------------------------------------

TEST_F(TokFixture, ExhaustedHeapFailsCleanlyAtEveryAllocation)
{
    // A document with a subset, entities, attributes and a marked section
    // reaches most of the tokenizer's allocations.
    std::string path = file("<!DOCTYPE a [<!ENTITY e \"text\"><!ELEMENT a - - ANY>"
                            "<!ATTLIST a id ID #IMPLIED><!NOTATION n SYSTEM \"n\">]>"
                            "<a id=x>&e;<![ CDATA [<b>]]><c/x/</a>");
    // Read once with a working heap, as the measure for every run below. It must not be empty, or
    // a run that gives nothing would pass as equal.
    const std::string expected = events_of(path);
    ASSERT_NE("", expected);
    // Each run uses a fresh tokenizer and frees it whatever happened. It counts as complete only
    // if the document opened and its events equal the expected ones, so a stream cut short by a
    // failed allocation is not taken for success.
    FAULTeachAllocation([&](int) {
        Tokenizer *t = TOKnew(sizes[0], sizes[1], sizes[2], sizes[3]);
        if (!t) return false;
        TOKsetOption(t, TOK_OPT_PATH, 0);
        bool ok = TOKopenDocument(t, path.c_str());
        std::string got = ok ? drain(t) : "";
        TOKdestroy(t);
        return ok && got == expected;
    });
}

} // namespace
