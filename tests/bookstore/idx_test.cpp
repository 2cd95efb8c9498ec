// Index files read from disk: the vocabulary search by byte offset, the
// decoding of posting records (and damaged ones), wrap markers, accent
// variant records and wildcard terms, on indexes written here byte by byte.
#include "bookstore/idx.h"
#include "bookstore/qry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/bio.h"
#include "core/err.h"
#include "core/ibase.h"
#include "core/os.h"
#include "core/path.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

namespace {

std::string be32(uint32_t v) { return BOOKTESTbe32(v); }
std::string be16(uint16_t v) { return BOOKTESTbe16(v); }

// One record for the index file. The first byte of the key is the kind of the entry and the text
// follows it.
struct Record {
    std::string key;
    std::string data;
    // When set, the record stores no data bytes. The two numbers below are put in the record's own
    // length and offset fields, which is how a word with a single hit is kept.
    bool outside = false;
    uint32_t outLength = 0, outOffset = 0;
};

class IdxFiles : public ::testing::Test {
protected:
    // Writes INDEX.DAT and VOCAB.DAT into the scratch directory; a test opens them afterwards
    // through dir. The vocabulary is taken as raw bytes and need not agree with the records, so
    // tests can leave entries out or damage them. A failed ASSERT leaves just this helper, not the
    // test that called it.
    void write(const std::vector<Record> &records, const std::string &vocab)
    {
        dir = TESTscratchDir("idx");
        char path[1024];
        PATHformat(path, PATH_INDEX_DAT, dir.c_str());
        IbaseFile *f = IBASEcreate(path, 1, 100, 0);
        ASSERT_NE(nullptr, f);
        for (auto &r : records) {
            if (r.outside)
                ASSERT_EQ(0, IBASEput(f, r.key.data(), (int32_t)r.key.size(), nullptr, 0, r.outOffset, r.outLength));
            else
                ASSERT_EQ(0, IBASEput(f, r.key.data(), (int32_t)r.key.size(), r.data.data(), (int32_t)r.data.size(), 0, 0));
        }
        ASSERT_EQ(0, IBASEclose(f));
        ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "VOCAB.DAT"), vocab));
    }
    void TearDown() override
    {
        // A test that closes the index itself must set the pointer back to null, or it would be
        // closed twice here. Closing null is harmless and returns -1.
        IDXclose(index);
        EXPECT_EQ(0, BIOopenHandleCount());
    }
    // Looks a word up and copies its hits out as pairs of element and word. The return code goes
    // to rc: a positive count, 0 for a record without data, -1 for an unknown word, -2 for an
    // error. Pages are owned by the caller only when the count is positive, hence the condition on
    // the free.
    std::vector<std::pair<uint32_t, int32_t>> postings(int kind, const char *text, int32_t *rc)
    {
        Hit **pages = nullptr;
        *rc = IDXlookup(index, kind, text, &pages, false);
        std::vector<std::pair<uint32_t, int32_t>> v;
        for (int32_t i = 0; i < *rc; i++) v.push_back({+HITat(pages, i).element, +HITat(pages, i).word});
        if (*rc > 0) HITfreePages(pages, *rc);
        return v;
    }
    std::string dir;
    Index *index = nullptr;
};

// Builds one vocabulary line: the kind byte, the text, a NUL, the count in decimal and a line
// feed. The entry for "bee" of kind 1 is the byte 1, "bee", NUL, "1", line feed. The tests join
// these lines in sorted order, which the search relies on.
std::string entry(int kind, const std::string &text, int n = 1)
{
    return std::string(1, (char)kind) + text + std::string(1, '\0') + std::to_string(n) + "\n";
}

