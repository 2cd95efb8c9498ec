// Hash tables: the string-keyed interning table and the number / byte-string
// table with sorted chains and a cursor.
#include "core/hash.h"

#include <cstring>

#include "core/assert.h"
#include "core/falloc.h"
#include "core/os.h"

// ---- String table ------------------------------------------------------------
//
// The buckets (16-bit sum of the key's signed bytes) fix the order of a walk,
// which callers see. With at most 256 buckets the chains grow long in big
// tables, so lookups go through a growing open-addressed index of the first
// entry of every distinct key instead. Every entry of one key shares the key's
// single copy, and the first entry of a chain that matches is always the newest
// entry of that key, which is what the index holds.

enum { HASH_INDEX_START = 16 };

// A table is one block: the table, its buckets, the first index of
// HASH_INDEX_START slots and the pool for keys and entries, so a new table
// (and one that stays empty, as most of a tokenizer's do) costs one
// allocation and its first entries one chunk; a grown index is a block of
// its own.
static HashEntry **_HASHinlineIndex(HashTable *t)
{
    return (HashEntry **)(t + 1) + t->bucketCount;
}

static size_t _HASHblockSize(size_t buckets)
{
    return sizeof(HashTable) + sizeof(HashEntry *) * (buckets + HASH_INDEX_START) + sizeof(Falloc);
}

static uint32_t _HASHfull(const char *key)
{
    uint32_t h = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)key; *p; p++) h = (h ^ *p) * 16777619u;
    return h;
}

static int _HASHbucket(const HashTable *t, const char *key)
{
    uint16_t sum = 0;
    for (const char *p = key; *p; p++) sum = (uint16_t)(sum + (int8_t)*p);
    return sum & (t->bucketCount - 1);
}

// The index slot of the key: its entry, or the empty slot where it would go.
static HashEntry **_HASHslot(const HashTable *t, const char *key, uint32_t h)
{
    OS_ASSERT(t && key && t->indexUsed < t->indexSize);
    uint32_t mask = t->indexSize - 1;
    for (uint32_t i = h & mask;; i = (i + 1) & mask) {
        HashEntry *e = t->index[i];
        if (e == nullptr) return &t->index[i];
        if (e->hash == h && (e->key == key || strcmp(e->key, key) == 0)) return &t->index[i];
    }
}

static HashEntry *_HASHlookup(const HashTable *t, const char *key)
{
    return *_HASHslot(t, key, _HASHfull(key));
}

// Makes room for `more` distinct keys besides those there (the index stays at
// most half full); false when memory is short.
static bool _HASHgrowIndex(HashTable *t, uint32_t more)
{
    OS_ASSERT(t && t->index && more > 0);
    uint64_t want = ((uint64_t)t->indexUsed + more) * 2;
    if (want <= t->indexSize) return true;
    uint64_t wide = t->indexSize;
    while (wide < want) wide *= 2;
    if (wide > UINT32_MAX / sizeof(HashEntry *)) return false;
    uint32_t size = (uint32_t)wide;
    HashEntry **index = (HashEntry **)OScalloc(sizeof(HashEntry *) * size);
    if (index == nullptr) {
        OSfree(index); // balances the failed allocation (core/os.h)
        return false;
    }
    for (uint32_t i = 0; i < t->indexSize; i++) {
        HashEntry *e = t->index[i];
        if (e == nullptr) continue;
        uint32_t j = e->hash & (size - 1);
        while (index[j]) j = (j + 1) & (size - 1);
        index[j] = e;
    }
    if (t->index != _HASHinlineIndex(t)) OSfree(t->index);
    t->index = index;
    t->indexSize = size;
    return true;
}

// A new entry at the front of the key's chain. The key copy is shared when
// `existing` is given, else made in the pool. NULL when memory is short.
static HashEntry *_HASHnewEntry(HashTable *t, const char *key, intptr_t value, HashEntry *existing)
{
    if (existing == nullptr && !_HASHgrowIndex(t, 1)) return nullptr;
    HashEntry *e = (HashEntry *)FALLOCalloc(t->pool, sizeof(HashEntry), 0);
    if (e == nullptr) return nullptr;
    if (existing) {
        e->key = existing->key;
        e->hash = existing->hash;
    } else {
        size_t len = strlen(key);
        char *copy = (char *)FALLOCalloc(t->pool, len + 1, 0);
        if (copy == nullptr) return nullptr;
        memcpy(copy, key, len + 1);
        e->key = copy;
        e->hash = _HASHfull(key);
    }
    e->value = value;
    int b = _HASHbucket(t, e->key);
    e->next = t->buckets[b];
    t->buckets[b] = e;
    HashEntry **slot = _HASHslot(t, e->key, e->hash);
    if (*slot == nullptr) t->indexUsed++;
    *slot = e;
    return e;
}

