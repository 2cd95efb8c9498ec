// Queries against indexes written by the indexer: every operator of the
// language on a small book checked against a brute-force scan of its text,
// the parse trees of the grammar, the mended faults, wrap markers in a book
// past 32,768 words and a virtual document of three books.
#include "bookstore/qry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "bookstore/etnav.h"
#include "bookstore/idxw.h"
#include "bookstore/qryparse.h"
#include "query_conflicts.h"
#include "core/os.h"
#include "core/path.h"
#include "tests/bookstore/booktest.h"
#include "tests/bookstore/searchtest.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

const char *kOutline =
    "<BOOK><CHAP ID=c1><TITLE>Alpha beta</><P>The quick brown fox jumps over the lazy dog.</>"
    "<P TYPE=note>Quick thinking, brown-eyed girl!</></>"
    "<CHAP ID=c2 N=7><P>A lazy cat and a quick dog.</><SEC><P>deep fox text</></></>"
    "<CHAP ID=c3 N=12><P>caf\xe9 cafe quicker quickest</></></>";

class QryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sb.make(TESTscratchDir("qry"), "small", kOutline));
        words = SEARCHTESTwords(sb.book);
    }
    HitList *run(const std::string &q, int32_t *flags = nullptr)
    {
        int32_t f = 0;
        HitList *r = QRYrun(sb.index, q.c_str(), &f);
        if (flags) *flags = f;
        return r;
    }
    // Hits as (element, word) of a word query; element hits as (element, 0).
    std::set<std::pair<int64_t, int64_t>> hits(const std::string &q, int32_t *flags = nullptr)
    {
        HitList *r = run(q, flags);
        std::set<std::pair<int64_t, int64_t>> s;
        for (auto &h : SEARCHTESThits(r)) s.insert({h[0], h[1]});
        HITfree(r);
        return s;
    }
    std::set<std::pair<int64_t, int64_t>> oracle(const std::string &w)
    {
        std::set<std::pair<int64_t, int64_t>> s;
        for (auto &x : words)
            if (x.text == w) s.insert({x.node, x.word});
        return s;
    }
    Eid element(const char *name, int nth)
    {
        for (Eid e = 1; e <= sb.book->elementCount; e++)
            if (ETgetKind(sb.book, e) == ET_KIND_ELEMENT && strcasecmp(ETgetName(sb.book, e), name) == 0 && --nth == 0)
                return e;
        return 0;
    }
    std::set<std::pair<int64_t, int64_t>> inElement(const std::set<std::pair<int64_t, int64_t>> &s, Eid e)
    {
        std::set<std::pair<int64_t, int64_t>> out;
        for (auto &h : s)
            if (h.first >= e && h.first <= ETlastDescendant(sb.book, e)) out.insert(h);
        return out;
    }
    SearchBook sb;
    std::vector<SearchWord> words;
};

TEST_F(QryTest, WordsMatchTheTextScan)
{
    for (const char *w : {"quick", "lazy", "fox", "the", "brown", "deep", "alpha"}) {
        auto expect = oracle(w);
        ASSERT_FALSE(expect.empty()) << w;
        EXPECT_EQ(expect, hits(w)) << w;
        std::string upper = w;
        for (auto &c : upper) c = (char)toupper(c);
        EXPECT_EQ(expect, hits(upper)) << upper;
    }
    int32_t f = 0;
    EXPECT_TRUE(hits("zebra", &f).empty());
    EXPECT_TRUE(f & QRY_F_EMPTY);
}

TEST_F(QryTest, PhrasesPrefixesAndOr)
{
    HitList *r = run("\"quick brown\"");
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(1, r->count);
    auto q = *oracle("quick").begin();
    EXPECT_EQ(q.second, HITat(r->pages, 0).word);
    EXPECT_EQ(2, HITat(r->pages, 0).lenFlags & HIT_LENGTH_MASK);
    HITfree(r);
    // unquoted words append to the same phrase
    EXPECT_EQ(hits("\"quick brown fox\""), hits("quick brown fox"));
    EXPECT_EQ(1u, hits("quick brown fox").size());
    EXPECT_TRUE(hits("brown quick").empty());
    // placeholders stand for one word
    EXPECT_EQ(hits("\"quick brown\""), hits("\"quick * fox\""));

    auto prefix = oracle("quick");
    for (auto &h : oracle("quicker")) prefix.insert(h);
    for (auto &h : oracle("quickest")) prefix.insert(h);
    EXPECT_EQ(prefix, hits("quick*"));
    EXPECT_EQ(prefix, hits("\"qu?ck*\""));

    auto both = oracle("fox");
    for (auto &h : oracle("cat")) both.insert(h);
    EXPECT_EQ(both, hits("fox or cat"));
}

TEST_F(QryTest, AndUsesTheWordWindowAndNotNeedsALeftSide)
{
    // every hit of either side that has one of the other within 20 words
    std::set<std::pair<int64_t, int64_t>> expect;
    auto a = oracle("lazy"), b = oracle("cat");
    for (auto &x : a)
        for (auto &y : b)
            if (std::abs(x.second - y.second) <= 20) {
                expect.insert(x);
                expect.insert(y);
            }
    EXPECT_EQ(expect, hits("lazy and cat"));
    // "lazy and not cat": the lazy hits with no cat within 20 words
    std::set<std::pair<int64_t, int64_t>> far;
    for (auto &x : a) {
        bool near = false;
        for (auto &y : b) near = near || std::abs(x.second - y.second) <= 20;
        if (!near) far.insert(x);
    }
    EXPECT_EQ(far, hits("lazy and not cat"));
    int32_t f = 0;
    EXPECT_TRUE(hits("not fox", &f).empty());
    EXPECT_TRUE(f & QRY_F_SYNTAX);
}

TEST_F(QryTest, WithinOrders)
{
    // quick (word q) before fox (q + 2)
    EXPECT_EQ(1u, hits("quick within 2 words before fox").size());
    EXPECT_TRUE(hits("quick within 1 words before fox").empty());
    EXPECT_TRUE(hits("fox within 2 words before quick").empty());
    EXPECT_EQ(1u, hits("fox within 2 words after quick").size());
    EXPECT_EQ(1u, hits("fox within 2 words of quick").size());
}

TEST_F(QryTest, ElementsContainmentAndAttributes)
{
    Eid c1 = element("CHAP", 1), c2 = element("CHAP", 2), c3 = element("CHAP", 3), sec = element("SEC", 1);
    std::set<std::pair<int64_t, int64_t>> chaps = {{c1, 0}, {c2, 0}, {c3, 0}};
    EXPECT_EQ(chaps, hits("<chap>"));
    EXPECT_EQ(chaps, hits("<CHAP>"));
    HitList *r = run("<chap>");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(ETlastDescendant(sb.book, c1) - c1 + 1, HITat(r->pages, 0).lenFlags);
    HITfree(r);

    EXPECT_EQ(inElement(oracle("fox"), sec), hits("fox in <sec>"));
    EXPECT_EQ(inElement(oracle("fox"), c2), hits("fox inside <chap id=c2>"));
    std::set<std::pair<int64_t, int64_t>> withFox = {{c1, 0}, {c2, 0}};
    EXPECT_EQ(withFox, hits("<chap> cont fox"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c3, 0}}), hits("<chap> not containing fox"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c2, 0}}), hits("<chap id=c2>"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c2, 0}}), hits("<chap> with id=c2"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c1, 0}}), hits("<chap n null>"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c3, 0}}), hits("<chap n > 7>"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c2, 0}, {c3, 0}}), hits("<chap n >= 7>"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c1, 0}, {c2, 0}}), hits("<chap id=(c1 or c2)>"));
    // any element with the attribute
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c2, 0}}), hits("<id=c2>"));
    // direct containment: the P elements whose parent is a CHAP (not the one in SEC)
    std::set<std::pair<int64_t, int64_t>> direct;
    for (Eid e = 1; e <= sb.book->elementCount; e++)
        if (ETgetKind(sb.book, e) == ET_KIND_ELEMENT && strcasecmp(ETgetName(sb.book, e), "P") == 0 &&
            strcasecmp(ETgetName(sb.book, ETparent(sb.book, e)), "CHAP") == 0)
            direct.insert({e, 0});
    EXPECT_EQ(4u, direct.size());
    EXPECT_EQ(direct, hits("<p> directly in <chap>"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{sec, 0}}), hits("<sec> directly containing <p>"));
    int32_t f = 0;
    EXPECT_TRUE(hits("<p> in fox", &f).empty());
    EXPECT_TRUE(f & QRY_F_SYNTAX);
    EXPECT_TRUE(f & QRY_F_IN_KIND);
}

