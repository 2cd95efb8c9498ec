// Full-text indexes of a book: the Index handle over VOCAB.DAT and INDEX.DAT,
// the vocabulary search, the decoding of posting records into hits, and the
// postings of one term (wrap markers, accent variants, wildcards, merging).
// Not the writer (idxw.h) nor the evaluation of queries (qry.h).
#pragma once

#include <cstdint>

#include "bookstore/et.h"
#include "bookstore/hit.h"

struct IbaseFile;
struct BioId;
struct BioPool;
struct Falloc;

enum {
    IDX_KIND_WORD = 1,
    IDX_KIND_ATTR = 2,
    IDX_KIND_ELEMENT = 3,
    IDX_KIND_RESERVED = 4,
    IDX_KIND_PUNCT_BEFORE = 8,
    IDX_KIND_PUNCT_AFTER = 9,
    IDX_KIND_VARIANTS = 11,
    IDX_KIND_PREFIX = 12,   // INDEX.DAT only: the word postings of a 2- or 3-letter prefix
    IDX_KIND_HOLDERS = 13,  // INDEX.DAT only: the elements of one small-element name holding one word

    IDX_MODE_FILES = 0,
    IDX_MODE_MEMORY = 1,
    IDX_MODE_SET = 2,

    IDX_TEXT_MAX = 254,    // longer key texts are treated as absent
    IDX_VOCAB_TEXT_MAX = 1022,
    IDX_WRAP = 32768,      // stored word numbers are book-wide ones modulo this
    IDX_DEFAULT_WINDOW = 20,
    IDX_COUNTDOWN = 200
};

// Numbered errors.
enum {
    IDX_ERR_NO_MEMORY = 6006,   // what for
    IDX_ERR_SEEK = 6380,        // offset, "seeking vocab" / "loading known vocab"
    IDX_ERR_VOCAB_READ = 6382,
    IDX_ERR_VOCAB_SHORT = 6384,
    IDX_ERR_RECORD = 6385,      // key text, "bad record length"
    IDX_ERR_VOCAB = 6390,       // "vocabulary"
    IDX_ERR_VOCAB_DAMAGED = 6391, // an entry without zero byte, too long, a bad number, or out of order
    IDX_ERR_BAD_TAG = 6503,
    IDX_ERR_IO = 4385,          // "bio", "ibase", "util"
    IDX_ERR_DATA = 2001         // "with vocabulary"
};

struct Index;
typedef void (*IdxProgressFn)(Index *index, void *data);

struct IdxSubIndex {
    Index *index;
    void *unused;
};

struct Index {
    IdxSubIndex *subs;      // mode 2 only
    int32_t subCount;
    IbaseFile *indexFile;
    BioId *vocabFile;
    int16_t mode;
    char tag[8];            // "INDEX**"
    char *indexDir;
    unsigned char *accents; // 256-byte map, or NULL
    unsigned char accentStore[256];
    Falloc *pool;
    uint8_t noAccent;
    uint8_t accent;
    EtBook *book;
    int16_t window;
    uint8_t vocabKind;
    char *dataDir;
    HitList *wraps;
    int32_t wrapState;      // 0 unread, 1 read, -1 no markers
    IdxProgressFn progress;
    void *progressData;
    int16_t countdown;
    uint8_t cancelled;
    int16_t freqsMode;
    bool keywordsHeld;
    int64_t vocabPos;       // read position of IDXnextVocab
    int64_t vocabSize;
    int32_t lastMaxWord;    // largest word field of the last record decoded
    int dataFd;             // INDEX.DAT opened again for long records (-1 not yet, -2 not to be)
    int64_t dataSize;
    void *readBuffer;       // kept for the next record (no fresh pages per query)
    int32_t readBufferSize;
    BioPool *vocabPool;     // the vocabulary's own blocks (walks and binary searches)
    void *holdBuffer;       // the last element record searched by IDXreadHolding
    int32_t holdBufferSize;
    int64_t holdAt;         // its offset (0 none) and largest subtree size (0 unknown)
    int32_t holdSpan;
    // A bit per INDEX.DAT bucket, set once a lookup showed that the bucket
    // holds no accent variant record (NULL until the first such lookup).
    uint8_t *variantFree;
    // The book of an index opened without it (IDXsetPendingBook): opened by
    // IDXbook when a query first needs its element tree, closed with the
    // index. pendingDatabase and pendingName stay set until that attempt;
    // bookFailed tells that the book did not open then.
    char *pendingDatabase, *pendingName;
    bool ownsBook, bookFailed;
};

