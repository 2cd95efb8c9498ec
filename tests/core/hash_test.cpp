// Hash tables: random operation sequences against standard containers (values,
// interned pointers and the order of walks), bucket counts, duplicate keys,
// cursors that survive removals, byte-string keys and an exhausted heap.
#include "core/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/faultsim.h"

namespace {

// Fixture that makes a leak check part of each test: the block count taken before the body must be
// reached again after it. A test therefore has to destroy every table it creates, and one that
// stops early at a failed ASSERT may report leaked blocks as well.
class HashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests provoke allocation failures on purpose, so reports go to a callback that does
        // nothing.
        ERRsetCallback(nullptr, [](intptr_t, const char *, const char *, int) {}, 0);
        ERRsetLog(nullptr, nullptr);
        start = OSblockCount();
    }
    void TearDown() override
    {
        // Lifted here as well as in the tests, because a failed ASSERT can leave a test while
        // allocations are still set to fail.
        OSsetAllocFailAfter(-1);
        ERRsetCallback(nullptr, nullptr, 0);
        EXPECT_EQ(start, OSblockCount()) << "blocks leaked";
    }
    int32_t start = 0;
};

// The documented string bucket: the 16-bit sum of the signed bytes, masked.
int stringBucket(const std::string &key, int buckets)
{
    // Bytes from 0x80 up count as negative: "\xe9\xff" adds -23 - 1 = -24. The key "12" sums to 49
    // + 50 = 99, which is bucket 3 of 8. The mask works only for a power of two.
    uint16_t sum = 0;
    for (char c : key) sum = (uint16_t)(sum + (signed char)c);
    return sum & (buckets - 1);
}

// The documented number bucket for up to 8,192 buckets.
int numberBucket(intptr_t key, int buckets)
{
    // The low three bits do not take part. With 8 buckets the mask is 56, so 17 & 56 = 16 gives
    // bucket 2. A negative key is cut to 16 bits first: -48 also ends in bucket 2.
    return (int)((key & 0xFFFF) & ((buckets - 1) * 8)) / 8;
}

std::vector<std::pair<std::string, intptr_t>> walk(HashTable *t)
{
    // Keys are copied into strings, so the result can still be compared after the table changes.
    // Each call moves the table's cursor and so ends a walk already under way.
    std::vector<std::pair<std::string, intptr_t>> out;
    const char *k;
    intptr_t v;
    if (HASHfirst(t))
        while (HASHnext(t, &k, &v)) out.push_back({k, v});
    return out;
}

