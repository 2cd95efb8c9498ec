// Inside of the SGML tokenizer: the records and the routines the tok*.cpp
// files share. Clients include sgml/tok.h only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/assert.h"
#include "core/err.h"
#include "sgml/tok.h"

struct Falloc;
struct HashTable;

// Recognition modes (bit mask).
enum TokMode : uint16_t {
    TOKM_NONE = 0, TOKM_CON = 1, TOKM_CXT = 2, TOKM_DS = 4, TOKM_GRP = 8, TOKM_LIT = 16,
    TOKM_MD = 32, TOKM_PI = 64, TOKM_REF = 128, TOKM_TAG = 256
};

// Delimiter roles.
enum {
    TOKD_NONE = 0, TOKD_AND, TOKD_COM, TOKD_CRO, TOKD_DSC, TOKD_DSO, TOKD_DTGC, TOKD_DTGO,
    TOKD_ERO, TOKD_ETAGO, TOKD_GRPC, TOKD_GRPO, TOKD_LIT, TOKD_LITA, TOKD_MDC, TOKD_MDO,
    TOKD_MINUS, TOKD_MSC, TOKD_NET, TOKD_OPT, TOKD_OR, TOKD_PERO, TOKD_PIC, TOKD_PIO,
    TOKD_PLUS, TOKD_REFC, TOKD_REP, TOKD_RNI, TOKD_SEQ, TOKD_STAGO, TOKD_TAGC, TOKD_VI,
    TOKD_COUNT = 32
};

// Character-class block: six tables of 256 entries.
enum {
    TOKC_BASE = 0, TOKC_FUNCTION = 256, TOKC_NAMEADD = 512, TOKC_DERIVED = 768,
    TOKC_MODESTART = 1024, TOKC_CASE = 1280, TOKC_BLOCK = 1536
};
// Bits of the derived table.
enum { TOKC_SEP = 1, TOKC_NAMECHAR = 8, TOKC_NAMESTART = 16, TOKC_SEPALL = 32, TOKC_DELIMSTART = 64 };

// Results of entity resolution beside the event codes 5, 25, 29, 31.
enum { TOK_RES_OPENED = 6, TOK_RES_NONE = 8, TOK_RES_SUBDOC = 33 };

struct TokEntityDef {
    const char *name;
    const char *text;       // internal text, or the system identifier
    const char *notation;
    const char *publicId;
    int16_t kind;
    char cls;               // 'G', 'P' or 'S'
};

// The input window of an open entity. A file is read in blocks of
// TOK_INPUT_BLOCK bytes; an internal text gets a window just big enough for it
// (at least TOK_INPUT_MIN). Every reload keeps up to TOK_INPUT_KEEP characters
// already read in front of the read pointer, so a character can be put back
// there; when none are there the window makes room, growing when it is full.
// The lookahead of TOK_LOOKAHEAD_MAX characters always fits.
enum {
    TOK_INPUT_MIN = 512,
    TOK_INPUT_BLOCK = 65536,
    TOK_INPUT_KEEP = 64,
    TOK_LOOKAHEAD_MAX = 256
};
static_assert(TOK_INPUT_MIN > TOK_INPUT_KEEP + TOK_LOOKAHEAD_MAX + 8, "the lookahead must fit after a reload");

// One open entity. Invariants: buffer[0..cap-1] is the window; read lies in
// it and read[0..left-1] are the characters not yet taken, followed by a NUL
// (read + left < buffer + cap); the characters in front of read were taken
// (or stand for characters put back over them).
struct TokEntityInput {
    TokEntityInput *below;
    TokEntityDef *def;
    FILE *file;
    int16_t pushBack;
    uint8_t endFlag;        // closing delimiters appended (or none due)
    uint8_t eof;            // the file ended (a Ctrl-Z can end it early)
    int64_t filePos;        // bytes read from the file so far
    int64_t zOrdinary;      // a Ctrl-Z before this file position is an ordinary character
    int32_t offset;
    int64_t textPos;
    int32_t line;
    int64_t size;
    unsigned char *buffer;  // cap bytes
    unsigned char *read;
    int32_t left;
    int32_t cap;
};

struct TokAttrDef {
    TokAttrDef *next;
    const char *name;
    int16_t declared;
    int16_t dflt;
    const char *group;
    const char *value;
};

enum { TOK_MODEL_WORD_MAX = 32, TOK_MODEL_WORDS = 4 };