TEST_F(QryTest, PunctuationAndAccents)
{
    // "brown-eyed" holds the punctuation "-" after "brown"
    auto brown = oracle("brown");
    HitList *r = run("brown-");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, r->count);
    EXPECT_TRUE(HITat(r->pages, 0).lenFlags & HIT_F_PUNCT_AFTER);
    HITfree(r);
    // an unaccented word finds its accented variants; the accented one only itself
    auto cafe = oracle("cafe");
    for (auto &h : oracle("caf\xe9")) cafe.insert(h);
    EXPECT_EQ(cafe, hits("cafe"));
    EXPECT_EQ(oracle("caf\xe9"), hits("caf\xe9"));
    IDXsetAccentOptions(sb.index, 1, 1);
    EXPECT_EQ(oracle("cafe"), hits("cafe"));
    IDXsetAccentOptions(sb.index, 0, 0);
    EXPECT_EQ(cafe, hits("caf\xe9"));
}

TEST_F(QryTest, ElementsHoldingTwoTermsApartInThem)
{
    Eid c1 = element("CHAP", 1), c2 = element("CHAP", 2);
    std::set<std::pair<int64_t, int64_t>> one = {{c1, 0}}, two = {{c2, 0}};
    EXPECT_EQ(two, hits("(<chap> cont lazy) cont deep")); // in two paragraphs, one inside a SEC
    EXPECT_EQ(two, hits("(<chap> cont deep) cont cat"));
    EXPECT_EQ(one, hits("(<chap> cont alpha) cont thinking"));
    EXPECT_EQ((std::set<std::pair<int64_t, int64_t>>{{c1, 0}, {c2, 0}}), hits("(<chap> cont quick) cont (dog or fox)"));
    EXPECT_TRUE(hits("(<chap> cont alpha) cont deep").empty());
    EXPECT_TRUE(hits("(<p> cont lazy) cont deep").empty());
    EXPECT_EQ(hits("<p> cont cat"), hits("(<p> cont lazy) cont cat"));
    // the other forms keep their own walk
    EXPECT_EQ(hits("<chap> cont lazy"), hits("(<chap> cont lazy) not cont zebra"));
    EXPECT_EQ(one, hits("(<chap> cont quick) not cont cat"));
}

TEST_F(QryTest, EmptyBlankAndBadQueries)
{
    int32_t f = 0;
    EXPECT_EQ(nullptr, run("", &f));
    EXPECT_EQ(QRY_F_EMPTY, f);
    EXPECT_EQ(nullptr, run("   ", &f));
    EXPECT_TRUE(f & QRY_F_SYNTAX);
    for (const char *q : {"fox ... dog", "fox with dog", "fox or <p>", "<p> in fox", "(fox", "fox)", "and"}) {
        EXPECT_EQ(nullptr, run(q, &f)) << q;
        EXPECT_TRUE(f & QRY_F_SYNTAX) << q;
    }
}

TEST_F(QryTest, BranchFlagsStayInTheirBranch)
{
    // a missing word on one side of "or" does not turn the other side's "and" into a pass-through
    auto fox = hits("fox");
    EXPECT_TRUE(hits("fox and zebra").empty());
    EXPECT_EQ(fox, hits("zebra or fox"));
    EXPECT_EQ(hits("lazy and cat"), hits("(lazy and cat) or zebra"));
}

void cancelAtOnce(Index *index, void *data)
{
    ++*(int *)data;
    IDXcancel(index);
}

TEST_F(QryTest, CancelledQueriesGiveOnlyTheCancelFlag)
{
    int calls = 0;
    IDXsetProgressCallback(sb.index, cancelAtOnce, &calls);
    int32_t f = 0;
    EXPECT_EQ(nullptr, run("quick or lazy", &f));
    EXPECT_EQ(QRY_F_CANCELLED, f);
    EXPECT_GT(calls, 0);
    IDXsetProgressCallback(sb.index, nullptr, nullptr);
    HitList *r = run("quick or lazy", &f); // the next query starts uncancelled
    EXPECT_NE(nullptr, r);
    HITfree(r);
}

// A query whose allocations are refused one by one reports no memory and gives
// back every block it took (parse tree, hit pages, postings), whatever the
// operator; the run that meets no refusal gives the full result.
TEST_F(QryTest, RefusedAllocationsLeakNothing)
{
    for (const char *q : {"quick brown fox", "quick*", "fox or cat", "lazy and dog", "quick within 2 words before fox",
                          "(<p> cont quick) cont dog", "<p type=note> cont quick", "<chap> not containing fox",
                          "\"qu?ck*\" or lazy", "fox in <chap id=c2>", "<chap n >= 7>"}) {
        auto expect = hits(q); // opens what the index opens on first use
        EXPECT_FALSE(expect.empty()) << q;
        HITreleaseKeptPages();
        int runs = FAULTeachAllocation([&](int failAt) {
            int32_t f = 0;
            HitList *r = QRYrun(sb.index, q, &f);
            bool refused = OSallocsRefused() > 0;
            std::set<std::pair<int64_t, int64_t>> got;
            for (auto &h : SEARCHTESThits(r)) got.insert({h[0], h[1]});
            // a refusal either did no harm or says so: never fewer hits as if
            // the words were not there
            if (!refused || !(f & QRY_F_NOMEM)) {
                EXPECT_EQ(expect, got) << q << ", refused from " << failAt;
            }
            bool ok = r != nullptr || expect.empty();
            HITfree(r);
            HITreleaseKeptPages();
            return ok;
        });
        EXPECT_GT(runs, 0) << q;
    }
}