TEST_F(HashTest, StringTableMatchesAModelOfChains)
{
    // The fixed seed repeats the same sequence on each run, so a reported step can be reached
    // again.
    std::mt19937 rng(77);
    // These give 2, 8 and 256 buckets, from very long chains to short ones.
    for (int log2 : {1, 3, 8}) {
        HashTable *t = HASHnew(log2);
        ASSERT_NE(nullptr, t);
        int buckets = 1 << log2;
        // Model: per bucket, the entries newest first; one interned pointer per key.
        std::vector<std::deque<std::pair<std::string, intptr_t>>> chains(buckets);
        // A key's pointer must stay the same through overwrites, duplicates and cleared values.
        // Only HASHclear ends that promise.
        std::unordered_map<std::string, const char *> interned;
        // Finds the newest entry of a key, as new entries go to the front of the chain. An older
        // duplicate stays hidden behind it and shows up only in a walk.
        auto first = [&](const std::string &k) -> std::pair<std::string, intptr_t> * {
            for (auto &e : chains[stringBucket(k, buckets)])
                if (e.first == k) return &e;
            return nullptr;
        };
        // A failed ASSERT inside a lambda returns only from the lambda, so the test marks the
        // failure and carries on with the step.
        auto checkKey = [&](const std::string &k, const char *got) {
            ASSERT_NE(nullptr, got);
            ASSERT_STREQ(k.c_str(), got);
            auto it = interned.find(k);
            if (it == interned.end()) interned[k] = got;
            else ASSERT_EQ(it->second, got) << "one copy per key";
        };
        for (int step = 0; step < 20000; step++) {
            std::string key = std::to_string(rng() % 3000);
            // About one key in five gets bytes above 0x7F, which lower the bucket sum and so test
            // the signed addition.
            if (rng() % 5 == 0) key += "\xe9\xff";
            // Only 0 to 3, so that values repeat across entries, which HASHforgetValue needs, and
            // so that 0, which reads like an absent key, comes up often.
            intptr_t value = (intptr_t)(rng() % 4);
            auto *e = first(key);
            switch (rng() % 7) {
            // An existing key keeps its place in the chain and only its newest entry changes. A
            // new key goes to the front.
            case 0: {
                checkKey(key, HASHput(t, key.c_str(), value));
                if (e) e->second = value;
                else chains[stringBucket(key, buckets)].push_front({key, value});
                break;
            }
            // HASHadd stores only where there is no value yet. A nonzero value is kept and handed
            // back through prev, while prev becomes 0 when the new value went in, also for an
            // existing entry whose value was 0.
            case 1: {
                intptr_t prev = -1;
                checkKey(key, HASHadd(t, key.c_str(), value, &prev));
                if (!e) {
                    chains[stringBucket(key, buckets)].push_front({key, value});
                    EXPECT_EQ(0, prev);
                } else if (e->second) {
                    EXPECT_EQ(e->second, prev);
                } else {
                    e->second = value;
                    EXPECT_EQ(0, prev);
                }
                break;
            }
            case 2: {
                // Passing the interned pointer itself finds the entry by identity.
                auto it = interned.find(key);
                const char *k = it != interned.end() ? it->second : key.c_str();
                checkKey(key, HASHputDup(t, k, value));
                // A duplicate is a new entry in front even when the key exists, but it shares the
                // key's one interned pointer.
                chains[stringBucket(key, buckets)].push_front({key, value});
                break;
            }
            // Clearing sets the newest entry's value to 0 and leaves the entry in the chain, so a
            // later walk still lists it. Null comes back when the key is absent or its value is
            // already 0.
            case 3: {
                const char *got = HASHclearValue(t, key.c_str());
                if (e && e->second) {
                    checkKey(key, got);
                    e->second = 0;
                } else {
                    EXPECT_EQ(nullptr, got);
                }
                break;
            }
            case 4:
                if (rng() % 50 == 0) {
                    HASHforgetValue(t, value);
                    // The break leaves only the inner loop, so the model clears the first match in
                    // each bucket and not every entry holding the value. With 2 buckets at most
                    // two entries change.
                    for (auto &c : chains)
                        for (auto &x : c)
                            if (x.second == value) {
                                x.second = 0;
                                break;
                            }
                }
                break;
            case 5:
                if (rng() % 500 == 0) {
                    HASHclear(t);
                    for (auto &c : chains) c.clear();
                    // After a clear the table may hand out new pointers for old keys, so the
                    // recorded ones must go too.
                    interned.clear();
                }
                break;
            default:
                // An absent key and a stored 0 give the same answer. Only the walk tells them
                // apart.
                ASSERT_EQ(e ? e->second : 0, HASHget(t, key.c_str())) << key;
                break;
            }
            // Comparing the whole table is slow, so it is done every 1,000 steps. The last step,
            // 19999, is named because it is no multiple of 1,000.
            if (step % 1000 == 0 || step == 19999) {
                std::vector<std::pair<std::string, intptr_t>> expect;
                for (auto &c : chains)
                    for (auto &x : c) expect.push_back(x);
                ASSERT_EQ(expect, walk(t)) << "step " << step;
            }
        }
        HASHdestroy(t);
    }
}

TEST_F(HashTest, BucketCountsAreClamped)
{
    // HASHnew takes a power: 5 gives 1 << 5 = 32 buckets. Zero and below fall back to 8 buckets,
    // and anything above 8 is held at 256.
    struct {
        int log2, buckets;
    } cases[] = {{0, 8}, {-2, 8}, {1, 2}, {5, 32}, {8, 256}, {9, 256}, {20, 256}};
    for (auto &c : cases) {
        HashTable *t = HASHnew(c.log2);
        EXPECT_EQ(c.buckets, t->bucketCount) << c.log2;
        HASHdestroy(t);
    }
    // HASHnewLong takes a count instead and rounds it up to a power of two, so 65 gives 128. Zero
    // or a negative count yields no table.
    struct {
        int wanted, buckets;
    } longs[] = {{1, 1}, {5, 8}, {8, 8}, {64, 64}, {65, 128}};
    for (auto &c : longs) {
        LongHashTable *t = HASHnewLong(c.wanted);
        EXPECT_EQ(c.buckets, t->bucketCount) << c.wanted;
        HASHdestroyLong(t);
    }
    EXPECT_EQ(nullptr, HASHnewLong(0));
    EXPECT_EQ(nullptr, HASHnewLong(-3));
}