struct TokElementDef {
    const char *key;        // its name as the element table keeps it
    int16_t content;
    uint8_t model;
    uint8_t omitStart;
    uint8_t omitEnd;
    uint8_t attrOwner;
    char *text;
    char *inclusions;
    char *exclusions;
    TokAttrDef *attrs;
    int32_t lastEnded;
    uint8_t mixed;          // the model (text) names #PCDATA
    // The last TOK_MODEL_WORDS names looked for in the model and whether
    // each is there (lastHas -1: slot empty), replaced in turn from
    // nextWord; names of TOK_MODEL_WORD_MAX or more characters are not kept.
    int8_t lastHas[TOK_MODEL_WORDS];
    uint8_t nextWord;
    char lastWord[TOK_MODEL_WORDS][TOK_MODEL_WORD_MAX];
};

// What the data scan saw since the element opened (TokOpenElement.flags).
enum {
    TOK_SEEN_RS = 1,      // a record start
    TOK_SEEN_RE = 2,      // a record end
    TOK_SEEN_DATA = 4,    // a data character other than RS and RE
    TOK_SEEN_ELEMENT = 8, // a subelement's start tag
    TOK_SEEN_PENDING = 16 // cleared with TOK_SEEN_ELEMENT set; never set itself
};

// Which exception texts of an open element are its own (the others are its
// parent's, shared).
enum { TOK_OWN_INCLUSIONS = 1, TOK_OWN_EXCLUSIONS = 2 };

struct TokOpenElement {
    const char *name;
    TokElementDef *def;
    char *inclusions;
    char *exclusions;
    uint8_t ownExceptions; // TOK_OWN_*
    uint8_t net;
    uint8_t flags; // TOK_SEEN_*
    TokEntityDef *entity;
    int32_t line;
};

struct TokPendingEvent {
    int16_t code;
    const char *name;
    char *attrs;
    TokEntityDef *def; // of a held-back entity reference, as it was resolved (or NULL)
};

struct TokReservedNames {
    HashTable *hash;
    const char *names[TOKR_COUNT];
};

// The data scan's tables of plain characters: in content, in content with no
// NET-enabling start tag open, in the other modes.
enum { TOK_PLAIN_CON, TOK_PLAIN_CON_NO_NET, TOK_PLAIN_OTHER, TOK_PLAIN_TABLES };

enum {
    TOK_MODE_BITS = 9,       // TOKM_CON to TOKM_TAG
    TOK_DELIMS_AT_MAX = 7,   // delimiter roles one mode may begin with one character
    TOK_SCRATCH_MAX = 10, TOK_MODE_MAX = 10, TOK_EXTRA_MAX = 256,
    TOK_OPEN_MAX = 1024,        // open elements; deeper start tags are refused
    TOK_EXCEPTIONS_MAX = 16384  // characters of accumulated inclusions or exclusions
};