TEST_F(IdxFiles, RecordsDecodeByClass)
{
    BookTestReports reports;
    // A count of 2 comes first, then for each hit one byte of element and two of word: (1,5) and
    // (2,9).
    std::string two = be32(2) + "\x01" + be16(5) + "\x02" + be16(9);
    // After the hits with one-byte elements a second count may follow, for hits with two-byte
    // elements: 0x012C is element 300. The first count may be 0, but it cannot be left out. Some
    // literals are split after the kind byte because a hex escape takes in all hex digits that
    // follow, and the e of "empty" is one.
    write({{"\x01two", two},
           {"\x01wide", be32(1) + "\x05" + be16(7) + be32(1) + "\x01\x2C" + be16(2)},
           {"\x01zero", be32(0) + be32(1) + "\x01\x2C" + be16(3)},
           {"\x01long", two + "x"},
           {"\x01huge", be32(0xFFFFFFFFu) + "\x01" + be16(1)},
           {"\x01one", "", true, 42, 17},
           {"\x01" "empty", ""}},
          entry(1, "empty") + entry(1, "huge") + entry(1, "long") + entry(1, "one") + entry(1, "two") +
              entry(1, "wide") + entry(1, "zero"));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    int32_t rc;
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, 5}, {2, 9}}), postings(1, "two", &rc));
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{5, 7}, {300, 2}}), postings(1, "wide", &rc));
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{300, 3}}), postings(1, "zero", &rc));
    // The single hit comes from the record's own fields: length 42 is the element and offset 17
    // the word.
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{42, 17}}), postings(1, "one", &rc));
    // One byte is left over after the counted hits, so the record is refused as a whole instead of
    // giving its two good hits.
    EXPECT_TRUE(postings(1, "long", &rc).empty());
    EXPECT_EQ(-2, rc);
    EXPECT_TRUE(reports.has(IDX_ERR_RECORD));
    EXPECT_TRUE(postings(1, "huge", &rc).empty()); // a count that would wrap the length check
    // At three bytes a hit, this count gives 0xFFFFFFFD in 32 bits, and adding the 4 bytes of the
    // count itself leaves 1, which would seem to fit into the record.
    EXPECT_EQ(-2, rc);
    postings(1, "empty", &rc);
    // A word whose record holds no data gives 0, which differs from the -1 of a word that has no
    // record. The query tests below depend on the difference.
    EXPECT_EQ(0, rc);
    postings(1, "absent", &rc);
    EXPECT_EQ(-1, rc);
    // A text of 300 characters is treated as a word that is not there, not as an error.
    std::string longText(300, 'a');
    postings(1, longText.c_str(), &rc);
    EXPECT_EQ(-1, rc);
}

TEST_F(IdxFiles, VocabularySearchByOffset)
{
    std::string vocab = entry(1, "apple") + entry(1, "bee") + entry(1, "beer") + entry(1, "cat") + entry(3, "p");
    write({{"\x01x", ""}}, vocab);
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    char text[IDX_VOCAB_TEXT_MAX + 1];
    // A seek stops at the first entry at or after the key, within the same kind. "beef" lies
    // between "bee" and "beer" and finds "beer". After "cz" the next entry is "p", but that is of
    // kind 3, so nothing is found.
    struct {
        int kind;
        const char *key;
        const char *first; // nullptr: nothing of the kind
    } cases[] = {{1, "", "apple"}, {1, "a", "apple"}, {1, "apple", "apple"}, {1, "b", "bee"},
                 {1, "bee", "bee"},  {1, "beef", "beer"}, {1, "cz", nullptr},     {3, "", "p"},
                 {0, "", nullptr},   {9, "", nullptr}};
    for (auto &c : cases) {
        // The seek succeeds even when there is nothing to find; the first IDXnextVocab call tells.
        ASSERT_EQ(0, IDXseekVocab(index, c.kind, c.key)) << c.key;
        bool got = IDXnextVocab(index, text, nullptr);
        if (c.first) {
            ASSERT_TRUE(got) << c.key;
            EXPECT_STREQ(c.first, text);
        } else {
            EXPECT_FALSE(got) << c.kind << c.key;
        }
    }
    ASSERT_EQ(0, IDXseekVocab(index, 1, "bee"));
    std::vector<std::string> seen;
    while (IDXnextVocab(index, text, nullptr)) seen.push_back(text);
    // The walk ends with the kind: "p" follows "cat" in the file but is not returned.
    EXPECT_EQ((std::vector<std::string>{"bee", "beer", "cat"}), seen);
}