TEST_F(HashTest, InterningEdgeCases)
{
    HashTable *t = HASHnew(3);
    const char *a = HASHput(t, "abc", 1);
    char copy[] = "abc";
    // Equal text at another address must give the first pointer back. The table holds its own
    // copy, so the caller's array is not what it returns.
    EXPECT_EQ(a, HASHput(t, copy, 2));
    EXPECT_NE(copy, a);
    EXPECT_EQ(2, HASHget(t, "abc"));
    EXPECT_EQ(a, HASHput(t, a, 3));
    EXPECT_EQ(3, HASHget(t, a));

    intptr_t prev = -1;
    HASHput(t, "five", 5);
    // The stored 5 wins over the 7 and is reported through prev.
    HASHadd(t, "five", 7, &prev);
    EXPECT_EQ(5, prev);
    EXPECT_EQ(5, HASHget(t, "five"));

    HASHputDup(t, "k", 1);
    HASHputDup(t, "k", 2);
    EXPECT_EQ(2, HASHget(t, "k"));
    std::vector<intptr_t> ks;
    for (auto &e : walk(t))
        if (e.first == "k") ks.push_back(e.second);
    // Both entries remain, newest first, though HASHget sees only the 2.
    EXPECT_EQ((std::vector<intptr_t>{2, 1}), ks);
    auto all = walk(t);
    EXPECT_EQ(4u, all.size()); // abc, five, k, k

    EXPECT_EQ(nullptr, HASHput(nullptr, "x", 1));
    EXPECT_EQ(nullptr, HASHput(t, nullptr, 1));
    EXPECT_EQ(0, HASHget(nullptr, "x"));
    // The empty string is a key like others, unlike a null key, which is refused.
    EXPECT_NE(nullptr, HASHput(t, "", 9));
    EXPECT_EQ(9, HASHget(t, ""));

    HASHclear(t);
    EXPECT_FALSE(HASHfirst(t));
    EXPECT_EQ(0, HASHget(t, "abc"));
    EXPECT_NE(nullptr, HASHput(t, "abc", 4));
    HASHdestroy(t);
    HASHdestroy(nullptr);
}

TEST_F(HashTest, ManyKeysStayDistinctAndFindable)
{
    HashTable *t = HASHnew(8);
    std::unordered_map<std::string, const char *> model;
    for (int i = 0; i < 100000; i++) {
        // 7919 and 100003 share no factor, so the 100,000 numbers are all different and come in
        // scattered order. The largest product, 99999 * 7919, is about 792 million and fits an
        // int.
        std::string k = "key" + std::to_string(i * 7919 % 100003);
        const char *s = HASHput(t, k.c_str(), i + 1);
        auto it = model.find(k);
        if (it != model.end()) {
            ASSERT_EQ(it->second, s);
        }
        model[k] = s;
    }
    // Each value is read and put back unchanged. The pointer returned must still be the one from
    // the first insertion, however much the table grew in between.
    for (auto &e : model) ASSERT_EQ(e.second, HASHput(t, e.first.c_str(), HASHget(t, e.first.c_str())));
    EXPECT_EQ(model.size(), walk(t).size());
    HASHdestroy(t);
}

// ---- Number table ------------------------------------------------------------

struct LongModel {
    // Expected state of a number table. The sorted map supplies the ascending key order within a
    // bucket, also for negative keys, and each deque holds a key's values newest first. A deque
    // emptied by removals stays in the map and adds nothing to the walk.
    int buckets;
    std::map<intptr_t, std::deque<intptr_t>> keys; // per key, in chain order
    std::vector<std::pair<intptr_t, intptr_t>> walkOrder() const
    {
        std::vector<std::pair<intptr_t, intptr_t>> out;
        for (int b = 0; b < buckets; b++)
            for (auto &k : keys)
                if (numberBucket(k.first, buckets) == b)
                    for (intptr_t v : k.second) out.push_back({k.first, v});
        return out;
    }
};