// The tokenizer's state between calls. The fields that move together, and the
// combinations that are legal:
// (1) documentOpen is 0 until TOKopenDocument succeeds and again after
//     TOKcloseEntities; while it is 1, entity is the innermost open entity,
//     and entity becomes NULL only when the input has ended (every later
//     TOKnextEvent gives TOK_END). depth counts the open entities.
// (2) prologEnd and subsetFinished are 0 on opening and each becomes 1 once
//     for the document: subsetFinished at the "]" that ends the internal
//     subset, prologEnd when TOK_PROLOG_END is given (at the first content, or
//     at that "]" when no content came first). Once subsetFinished is set, a
//     second document type declaration is an error; once prologEnd is set, it
//     is never given again.
// (3) firstStartTag is 0 on opening and 1 from the first start tag on; the
//     report context names the open elements only after it (or after the subset).
// (4) pending is NULL or &pendingSlot, the one tag event that was built ahead
//     of the input (an implied end tag or a start tag after one); it is given
//     before any more input is read. Building another while one waits reports
//     and replaces it. Only its attrs are on the heap (_TOKdropPendingEvent).
// (5) remembered is 0 or the delimiter that ended the data a call gave back;
//     the next call acts on it before it scans again. pending and remembered
//     may both be set: pending is given first, then the remembered delimiter.
// (6) inComment is 1 only between a comment event whose "--" did not fit the
//     text buffer and the event that reads its end; msStack[1..msTop] are the
//     open marked sections, innermost last (msTop 0: none).
// (7) scratch[0..scratchUsed-1] are taken, as a stack: every _TOKgetScratch is
//     matched by one _TOKreleaseScratch, in reverse order.
struct Tokenizer {
    HashTable *names;
    TokEntityInput *entity;
    int32_t depth;
    uint8_t expand[TOKR_COUNT];
    const char *echoDir;
    const char *searchData, *searchDb, *searchBook;
    const char *doctypeName, *doctypePublic, *doctypeSystem;
    uint8_t documentOpen, firstStartTag, prologEnd, subsetFinished, echoActive;
    int32_t keywordSize, textSize, attrSize, extraSize;
    TokPendingEvent *pending;
    TokPendingEvent pendingSlot;
    int16_t remembered;
    const char *lastEnded;
    int32_t msTop, msCap;
    int16_t *msStack;
    uint16_t modes[TOK_MODE_MAX];
    int32_t modeTop;
    int32_t netCount;
    uint8_t inCommentDecl, inComment, inAppPi, haveCdata;
    Err *err;
    HashTable *general, *params, *reported, *elements, *notations, *spareTable;
    TokOpenElement *open;
    int32_t openTop, openCap;
    int32_t charCount, clauseCount;
    const char *clause;
    int16_t maxDelimLen, firstOneChar;
    unsigned char RS, RE, space;
    TokReservedNames *reserved; // made on first use (declarations need it, plain tags never)
    uint8_t reservedFailed;     // making it failed and was reported
    uint8_t delimsBuilt;
    int16_t order[TOKD_COUNT];
    int16_t delimLen[TOKD_COUNT];
    const char *delim[TOKD_COUNT];
    unsigned char *classes;
    uint16_t optionBits[4];
    int32_t optionValues[4];
    Falloc *pool;
    char *scratch[TOK_SCRATCH_MAX];
    int32_t scratchUsed;
    int32_t scratchSize;
    // Expansion bounds (a hostile file must not hang the reader).
    int32_t maxDepth;
    int64_t maxExpansion, expansion;
    // The extra buffer of the current TOKnextEvent call.
    char *extra;
    int32_t extraLimit;
    uint8_t scanFull;       // the last data scan stopped at a full buffer
    // An input record with a window of TOK_INPUT_MIN bytes, kept from the
    // last internal entity that ended for the next one (NULL: none).
    TokEntityInput *spareInput;
    char tag[8];
    // The large tables last, away from the fields used on every call.
    // For each recognition mode (by its bit number) and first character, the
    // delimiter codes that may stand there, in the order of recognition
    // (those of `order` whose role is recognised in the mode), ended by 0.
    uint8_t delimsAt[TOK_MODE_BITS][256][TOK_DELIMS_AT_MAX + 1];
    // What each character is to the data scan, by TOK_PLAIN_CON.. tables:
    // TOK_PLAIN_TEXT or TOK_PLAIN_SEPARATOR, or 0 when it needs a closer look
    // (a possible delimiter start, RS, RE or Ctrl-Z).
    uint8_t plainData[TOK_PLAIN_TABLES][256];
};