TEST_F(IdxFiles, ShortAndDamagedVocabularies)
{
    // No entry fits into zero or one byte, so the seek must stop with a report before it tries to
    // read one.
    for (const char *v : {"", "x"}) {
        BookTestReports reports;
        write({{"\x01x", ""}}, v);
        ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
        EXPECT_EQ(-1, IDXseekVocab(index, 1, "a"));
        EXPECT_TRUE(reports.has(IDX_ERR_VOCAB_SHORT));
        IDXclose(index);
        index = nullptr;
    }
    BookTestReports reports;
    // There is no NUL or line feed in these 3000 bytes, so a search that lands in the middle finds
    // no start of an entry. It has to give up and report the damage.
    write({{"\x01x", ""}}, std::string(3000, 'a'));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    EXPECT_EQ(-1, IDXseekVocab(index, 1, "a"));
    EXPECT_TRUE(reports.has(IDX_ERR_VOCAB_DAMAGED));
}

TEST_F(IdxFiles, WrapMarkersRestoreBookWideNumbers)
{
    // Stored word numbers are 16 bits wide. The WRAP record marks where they start over, here at
    // elements 40 and 90, and each marker passed adds 32768.
    write({{"\x04WRAP", be32(2) + "\x28" + be16(0) + "\x5A" + be16(0)},
           {"\x01w", be32(4) + "\x23" + be16(100) + "\x28" + be16(200) + "\x28" + be16(20000) + "\x5F" + be16(5)},
           {"\x01solo", be32(1) + "\x28" + be16(20000)}},
          entry(1, "solo") + entry(1, "w") + entry(4, "WRAP"));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    int32_t rc;
    // Before element 40 nothing is added. On 40 the words become 200 + 32768 = 32968 and 20000 +
    // 32768 = 52768, and after the second marker 5 + 65536 = 65541.
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{35, 100}, {40, 32968}, {40, 52768}, {95, 65541}}),
              postings(1, "w", &rc));
    // A record with a single hit comes back as stored, though w's hit at the same place became
    // 52768.
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{40, 20000}}), postings(1, "solo", &rc));
}

TEST_F(IdxFiles, AccentVariantsFollowTheOptions)
{
    std::string table;
    for (int i = 0; i < 256; i++) table += (char)i;
    // The table maps each byte to itself except 0xE9, which folds to a plain e. That makes "cafe"
    // the base form of the accented word.
    table[0xE9] = 'e';
    // Kind 11 holds the accented forms of a base word, one after the other with nothing between
    // them. Each is as long as the key, so the eight bytes stored under "cafe" are two forms of
    // four bytes.
    write({{"\x04STRING", table},
           {"\x01" "cafe", be32(1) + "\x01" + be16(1)},
           {"\x01" "caf\xe9", be32(1) + "\x02" + be16(1)},
           {"\x0b" "cafe", "caf\xe9" "cafx"}, // one whole variant, a second that is no word of the index
           {"\x01" "th\xe9", be32(1) + "\x03" + be16(1)}},
          entry(1, "cafe") + entry(1, "caf\xe9") + entry(1, "th\xe9"));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    int32_t rc;
    // By default a plain word also finds its accented forms, while an accented word finds itself
    // alone.
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, 1}, {2, 1}}), postings(1, "cafe", &rc));
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{2, 1}}), postings(1, "caf\xe9", &rc));
    // With both options at 1 the plain word stops finding its accented forms.
    IDXsetAccentOptions(index, 1, 1);
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, 1}}), postings(1, "cafe", &rc));
    // With both at 0 the accented word is folded to its base and finds the whole family, just as
    // the plain word does.
    IDXsetAccentOptions(index, 0, 0);
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, 1}, {2, 1}}), postings(1, "caf\xe9", &rc));
    // "the" has no variant record: the accented word finds only itself
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{3, 1}}), postings(1, "th\xe9", &rc));
}