std::vector<std::pair<intptr_t, intptr_t>> walkLong(LongHashTable *t)
{
    std::vector<std::pair<intptr_t, intptr_t>> out;
    intptr_t k, v;
    if (HASHfirstLong(t))
        while (HASHnextLong(t, &k, &v)) out.push_back({k, v});
    return out;
}

TEST_F(HashTest, NumberTableMatchesAMapModel)
{
    std::mt19937 rng(3);
    // These become 1, 8 and 64 buckets. With a single bucket all keys share one chain, so its
    // order is tested hardest.
    for (int wanted : {1, 5, 64}) {
        LongHashTable *t = HASHnewLong(wanted);
        LongModel m{t->bucketCount, {}};
        for (int step = 0; step < 20000; step++) {
            intptr_t key = (intptr_t)(rng() % 200) - 50;
            // Values start at 1, so a 0 from HASHgetLong can only mean that the key is absent.
            intptr_t value = (intptr_t)(rng() % 5) + 1;
            auto it = m.keys.find(key);
            // Deletions leave empty deques behind, so finding the key in the map is not enough.
            bool has = it != m.keys.end() && !it->second.empty();
            switch (rng() % 6) {
            case 0:
                // The return value is 1 when the newest entry was overwritten and 0 when a new one
                // was made.
                ASSERT_EQ(has ? 1 : 0, HASHputLong(t, key, value));
                if (has) it->second.front() = value;
                else m.keys[key].push_front(value);
                break;
            case 1:
                ASSERT_EQ(0, HASHaddLong(t, key, value));
                m.keys[key].push_front(value);
                break;
            case 2:
                ASSERT_EQ(has, HASHdeleteLong(t, key));
                // Only the newest entry goes, and an older one with the same key becomes visible
                // again.
                if (has) it->second.pop_front();
                break;
            // Removal by key and value takes the first match counted from the newest, so of two
            // equal values one stays.
            case 3: {
                bool found = false;
                if (has)
                    for (auto v = it->second.begin(); v != it->second.end(); ++v)
                        if (*v == value) {
                            it->second.erase(v);
                            found = true;
                            break;
                        }
                ASSERT_EQ(found, HASHremoveLong(t, key, value));
                break;
            }
            case 4: {
                ASSERT_EQ(has ? it->second.front() : 0, HASHgetLong(t, key));
                std::vector<intptr_t> got;
                intptr_t k, v;
                // HASHfindLong places the cursor and HASHfindNextLong steps through that key's
                // entries. For a missing key the loop must end at once.
                EXPECT_EQ(has, HASHfindLong(t, key));
                while (HASHfindNextLong(t, &k, &v)) {
                    EXPECT_EQ(key, k);
                    got.push_back(v);
                }
                std::vector<intptr_t> expect;
                if (it != m.keys.end()) expect.assign(it->second.begin(), it->second.end());
                ASSERT_EQ(expect, got);
                break;
            }
            default:
                if (rng() % 400 == 0) {
                    HASHclearLong(t);
                    m.keys.clear();
                }
                break;
            }
            if (step % 500 == 0) {
                ASSERT_EQ(m.walkOrder(), walkLong(t)) << step;
            }
        }
        ASSERT_EQ(m.walkOrder(), walkLong(t));
        HASHdestroyLong(t);
    }
}

TEST_F(HashTest, NumberBucketsUseBitsThreeAndUp)
{
    LongHashTable *t = HASHnewLong(5);
    // Keys go in from high to low, so the ascending order expected below cannot come from the
    // order of insertion.
    HASHputLong(t, 17, 1);
    HASHputLong(t, 16, 2);
    HASHputLong(t, 8, 3);
    HASHputLong(t, 0, 4);
    // 16 and 17 share bucket 2, in key order; 0 and 8 are in buckets 0 and 1.
    std::vector<std::pair<intptr_t, intptr_t>> expect = {{0, 4}, {8, 3}, {16, 2}, {17, 1}};
    EXPECT_EQ(expect, walkLong(t));
    EXPECT_EQ(16, t->buckets[2]->key);
    EXPECT_EQ(17, t->buckets[2]->next->key);
    // (8 - 1) * 8 = 56, the mask for the 8 buckets that 5 is rounded up to.
    EXPECT_EQ(56u, t->indexMask);
    HASHdestroyLong(t);
}