TEST_F(QryTest, MergeChecksKindsAndKeepsItsInputs)
{
    int32_t f = 0;
    HitList *words = run("fox"), *chap = run("<chap id=c2>"), *secs = run("<sec>");
    ASSERT_TRUE(words && chap && secs);
    int32_t wc = words->count, cc = chap->count;
    HitList *r = QRYmerge(sb.index, words, chap, 0, &f, false);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(inElement(oracle("fox"), element("CHAP", 2)).size(), (size_t)r->count);
    HITfree(r);
    EXPECT_EQ(wc, words->count); // the operands are left as they were
    EXPECT_EQ(cc, chap->count);
    EXPECT_EQ(0, HITat(chap->pages, 0).word);
    r = QRYmerge(sb.index, chap, words, 2, &f, false);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, r->count);
    EXPECT_EQ(ETlastDescendant(sb.book, element("CHAP", 2)) - element("CHAP", 2) + 1, HITat(r->pages, 0).lenFlags);
    HITfree(r);
    EXPECT_EQ(nullptr, QRYmerge(sb.index, chap, words, 0, &f, false));
    EXPECT_EQ(QRY_F_SYNTAX, f);
    EXPECT_EQ(nullptr, QRYmerge(sb.index, words, chap, 4, &f, false));
    EXPECT_EQ(QRY_F_SYNTAX, f);
    EXPECT_EQ(nullptr, QRYmerge(sb.index, nullptr, chap, 4, &f, false));
    EXPECT_EQ(QRY_F_EMPTY, f);
    r = QRYmerge(sb.index, chap, secs, 4, &f, false);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, r->count);
    HITfree(r);
    HITfree(words);
    HITfree(chap);
    HITfree(secs);
    uint32_t els[] = {element("CHAP", 1), element("SEC", 1)};
    r = QRYnewFromElements(sb.index, 2, els, nullptr, nullptr);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(ETlastDescendant(sb.book, els[0]) - els[0] + 1, HITat(r->pages, 0).lenFlags);
    EXPECT_EQ(HIT_SPAN_UNKNOWN, r->span);
    HITfree(r);
}

TEST(QryParse, TreesFollowTheGrammar)
{
    QRYloadKeywords(nullptr);
    struct {
        const char *query;
        const char *tree;
    } cases[] = {
        {"a b c", "(phrase a b c)"},
        {"\"a b c\"", "(phrase a b c)"},
        {"a or b and c", "(or (phrase a) (and (phrase b) (phrase c)))"},
        {"a and b or c", "(or (and (phrase a) (phrase b)) (phrase c))"},
        {"a INSIDE <x> in <y>", "(in (phrase a) (in (elem x) (elem y)))"},
        {"a within 2 words of b and c", "(within 2 of (phrase a) (and (phrase b) (phrase c)))"},
        {"a within 2 words of b in <c>", "(in (within 2 of (phrase a) (phrase b)) (elem c))"},
        {"a in <b> within 2 words of c", nullptr},
        {"<x z=w>", "(elem x (attr z = (phrase w)))"},
        {"<z=w>", "(elem * (attr z = (phrase w)))"},
        {"<x z not null>", "(elem x (attr z not null))"},
        {"<>", "(elem *)"},
        {"<x a=1 b=2>", "(eand* (elem x (attr a = (phrase 1))) (elem x (attr b = (phrase 2))))"},
        {"<x a=(1 or 2)>", "(or (elem x (attr a = (phrase 1))) (elem x (attr a = (phrase 2))))"},
        {"<x a=(1 or 2 or 3)>", nullptr},
        {"<x a=((1 or 2) or 3)>",
         "(or (or (elem x (attr a = (phrase 1))) (elem x (attr a = (phrase 2)))) (elem x (attr a = (phrase 3))))"},
        {"x* y", "(phrase x* y)"},
        {"\"x* y\"", "(phrase x* y)"},
        {"a-b", "(phrase a|- b)"},
        {"a within 3x words of b", "(within 3 of (phrase a) (phrase b))"},
        {"a within xx words of b", "(within 0 of (phrase a) (phrase b))"},
        {"(a or b) in <c>", "(or (in (phrase a) (elem c)) (in (phrase b) (elem c)))"},
        {"<c> cont (a or b)", "(or (cont (elem c) (phrase a)) (cont (elem c) (phrase b)))"},
        {"<c> cont (a and b)", "(cont (cont (elem c) (phrase a)) (phrase b))"},
        {"<c> cont not a", "(not-cont (elem c) (phrase a))"},
    };
    char buf[512];
    for (auto &c : cases) {
        int32_t flags = 0;
        bool el = false;
        QryNode *n = QRYparse(c.query, &flags, &el);
        if (!c.tree) {
            EXPECT_EQ(nullptr, n) << c.query << " -> " << QRYformatTree(n, buf, sizeof buf);
            continue;
        }
        ASSERT_NE(nullptr, n) << c.query;
        EXPECT_STREQ(c.tree, QRYformatTree(n, buf, sizeof buf)) << c.query;
    }
    // 21 quoted words are too many for one phrase
    std::string many = "\"";
    for (int i = 0; i < 21; i++) many += "w ";
    EXPECT_EQ(nullptr, QRYparse((many + "\"").c_str(), nullptr, nullptr));
    QRYfreeNodePool();
    QRYreleaseKeywords();
}

// Every field of a tree, shared subtrees written out again.
static void _dumpTree(const QryNode *n, std::string &out)
{
    if (!n) {
        out += "-";
        return;
    }
    char head[160];
    snprintf(head, sizeof head, "[%d %d %d %d %d %d %d %d %d ", n->type, n->kind, n->split, n->uses, n->negate, n->op,
             n->distance, n->unit, n->count);
    out += head;
    out += n->name ? n->name : "~";
    for (int i = 0; i < n->count && i < QRY_PHRASE_MAX; i++)
        for (const char *t : {n->word[i], n->before[i], n->after[i]}) out += std::string(" ") + (t ? t : "~");
    for (const QryNode *c : {n->tests, n->value, n->left, n->right}) out += " ", _dumpTree(c, out);
    out += "]";
}

// Phrases alone and "<name> cont phrase" are built without the parser's
// tables; for those and for thousands of queries of other shapes made of the
// same pieces, QRYparse gives the parser's tree, flags and kind exactly.
TEST(QryParse, ShortcutBuildsWhatTheParserBuilds)
{
    QRYloadKeywords(nullptr);
    static const char *pieces[] = {"a",      "Word",   "\"two words\"", "\"x*\"", "x*",     "*",   "?y",  ".",
                                   "-",      "a-b",    "<",             ">",      "<title>", "<p>", "cont", "CONTAINING",
                                   "in",     "and",    "or",            "not",    "(",      ")",   "=",   "...",
                                   "\"",     "'",      "within",        "2",      "words",  "of",  "<x a=1>", "null",
                                   "<in>",   "\"or\"", "caf\xe9",       "[ab]c",  "   "};
    const int kinds = sizeof pieces / sizeof *pieces;
    std::vector<std::string> queries = {"zlib", "\"zlib\"", "\"file descriptor\"", "<title> cont \"options\"",
                                        "<TITLE> cont options", "<title> cont", "<title>", "<title> cont a or b",
                                        "<p> cont not a", "<title> cont (a)", "<title.x> cont a", "lic*", "\"\"",
                                        "<a b=c> cont d", "a <title> cont b", "<title> <p> cont b"};
    std::string many = "\"";
    for (int i = 0; i < 21; i++) many += "w ";
    queries.push_back(many + "\"");
    queries.push_back("<t> cont " + many + "\"");
    uint32_t seed = 4242;
    for (int q = 0; q < 6000; q++) {
        std::string text;
        int n = 1 + (int)((seed = seed * 1103515245u + 12345u) >> 16) % 6;
        for (int k = 0; k < n; k++) {
            seed = seed * 1103515245u + 12345u;
            if (k && (seed & 0x10000)) text += " ";
            text += pieces[(seed >> 17) % kinds];
        }
        queries.push_back(text);
    }
    int built = 0;
    for (const std::string &q : queries) {
        std::string tree[2];
        int32_t flags[2] = {0x40000, 0x40000};
        bool el[2] = {false, false};
        for (int way = 0; way < 2; way++) {
            QRYsetParseShortcut(way == 0);
            QryNode *n = QRYparse(q.c_str(), &flags[way], &el[way]);
            _dumpTree(n, tree[way]);
        }
        EXPECT_EQ(tree[1], tree[0]) << q;
        EXPECT_EQ(flags[1], flags[0]) << q;
        EXPECT_EQ(el[1], el[0]) << q;
        built += tree[0] != "-";
    }
    EXPECT_GT(built, 1000);
    QRYsetParseShortcut(true);
    QRYfreeNodePool();
    QRYreleaseKeywords();
}