// Opens the index in directory indexDir (mode 0 files, 1 in memory, 2 the set
// of a virtual document's sub-indexes, see IDXopenVirtual). NULL without report
// when indexDir is NULL or not a directory; NULL when a file does not open.
Index *IDXopen(const char *dataDir, const char *indexDir, int32_t mode, EtBook *book);
// The index set of a virtual document: one sub-index per sub-document, files
// opened when a query runs. NULL for a NULL data directory or no sub-documents.
Index *IDXopenVirtual(EtBook *book, const char *dataDir);
// Opens the files of a set's sub-index (INDEX.DAT, VOCAB.DAT); false when they do not open.
bool IDXopenFiles(Index *index);
// Names the book of an index opened without one, to be opened by IDXbook
// only when a query needs its element tree; false without memory or when the
// index has its book already.
bool IDXsetPendingBook(Index *index, const char *database, const char *name);
// The book whose elements the index numbers: the one it was opened with, or
// the pending one opened now (NULL when it does not open, bookFailed set).
EtBook *IDXbook(Index *index);
// Closes the handle (a set with its sub-indexes); 0, or -1 for NULL. A bad tag reports 6503.
int32_t IDXclose(Index *index);
// Positions VOCAB.DAT at the first entry not below (kind, text); 0 or -1.
int32_t IDXseekVocab(Index *index, int32_t kind, const char *text);
// The entry at the position when it has the recorded kind: its text into
// text (IDX_VOCAB_TEXT_MAX + 1 bytes) and its number; false at the end or an
// entry of another kind, and false with 6391 reported when the entry after it
// does not sort after it (the walk is over then).
bool IDXnextVocab(Index *index, char *text, int32_t *number);
// Offset of the first entry not below key, or -1 (reported).
int64_t IDXfindVocab(Index *index, const unsigned char *key, int32_t length);
// The decoded postings of (kind, text): count with *pages; 0 a record without
// data; -1 absent; -2 no memory or a bad record; -3 cancelled.
int32_t IDXreadPostings(Index *index, int32_t kind, const char *text, Hit ***pages);
// The length of the posting record of (kind, text) without reading it: 0 a
// record without data or a single hit in its header; -1 absent; -2 no memory.
int64_t IDXpostingBytes(Index *index, int32_t kind, const char *text);
// The hits of the word text, as IDXlookup gives them (book-wide words, book
// order), whose words lie within [x.word - before, x.word + after] of a hit x
// of near (sorted by word; addLength: its length - 1 added to the end), found
// by searching the record instead of decoding it whole: count with *pages, 0
// none; -3 cancelled; -4 when it cannot stand for IDXlookup (accent variants,
// counting mode, no record with data, wrap markers out of order, near out of
// order): the caller reads the postings whole.
int32_t IDXreadPostingsNear(Index *index, const char *text, Hit **near, int32_t nearCount, int32_t before,
                            int32_t after, bool addLength, Hit ***pages);
// The elements named element (lower-cased) that hold the word, from the
// optional record the writer keeps for names of small elements such as titles
// (words without accent variants only): count with *pages, element hits with
// their sizes in book order; -1 absent (no such record: ask the element and
// word records); -2 no memory or a bad record; -3 cancelled.
int32_t IDXreadHolders(Index *index, const char *element, const char *word, Hit ***pages);
// The element postings of (kind, text) that hold at least one of the sorted
// inner hits (element <= inner element <= element + size - 1), decoded only
// near each inner hit: count with *pages; 0 none; -1 absent; -2 no memory or a
// bad record; -3 cancelled; -4 when a size is unknown or the record is a single
// hit (read all postings instead).
int32_t IDXreadHolding(Index *index, int32_t kind, const char *text, Hit **inner, int32_t innerCount, Hit ***pages);
// As IDXreadHolding, for the elements that hold at least one hit of each of
// two sorted lists (also: the second, alsoCount its length).
int32_t IDXreadHoldingBoth(Index *index, int32_t kind, const char *text, Hit **inner, int32_t innerCount,
                           Hit **also, int32_t alsoCount, Hit ***pages);
// As IDXreadHoldingBoth for the hits of the word `word` (and of `also` unless
// NULL), read from their records without decoding them; notAlso: the elements
// holding `word` and no hit of `also`. -4 also when a word has accent
// variants or no record with data (read its postings instead).
int32_t IDXreadHoldingWords(Index *index, int32_t kind, const char *text, const char *word, const char *also,
                            bool notAlso, Hit ***pages);
// Deletes the files of a mode 1 index's directory; -1 for other modes.
int32_t IDXremoveFiles(Index *index);
void IDXsetAccentOptions(Index *index, uint8_t noAccent, uint8_t accent);
void IDXsetFreqsMode(Index *index, int16_t value);
void IDXsetProximityWindow(Index *index, int32_t n);
void IDXsetProgressCallback(Index *index, IdxProgressFn fn, void *data);
void IDXcancel(Index *index);
// One progress step: the countdown, the callback every 200 steps. True when
// the query has been cancelled (tested on the steps that call back).
bool _IDXprogressCall(Index *index);
inline bool IDXprogressStep(Index *index)
{
    if (index && index->countdown > 0) {
        index->countdown--;
        return false;
    }
    return _IDXprogressCall(index);
}
bool IDXisCancelled(Index *index);

// ---- Term postings -----------------------------------------------------------
// The hits of one term, word numbers made book-wide and accent variants added
// (kind 1 unless noVariants). Count >= 0 with *pages; -1 absent, -2 no memory or
// bad record, -3 cancelled.
int32_t IDXlookup(Index *index, int32_t kind, const char *text, Hit ***pages, bool noVariants);
// Adds the wrap offsets to word hits in place: 1, 0 without markers, -2 no memory.
int32_t IDXapplyWraps(Index *index, Hit **pages, int32_t count);
// The hits of the accent variants of a word: count, 0 none, negative on failure.
int32_t IDXaccentVariants(Index *index, const char *word, Hit ***pages);
// Every vocabulary entry of kind matching pattern, postings merged in one
// k-way merge: count; -1 nothing matches; -2 lookup or memory failure; -3 cancelled.
int32_t IDXwildcardPostings(Index *index, int32_t kind, const char *pattern, Hit ***pages);
// Union (or, in counting mode, summed union) of two arrays; -2 no memory.
int32_t IDXmergePostings(Index *index, Hit **a, int32_t na, Hit **b, int32_t nb, Hit ***out);
