// Context caches: texts, named records and pictures, each made on first use.
#include "winframe/pcache.h"

#include <cstring>

#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"

// Keeps three kinds of data for a context in hash tables made on first use. Message texts are
// interned in texts, and numbers maps a number to that same pointer, so numbers owns nothing and
// both go together. Named records are copied in and copied out, so no caller holds a pointer into
// the cache. Pictures are lent out: the pointer belongs to the cache and ends with PCACHEdestroy,
// which frees the cached pictures.
struct Pcaches {
    HashTable *texts;         // interned copies of cached texts
    LongHashTable *numbers;   // text number -> interned copy
    HashTable *named;         // name -> block {uint32_t length, bytes}
    HashTable *pictures;      // path read -> Ppicture
    PpictureReadFn read;
    PpictureFreeFn release;
};

Pcaches *PCACHEnew(PpictureReadFn read, PpictureFreeFn release)
{
    // Zeroed, so the tables start as NULL, the sign that they are still to be made.
    Pcaches *c = (Pcaches *)OScalloc(sizeof(Pcaches));
    if (!c) return nullptr;
    c->read = read;
    c->release = release;
    return c;
}

void PCACHEdestroy(Pcaches *c)
{
    if (!c) return;
    const char *key;
    intptr_t value;
    // Blocks and pictures are stored as integer values, so they are freed by hand while the tables
    // can still be walked.
    if (c->named && HASHfirst(c->named))
        while (HASHnext(c->named, &key, &value)) OSfree((void *)value);
    if (c->pictures && HASHfirst(c->pictures))
        while (HASHnext(c->pictures, &key, &value))
            if (value && c->release) c->release((Ppicture *)value);
    HASHdestroy(c->texts);
    HASHdestroyLong(c->numbers);
    HASHdestroy(c->named);
    HASHdestroy(c->pictures);
    OSfree(c);
}

const char *PCACHElookupText(Pcaches *c, int number, bool cache)
{
    if (!c) return nullptr;
    if (cache && !c->texts) c->texts = HASHnew(4);
    if (cache && !c->numbers) c->numbers = HASHnewLong(11);
    // Tested whatever cache says: once a number is kept, an uncached lookup gets the kept copy
    // too.
    if (c->numbers)
        if (const char *hit = (const char *)HASHgetLong(c->numbers, number)) return hit;
    const char *text = nullptr;
    ERRmessageText(nullptr, number, &text, nullptr);
    if (!cache || !c->numbers || !c->texts || !text) return text;
    const char *kept = HASHput(c->texts, text, 0);
    // Short of memory the lookup still succeeds, with the text as the message system returned it.
    if (!kept) return text;
    HASHputLong(c->numbers, number, (intptr_t)kept);
    return kept;
}

bool PCACHEputNamedData(Pcaches *c, const char *name, const void *data, uint32_t length)
{
    if (!c || !name || !data) return false;
    if (!c->named) c->named = HASHnew(3);
    if (!c->named) return false;
    // The whole record is allocated: no size is cut to 16 bits.
    uint8_t *block = (uint8_t *)OSmalloc(sizeof(uint32_t) + (size_t)length);
    if (!block) return false;
    // A record of 3 bytes takes 7: four for the length, then the data.
    memcpy(block, &length, sizeof length);
    memcpy(block + sizeof length, data, length);
    // Fetched before HASHput replaces the value and freed after it succeeds, so a failed store
    // does not free the earlier record.
    void *old = (void *)HASHget(c->named, name);
    if (!HASHput(c->named, name, (intptr_t)block)) {
        OSfree(block);
        return false;
    }
    OSfree(old);
    return true;
}

bool PCACHEgetNamedData(Pcaches *c, const char *name, void **data, uint32_t *length)
{
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (!c || !c->named || !name || !data) return false;
    const uint8_t *block = (const uint8_t *)HASHget(c->named, name);
    if (!block) return false;
    uint32_t n;
    memcpy(&n, block, sizeof n);
    uint8_t *copy = (uint8_t *)OScalloc((size_t)n + 1);
    if (!copy) return false;
    memcpy(copy, block + sizeof n, n);
    *data = copy;
    if (length) *length = n;
    return true;
}

void PCACHEremoveNamedData(Pcaches *c, const char *name)
{
    if (!c || !c->named || !name || !*name) return;
    void *block = (void *)HASHget(c->named, name);
    if (!block) return;
    // Cleared first, so the table does not lead to a freed block.
    HASHclearValue(c->named, name);
    OSfree(block);
}

bool PCACHEgetBitmap(Pcaches *c, const char *name, const char *path, Ppicture **out)
{
    if (out) *out = nullptr;
    if (!c) return false;
    char formed[256];
    if (!path) {
        if (!name || !PATHformat(formed, PATH_BITMAP_BMP, OSdataDir(), name)) return false;
        path = formed;
    }
    if (!c->pictures) c->pictures = HASHnew(3);
    if (!c->pictures) return false;
    Ppicture *picture = (Ppicture *)HASHget(c->pictures, path);
    if (!picture) {
        if (!c->read) return false;
        FILE *f = OSfopen(path, "rb");
        if (!f) return false;
        picture = c->read(f);
        OSfclose(f);
        if (!picture) return false; // tried again on the next call
        // A picture the table did not take has no owner, so it is released and the call fails.
        if (!HASHput(c->pictures, path, (intptr_t)picture)) {
            if (c->release) c->release(picture);
            return false;
        }
    }
    if (out) *out = picture;
    return true;
}