TEST(QryParse, KeywordsFromQueryTxt)
{
    std::string data = TESTscratchDir("qrykw");
    std::string cfg = TESTjoin(TESTjoin(data, "CONFIG"), OSlocale());
    OSmakeDirs(cfg.c_str());
    ASSERT_TRUE(TESTwriteFile(TESTjoin(cfg, "QUERY.TXT"), "5 drin\n"));
    QRYloadKeywords(data.c_str());
    EXPECT_EQ(QRY_TOK_IN, QRYkeyword("DRIN"));
    EXPECT_EQ(0, QRYkeyword("inside"));
    EXPECT_EQ(QRY_TOK_OR, QRYkeyword("Or"));
    QRYreleaseKeywords();
    QRYloadKeywords(nullptr);
    for (const char *w : {"in", "inside", "Inside", "INSIDE"}) EXPECT_EQ(QRY_TOK_IN, QRYkeyword(w)) << w;
    QRYreleaseKeywords();
}

static bool _laterCleanupRan;
static void _laterCleanup(void) { _laterCleanupRan = true; }

// The parser's pool is given back after every query and made anew by the next
// big one; its exit clean-up must still take one slot, leaving room for others.
TEST(QryParse, ManyBigQueriesLeaveRoomForOtherExitCleanups)
{
    std::string big;
    for (int i = 0; i < 400; i++) big += (i ? " or w" : "w") + std::to_string(i);
    for (int round = 0; round < 30; round++) {
        int32_t flags = 0;
        bool el = false;
        ASSERT_NE(nullptr, QRYparse(big.c_str(), &flags, &el)) << round;
        QRYfreeNodePool();
    }
    _laterCleanupRan = false;
    OSatExit(_laterCleanup);
    OSrunAtExit();
    EXPECT_TRUE(_laterCleanupRan);
    QRYreleaseKeywords();
}

TEST(QryParse, BisonConflictCountsAreThoseOfTheGrammar)
{
    // A change of the grammar that changes how its conflicts resolve must be noticed here.
    EXPECT_EQ(39, QRY_BISON_SR);
    EXPECT_EQ(25, QRY_BISON_RR);
}

} // namespace

class QryBig : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new std::string(TESTscratchDir("qrybig"));
        std::string s = "<BOOK>";
        uint32_t seed = 7;
        static const char *vocab[] = {"alpha", "beta", "gamma", "delta", "omega", "kappa", "sigma", "tau",
                                      "rho", "phi", "chi", "psi", "zeta", "eta", "theta", "iota", "lambda",
                                      "mu", "nu", "xi", "omicron", "pi", "upsilon"};
        int n = 0;
        while (n < 72000) {
            s += "<SEC>";
            for (int p = 0; p < 20 && n < 72000; p++) {
                s += "<P>";
                for (int i = 0; i < 150 && n < 72000; i++, n++) {
                    seed = seed * 1103515245u + 12345u;
                    uint32_t r = seed >> 8;
                    s += r % 997 == 0 ? "rare" : vocab[r % 23];
                    s += r % 13 == 0 ? ". " : " ";
                }
                s += "</>";
            }
            s += "</>";
        }
        s += "</>";
        ASSERT_TRUE(BOOKTESTwrite(*db, "big", s));
        ASSERT_TRUE(IDXWbuildBook(db->c_str(), "big"));
    }
    static void TearDownTestSuite() { delete db; }
    void SetUp() override
    {
        ASSERT_TRUE(sb.open(*db, "big"));
        words = SEARCHTESTwords(sb.book);
    }
    std::set<std::pair<int64_t, int64_t>> oracle(const std::string &w)
    {
        std::set<std::pair<int64_t, int64_t>> s;
        for (auto &x : words)
            if (x.text == w) s.insert({x.node, x.word});
        return s;
    }
    std::set<std::pair<int64_t, int64_t>> hits(const std::string &q)
    {
        int32_t f = 0;
        HitList *r = QRYrun(sb.index, q.c_str(), &f);
        std::set<std::pair<int64_t, int64_t>> s;
        for (auto &h : SEARCHTESThits(r)) s.insert({h[0], h[1]});
        HITfree(r);
        return s;
    }
    static std::string *db;
    SearchBook sb;
    std::vector<SearchWord> words;
};
std::string *QryBig::db;

TEST_F(QryBig, WordNumbersSurviveTheWraps)
{
    ASSERT_GT(words.size(), 70000u);
    EXPECT_GT(words.back().word, 2 * 32768);
    for (const char *w : {"rare", "alpha", "omicron", "upsilon"}) EXPECT_EQ(oracle(w), hits(w)) << w;
    // every two-word phrase that the text holds is found at its first word
    std::set<std::pair<int64_t, int64_t>> expect;
    for (size_t i = 0; i + 1 < words.size(); i++)
        if (words[i].text == "rare" && words[i + 1].text == "alpha") expect.insert({words[i].node, words[i].word});
    EXPECT_EQ(expect, hits("rare alpha"));
    // rare within 3 words before pi
    std::set<std::pair<int64_t, int64_t>> near;
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i].text != "rare") continue;
        for (size_t j = i + 1; j < words.size() && words[j].word - words[i].word <= 3; j++)
            if (words[j].text == "pi") near.insert({words[i].node, words[i].word});
    }
    EXPECT_EQ(near, hits("rare within 3 words before pi"));
}

TEST_F(QryBig, PrefixAndContainmentAgreeWithTheScan)
{
    std::set<std::pair<int64_t, int64_t>> expect;
    for (auto &x : words)
        if (x.text.rfind("om", 0) == 0) expect.insert({x.node, x.word});
    EXPECT_EQ(expect, hits("om*"));
    // rare inside the third SEC
    Eid sec = 0;
    int nth = 3;
    for (Eid e = 1; e <= sb.book->elementCount && !sec; e++)
        if (ETgetKind(sb.book, e) == ET_KIND_ELEMENT && strcmp(ETgetName(sb.book, e), "SEC") == 0 && --nth == 0) sec = e;
    ASSERT_NE(0u, sec);
    std::set<std::pair<int64_t, int64_t>> secs;
    for (Eid e = 1; e <= sb.book->elementCount; e++)
        if (ETgetKind(sb.book, e) == ET_KIND_ELEMENT && strcmp(ETgetName(sb.book, e), "SEC") == 0) {
            bool any = false;
            for (auto &h : oracle("rare")) any = any || (h.first >= e && h.first <= ETlastDescendant(sb.book, e));
            if (any) secs.insert({e, 0});
        }
    EXPECT_EQ(secs, hits("<sec> cont rare"));
}

// Containment walks the inner hits when they are few and the elements when
// they are few; both give the elements that hold a hit.
TEST_F(QryBig, ContainmentFromEitherSide)
{
    for (const char *name : {"SEC", "P"})
        for (const char *w : {"rare", "alpha", "omega"}) {
            auto inner = oracle(w);
            std::set<std::pair<int64_t, int64_t>> expect;
            for (Eid e = 1; e <= sb.book->elementCount; e++) {
                if (ETgetKind(sb.book, e) != ET_KIND_ELEMENT || strcmp(ETgetName(sb.book, e), name) != 0) continue;
                auto at = inner.lower_bound({e, 0});
                if (at != inner.end() && at->first <= ETlastDescendant(sb.book, e)) expect.insert({e, 0});
            }
            EXPECT_EQ(expect, hits(std::string("<") + name + "> cont " + w)) << name << " " << w;
        }
}