HashTable *HASHnew(int log2)
{
    if (log2 < 1) log2 = 3;
    if (log2 > 8) log2 = 8;
    size_t buckets = (size_t)1 << log2;
    HashTable *t = (HashTable *)OScalloc(_HASHblockSize(buckets));
    if (t == nullptr) {
        OSfree(t);
        return nullptr;
    }
    t->bucketCount = (int)buckets;
    t->buckets = (HashEntry **)(t + 1);
    t->indexSize = HASH_INDEX_START;
    t->index = _HASHinlineIndex(t);
    t->pool = (Falloc *)(t->index + HASH_INDEX_START);
    FALLOCinit(t->pool);
    return t;
}

bool HASHreserve(HashTable *table, uint32_t keys)
{
    if (table == nullptr) return false;
    return keys == 0 || _HASHgrowIndex(table, keys);
}

const char *HASHput(HashTable *table, const char *key, intptr_t value)
{
    if (table == nullptr || key == nullptr) return nullptr;
    HashEntry *e = _HASHlookup(table, key);
    if (e) {
        e->value = value;
        return e->key;
    }
    e = _HASHnewEntry(table, key, value, nullptr);
    return e ? e->key : nullptr;
}

const char *HASHadd(HashTable *table, const char *key, intptr_t value, intptr_t *previous)
{
    if (previous) *previous = 0;
    if (table == nullptr || key == nullptr) return nullptr;
    HashEntry *e = _HASHlookup(table, key);
    if (e) {
        if (e->value != 0) {
            if (previous) *previous = e->value;
        } else {
            e->value = value;
        }
        return e->key;
    }
    e = _HASHnewEntry(table, key, value, nullptr);
    return e ? e->key : nullptr;
}

const char *HASHputDup(HashTable *table, const char *key, intptr_t value)
{
    if (table == nullptr || key == nullptr) return nullptr;
    HashEntry *e = _HASHnewEntry(table, key, value, _HASHlookup(table, key));
    return e ? e->key : nullptr;
}

intptr_t HASHget(HashTable *table, const char *key)
{
    if (table == nullptr || key == nullptr) return 0;
    HashEntry *e = _HASHlookup(table, key);
    return e ? e->value : 0;
}

const char *HASHclearValue(HashTable *table, const char *key)
{
    if (table == nullptr || key == nullptr) return nullptr;
    HashEntry *e = _HASHlookup(table, key);
    if (e == nullptr || e->value == 0) return nullptr;
    e->value = 0;
    return e->key;
}

void HASHforgetValue(HashTable *table, intptr_t value)
{
    if (table == nullptr) return;
    for (int b = 0; b < table->bucketCount; b++) {
        for (HashEntry *e = table->buckets[b]; e; e = e->next) {
            if (e->value == value) {
                e->value = 0;
                break;
            }
        }
    }
}

bool HASHfirst(HashTable *table)
{
    if (table == nullptr) return false;
    table->cursorEntry = nullptr;
    for (table->cursorBucket = 0; table->cursorBucket < table->bucketCount; table->cursorBucket++) {
        if (table->buckets[table->cursorBucket]) {
            table->cursorEntry = table->buckets[table->cursorBucket];
            return true;
        }
    }
    return false;
}

bool HASHnext(HashTable *table, const char **key, intptr_t *value)
{
    if (table == nullptr || table->cursorEntry == nullptr) return false;
    HashEntry *e = table->cursorEntry;
    if (key) *key = e->key;
    if (value) *value = e->value;
    table->cursorEntry = e->next;
    while (table->cursorEntry == nullptr && ++table->cursorBucket < table->bucketCount)
        table->cursorEntry = table->buckets[table->cursorBucket];
    return true;
}

void HASHclear(HashTable *table)
{
    if (table == nullptr) return;
    FALLOCclear(table->pool);
    memset(table->index, 0, sizeof(HashEntry *) * table->indexSize);
    memset(table->buckets, 0, sizeof(HashEntry *) * (size_t)table->bucketCount);
    table->indexUsed = 0;
    table->cursorBucket = 0;
    table->cursorEntry = nullptr;
}

void HASHdestroy(HashTable *table)
{
    if (table == nullptr) return;
    FALLOCfinish(table->pool);
    if (table->index != _HASHinlineIndex(table)) OSfree(table->index);
    OSfree(table);
}

// ---- Number and byte-string table ---------------------------------------------

enum { LONG_BUCKETS_MAX = 1 << 22 };
static const size_t _numberKey = (size_t)-1; // keyLength of a number entry