// Many words over few buckets, some with variant records: every lookup,
// repeated and in any order, gives what the records give, also after other
// words showed their buckets to hold no variant record; an index without any
// variant record (as older writers left it) the same.
TEST_F(IdxFiles, VariantBucketsAnswerAsTheRecordsDo)
{
    std::string table;
    for (int i = 0; i < 256; i++) table += (char)i;
    table[0xE9] = 'e';
    for (bool withVariants : {true, false}) {
        std::vector<Record> records{{"\x04STRING", table}};
        std::map<std::string, std::vector<std::pair<uint32_t, int32_t>>> want;
        std::vector<std::string> words;
        std::string vocab;
        for (int i = 0; i < 120; i++) {
            std::string w = "w" + std::to_string(i) + "e";
            std::string v = "w" + std::to_string(i) + "\xe9";
            words.push_back(w);
            records.push_back({"\x01" + w, be32(1) + std::string(1, (char)(i + 1)) + be16(1)});
            want[w] = {{(uint32_t)(i + 1), 1}};
            // This picks i = 3, 53 and 103. Those words get an accented form in the same element
            // at word 2, and so expect two hits instead of one.
            if (withVariants && i % 50 == 3) {
                records.push_back({"\x01" + v, be32(1) + std::string(1, (char)(i + 1)) + be16(2)});
                records.push_back({"\x0b" + w, v});
                want[w].push_back({(uint32_t)(i + 1), 2});
            }
        }
        // records in a shuffled order: trees, not only chains
        std::mt19937 rng(withVariants ? 3 : 4);
        // The fixed seeds give the same order on each run with the same library. The STRING record
        // stays in first place.
        std::shuffle(records.begin() + 1, records.end(), rng);
        std::vector<std::string> sortedVocab;
        for (auto &r : records)
            if (r.key[0] == 1) sortedVocab.push_back(entry(1, r.key.substr(1)));
        // The vocabulary has to be sorted again after the shuffle. std::string compares characters
        // as unsigned, so 0xE9 sorts after the plain letters.
        std::sort(sortedVocab.begin(), sortedVocab.end());
        for (auto &e : sortedVocab) vocab += e;
        write(records, vocab);
        ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
        // words without variants first, so that their buckets are known first
        std::vector<std::string> order;
        for (auto &w : words)
            if (want[w].size() == 1) order.push_back(w);
        for (auto &w : words)
            if (want[w].size() > 1) order.push_back(w);
        // The first round keeps the order built above; the later ones are shuffled, so a word with
        // accented forms is also looked up between others once the bits of all buckets are known.
        for (int round = 0; round < 3; round++) {
            for (auto &w : order) {
                int32_t rc;
                EXPECT_EQ(want[w], postings(1, w.c_str(), &rc)) << w << " round " << round;
            }
            std::shuffle(order.begin(), order.end(), rng);
        }
        // The bits must exist after these searches even without a single variant record; otherwise
        // the answers above would not have tested them.
        EXPECT_NE(nullptr, index->variantFree) << withVariants;
        IDXclose(index);
        index = nullptr;
    }
}

// Out of memory at any step of a search: it reports no memory or gives the
// word's hits (never "no hits"), also when the bits of the buckets could not
// be kept, and gives everything back.
TEST_F(IdxFiles, NoMemoryDuringAVariantSearchNeverLosesHits)
{
    std::string table;
    for (int i = 0; i < 256; i++) table += (char)i;
    table[0xE9] = 'e';
    write({{"\x04STRING", table}, {"\x01" "word", be32(1) + "\x07" + be16(3)}}, entry(1, "word"));
    bool unkept = false;
    for (int32_t k = 0; k < 40; k++) {
        int32_t start = OSblockCount();
        // Opened before the fault is armed, so the refused allocation falls into the search and
        // not into the opening.
        ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
        BookTestReports reports;
        OSsetAllocFailAfter(k);
        int32_t rc;
        auto got = postings(1, "word", &rc);
        bool refused = OSallocsRefused() > 0;
        OSsetAllocFailAfter(-1);
        // An error is accepted only together with a report of missing memory. Each other outcome
        // has to give the full hit.
        if (rc == -2) {
            EXPECT_TRUE(reports.has(ERR_NO_MEMORY) || reports.has(IDX_ERR_NO_MEMORY)) << k;
        } else {
            EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{7, 3}}), got) << k;
            // Records that an allocation was refused, the search still gave its hit, and the bits
            // were not kept.
            unkept = unkept || (refused && !index->variantFree);
        }
        // the next search keeps the bits
        EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{7, 3}}), postings(1, "word", &rc)) << k;
        EXPECT_NE(nullptr, index->variantFree);
        IDXclose(index);
        index = nullptr;
        EXPECT_EQ(start, OSblockCount()) << k;
    }
    // At least one k must have hit the allocation of the bits. Without this check the loop could
    // pass and never reach that case.
    EXPECT_TRUE(unkept);
}