// An element holding two terms holds a hit of each, wherever they lie in it:
// the same as the elements holding the one met with those holding the other.
TEST_F(QryBig, ElementsHoldingTwoTerms)
{
    for (const char *name : {"SEC", "P"})
        for (auto [a, b] : std::vector<std::pair<const char *, const char *>>{
                 {"rare", "alpha"}, {"alpha", "rare"}, {"rare", "rare"}, {"omega", "alpha"}, {"rare", "om*"}}) {
            auto holdA = hits(std::string("<") + name + "> cont " + a);
            auto holdB = hits(std::string("<") + name + "> cont " + b);
            std::set<std::pair<int64_t, int64_t>> both;
            for (auto &e : holdA)
                if (holdB.count(e)) both.insert(e);
            ASSERT_FALSE(both.empty()) << name << " " << a << " " << b;
            EXPECT_EQ(both, hits(std::string("(<") + name + "> cont " + a + ") cont " + b)) << name << " " << a << " " << b;
        }
}

// Elements holding plain words are found from the words' records read but not
// decoded: the same elements, sizes and span as from the decoded hits (a
// pattern matching the word alone is decoded), past the wraps, from either side.
TEST_F(QryBig, ElementsHoldingWordsFromUndecodedRecords)
{
    auto same = [&](const std::string &q, const std::string &decoded, bool some = true) {
        int32_t f = 0, g = 0;
        HitList *r = QRYrun(sb.index, q.c_str(), &f), *d = QRYrun(sb.index, decoded.c_str(), &g);
        EXPECT_EQ(SEARCHTESThits(d), SEARCHTESThits(r)) << q;
        EXPECT_EQ(d ? d->span : -1, r ? r->span : -1) << q;
        EXPECT_EQ(g, f) << q;
        EXPECT_TRUE(!some || (r && r->count > 0)) << q;
        HITfree(r);
        HITfree(d);
    };
    auto orSelf = [](const char *w) { return std::string(w) + "*"; };
    for (const char *name : {"SEC", "P"}) {
        std::string e = std::string("<") + name + ">";
        for (const char *w : {"rare", "alpha", "omega", "upsilon"})
            same(e + " cont " + w, e + " cont " + orSelf(w));
        for (auto [a, b] : std::vector<std::pair<const char *, const char *>>{
                 {"rare", "alpha"}, {"alpha", "rare"}, {"rare", "rare"}, {"omega", "alpha"}, {"upsilon", "omega"}})
        {
            same("(" + e + " cont " + a + ") cont " + b, "(" + e + " cont " + orSelf(a) + ") cont " + orSelf(b));
            same("(" + e + " cont " + a + ") not cont " + b,
                 "(" + e + " cont " + orSelf(a) + ") not cont " + orSelf(b), strcmp(b, "rare") == 0 && strcmp(a, "rare") != 0);
        }
    }
}

TEST(QryVirtual, ThreeBooksInTheVirtualNumbering)
{
    std::string db = TESTscratchDir("qryvdoc");
    const char *outlines[] = {"<B><P>fox one</></>", "<B><P>no match</><P>fox fox two</></>", "<B><S><P>fox</></></>"};
    const char *names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(BOOKTESTwrite(db, names[i], outlines[i]));
        ASSERT_TRUE(IDXWbuildBook(db.c_str(), names[i]));
    }
    std::string dir = TESTjoin(TESTjoin(db, "BOOKS"), "v");
    OSmakeDirs(dir.c_str());
    ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "v.VDD"), "<VDOC>\n<SUBDOC name=a>\n<SUBDOC name=b>\n<SUBDOC name=c>\n</VDOC>\n"));
    SearchBook sb;
    ASSERT_TRUE(sb.open(db, "v"));
    ASSERT_EQ(IDX_MODE_SET, sb.index->mode);
    int32_t f = 0;
    HitList *r = QRYrun(sb.index, "fox", &f);
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(4, r->count);
    // every hit names a text node of the virtual document holding "fox"
    uint32_t last = 0;
    for (auto &h : SEARCHTESThits(r)) {
        EXPECT_GE((uint32_t)h[0], last);
        last = (uint32_t)h[0];
        const char *t = ETgetText(sb.book, (Eid)h[0]);
        ASSERT_NE(nullptr, t);
        EXPECT_NE(nullptr, strstr(t, "fox"));
    }
    HITfree(r);
    r = QRYrun(sb.index, "<p> cont fox", &f);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(3, r->count);
    for (auto &h : SEARCHTESThits(r)) EXPECT_STREQ("P", ETgetName(sb.book, (Eid)h[0]));
    HITfree(r);
}

TEST(QryLong, LongRecordsAreReadWhole)
{
    // 40,000 occurrences make a record of about 200 KB, read past the block cache
    std::string db = TESTscratchDir("qrylong"), s = "<B>";
    for (int p = 0; p < 100; p++) {
        s += "<P>";
        for (int i = 0; i < 400; i++) s += i % 100 == 99 ? "y " : "x ";
        s += "</>";
    }
    s += "</>";
    ASSERT_TRUE(BOOKTESTwrite(db, "long", s));
    ASSERT_TRUE(IDXWbuildBook(db.c_str(), "long"));
    SearchBook sb;
    ASSERT_TRUE(sb.open(db, "long"));
    int32_t f = 0;
    HitList *r = QRYrun(sb.index, "x", &f);
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(39600, r->count);
    auto words = SEARCHTESTwords(sb.book);
    size_t k = 0;
    for (auto &w : words) {
        if (w.text != "x") continue;
        ASSERT_EQ(w.word, +HITat(r->pages, (int64_t)k).word) << k;
        ASSERT_EQ(w.node, +HITat(r->pages, (int64_t)k).element) << k;
        k++;
    }
    HITfree(r);
    int32_t pairs = 0;
    for (size_t i = 0; i + 1 < words.size(); i++) pairs += words[i].text == "y" && words[i + 1].text == "x";
    r = QRYrun(sb.index, "y x", &f);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(pairs, r->count);
    HITfree(r);
}

TEST(QryAttributeValues, ValuesWithPunctuationAndBlanksMatchWhole)
{
    // each value of the table on an element of its own, with near misses
    // that share its first word
    const char *values[] = {"Types.html", "33%",          "docs/intro.sgm", "http://example.org/a#top",
                            "my-file.txt", "two words here", "Types",         "33"};
    std::string db = TESTscratchDir("qryattr"), s = "<B>";
    for (const char *v : values) s += std::string("<A HREF=\"") + v + "\">x</>";
    s += "</>";
    SearchBook sb;
    ASSERT_TRUE(sb.make(db, "attr", s));
    std::vector<Eid> as;
    for (Eid e = 1; e <= sb.book->elementCount; e++)
        if (ETgetKind(sb.book, e) == ET_KIND_ELEMENT && strcasecmp(ETgetName(sb.book, e), "A") == 0) as.push_back(e);
    ASSERT_EQ(8u, as.size());
    auto elements = [&](const std::string &q) {
        int32_t f = 0;
        HitList *r = QRYrun(sb.index, q.c_str(), &f);
        std::vector<int> got;
        for (auto &h : SEARCHTESThits(r))
            got.push_back((int)(std::find(as.begin(), as.end(), (Eid)h[0]) - as.begin()));
        HITfree(r);
        return got;
    };
    const struct {
        const char *query;
        std::vector<int> want;
    } cases[] = {
        {"<a href=\"Types.html\">", {0}},
        {"<a href='33%'>", {1}},
        {"<a href=\"docs/intro.sgm\">", {2}},
        {"<a href=\"http://example.org/a#top\">", {3}},
        {"<a href=\"my-file.txt\">", {4}},
        {"<a href=\"two words here\">", {5}},
        {"<href=\"Types.html\">", {0}},
        {"<a href=Types>", {6}},
        {"<a href=\"33\">", {7}},
        {"<a href=(\"Types.html\" or \"33%\")>", {0, 1}},
        {"<a href not = \"Types.html\">", {1, 2, 3, 4, 5, 6, 7}},
        {"<a href=\"my-file.txt\"> cont x", {4}},
        {"<a href=\"*.html\">", {0}},
        {"<a href=\"Types.htm\">", {}},
        {"<a href=\"two words\">", {}},
    };
    for (auto &c : cases) EXPECT_EQ(c.want, elements(c.query)) << c.query;
}

