// Queries over full-text indexes: the keyword table, the scanner and parser of
// the query language with the query trees they build, the evaluator that runs
// a tree against an Index, and the operators over hit lists.
// Not the reading of postings (idx.h) nor the hit-list navigation (hit.h).
#pragma once

#include <cstdint>

#include "bookstore/hit.h"
#include "bookstore/idx.h"

// Query flags.
enum {
    QRY_F_MISSING = 1,
    QRY_F_SYNTAX = 2,
    QRY_F_EMPTY = 4,
    QRY_F_NOMEM = 8,
    QRY_F_CONT_KIND = 16,
    QRY_F_IN_KIND = 32,
    QRY_F_CANCELLED = 256,
    QRY_F_COUNTED = 512
};

// Node types and value kinds.
enum {
    QRY_ELEMENT = 0,
    QRY_ATTRIBUTE = 1,
    QRY_CONTAINMENT = 2,
    QRY_PROXIMITY = 3,
    QRY_PHRASE = 4,
    QRY_BINARY = 6,

    QRY_KIND_WORDS = 0,
    QRY_KIND_ELEMENTS = 1,
    QRY_KIND_ATTRIBUTES = 2,

    QRY_PHRASE_MAX = 20,
    QRY_WORD_MAX = 255,
    QRY_PUNCT_MAX = 15,

    // containment operators
    QRY_CONT = 0, QRY_DIRECTLY_CONT = 1, QRY_IN = 2, QRY_DIRECTLY_IN = 3,
    // binary operators
    QRY_AND = 0, QRY_OR = 1, QRY_AND_ELEMENTS = 3,
    // attribute operators
    QRY_ATTR_EQ = 0, QRY_ATTR_NULL = 3, QRY_ATTR_LT = 4, QRY_ATTR_GT = 5, QRY_ATTR_LE = 6, QRY_ATTR_GE = 7,
    // proximity orders
    QRY_BEFORE = 0, QRY_AFTER = 1, QRY_OF = 2, QRY_EXACT = 3
};

// Tokens of the query language (the parser's numbers are its own).
enum {
    QRY_TOK_OR = 1, QRY_TOK_AND, QRY_TOK_NOT, QRY_TOK_WITH, QRY_TOK_IN, QRY_TOK_NULL, QRY_TOK_WITHIN,
    QRY_TOK_CONT, QRY_TOK_OF, QRY_TOK_BEFORE, QRY_TOK_AFTER, QRY_TOK_WORDS, QRY_TOK_DIRECTLY,
    QRY_TOK_LPAREN, QRY_TOK_RPAREN, QRY_TOK_LT, QRY_TOK_GT, QRY_TOK_EQ, QRY_TOK_ELLIPSIS,
    QRY_TOK_WORD, QRY_TOK_PUNCT, QRY_TOK_WILDWORD, QRY_TOK_WILDPUNCT, QRY_TOK_END = 0
};

struct QryNode {
    int16_t type;
    int16_t kind;
    uint8_t split;
    int16_t uses;
    uint8_t negate;
    int16_t op;       // containment, binary and attribute operator; proximity order
    int16_t distance;
    int16_t unit;
    int16_t count;    // phrase entries
    char *name;       // element and attribute name
    QryNode *tests;   // element attribute tests
    QryNode *value;   // attribute value
    QryNode *left;
    QryNode *right;
    char *word[QRY_PHRASE_MAX];
    char *before[QRY_PHRASE_MAX];
    char *after[QRY_PHRASE_MAX];
};

// ---- Keywords, scanner and parser ------------------------------------------------

// One more user of the keyword table (built from dataDir's QUERY.TXT, or the
// built-in spellings for NULL); the last release frees it.
void QRYloadKeywords(const char *dataDir);
void QRYreleaseKeywords(void);
// Adds the spellings of entry `entry` of the file at path (or the built-in
// ones) for token to the keyword table.
void QRYaddKeyword(struct HashTable *table, const char *path, int32_t entry, const char *builtin, int32_t token);
// The keyword token of a text (any case), 0 when it is not a keyword.
int32_t QRYkeyword(const char *text);
// Sets the scanner's input; QRYscan gives the next token and its text.
void QRYsetInput(const char *text);
int32_t QRYscan(const char **text);
// The offset and length in the input of the token QRYscan gave last (after a
// failed parse: the token at which the parser stopped; length 0 at the end).
void QRYlastToken(int32_t *start, int32_t *length);
// Parses a query: the root or NULL on a syntax error; flags get the kind errors
// (16, 32), *elements whether the root's kind is element hits.
QryNode *QRYparse(const char *text, int32_t *flags, bool *elements);
// The parser's error routine: drops the result.
void QRYparseError(const char *message);
void QRYresetNodePool(void);
void QRYfreeNodePool(void);
void QRYfreeScanner(void);
void QRYfreeParserTables(void);