TEST_F(HashTest, FindWalkYieldsTheNewestFirst)
{
    LongHashTable *t = HASHnewLong(4);
    for (intptr_t v : {'a', 'b', 'c'}) HASHaddLong(t, 10, v);
    // 10 and 11 share bucket 1, so the find walk has to stop where the key changes, not at the end
    // of the chain. The absent 12 belongs to the same bucket.
    HASHaddLong(t, 11, 'x');
    ASSERT_TRUE(HASHfindLong(t, 10));
    std::string got;
    intptr_t k, v;
    while (HASHfindNextLong(t, &k, &v)) got += (char)v;
    EXPECT_EQ("cba", got);
    EXPECT_FALSE(HASHfindLong(t, 12));
    EXPECT_FALSE(HASHfindNextLong(t, &k, &v));
    HASHdestroyLong(t);
}

TEST_F(HashTest, RemovingTheCursorEntryLetsTheWalkGoOn)
{
    LongHashTable *t = HASHnewLong(2);
    for (intptr_t k = 0; k < 40; k++) HASHputLong(t, k, k + 100);
    std::vector<intptr_t> seen;
    intptr_t k, v;
    ASSERT_TRUE(HASHfirstLong(t));
    while (HASHnextLong(t, &k, &v)) {
        seen.push_back(k);
        // Remove the entry the cursor now stands on (the next one) on every third step.
        if (seen.size() % 3 == 0 && t->cursorEntry) {
            // The key is copied first because the deletion destroys the entry it is read from. The
            // table must move its cursor on to the following entry, or the next HASHnextLong would
            // use a freed one.
            intptr_t doomed = t->cursorEntry->key;
            ASSERT_TRUE(HASHdeleteLong(t, doomed));
        }
    }
    std::vector<std::pair<intptr_t, intptr_t>> rest = walkLong(t);
    EXPECT_EQ(seen.size(), rest.size());
    for (size_t i = 0; i < rest.size(); i++) EXPECT_EQ(seen[i], rest[i].first);
    // Each group of four keys has three seen and the fourth removed, so 40 keys make 10 groups.
    EXPECT_EQ(30u, seen.size()); // 30 seen, 10 removed

    // A find walk: removing the current entry by key and value moves on within the key.
    HASHclearLong(t);
    HASHaddLong(t, 8, 1);
    HASHaddLong(t, 8, 2);
    HASHaddLong(t, 8, 3);
    HASHaddLong(t, 16, 9);
    // The cursor now stands on the newest value, 3, and the next line removes just that entry.
    ASSERT_TRUE(HASHfindLong(t, 8));
    ASSERT_TRUE(HASHremoveLong(t, 8, 3));
    std::vector<intptr_t> vals;
    while (HASHfindNextLong(t, &k, &v)) vals.push_back(v);
    EXPECT_EQ((std::vector<intptr_t>{2, 1}), vals);
    HASHdestroyLong(t);
}

TEST_F(HashTest, SavedCursorResumesAWalkAfterAFind)
{
    LongHashTable *t = HASHnewLong(8);
    // The 16 keys fall two to a bucket, so the walk is interrupted both within a chain and between
    // buckets.
    for (intptr_t k = 0; k < 64; k += 4) HASHputLong(t, k, k);
    std::vector<std::pair<intptr_t, intptr_t>> plain = walkLong(t), got;
    intptr_t k, v;
    HASHfirstLong(t);
    while (HASHnextLong(t, &k, &v)) {
        got.push_back({k, v});
        LongHashEntry *e;
        int b;
        // A table has one cursor for walks and finds alike. The inner find runs it to the end of
        // key 32, so without saving and restoring the entry and bucket the outer walk would lose
        // its place.
        HASHsaveCursorLong(t, &e, &b);
        HASHfindLong(t, 32);
        while (HASHfindNextLong(t, nullptr, nullptr)) {
        }
        HASHrestoreCursorLong(t, e, b);
    }
    EXPECT_EQ(plain, got);
    HASHdestroyLong(t);
}