// Bits 3 and up of the key: 8-aligned addresses and neighbouring element
// numbers spread over the buckets. For up to 8,192 buckets this is the low 16
// bits of the key masked with (count - 1) * 8, divided by 8.
static int _LONGbucket(const LongHashTable *t, uintptr_t key)
{
    return (int)((key >> 3) & (uintptr_t)(t->bucketCount - 1));
}

static int _LONGbytesBucket(const LongHashTable *t, size_t length, const unsigned char *key)
{
    static const int shift[12] = {0, 4, 8, 12, 11, 5, 1, 9, 4, 10, 7, 1};
    uint32_t s = 0;
    for (size_t i = 0; i < length; i++) s += (uint32_t)(int32_t)(int8_t)key[i] << shift[i % 12];
    return _LONGbucket(t, s);
}

// Moves the cursor past its entry: along the chain and on through the buckets,
// or, for a find walk, only to a following entry of the same key.
static void _LONGstep(LongHashTable *t)
{
    LongHashEntry *e = t->cursorEntry;
    if (e == nullptr) return;
    if (t->cursorOneKey) {
        t->cursorEntry = e->next && e->next->key == e->key ? e->next : nullptr;
        return;
    }
    t->cursorEntry = e->next;
    while (t->cursorEntry == nullptr && ++t->cursorBucket < t->bucketCount)
        t->cursorEntry = t->buckets[t->cursorBucket];
}

static void _LONGunlink(LongHashTable *t, LongHashEntry **link)
{
    OS_ASSERT(t && link && *link);
    LongHashEntry *e = *link;
    if (t->cursorEntry == e) _LONGstep(t);
    *link = e->next;
    OSfree(e);
}

static void _LONGfreeEntries(LongHashTable *t)
{
    for (int b = 0; b < t->bucketCount; b++) {
        LongHashEntry *e = t->buckets[b];
        while (e) {
            LongHashEntry *next = e->next;
            OSfree(e);
            e = next;
        }
        t->buckets[b] = nullptr;
    }
    t->cursorEntry = nullptr;
    t->cursorBucket = 0;
    t->cursorOneKey = false;
}

static LongHashEntry *_LONGnewEntry(intptr_t key, intptr_t value, LongHashEntry *next)
{
    LongHashEntry *e = (LongHashEntry *)OSmalloc(sizeof(LongHashEntry));
    if (e == nullptr) {
        OSfree(e);
        return nullptr;
    }
    e->key = key;
    e->value = value;
    e->next = next;
    e->keyLength = _numberKey;
    return e;
}

LongHashTable *HASHnewLong(int buckets)
{
    if (buckets < 1) return nullptr;
    int count = 1;
    while (count < buckets && count < LONG_BUCKETS_MAX) count *= 2;
    LongHashTable *t = (LongHashTable *)OSmalloc(sizeof(LongHashTable));
    if (t == nullptr) {
        OSfree(t);
        return nullptr;
    }
    t->buckets = (LongHashEntry **)OScalloc(sizeof(LongHashEntry *) * (size_t)count);
    t->pool = FALLOCnew();
    if (t->buckets == nullptr || t->pool == nullptr) {
        OSfree(t->buckets); // a block, or the NULL of a failed allocation
        FALLOCdestroy(t->pool);
        OSfree(t);
        return nullptr;
    }
    t->bucketCount = count;
    t->indexMask = (uint32_t)(count - 1) * 8;
    t->cursorEntry = nullptr;
    t->cursorBucket = 0;
    t->cursorOneKey = false;
    return t;
}

int HASHputLong(LongHashTable *table, intptr_t key, intptr_t value)
{
    if (table == nullptr) return -1;
    LongHashEntry **link = &table->buckets[_LONGbucket(table, (uintptr_t)key)];
    while (*link && (*link)->key < key) link = &(*link)->next;
    if (*link && (*link)->key == key) {
        (*link)->value = value;
        return 1;
    }
    LongHashEntry *e = _LONGnewEntry(key, value, *link);
    if (e == nullptr) return -1;
    *link = e;
    return 0;
}

int HASHaddLong(LongHashTable *table, intptr_t key, intptr_t value)
{
    if (table == nullptr) return -1;
    LongHashEntry **link = &table->buckets[_LONGbucket(table, (uintptr_t)key)];
    while (*link && (*link)->key < key) link = &(*link)->next;
    LongHashEntry *e = _LONGnewEntry(key, value, *link);
    if (e == nullptr) return -1;
    *link = e;
    return 0;
}

// The link to the key's first entry, NULL when absent.
static LongHashEntry **_LONGfind(LongHashTable *t, intptr_t key)
{
    LongHashEntry **link = &t->buckets[_LONGbucket(t, (uintptr_t)key)];
    while (*link && (*link)->key < key) link = &(*link)->next;
    return *link && (*link)->key == key ? link : nullptr;
}