TEST_F(IdxFiles, WildcardsMergeEveryMatchingEntry)
{
    write({{"\x01" "ant", be32(2) + "\x01" + be16(1) + "\x05" + be16(1)},
           {"\x01" "apple", be32(2) + "\x02" + be16(1) + "\x05" + be16(1)},
           {"\x01" "apply", be32(1) + "\x03" + be16(4)},
           {"\x01" "bee", be32(1) + "\x04" + be16(1)}},
          // "apnea" is in the vocabulary without a record: it spoils nothing
          entry(1, "ant") + entry(1, "apnea") + entry(1, "apple") + entry(1, "apply") + entry(1, "bee"));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    Hit **pages = nullptr;
    // The hits of "apple" and "apply" are merged by position, so (3,4) comes to stand between
    // (2,1) and (5,1).
    int32_t n = IDXwildcardPostings(index, 1, "ap*", &pages);
    ASSERT_EQ(3, n);
    EXPECT_EQ(2u, +HITat(pages, 0).element);
    EXPECT_EQ(3u, +HITat(pages, 1).element);
    EXPECT_EQ(5u, +HITat(pages, 2).element);
    HITfreePages(pages, n);
    n = IDXwildcardPostings(index, 1, "*", &pages);
    ASSERT_EQ(5, n); // (1,1) (2,1) (3,4) (4,1) (5,1): the shared hit once
    HITfreePages(pages, n);
    EXPECT_EQ(-1, IDXwildcardPostings(index, 1, "zz*", &pages));
    // An unclosed bracket matches nothing and answers like a pattern without matches.
    EXPECT_EQ(-1, IDXwildcardPostings(index, 1, "[a", &pages));
}

// One changed byte that puts a key out of order loses the hits of a walk
// past it: the walk reports the damage instead of ending in silence.
TEST_F(IdxFiles, KeysOutOfOrderAreReportedByAWalk)
{
    std::vector<Record> records = {{"\x01" "ant", be32(1) + "\x01" + be16(1)},
                                   {"\x01" "apple", be32(1) + "\x02" + be16(1)},
                                   {"\x01" "apply", be32(1) + "\x03" + be16(4)},
                                   {"\x01" "bee", be32(1) + "\x04" + be16(1)}};
    // Each damaged vocabulary differs from the sound one in a single entry, while the records stay
    // the same. In the last case the kind rises to 2 and falls back to 1 at "bee", so the walk has
    // to look past the entry that ends its kind.
    struct {
        const char *label;
        std::string vocab;
        bool damaged;
    } cases[] = {
        {"sound", entry(1, "ant") + entry(1, "apple") + entry(1, "apply") + entry(1, "bee"), false},
        {"a key made larger ends the prefix", entry(1, "ant") + entry(1, "bpple") + entry(1, "apply") + entry(1, "bee"), true},
        {"a key made larger inside the prefix", entry(1, "ant") + entry(1, "apzle") + entry(1, "apply") + entry(1, "bee"), true},
        {"a key made smaller", entry(1, "ant") + entry(1, "apple") + entry(1, "aaply") + entry(1, "bee"), true},
        {"a key twice", entry(1, "ant") + entry(1, "apple") + entry(1, "apple") + entry(1, "bee"), true},
        {"a kind byte changed", entry(1, "ant") + entry(1, "apple") + entry(2, "apply") + entry(1, "bee"), true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.label);
        write(records, c.vocab);
        BookTestReports reports;
        ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
        Hit **pages = nullptr;
        // With "bpple" in second place the prefix seems to end after "ant". The damage shows only
        // if the walk compares the entry behind it: "apply" is smaller than "bpple".
        int32_t n = IDXwildcardPostings(index, 1, "a*", &pages);
        if (n > 0) HITfreePages(pages, n);
        EXPECT_EQ(c.damaged, reports.has(IDX_ERR_VOCAB_DAMAGED));
        if (!c.damaged) {
            // One hit each from ant, apple and apply; bee lies outside the pattern.
            EXPECT_EQ(3, n);
        }
        // A plain walk of the kind says the same.
        reports.numbers.clear();
        char text[IDX_VOCAB_TEXT_MAX + 1];
        ASSERT_EQ(0, IDXseekVocab(index, 1, ""));
        while (IDXnextVocab(index, text, nullptr)) {}
        EXPECT_EQ(c.damaged, reports.has(IDX_ERR_VOCAB_DAMAGED));
        IDXclose(index);
        index = nullptr;
    }
}