TEST_F(HashTest, ByteKeysCompareWholeKeys)
{
    LongHashTable *t = HASHnewLong(16);
    std::mt19937 rng(11);
    std::map<std::string, intptr_t> model;
    for (int i = 0; i < 5000; i++) {
        // Lengths 0 to 5 over four byte values allow only 1,365 keys, so 5,000 steps repeat many
        // of them. The NUL and 0xF0 bytes show that the given length ends a key and that high
        // bytes compare properly.
        std::string key(rng() % 6, '\0');
        for (auto &c : key) c = (char)("ab\0\xf0"[rng() % 4]);
        intptr_t value = i + 1;
        if (rng() % 2) {
            bool has = model.count(key) != 0;
            ASSERT_EQ(has ? 1 : 0, HASHputBytes(t, key.size(), key.data(), value));
            model[key] = value;
        } else {
            // The lookup key sits in a block of exactly its size: a comparison
            // that read past it would be caught.
            std::vector<char> exact(key.begin(), key.end());
            auto it = model.find(key);
            // An empty vector may return a null data pointer, so an empty text stands in for it.
            ASSERT_EQ(it == model.end() ? 0 : it->second,
                      HASHgetBytes(t, key.size(), exact.empty() ? "" : exact.data()));
        }
    }
    HASHclearLong(t);
    // Length 4 takes in the NUL, so this key and the 3-byte one differ only in their length and
    // last byte.
    EXPECT_EQ(0, HASHputBytes(t, 4, "abc", 1));
    EXPECT_EQ(0, HASHputBytes(t, 3, "abc", 2)); // a prefix is another key
    EXPECT_EQ(1, HASHgetBytes(t, 4, "abc"));
    EXPECT_EQ(2, HASHgetBytes(t, 3, "abc"));
    EXPECT_EQ(0, HASHgetBytes(t, 2, "abc"));
    EXPECT_EQ(-1, HASHputBytes(t, 2, nullptr, 1));
    EXPECT_EQ(0, HASHgetBytes(nullptr, 2, "ab"));
    HASHdestroyLong(t);
}

TEST_F(HashTest, ReservedRoomTakesTheKeysWithoutGrowingAgain)
{
    // A table is one block until its first key; room reserved for a known
    // set of keys is taken at once, and the keys then go in without another
    // allocation for the index. Walk order and lookups are as without it.
    struct Case {
        int log2;
        uint32_t before, reserve, keys;
    };
    // Columns are the power for the bucket count, keys put before the reserve, room reserved and
    // keys put after it. Two rows put in more than they reserve: 0 for 3 keys and 1 for 40.
    const Case cases[] = {{3, 0, 31, 31}, {4, 0, 58, 58}, {2, 5, 20, 20}, {8, 0, 7, 7}, {1, 3, 0, 3}, {4, 0, 1, 40}};
    for (const Case &c : cases) {
        int32_t blocks = OSblockCount();
        HashTable *t = HASHnew(c.log2), *plain = HASHnew(c.log2);
        ASSERT_NE(nullptr, t);
        // One block for each of the two tables.
        EXPECT_EQ(blocks + 2, OSblockCount()) << c.log2;
        EXPECT_FALSE(HASHfirst(t));
        EXPECT_EQ(0, HASHget(t, "absent"));
        for (uint32_t i = 0; i < c.before; i++) HASHput(t, ("b" + std::to_string(i)).c_str(), 1);
        ASSERT_TRUE(HASHreserve(t, c.reserve));
        uint32_t size = t->indexSize;
        // The index needs at least two slots per entry: 5 keys before and 20 reserved call for 50
        // or more.
        EXPECT_GE(size, 2 * (c.before + c.reserve));
        // The plain table takes the same keys in the same order without a reserve and serves as
        // the reference for the walk.
        for (uint32_t i = 0; i < c.before; i++) HASHput(plain, ("b" + std::to_string(i)).c_str(), 1);
        for (uint32_t i = 0; i < c.keys; i++) {
            std::string k = "k" + std::to_string(i);
            HASHput(t, k.c_str(), (intptr_t)i + 1);
            HASHput(plain, k.c_str(), (intptr_t)i + 1);
            // Only keys within the reserve must leave the index size alone. Later ones may make it
            // grow.
            if (i < c.reserve) EXPECT_EQ(size, t->indexSize) << i;
        }
        for (uint32_t i = 0; i < c.keys; i++)
            EXPECT_EQ((intptr_t)i + 1, HASHget(t, ("k" + std::to_string(i)).c_str()));
        std::string a, b;
        const char *key;
        intptr_t value;
        for (bool more = HASHfirst(t); more && HASHnext(t, &key, &value);) a += std::string(key) + "=" + std::to_string(value) + ";";
        for (bool more = HASHfirst(plain); more && HASHnext(plain, &key, &value);) b += std::string(key) + "=" + std::to_string(value) + ";";
        EXPECT_EQ(b, a) << c.log2;
        HASHclear(t);
        EXPECT_FALSE(HASHfirst(t));
        EXPECT_EQ(0, HASHget(t, "k0"));
        EXPECT_NE(nullptr, HASHput(t, "again", 3));
        EXPECT_EQ(3, HASHget(t, "again"));
        HASHdestroy(t);
        HASHdestroy(plain);
        EXPECT_EQ(blocks, OSblockCount()) << c.log2;
    }
    EXPECT_FALSE(HASHreserve(nullptr, 4));
    // A reserve that cannot be had leaves the table as it was.
    HashTable *t = HASHnew(2);
    HASHput(t, "seed", 1);
    uint32_t size = t->indexSize;
    // From here the next allocation fails, until -1 lifts the limit again.
    OSsetAllocFailAfter(0);
    EXPECT_FALSE(HASHreserve(t, 100));
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(size, t->indexSize);
    EXPECT_EQ(1, HASHget(t, "seed"));
    HASHdestroy(t);
}