// Whether two texts are the same; for the short names compared on every tag
// and reference a loop costs less than a call of strcmp.
inline bool _TOKsame(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

// ---- tok.cpp ----
inline bool _TOKoption(const Tokenizer *tok, int option)
{
    OS_ASSERT(option >= 0 && option < TOK_OPT_STORED_FIRST);
    return (tok->optionBits[option >> 4] >> (option & 15)) & 1;
}
// The name table's copy of text, added when it is new (NULL when memory is
// short).
const char *_TOKintern(Tokenizer *tok, const char *text);
// Reports with the clause of ISO 8879 the report rests on.
template <class... A>
inline void _TOKreportClause(Tokenizer *tok, const char *clause, int number, const A &...a)
{
    tok->clause = clause;
    ERRreport(tok->err, number, a...);
    tok->clause = nullptr;
}
// A scratch buffer of scratchSize bytes, emptied (NULL when none is left or
// memory is short); the slow part makes one the first time.
char *_TOKgetScratchSlow(Tokenizer *tok);
inline char *_TOKgetScratch(Tokenizer *tok)
{
    OS_ASSERT(tok && tok->scratchUsed >= 0);
    if (tok->scratchUsed < TOK_SCRATCH_MAX) {
        if (char *s = tok->scratch[tok->scratchUsed]) {
            tok->scratchUsed++;
            s[0] = '\0';
            return s;
        }
    }
    return _TOKgetScratchSlow(tok);
}
inline void _TOKreleaseScratch(Tokenizer *tok)
{
    OS_ASSERT(tok && tok->scratchUsed > 0); // every release follows its take
    if (tok->scratchUsed > 0) tok->scratchUsed--;
}
void _TOKfold(Tokenizer *tok, char *text);   // through the case map with option 17
const unsigned char *_TOKcaseMap(const Tokenizer *tok);
// Copies text into buf of size (cut, with TOK_ERR_CUT when something was lost).
void _TOKcopy(Tokenizer *tok, char *buf, int32_t size, const char *text);

// ---- tokdelim.cpp ----
bool _TOKbuildDelims(Tokenizer *tok);
bool _TOKsetDelim(Tokenizer *tok, int code, const char *string);
// The delimiter at the read pointer (0: none); the slow part looks at the
// modes, the roles and what follows.
int _TOKfindDelimSlow(Tokenizer *tok);
int _TOKskipDelim(Tokenizer *tok, int code);
int _TOKskipSpace(Tokenizer *tok, const unsigned char *table, int mask, bool comments);
int _TOKskipSeps(Tokenizer *tok); // derived table, separators, comments
int _TOKreadToken(Tokenizer *tok, char *buf, int32_t size, const unsigned char *table, int mask);
int _TOKreadName(Tokenizer *tok, char *buf, int32_t size);
int _TOKreadUntil(Tokenizer *tok, char *buf, int32_t size, const char *terminator, bool noMdcStop);
bool _TOKskipBadNameChars(Tokenizer *tok, bool report, int delim, bool decl);
void _TOKskipDecl(Tokenizer *tok);
// Skips the rest of a declaration and its ">".
void _TOKendDecl(Tokenizer *tok);
// A literal delimiter: lit or lita.
inline bool _TOKisQuote(int c) { return c == '"' || c == '\''; }
int _TOKreadGroup(Tokenizer *tok, char *buf, int32_t size);
bool _TOKpushMode(Tokenizer *tok, uint16_t mode);
void _TOKpopMode(Tokenizer *tok);
inline uint16_t _TOKmode(const Tokenizer *tok) { return tok->modes[tok->modeTop]; }
inline bool _TOKisSep(const Tokenizer *tok, int c) { return c >= 0 && (tok->classes[TOKC_DERIVED + c] & TOKC_SEP); }
inline bool _TOKisNameStart(const Tokenizer *tok, int c) { return c >= 0 && (tok->classes[TOKC_DERIVED + c] & TOKC_NAMESTART); }
inline bool _TOKisNameChar(const Tokenizer *tok, int c) { return c >= 0 && (tok->classes[TOKC_DERIVED + c] & TOKC_NAMECHAR); }

// ---- tokstack.cpp ----
TokEvent _TOKhandleTagStack(Tokenizer *tok, bool net, bool conref, TokElementDef *def, int kind,
                            char *name, char *attrs);
// Opens an element of the type name (whose definition is def when the
// caller has it, else NULL).
bool _TOKopenTag(Tokenizer *tok, const char *name, bool net, TokElementDef *def);
bool _TOKcloseTag(Tokenizer *tok, bool byNet);
// Where a tag stands against the open elements (each value is the initial
// letter of its verdict).
enum {
    TOK_TAG_ACCEPTED = 'A',  // accepted though no open element's content names it
    TOK_TAG_ENDS_OPEN = 'E', // allowed once open elements with omitted end tags end
    TOK_TAG_INVALID = 'I',   // allowed by no open element
    TOK_TAG_PROPER = 'P',    // allowed in the current element
    TOK_TAG_INCLUDED = 'V'   // allowed by an inclusion exception
};
// The verdict for a tag of `kind` (TOK_START_TAG, TOK_END_TAG, TOK_EMPTY_TAG).
int _TOKcheckTag(Tokenizer *tok, const char *name, TokElementDef *def, int kind);
int32_t _TOKfindOpen(Tokenizer *tok, const char *name);
char *_TOKopenPath(Tokenizer *tok, char *buf, int32_t size, int sep);
// def: the entity a held-back reference was resolved to (its name, when it is
// the name given, is taken as the table keeps it).
bool _TOKsetPendingEvent(Tokenizer *tok, int code, const char *name, const char *attrs,
                         TokEntityDef *def = nullptr);
void _TOKdropPendingEvent(Tokenizer *tok); // none is pending after it
TokEvent _TOKusePendingEvent(Tokenizer *tok, char *text, char *attrs);
inline TokOpenElement *_TOKcurrent(Tokenizer *tok) { return tok->openTop >= 0 ? &tok->open[tok->openTop] : nullptr; }
TokElementDef *_TOKlookupElement(Tokenizer *tok, const char *name);
bool _TOKhasWord(const char *text, const char *word);
// Whether the element type's model names the element type `name`.
bool _TOKmodelHas(TokElementDef *def, const char *name);
void _TOKfreeOpenStack(Tokenizer *tok);

// ---- tokent.cpp ----
bool _TOK_ENTdefine(Tokenizer *tok, const char *name, const char *notation, const char *publicId,
                    const char *text, int kind, char cls);
bool _TOK_ENTopen(Tokenizer *tok, const char *name, char cls, TokEntityDef *def, bool report);
bool _TOK_ENTpop(Tokenizer *tok);
void _TOKcloseAllEntities(Tokenizer *tok);
bool _TOKopenDocumentEntity(Tokenizer *tok, const char *fileName);
void _TOKreload(Tokenizer *tok);
// What _TOKpeek and _TOKadvance return in place of a character (0-255): the
// end of the input, or the end of an included entity (peek: the n-th character
// lies beyond it; advance: the entity was closed and reading continues in the
// one that referred to it).
enum { TOK_CHAR_EOF = -1, TOK_CHAR_ENTITY_END = -2 };
// A Ctrl-Z can end a file entity (when only separators follow it).
enum { TOK_CHAR_CTRL_Z = 26 };
// What _TOKpeek and _TOKadvance do when the character is not plainly in the
// window (a reload, a Ctrl-Z, the end of an entity, a wrong lookahead).
int _TOKpeekSlow(Tokenizer *tok, int n);
int _TOKadvanceSlow(Tokenizer *tok);
// The n-th character ahead (1-256) without taking it.
inline int _TOKpeek(Tokenizer *tok, int n)
{
    TokEntityInput *e = tok->entity;
    if (e && n >= 1 && n <= e->left && n <= TOK_LOOKAHEAD_MAX) {
        int c = e->read[n - 1];
        if (c != TOK_CHAR_CTRL_Z) return c;
    }
    return _TOKpeekSlow(tok, n);
}
// Moves past the character at the read pointer of e (one is there) and gives it.
inline int _TOKtake(Tokenizer *tok, TokEntityInput *e)
{
    int c = *e->read;
    e->read++;
    e->left--;
    if (c == tok->RE) e->line++;
    e->offset++;
    if (e->pushBack > 0) e->pushBack--;
    tok->charCount++;
    return c;
}
// Moves past the k characters at the read pointer of e (all in the window,
// no Ctrl-Z among them), of which `lines` are RE.
inline void _TOKtakeRun(Tokenizer *tok, TokEntityInput *e, int32_t k, int32_t lines)
{
    e->read += k;
    e->left -= k;
    e->offset += k;
    e->line += lines;
    e->pushBack = (int16_t)(e->pushBack > k ? e->pushBack - k : 0);
    tok->charCount += k;
}
// Takes the next character.
inline int _TOKadvance(Tokenizer *tok)
{
    TokEntityInput *e = tok->entity;
    if (e && e->left > 0 && *e->read != TOK_CHAR_CTRL_Z) return _TOKtake(tok, e);
    return _TOKadvanceSlow(tok);
}
// A character that begins no delimiter of any mode stands for none.
inline int _TOKfindDelim(Tokenizer *tok)
{
    TokEntityInput *e = tok->entity;
    if (e && e->left > 0 && !(tok->classes[TOKC_DERIVED + *e->read] & TOKC_DELIMSTART)) return 0;
    return _TOKfindDelimSlow(tok);
}
bool _TOKpushBack(Tokenizer *tok, int c);
int _TOKcompare(const unsigned char *map, Tokenizer *tok, const char *text);
int _TOKcompareAt(const unsigned char *map, Tokenizer *tok, const char *text, int offset);
void _TOKtextBefore(Tokenizer *tok, char *buf, int32_t size);
void _TOKtextAfter(Tokenizer *tok, char *buf, int32_t size);
int _TOKresolveRef(Tokenizer *tok, const char *name, TokEntityDef **def);
// What a reference to the defined entity gives without opening it: 29, 33,
// 31, 25 or 5 (its kind is not expanded), or 0 when it is to be opened.
int _TOKrefResult(const Tokenizer *tok, const TokEntityDef *def);
TokEvent _TOKentityEvent(Tokenizer *tok, TokEntityDef *def, char *text, char *attrs, const char *name,
                         int result);
bool _TOKexternalText(Tokenizer *tok, TokEntityDef *def, char *text, char *attrs);
int _TOKcharRef(Tokenizer *tok, const char *text);
int _TOKopenParamRefs(Tokenizer *tok);
int _TOKreadRefName(Tokenizer *tok, char *buf, int32_t size); // name, then ";" or one RE/RS
void _TOKfreeEntityTable(Tokenizer *tok, HashTable *table);
inline int16_t _TOKentityKind(const Tokenizer *tok) { return tok->entity ? tok->entity->def->kind : 0; }

// ---- tokdecl.cpp ----
TokEvent _TOKparseDecl(Tokenizer *tok, char *keyword, char *text, char *attrs);
bool _TOKdefineElement(Tokenizer *tok, const char *name, int content, bool omitStart, bool omitEnd,
                       const char *model, const char *inclusions, const char *exclusions);
bool _TOKdefineNotation(Tokenizer *tok, const char *name, const char *text);
int _TOKparseExternalId(Tokenizer *tok, char *pub, char *sys, int32_t size, bool report);
int _TOKreadLiteral(Tokenizer *tok, char *buf, int32_t size, bool keepSeps);
int _TOKreadParamLiteral(Tokenizer *tok, char *buf, int32_t size);
TokEvent _TOKparseMarkedSection(Tokenizer *tok, char *keyword);
int _TOKmsPriority(int code);
void _TOKfreeElementTable(Tokenizer *tok);

// Each name of a name group (split at characters that are not name characters),
// or the single name; calls fn for each.
template <class F>
inline void _TOKeachName(Tokenizer *tok, const char *names, F fn)
{
    char name[256];
    const char *p = names;
    while (*p) {
        while (*p && !_TOKisNameChar(tok, (unsigned char)*p)) p++;
        int n = 0;
        while (*p && _TOKisNameChar(tok, (unsigned char)*p)) {
            if (n < (int)sizeof name - 1) name[n++] = *p;
            p++;
        }
        name[n] = '\0';
        if (n) fn(name);
    }
}

// ---- tokattr.cpp ----
TokEvent _TOKparseEntity(Tokenizer *tok, char *keyword, char *text, char *attrs);
int _TOKparseEntityType(Tokenizer *tok, char *notation, int32_t size);
TokEvent _TOKparseAttlist(Tokenizer *tok, char *keyword, char *text, char *attrs);
TokAttrDef *_TOKdefineAttr(Tokenizer *tok, TokAttrDef *list, const char *name, int declared, int dflt,
                           const char *group, const char *value);
bool _TOKparseAttributes(Tokenizer *tok, TokElementDef *def, char *attrs, int32_t size, bool *conref);
void _TOKaddDefaults(Tokenizer *tok, TokElementDef *def, char *text, int32_t size, bool *conref);
char *_TOKenumAttrName(TokElementDef *def, const char *value, char *buf, int32_t size);

// ---- tokres.cpp ----
TokReservedNames *_TOKnewReservedNames(void);
void _TOKfreeReservedNames(TokReservedNames *table);
int _TOKgetReservedCode(TokReservedNames *table, const char *name);
const char *_TOKgetReservedName(TokReservedNames *table, int code);
bool _TOKsetReservedName(TokReservedNames *table, int code, const char *name);
char *_TOKreservedNameText(TokReservedNames *table, int code, char *buf, int32_t size);
char *_TOKcopyReservedName(Tokenizer *tok, int code, char *buf);
int _TOKcode(Tokenizer *tok, const char *name);

// ---- tokdata.cpp ----
enum { TOK_PLAIN_TEXT = 1, TOK_PLAIN_SEPARATOR = 2 };
// What a run of data held (the kind _TOKscanData returns): nothing, only
// separators, or text. The values are those of the characters " " and "a".
enum { TOK_DATA_NONE = 0, TOK_DATA_SEPARATORS = 32, TOK_DATA_TEXT = 97 };
int _TOKscanData(Tokenizer *tok, char *buf, int32_t size, int *kind);
TokEvent _TOKdispatch(Tokenizer *tok, char *text, char *attrs, char *keyword, char *extra, int code);