TEST_F(IdxFiles, RecordsWithoutDataAreMissingWords)
{
    // x at words 10 and 50 of node 1, z at word 12; "stop" has a record without data
    write({{"\x01x", be32(2) + "\x01" + be16(10) + "\x01" + be16(50)},
           {"\x01z", be32(2) + "\x01" + be16(12) + "\x01" + be16(90)},
           {"\x01stop", ""}},
          entry(1, "stop") + entry(1, "x") + entry(1, "z"));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    int32_t f = 0;
    // A word whose record is empty cannot narrow the result, so both hits of x stay.
    HitList *r = QRYrun(index, "x and stop", &f);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, r->count);
    QRYfreeResult(r);
    // A word without any record does count as not found: the "and" fails, the result is null and
    // the flag says why.
    EXPECT_EQ(nullptr, QRYrun(index, "x and zebra", &f));
    EXPECT_TRUE(f & QRY_F_EMPTY);
    // the stop word in one branch does not let the other branch's "and" pass
    r = QRYrun(index, "(x and stop) or (z and zebra)", &f);
    ASSERT_NE(nullptr, r);
    // Both hits come from the left branch; the right one fails because zebra is unknown.
    EXPECT_EQ(2, r->count);
    EXPECT_EQ(1u, +HITat(r->pages, 0).element);
    QRYfreeResult(r);
    // a phrase over the stop word keeps its place: x stop z is x and z two apart
    r = QRYrun(index, "x stop z", &f);
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(1, r->count);
    // The stop word takes up one place, so z must stand two words after x. Words 10 and 12 fit and
    // 50 and 90 do not. The hit covers words 10 to 12, a length of 3.
    EXPECT_EQ(10, +HITat(r->pages, 0).word);
    EXPECT_EQ(3, HITat(r->pages, 0).lenFlags & HIT_LENGTH_MASK);
    QRYfreeResult(r);
    EXPECT_EQ(nullptr, QRYrun(index, "x zebra z", &f));
}

TEST_F(IdxFiles, CloseChecksTheTag)
{
    write({{"\x01x", ""}}, entry(1, "x"));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), 0, nullptr));
    BookTestReports reports;
    // The tag is spoiled on purpose. Closing still returns 0 and must release the files, which
    // TearDown checks through the handle count, but it reports the bad tag.
    index->tag[0] = 'X';
    EXPECT_EQ(0, IDXclose(index));
    index = nullptr;
    EXPECT_TRUE(reports.has(IDX_ERR_BAD_TAG));
    EXPECT_EQ(-1, IDXclose(nullptr));
    EXPECT_EQ(nullptr, IDXopen(nullptr, "/no/such/dir", 0, nullptr));
    EXPECT_EQ(nullptr, IDXopen(nullptr, nullptr, 0, nullptr));
}

} // namespace

// The vocabulary is opened when a walk first needs it, yet an index without
// one is refused at once.
TEST_F(IdxFiles, VocabularyOpensOnFirstUseAndMustExist)
{
    write({{"\x01" "abc", be32(1) + "\x01" + be16(5)}, {"\x01" "abd", be32(1) + "\x02" + be16(6)}},
          entry(1, "abc") + entry(1, "abd"));
    ASSERT_NE(nullptr, index = IDXopen(nullptr, dir.c_str(), IDX_MODE_FILES, nullptr));
    // Counted after the opening, so the difference below belongs to the wildcard search alone.
    int32_t before = BIOopenHandleCount();
    Hit **pages = nullptr;
    EXPECT_EQ(2, IDXwildcardPostings(index, IDX_KIND_WORD, "ab*", &pages));
    HITfreePages(pages, 2);
    EXPECT_EQ(before + 1, BIOopenHandleCount()); // VOCAB.DAT joined INDEX.DAT
    // The walk has left VOCAB.DAT open, and some systems refuse to remove an open file, so the
    // index is closed first.
    IDXclose(index);
    index = nullptr;
    ASSERT_EQ(0, remove(TESTjoin(dir, "VOCAB.DAT").c_str()));
    // Opening does not read the vocabulary but does check that it is there; without the check the
    // lack would surface only at the first walk.
    EXPECT_EQ(nullptr, IDXopen(nullptr, dir.c_str(), IDX_MODE_FILES, nullptr));
}