TEST_F(HashTest, ExhaustedHeapFailsCleanly)
{
    // Creation fails at every allocation step without leaving anything behind.
    FAULTeachAllocation([](int) {
        HashTable *t = HASHnew(4);
        bool ok = t != nullptr;
        // Runs for null too, so a failed creation needs no branch. Pieces left behind by a
        // half-built table would show in the block count at TearDown.
        HASHdestroy(t);
        return ok;
    });
    FAULTeachAllocation([](int) {
        LongHashTable *l = HASHnewLong(4);
        bool ok = l != nullptr;
        HASHdestroyLong(l);
        return ok;
    });
    // A table that cannot grow keeps every key it had.
    FAULTeachAllocation([](int) {
        HashTable *t = HASHnew(2);
        if (!t) return false;
        bool ok = true;
        for (int i = 0; i < 40 && ok; i++) ok = HASHput(t, std::to_string(i).c_str(), i + 1) != nullptr;
        for (int i = 0; i < 40; i++) {
            intptr_t v = HASHget(t, std::to_string(i).c_str());
            // Stored values start at 1, so 0 means the key never got in. Any other result must be
            // the key's own value.
            if (v != 0) EXPECT_EQ(i + 1, v);
        }
        HASHdestroy(t);
        return ok;
    });
    // Both tables and the first key are made before allocations fail, so the failures below come
    // from adding keys.
    LongHashTable *l = HASHnewLong(4);
    HashTable *t = HASHnew(2);
    HASHput(t, "seed", 1);
    OSsetAllocFailAfter(0);
    // -1 is kept for a failed allocation, apart from 0 for a new key and 1 for a replaced one.
    EXPECT_EQ(-1, HASHputLong(l, 5, 1));
    EXPECT_EQ(-1, HASHaddLong(l, 5, 1));
    // Enough keys that the lookup index has to grow.
    const char *lastKey = "";
    // Stops at the first null, so lastKey is still non-null afterwards only if all 20 keys went
    // in.
    for (int i = 0; i < 20 && lastKey; i++) lastKey = HASHput(t, std::to_string(i).c_str(), i + 10);
    OSsetAllocFailAfter(-1);
    EXPECT_EQ(nullptr, lastKey);
    EXPECT_EQ(1, HASHget(t, "seed"));
    EXPECT_EQ(0, HASHgetLong(l, 5));
    HASHdestroy(t);
    HASHdestroyLong(l);
}

} // namespace