// Node builders (the parser's actions); NULL when memory is short or, for the
// phrase builders, when the phrase would exceed 20 entries.
QryNode *QRYnewNode(int32_t type, int32_t kind);
char *QRYpoolString(const char *text);
QryNode *QRYnewElementTerm(const char *name, QryNode *tests);
QryNode *QRYnewAttributeTest(const char *name, int32_t negate, int32_t op, QryNode *value);
QryNode *QRYnewContainment(QryNode *left, QryNode *right, int32_t op, int32_t negate);
QryNode *QRYnewProximity(QryNode *left, QryNode *right, int32_t distance, int32_t order, int32_t negate);
QryNode *QRYnewPhrase(int32_t token, const char *text);
// An attribute value: one entry whose word is the text as typed, uncut.
QryNode *QRYnewValue(const char *text);
QryNode *QRYnewBinary(QryNode *left, QryNode *right, int32_t op);
QryNode *QRYaddAttributeTests(QryNode *element, QryNode *tests);
QryNode *QRYappendPhrase(QryNode *phrase, QryNode *more);
char *QRYjoinName(const char *a, const char *b, const char *c);
QryNode *QRYnormalize(QryNode *node);
// Writes the tree as a bracketed text (for tests and tools); the buffer.
char *QRYformatTree(const QryNode *node, char *buffer, int32_t size);

// ---- Evaluation ------------------------------------------------------------------

// Runs a query text against an index (a book's, a set's or a library index):
// the hit list, or NULL with the reason in *flags.
HitList *QRYrun(Index *index, const char *text, int32_t *flags);
void QRYfreeResult(HitList *list);
// Combines two results (operator 0-5, see the header of qry.cpp).
HitList *QRYmerge(Index *index, HitList *a, HitList *b, int32_t op, int32_t *flags, bool freeOperands);
// A result made of element numbers (with word offsets and lengths when given).
HitList *QRYnewFromElements(Index *index, int32_t count, const uint32_t *elements, const int16_t *offsets,
                            const uint16_t *lengths);
HitList *QRYevalNode(Index *index, QryNode *node, int32_t entry, int32_t *flags);
bool QRYisNumber(const char *text);

// ---- Operators -------------------------------------------------------------------
HitList *QRYunion(Index *index, int32_t *flags, HitList *a, HitList *b, bool freeOperands);
HitList *QRYminus(Index *index, int32_t *flags, HitList *a, HitList *b, bool freeOperands);
HitList *QRYintersect(Index *index, int32_t *flags, HitList *a, HitList *b, bool exact, bool freeOperands);
int32_t QRYcompareDistance(const Hit *a, const Hit *b, int32_t n, int32_t order, int32_t unit);
HitList *QRYnear(Index *index, int32_t *flags, HitList *a, HitList *b, int32_t n, int32_t order, int32_t unit,
                 bool freeOperands, bool negate);
// QRYnear (a, b, n, QRY_EXACT) with both lists freed or kept in the result,
// for lists whose hits are single words, as a phrase's entries are: it skips
// through the longer list instead of walking it.
HitList *QRYfollowing(Index *index, int32_t *flags, HitList *a, HitList *b, int32_t n);
HitList *QRYand(Index *index, int32_t *flags, HitList *a, HitList *b, bool negate, bool freeOperands);
HitList *QRYinside(Index *index, int32_t *flags, HitList *inner, HitList *outer, bool negate, bool freeOperands);
HitList *QRYcontaining(Index *index, int32_t *flags, HitList *inner, HitList *outer, bool negate,
                       bool freeOperands);
HitList *QRYdirectly(Index *index, int32_t *flags, HitList *a, HitList *b, bool directlyIn, bool negate);
HitList *QRYcountAnd(Index *index, int32_t *flags, HitList *a, HitList *b, int32_t rule);