// A list of count hits at distinct random words below range (seven words an
// element), each of the length given.
static HitList *_randomWords(const std::function<uint32_t()> &next, int count, int range,
                             const std::function<uint16_t()> &length)
{
    std::set<int32_t> words;
    while ((int)words.size() < count) words.insert((int32_t)(next() % (uint32_t)range));
    HitList *l = HITnew(nullptr);
    l->pages = HITnewPages((int64_t)words.size());
    l->count = (int32_t)words.size();
    int32_t i = 0;
    for (int32_t w : words) HITat(l->pages, i++) = Hit{(uint32_t)(w / 7 + 1), w, length()};
    return l;
}

// The phrase step skips through its longer list; on dense random word lists,
// with shared positions and repeated targets, it keeps exactly the hits the
// stepwise distance walk keeps.
TEST(QryFollowing, KeepsWhatTheDistanceWalkKeeps)
{
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    auto list = [&](int count, int range) { return _randomWords(next, count, range, [] { return (uint16_t)1; }); };
    auto words = [](HitList *l) {
        std::vector<int32_t> v;
        for (int32_t i = 0; l && i < l->count; i++) v.push_back(+HITat(l->pages, i).word);
        return v;
    };
    const struct {
        int na, nb, range;
    } shapes[] = {{5, 5, 20}, {40, 40, 60}, {3, 5000, 6000}, {5000, 3, 6000}, {2000, 2000, 4000}, {1, 1, 3}};
    for (auto &s : shapes)
        for (int32_t n = 1; n <= 3; n++)
            for (int round = 0; round < 20; round++) {
                HitList *a = list(s.na, s.range), *b = list(s.nb, s.range);
                HitList *a2 = HITcopy(a), *b2 = HITcopy(b);
                int32_t f1 = 0, f2 = 0;
                HitList *walk = QRYnear(nullptr, &f1, a, b, n, QRY_EXACT, 0, true, false);
                HitList *skip = QRYfollowing(nullptr, &f2, a2, b2, n);
                ASSERT_EQ(words(walk), words(skip)) << s.na << " " << s.nb << " " << n << " " << round;
                EXPECT_EQ(f1 & QRY_F_EMPTY, f2 & QRY_F_EMPTY);
                HITfree(walk);
                HITfree(skip);
            }
}

// Within n either way (the walk of "within ... of" and of "and") jumps over
// runs of hits too far from the other list's cursor; on random lists with
// hits of several lengths, shared positions and skewed sizes it keeps exactly
// the hits the one-step walk keeps.
TEST(QryNear, SkippingKeepsWhatTheStepwiseWalkKeeps)
{
    uint32_t seed = 777;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    static const uint16_t lengths[] = {1, 1, 1, 1, 2, 3, 7, 40, 0}; // 0: an element of unknown size
    auto list = [&](int count, int range, bool varied) {
        return _randomWords(next, count, range, [&] { return varied ? lengths[next() % 9] : (uint16_t)1; });
    };
    auto stepwise = [](HitList *a, HitList *b, int32_t n) {
        std::vector<int32_t> kept;
        int32_t i = 0, j = 0;
        while (i < a->count && j < b->count) {
            const Hit &x = HITat(a->pages, i);
            int32_t r = QRYcompareDistance(&x, &HITat(b->pages, j), n, QRY_OF, 0);
            if (r == 2) {
                j++;
                continue;
            }
            if (r == 0 || (r == 3 && j + 1 < b->count && QRYcompareDistance(&x, &HITat(b->pages, j + 1), n, QRY_OF, 0) == 0))
                kept.push_back(+x.word);
            i++;
        }
        return kept;
    };
    const struct {
        int na, nb, range;
    } shapes[] = {{70, 70, 300}, {100, 5000, 100000}, {5000, 100, 100000}, {3000, 3000, 9000}, {2000, 2000, 400000}};
    for (auto &s : shapes)
        for (int32_t n : {0, 1, 3, 19})
            for (int round = 0; round < 20; round++) {
                HitList *a = list(s.na, s.range, round % 3 != 0), *b = list(s.nb, s.range, round % 2 == 0);
                std::vector<int32_t> want = stepwise(a, b, n), got;
                int32_t f = 0;
                HitList *r = QRYnear(nullptr, &f, a, b, n, QRY_OF, 0, true, false);
                for (int32_t i = 0; r && i < r->count; i++) got.push_back(+HITat(r->pages, i).word);
                ASSERT_EQ(want, got) << s.na << " " << s.nb << " " << n << " " << round;
                HITfree(r);
            }
}

// Prefixes shared by many words are answered from a record of their own; the
// answer is the merge of the words' postings across the wrap markers, and a
// prefix whose words have accent variants keeps being merged word by word.
TEST(QryPrefixRecords, AgreeWithTheScanAcrossWraps)
{
    static const char *vocab[] = {"con",    "cone",   "cons",    "consul", "contra", "convex", "conte",
                                  "conic",  "conch",  "condor",  "cafe",   "caf\xe9", "cafes",  "caff",
                                  "cafx",   "cafy",   "cafz",    "cafw",   "cafv",   "zebra",  "xylem"};
    const int kinds = sizeof vocab / sizeof *vocab;
    std::string db = TESTscratchDir("qryprefix"), s = "<BOOK>";
    uint32_t seed = 99;
    for (int n = 0; n < 70000;) {
        s += "<P>";
        for (int i = 0; i < 150; i++, n++) {
            seed = seed * 1103515245u + 12345u;
            s += vocab[(seed >> 8) % kinds];
            s += " ";
        }
        s += "</>";
    }
    s += "</>";
    SearchBook sb;
    ASSERT_TRUE(sb.make(db, "prefix", s));
    Hit **pages = nullptr;
    int32_t n = IDXreadPostings(sb.index, IDX_KIND_PREFIX, "con", &pages);
    EXPECT_GT(n, 0) << "no record for a prefix of ten words";
    if (n > 0) HITfreePages(pages, n);
    EXPECT_EQ(-1, IDXreadPostings(sb.index, IDX_KIND_PREFIX, "caf", &pages)) << "a prefix with accent variants";
    EXPECT_EQ(-1, IDXreadPostings(sb.index, IDX_KIND_PREFIX, "ze", &pages)) << "a prefix of one word";
    auto words = SEARCHTESTwords(sb.book);
    ASSERT_GT(words.back().word, 2 * 32768);
    for (const char *p : {"con", "co", "caf", "ca", "conte", "ze"}) {
        std::vector<std::vector<int64_t>> expect;
        for (auto &x : words)
            if (x.text.rfind(p, 0) == 0) expect.push_back({x.node, x.word, 1});
        int32_t f = 0;
        HitList *r = QRYrun(sb.index, (std::string("\"") + p + "*\"").c_str(), &f);
        EXPECT_EQ(expect, SEARCHTESThits(r)) << p;
        HITfree(r);
    }
}

