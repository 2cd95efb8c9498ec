// Internals shared by the book store's element-directory modules: the file
// state of an open book, the record reader and the virtual-document map. Not
// for use outside bookstore/.
#pragma once

#include "bookstore/et.h"
#include "core/hash.h"

struct EtFileState {
    Eid pageStart;          // element number of the first record in the page
    uint8_t *page;          // ET_PAGE_RECORDS records, host byte order
    BioId *dat;
    BioId *edr;
    char *tagText;          // the whole .TAG file and a NUL
    int64_t tagSize;        // bytes of the .TAG file
    char tocName[64];
    LongHashTable *parentCache;
    int32_t parentCount;
    BioId *tdr;
    int16_t tocRecordSize;
    uint32_t tocNext;       // index of the record the next sequential read takes
};

// One record, fields in host order.
struct EtRecord {
    Eid next;
    uint32_t datOffset;
    uint32_t tagOffset;     // low 24 bits of the word at offset 8
    uint8_t flags;          // top byte of that word
    uint32_t word;
    uint16_t prevDistance;
    uint16_t parentDistance;
    uint16_t datLength;
    uint16_t tagLength;
};

struct VdocEntry {
    EtBook *sub;
    EtBook *book;           // the virtual document
    Eid first;              // virtual number of the sub-document's element 2
    uint32_t count;         // the sub-document's element count - 1
};

struct VdocMap {
    int16_t count;
    VdocEntry *entries;
};

enum { ET_PARENT_CACHE_MAX = 512, ET_MAX_NESTING = 10 };

// Makes the page holding the element's record current (4192 on a virtual document).
bool _ETpage(EtBook *book, Eid element, bool force);
// Reads the element's record; false (record zeroed) for a virtual book, node 0
// or a node beyond the element count. Links that point outside the book or
// the wrong way are cleared, offsets and lengths that do not fit the files
// are cleared, and the damage is reported once per book.
bool _ETrecord(EtBook *book, Eid element, EtRecord *rec);
// Reports ET_ERR_DAMAGED once per book.
void _ETdamaged(EtBook *book, Eid element);
// Maps a virtual number to its sub-document (4191 when no entry holds it, the root included).
bool _VDOCsplit(EtBook *book, Eid v, EtBook **sub, Eid *local, int32_t *entry);
// Maps a local answer of entry `entry` back: > 1 shifted, 1 the virtual root, 0 none.
Eid _VDOCback(EtBook *book, int32_t entry, Eid local);
// The one resolver of a node-to-node link of a virtual document: the virtual
// root (node 1) answers rootAnswer; any other node is split into its
// sub-document, `link` is asked there and its answer mapped back. With `step`
// (+1 or -1: the sibling links) a sub-document's top element answers the top
// element of the neighbouring entry (0 past either end). 0 for a node that
// belongs to no sub-document.
Eid _VDOCresolveLink(EtBook *book, Eid node, Eid (*link)(EtBook *, Eid), Eid rootAnswer, int step);
// Reads the .VDD of the book (1 virtual, 0 not virtual, -1 failure).
int _ETreadVdd(EtBook *book, const char *database, const char *bookName);
// Closes every sub-document of the map.
void _VDOCcloseAll(EtBook *book);
// The module-wide .TDR block pool (NULL when none could be made).
BioPool *_ETtocPool(void);
// The module-wide .DAT buffer for other modules' reads (ET_TEXT_BUFFER bytes + 1).
enum { ET_TEXT_BUFFER = 65536, ET_CONTEXT_BUFFER = 65536, ET_ATTR_BUFFER = 65536, ET_DECODED_BUFFER = 2048 };
