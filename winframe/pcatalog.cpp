// String catalog: loads a range of numbered strings once.
#include "winframe/pcatalog.h"

#include "core/falloc.h"
#include "core/os.h"
#include "winframe/pstatus.h"

// Loads a range of strings at construction and looks them up by index. The constructor reads each
// string into one buffer and copies it to the pool, with texts[i] for id first + i. A failure
// drops pool and texts together, and get takes a NULL texts as a failed catalog.
static void _pcatalogDrop(Pcatalog *c)
{
    if (c->pool) FALLOCdestroy(c->pool);
    OSfree(c->texts);
    c->pool = nullptr;
    c->texts = nullptr;
}

Pcatalog::Pcatalog(int *status, PstringSource *source, uint32_t firstId, uint32_t lastId)
    : first(firstId), last(lastId)
{
    int st = P_OK;
    if (!source || lastId < firstId) {
        if (status) *status = P_ERR_ARGUMENT;
        return;
    }
    char *buffer = (char *)OSmalloc(PCATALOG_TEXT_MAX + 1);
    pool = FALLOCnew();
    // Both ends count: ids 100 to 104 make 5.
    size_t count = (size_t)(lastId - firstId) + 1;
    texts = (char **)OScalloc(count * sizeof(char *));
    if (!buffer || !pool || !texts) {
        st = P_ERR_MEMORY;
    } else {
        FALLOCsetChunkSize(pool, PCATALOG_CHUNK);
        for (size_t i = 0; i < count; i++) {
            buffer[0] = '\0';
            if (source->loadString(firstId + (uint32_t)i, buffer, PCATALOG_TEXT_MAX + 1) <= 0) {
                st = P_ERR_NO_STRING; // LoadString cannot tell an empty string from none
                break;
            }
            texts[i] = FALLOCstrdup(pool, buffer);
            if (!texts[i]) {
                st = P_ERR_MEMORY;
                break;
            }
        }
    }
    // Strings loaded before the failure go too, and the cleared pointers keep the destructor from
    // freeing them twice.
    if (st != P_OK) _pcatalogDrop(this);
    OSfree(buffer);
    if (status) *status = st;
}

Pcatalog::~Pcatalog()
{
    // A failed catalog was dropped already; OSfree counts every call, NULL too.
    if (texts || pool) _pcatalogDrop(this);
}

const char *Pcatalog::get(uint32_t id) const
{
    if (!texts || id < first || id > last) return nullptr;
    // With first = 100, id 102 is texts[2]; the test above keeps the subtraction from wrapping.
    return texts[id - first];
}