// A frequent word of a phrase is searched in its record near the other word's
// hits instead of decoded whole: across wraps (and inside the nodes where the
// numbering wraps) it gives what the whole record gives, and the phrase what
// the text holds.
TEST(QryPhraseNear, SearchedRecordAgreesWithTheWholeOneAcrossWraps)
{
    std::string db = TESTscratchDir("qryphrasenear"), s = "<BOOK>";
    uint32_t seed = 7;
    for (int n = 0; n < 110000;) {
        s += "<P>";
        for (int i = 0; i < 150; i++, n++) {
            seed = seed * 1103515245u + 12345u;
            uint32_t d = (seed >> 8) % 100;
            s += d < 2 ? "pin " : d < 6 ? "pen " : "hay ";
        }
        s += "</>";
    }
    s += "</>";
    SearchBook sb;
    ASSERT_TRUE(sb.make(db, "near", s));
    auto words = SEARCHTESTwords(sb.book);
    ASSERT_GT(words.back().word, 3 * 32768);
    Hit **all = nullptr;
    int32_t na = IDXlookup(sb.index, IDX_KIND_WORD, "hay", &all, false);
    ASSERT_GT(na, 90000);
    // near: every fifth word, some of length 2; the bounds of each window
    // fall on hits of the frequent word
    const int32_t nn = words.back().word / 5 + 1;
    Hit **near = HITnewPages(nn);
    ASSERT_TRUE(near != nullptr);
    for (int32_t k = 0; k < nn; k++) HITat(near, k) = Hit{0, 5 * k, (uint16_t)(k % 3 == 0 ? 2 : 1)};
    struct Case {
        int32_t before, after;
        bool addLength;
    } cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, false}, {0, 1, false}, {0, 1, true}, {0, 2, true}, {1, 1, true}};
    for (const Case &c : cases) {
        std::vector<std::vector<int64_t>> expect, got;
        for (int32_t i = 0; i < na; i++) {
            const Hit &h = HITat(all, i);
            int32_t k = std::min((h.word + c.before) / 5, nn - 1); // the last near hit whose window can start at or below h
            for (int32_t x = k; x >= 0 && x >= k - 1; x--) {
                const Hit &y = HITat(near, x);
                int32_t hi = y.word + c.after + (c.addLength ? (y.lenFlags & HIT_LENGTH_MASK) - 1 : 0);
                if (y.word - c.before <= h.word && h.word <= hi) {
                    expect.push_back({h.element, h.word, h.lenFlags});
                    break;
                }
            }
        }
        Hit **pages = nullptr;
        int32_t n = IDXreadPostingsNear(sb.index, "hay", near, nn, c.before, c.after, c.addLength, &pages);
        for (int32_t i = 0; i < n; i++) {
            const Hit &h = HITat(pages, i);
            got.push_back({h.element, h.word, h.lenFlags});
        }
        if (n > 0) HITfreePages(pages, n);
        EXPECT_EQ(expect, got) << c.before << " " << c.after << " " << c.addLength;
    }
    HITfreePages(near, nn);
    HITfreePages(all, na);
    // the phrases, against the text: the frequent word first, last, between
    std::vector<const SearchWord *> at((size_t)words.back().word + 1, nullptr);
    for (auto &x : words) at[(size_t)x.word] = &x;
    for (const char *q : {"hay pin", "pin hay", "hay * pin", "pin * hay", "hay pin hay", "pen hay pin", "hay hay pen",
                          "pin pen hay"}) {
        std::vector<std::string> t;
        for (const char *b = q, *e; *b; b = *e ? e + 1 : e) {
            e = strchr(b, ' ');
            if (!e) e = b + strlen(b);
            t.emplace_back(b, e);
        }
        std::vector<std::vector<int64_t>> expect;
        for (size_t w = 0; w + t.size() <= at.size(); w++) {
            bool ok = true;
            for (size_t k = 0; k < t.size() && ok; k++)
                ok = at[w + k] && (t[k] == "*" || at[w + k]->text == t[k]);
            if (ok) expect.push_back({at[w]->node, (int64_t)w, (int64_t)t.size()});
        }
        int32_t f = 0;
        HitList *r = QRYrun(sb.index, (std::string("\"") + q + "\"").c_str(), &f);
        EXPECT_EQ(expect, SEARCHTESThits(r)) << q;
        HITfree(r);
    }
}

// The elements named name holding a text node with w (and, unless also is
// null, one with also, or none with it when without), as hits.
static std::vector<std::vector<int64_t>> _brutelyHolding(SearchBook &sb, const char *name, const char *w,
                                                        const char *also, bool without)
{
    std::map<uint32_t, std::set<std::string>> textsOf; // node -> its words
    for (auto &x : SEARCHTESTwords(sb.book)) textsOf[x.node].insert(x.text);
    std::vector<std::vector<int64_t>> expect;
    for (Eid e = 1; e <= sb.book->elementCount; e++) {
        if (ETgetKind(sb.book, e) != ET_KIND_ELEMENT || strcmp(ETgetName(sb.book, e), name) != 0) continue;
        Eid last = ETlastDescendant(sb.book, e);
        auto holds = [&](const char *t) {
            for (auto at = textsOf.lower_bound(e); at != textsOf.end() && at->first <= last; ++at)
                if (at->second.count(t)) return true;
            return false;
        };
        if (holds(w) && (!also || holds(also) != without)) expect.push_back({e, 0, (int64_t)(last - e + 1)});
    }
    return expect;
}

struct HoldingCase {
    const char *query, *name, *w, *also;
    bool without;
};

static void _expectHolding(SearchBook &sb, const std::vector<HoldingCase> &cases)
{
    for (const HoldingCase &c : cases) {
        int32_t f = 0;
        HitList *r = QRYrun(sb.index, c.query, &f);
        auto expect = _brutelyHolding(sb, c.name, c.w, c.also, c.without);
        EXPECT_FALSE(expect.empty()) << c.query;
        EXPECT_EQ(expect, SEARCHTESThits(r)) << c.query;
        HITfree(r);
    }
}

// Few elements and many inner hits: the walk over the elements keeps an
// element only for a hit inside it, not for one in the text just before it.
TEST(QryHolding, ElementWalkKeepsNoNeighbourOfAHit)
{
    std::string db = TESTscratchDir("qryholdwalk"), s = "<BOOK>";
    // (more words in Q than the index keeps holder records for)
    for (int i = 0; i < 3000; i++) s += i % 3 ? "<P>w w</><Q>x</><Q>w y</><P>y</>" : "<P>w</><Q>w</><Q>x y</><P>w</>";
    s += "</>";
    SearchBook sb;
    ASSERT_TRUE(sb.make(db, "walk", s));
    _expectHolding(sb, {{"<Q> cont w", "Q", "w", nullptr, false},
                        {"<P> cont y", "P", "y", nullptr, false},
                        {"(<Q> cont w) cont y", "Q", "w", "y", false},
                        {"(<Q> cont y) cont w", "Q", "y", "w", false},
                        {"(<Q> cont y) not cont w", "Q", "y", "w", true}});
}

