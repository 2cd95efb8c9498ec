// Hash tables with fixed bucket counts: HashTable, keyed by strings, which also
// interns them (equal strings become one pointer), and LongHashTable, keyed by
// numbers (sorted chains, duplicate keys, a cursor) or by byte strings.
// Nothing here reports errors; the pools report their own.
#pragma once

#include <cstddef>
#include <cstdint>

struct Falloc;

// ---- String table ------------------------------------------------------------

struct HashEntry {
    const char *key; // the interned copy in the table's pool
    intptr_t value;
    HashEntry *next;
    uint32_t hash;   // full hash of the key, for the lookup index
};

struct HashTable {
    Falloc *pool;          // keys and entries, in the table's own block
    int bucketCount;       // power of two, 2 to 256
    HashEntry **buckets;   // in the table's own block
    int cursorBucket;
    HashEntry *cursorEntry;
    HashEntry **index;     // open-addressed: the first entry of each distinct key
    uint32_t indexSize;    // slots (power of two)
    uint32_t indexUsed;    // distinct keys
};

// A new table with 2^log2 buckets: log2 below 1 gives 8 buckets, above 8 gives
// 256. NULL when memory is short.
HashTable *HASHnew(int log2);
// Makes room for that many more distinct keys at once, so that a table filled
// with a known set of names does not grow its lookup index step by step.
// False for a NULL table or when memory is short (the table stays as it was).
bool HASHreserve(HashTable *table, uint32_t keys);
// The stored key: an existing key gets the value, a new key is copied into the
// pool and its entry goes to the front of its chain. NULL for a NULL table or
// key, or when memory is short (the table then stays as it was).
const char *HASHput(HashTable *table, const char *key, intptr_t value);
// The stored key. A new key gets the value (previous 0); an existing key whose
// value is non-zero keeps it and reports it in previous; an existing key whose
// value is 0 takes the new value (previous 0). previous may be NULL. NULL on
// failure as HASHput.
const char *HASHadd(HashTable *table, const char *key, intptr_t value, intptr_t *previous);
// The stored key of a new entry always added at the front of its chain, sharing
// the key copy when the key is present; lookups see the newest value.
const char *HASHputDup(HashTable *table, const char *key, intptr_t value);
// Value of the key's first entry, 0 when absent or for a NULL table or key.
intptr_t HASHget(HashTable *table, const char *key);
// When the key's value is non-zero sets it to 0 (the key stays interned) and
// returns the stored key; otherwise NULL.
const char *HASHclearValue(HashTable *table, const char *key);
// In every bucket, the first entry holding the value gets value 0.
void HASHforgetValue(HashTable *table, intptr_t value);
// Places the cursor on the first entry (buckets in index order, each chain
// newest first); true when there is one.
bool HASHfirst(HashTable *table);
// False when the cursor is empty; otherwise true with the cursor entry's key
// and value (either out may be NULL), and the cursor moves on.
bool HASHnext(HashTable *table, const char **key, intptr_t *value);
// Drops every key and entry; the table stays usable.
void HASHclear(HashTable *table);
// Frees the table, its keys and entries; NULL is ignored.
void HASHdestroy(HashTable *table);

// ---- Number and byte-string table ---------------------------------------------

struct LongHashEntry {
    intptr_t key;       // the number, or the address of the key bytes in the pool
    intptr_t value;
    LongHashEntry *next;
    size_t keyLength;   // byte-string keys only
};

struct LongHashTable {
    LongHashEntry **buckets;
    int bucketCount;    // power of two
    uint32_t indexMask; // (bucketCount - 1) * 8
    Falloc *pool;       // byte-string keys
    LongHashEntry *cursorEntry;
    int cursorBucket;
    bool cursorOneKey;  // the cursor was placed by HASHfindLong
};

// A table with the count rounded up to a power of two (1 stays 1; at most
// 2^22). NULL for a count below 1 or when memory is short.
LongHashTable *HASHnewLong(int buckets);
// Keys share a bucket by bits 3 and up; chains are in ascending (signed) key order.
// 1 when the key's first entry got the value; 0 when a new entry was inserted
// in key order; -1 for a NULL table or no memory.
int HASHputLong(LongHashTable *table, intptr_t key, intptr_t value);
// 0 when a new entry was inserted before the key's other entries (the newest
// comes first); -1 on failure.
int HASHaddLong(LongHashTable *table, intptr_t key, intptr_t value);
// Value of the key's first entry, 0 when absent.
intptr_t HASHgetLong(LongHashTable *table, intptr_t key);
// True when the key's first entry (the first entry with both key and value)
// was removed. A cursor on it steps on first, so a walk goes on.
bool HASHdeleteLong(LongHashTable *table, intptr_t key);
bool HASHremoveLong(LongHashTable *table, intptr_t key, intptr_t value);
// Places the cursor on the first entry (bucket 0 on); true when there is one.
bool HASHfirstLong(LongHashTable *table);
// False when the cursor is empty; otherwise true with the cursor entry's key
// and value (outs may be NULL), the cursor moving on through chains and buckets.
bool HASHnextLong(LongHashTable *table, intptr_t *key, intptr_t *value);
// Places the cursor on the key's first entry, limited to that key (empty when
// absent); true when there is one.
bool HASHfindLong(LongHashTable *table, intptr_t key);
// As HASHnextLong, but the cursor moves on only to an entry of the same key.
bool HASHfindNextLong(LongHashTable *table, intptr_t *key, intptr_t *value);
// Copies the cursor out and puts it back, so a walk can be interrupted by a
// find walk.
void HASHsaveCursorLong(LongHashTable *table, LongHashEntry **entry, int *bucket);
void HASHrestoreCursorLong(LongHashTable *table, LongHashEntry *entry, int bucket);
// Frees every entry; the table stays usable.
void HASHclearLong(LongHashTable *table);
// Frees the entries and the table; NULL is ignored.
void HASHdestroyLong(LongHashTable *table);
// Byte-string keys (length bytes, may hold NULs): 1 when the entry of an equal
// key (same length and bytes) got the value; 0 when a new entry (the bytes
// copied into the pool) was appended to its chain; -1 on failure.
int HASHputBytes(LongHashTable *table, size_t length, const void *key, intptr_t value);
// Value of the entry with an equal key, 0 when absent or for a NULL table or key.
intptr_t HASHgetBytes(LongHashTable *table, size_t length, const void *key);