intptr_t HASHgetLong(LongHashTable *table, intptr_t key)
{
    if (table == nullptr) return 0;
    LongHashEntry **link = _LONGfind(table, key);
    return link ? (*link)->value : 0;
}

bool HASHdeleteLong(LongHashTable *table, intptr_t key)
{
    if (table == nullptr) return false;
    LongHashEntry **link = _LONGfind(table, key);
    if (link == nullptr) return false;
    _LONGunlink(table, link);
    return true;
}

bool HASHremoveLong(LongHashTable *table, intptr_t key, intptr_t value)
{
    if (table == nullptr) return false;
    LongHashEntry **link = _LONGfind(table, key);
    for (; link && *link && (*link)->key == key; link = &(*link)->next) {
        if ((*link)->value == value) {
            _LONGunlink(table, link);
            return true;
        }
    }
    return false;
}

bool HASHfirstLong(LongHashTable *table)
{
    if (table == nullptr) return false;
    table->cursorOneKey = false;
    table->cursorEntry = nullptr;
    for (table->cursorBucket = 0; table->cursorBucket < table->bucketCount; table->cursorBucket++) {
        if (table->buckets[table->cursorBucket]) {
            table->cursorEntry = table->buckets[table->cursorBucket];
            return true;
        }
    }
    return false;
}

bool HASHnextLong(LongHashTable *table, intptr_t *key, intptr_t *value)
{
    if (table == nullptr || table->cursorEntry == nullptr) return false;
    LongHashEntry *e = table->cursorEntry;
    if (key) *key = e->key;
    if (value) *value = e->value;
    table->cursorOneKey = false; // from here on a walk over the whole table
    _LONGstep(table);
    return true;
}

bool HASHfindLong(LongHashTable *table, intptr_t key)
{
    if (table == nullptr) return false;
    LongHashEntry **link = _LONGfind(table, key);
    table->cursorOneKey = true;
    table->cursorBucket = _LONGbucket(table, (uintptr_t)key);
    table->cursorEntry = link ? *link : nullptr;
    return table->cursorEntry != nullptr;
}

bool HASHfindNextLong(LongHashTable *table, intptr_t *key, intptr_t *value)
{
    if (table == nullptr || table->cursorEntry == nullptr) return false;
    LongHashEntry *e = table->cursorEntry;
    if (key) *key = e->key;
    if (value) *value = e->value;
    table->cursorEntry = e->next && e->next->key == e->key ? e->next : nullptr;
    return true;
}

void HASHsaveCursorLong(LongHashTable *table, LongHashEntry **entry, int *bucket)
{
    if (table == nullptr) return;
    if (entry) *entry = table->cursorEntry;
    if (bucket) *bucket = table->cursorBucket;
}

void HASHrestoreCursorLong(LongHashTable *table, LongHashEntry *entry, int bucket)
{
    if (table == nullptr) return;
    table->cursorEntry = entry;
    table->cursorBucket = bucket < 0 ? 0 : bucket >= table->bucketCount ? table->bucketCount - 1 : bucket;
    table->cursorOneKey = false;
}

void HASHclearLong(LongHashTable *table)
{
    if (table == nullptr) return;
    _LONGfreeEntries(table);
    FALLOCclear(table->pool);
}

void HASHdestroyLong(LongHashTable *table)
{
    if (table == nullptr) return;
    _LONGfreeEntries(table);
    OSfree(table->buckets);
    FALLOCdestroy(table->pool);
    OSfree(table);
}

int HASHputBytes(LongHashTable *table, size_t length, const void *key, intptr_t value)
{
    if (table == nullptr || key == nullptr) return -1;
    LongHashEntry **link = &table->buckets[_LONGbytesBucket(table, length, (const unsigned char *)key)];
    for (; *link; link = &(*link)->next) {
        LongHashEntry *e = *link;
        if (e->keyLength == length && memcmp((const void *)e->key, key, length) == 0) {
            e->value = value;
            return 1;
        }
    }
    void *copy = FALLOCalloc(table->pool, length ? length : 1, 0);
    if (copy == nullptr) return -1;
    if (length) memcpy(copy, key, length);
    LongHashEntry *e = _LONGnewEntry((intptr_t)copy, value, nullptr);
    if (e == nullptr) return -1;
    e->keyLength = length;
    *link = e;
    return 0;
}

intptr_t HASHgetBytes(LongHashTable *table, size_t length, const void *key)
{
    if (table == nullptr || key == nullptr) return 0;
    LongHashEntry *e = table->buckets[_LONGbytesBucket(table, length, (const unsigned char *)key)];
    for (; e; e = e->next) {
        if (e->keyLength == length && memcmp((const void *)e->key, key, length) == 0) return e->value;
    }
    return 0;
}