// The walk jumps both ways: over runs of hits outside the elements (to the
// first hit an element can hold) and over runs of elements without a hit (to
// the first that can hold the next hit), runs of every length from 1 to 40,
// across the element numbers of one, two and three bytes.
TEST(QryHolding, WalkJumpsOverRunsOfEveryLength)
{
    std::string db = TESTscratchDir("qryholdjump"), s = "<BOOK>";
    for (int round = 0; round < 20; round++) {
        for (int n = 1; n <= 40; n++) {
            s += "<P>x</>";
            for (int i = 0; i < n; i++) s += "<T>w</>";
            s += n % 2 ? "<P>y</><T>w y</>" : "<P>w y</>";
            for (int i = 0; i < n; i++) s += "<P>x</>";
            s += n % 3 ? "<T>w</><P>w</>" : "<P>w</>";
        }
    }
    s += "</>";
    SearchBook sb;
    ASSERT_TRUE(sb.make(db, "jump", s));
    ASSERT_GT(sb.book->elementCount, 70000u);
    _expectHolding(sb, {{"<P> cont w", "P", "w", nullptr, false},
                        {"<P> cont x", "P", "x", nullptr, false},
                        {"(<P> cont w) cont y", "P", "w", "y", false},
                        {"(<P> cont y) not cont w", "P", "y", "w", true},
                        {"(<P> cont w) not cont y", "P", "w", "y", true}});
}

// Memory running out while a fresh index reads its wrap markers fails that
// search with "no memory" only: the next search reads them again and finds
// every hit past the wraps.
TEST(QryWraps, NoMemoryWhileReadingMarkersFailsThatSearchOnly)
{
    std::string db = TESTscratchDir("qrywrapmem"), s = "<BOOK>";
    for (int n = 0; n < 70000; n += 100) {
        s += "<P>";
        for (int i = 0; i < 100; i++) s += n + i == 69000 ? "needle " : "hay ";
        s += "</>";
    }
    s += "</>";
    SearchBook sb;
    ASSERT_TRUE(sb.make(db, "wraps", s));
    int32_t f = 0;
    HitList *r = QRYrun(sb.index, "needle", &f);
    auto expect = SEARCHTESThits(r);
    HITfree(r);
    ASSERT_EQ(1u, expect.size());
    ASSERT_GT(expect[0][1], 2 * 32768);
    char dir[1024];
    PATHformat(dir, PATH_BOOK_INDEX, db.c_str(), "wraps");
    HITreleaseKeptPages();
    // The index files' shared block pool makes its blocks as searches read
    // them and keeps them while a file of it is open (the book's own index
    // is): one search of another handle first, so the loop counts leaks, not
    // the cache filling.
    {
        Index *warm = IDXopen(nullptr, dir, IDX_MODE_FILES, sb.book);
        ASSERT_TRUE(warm != nullptr);
        int32_t f0 = 0;
        HITfree(QRYrun(warm, "needle", &f0));
        IDXclose(warm);
        HITreleaseKeptPages();
    }
    // The harness's loop by hand: the second search of each run must meet no refusal.
    int failAt = 0;
    for (bool refused = true; refused && failAt < 1000; failAt++) {
        int32_t start = OSblockCount();
        Index *x = IDXopen(nullptr, dir, IDX_MODE_FILES, sb.book);
        int32_t f1 = 0, f2 = 0;
        OSsetAllocFailAfter(failAt);
        HitList *r1 = x ? QRYrun(x, "needle", &f1) : nullptr;
        refused = OSallocsRefused() > 0;
        OSsetAllocFailAfter(-1);
        ASSERT_TRUE(x != nullptr);
        if (!r1) {
            EXPECT_TRUE(refused && (f1 & QRY_F_NOMEM)) << failAt;
        } else {
            EXPECT_EQ(expect, SEARCHTESThits(r1)) << failAt;
        }
        HitList *r2 = QRYrun(x, "needle", &f2);
        EXPECT_EQ(expect, SEARCHTESThits(r2)) << "after a refusal from " << failAt;
        HITfree(r1);
        HITfree(r2);
        IDXclose(x);
        HITreleaseKeptPages();
        EXPECT_EQ(start, OSblockCount()) << "blocks leaked when allocation " << failAt << " was refused";
    }
    EXPECT_GT(failAt, 1);
    EXPECT_LT(failAt, 1000);
}

// Names of small elements (titles, emphasis inside them) get records of the
// elements holding each word; "<title> cont word" reads them and must give
// what the walk over the element and word records gives, for words in one or
// many titles, in nested elements, with accent variants (which keep the walk),
// and for names too big to get records.
TEST(QryHolders, AgreeWithTheWalk)
{
    static const char *vocab[] = {"alpha", "beta", "gamma", "delta", "cafe", "caf\xe9", "omega", "sigma"};
    std::string s = "<BOOK>";
    uint32_t seed = 7;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int sec = 0; sec < 60; sec++) {
        s += "<SEC><TITLE>";
        for (int i = 0; i < 3; i++) s += std::string(vocab[next(8)]) + " ";
        if (sec % 4 == 0) s += std::string("<B>") + vocab[next(8)] + " only" + std::to_string(sec % 3) + "</>";
        s += "</>";
        for (int p = 0; p < 2; p++) {
            s += "<P>";
            for (int i = 0; i < 50; i++) s += std::string(vocab[next(8)]) + " ";
            s += "</>";
        }
        s += "</>";
    }
    s += "</>";
    SearchBook sb;
    ASSERT_TRUE(sb.make(TESTscratchDir("qryholders"), "holders", s));
    auto words = SEARCHTESTwords(sb.book);
    const unsigned char *accents = sb.index->accents;
    ASSERT_NE(nullptr, accents);
    std::vector<std::string> asked(vocab, vocab + 8);
    for (const char *w : {"only0", "only1", "only2", "missing"}) asked.push_back(w);
    int fromRecords = 0;
    for (const char *name : {"title", "b", "p", "sec"}) {
        int32_t f = 0;
        HitList *el = QRYrun(sb.index, (std::string("<") + name + ">").c_str(), &f);
        auto elements = SEARCHTESThits(el);
        HITfree(el);
        ASSERT_FALSE(elements.empty()) << name;
        for (auto &w : asked) {
            // the oracle: the word itself, and for a plain word its accented forms
            bool plain = true;
            for (unsigned char c : w) plain = plain && accents[c] == c;
            std::vector<std::vector<int64_t>> expect;
            for (auto &e : elements) {
                bool holds = false;
                for (auto &x : words) {
                    std::string folded = x.text;
                    for (auto &c : folded) c = (char)accents[(unsigned char)c];
                    bool same = x.text == w || (plain && folded == w);
                    holds = holds || (same && x.node >= e[0] && x.node <= e[0] + e[2] - 1);
                }
                if (holds) expect.push_back(e);
            }
            std::string q = std::string("<") + name + "> cont \"" + w + "\"";
            HitList *r = QRYrun(sb.index, q.c_str(), &f);
            EXPECT_EQ(expect, SEARCHTESThits(r)) << q;
            HITfree(r);
            HitList *walk = QRYrun(sb.index, (std::string("<") + name + "> cont (\"" + w + "\" or \"" + w + "\")").c_str(), &f);
            EXPECT_EQ(expect, SEARCHTESThits(walk)) << q << " by the walk";
            HITfree(walk);
            Hit **pages = nullptr;
            int32_t n = IDXreadHolders(sb.index, name, w.c_str(), &pages);
            if (n > 0) {
                fromRecords++;
                HITfreePages(pages, n);
            }
            bool small = strcmp(name, "title") == 0 || strcmp(name, "b") == 0;
            if (!small || !plain || w == "cafe" || expect.empty()) EXPECT_EQ(-1, n) << q << ": no record wanted";
            else EXPECT_EQ((int32_t)expect.size(), n) << q;
        }
    }
    EXPECT_GT(fromRecords, 8);
}
