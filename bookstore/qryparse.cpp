// Query language front end: the keyword table, the scanner, the node pool and
// builders, the normalisation of trees and QRYparse. The grammar is query.y.
#include <cstdio>
#include <cstring>

#include "bookstore/qryparse.h"
#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/huff.h"
#include "core/os.h"
#include "core/path.h"

// Turns query text into a tree of QryNode. QRYparse points the scanner at the text, empties the
// node pool and tries a shortcut for the commonest queries; if that gives nothing it rewinds and
// runs the generated parser, whose actions check operand kinds, build nodes and normalise them.
// Scanner, pool and root are static, so one parse runs at a time and a returned tree lasts until
// the next QRYparse or QRYfreeNodePool. A failed builder returns null, and the two-operand
// builders pass a null operand on as null.
enum { _NODE_LIMIT = 20000, _TEXT_MAX = 255, _KEYWORD_MAX = 63 };

// ---- Keywords ----------------------------------------------------------------------

static HashTable *_keywords;
// Counts QRYloadKeywords calls not yet matched by QRYreleaseKeywords; the table goes when it falls
// to 0.
static int32_t _keywordUsers;

// Enters the words for one token. A non-empty text from the file's entry replaces the built-in one
// rather than adding to it. Either may hold several synonyms parted by blanks, so "in inside" puts
// two words with the same token.
void QRYaddKeyword(HashTable *table, const char *path, int32_t entry, const char *builtin, int32_t token)
{
    if (!table) return;
    const char *text = builtin;
    const char *found = nullptr;
    if (path && OSfileType(path) == 1) {
        ERRfileText(nullptr, path, "", entry, &found);
        if (found && *found) text = found;
    }
    char buf[256];
    snprintf(buf, sizeof buf, "%s", text);
    // The table holds lower case because QRYkeyword folds its argument the same way before looking
    // it up.
    for (char *p = buf; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
    for (char *tok = strtok(buf, " \t"); tok; tok = strtok(nullptr, " \t")) HASHput(table, tok, token);
}

void QRYloadKeywords(const char *dataDir)
{
    // The use is counted even when the table can't be made, so each load needs its release; a
    // later load then tries again, as _keywords is still null.
    if (_keywordUsers++ > 0 && _keywords) return;
    if (!(_keywords = HASHnew(2))) return;
    char path[1024];
    const char *file = nullptr;
    if (dataDir && PATHformat(path, 54, dataDir)) file = path;
    static const struct {
        int32_t entry;
        const char *builtin;
        int32_t token;
    } table[] = {{1, "or", QRY_TOK_OR},         {2, "and", QRY_TOK_AND},       {3, "not", QRY_TOK_NOT},
                 {4, "with", QRY_TOK_WITH},     {5, "in inside", QRY_TOK_IN},  {7, "null", QRY_TOK_NULL},
                 {8, "within", QRY_TOK_WITHIN}, {9, "cont containing", QRY_TOK_CONT},
                 {11, "of", QRY_TOK_OF},        {12, "before", QRY_TOK_BEFORE}, {13, "after", QRY_TOK_AFTER},
                 {14, "words", QRY_TOK_WORDS},  {15, "directly", QRY_TOK_DIRECTLY}};
    for (auto &k : table) QRYaddKeyword(_keywords, file, k.entry, k.builtin, k.token);
}

void QRYreleaseKeywords(void)
{
    if (_keywordUsers <= 0) return;
    if (--_keywordUsers == 0) {
        HASHdestroy(_keywords);
        _keywords = nullptr;
    }
}

// Returns the token of a keyword in any case, or 0 for an ordinary word. Text over 63 bytes can't
// fit the buffer with its terminator and is taken as no keyword at once.
int32_t QRYkeyword(const char *text)
{
    if (!text || strlen(text) > _KEYWORD_MAX) return 0;
    char buf[_KEYWORD_MAX + 1];
    size_t i = 0;
    for (; text[i]; i++) buf[i] = (char)CHARlower[(unsigned char)text[i]];
    buf[i] = 0;
    if (_keywords) return (int32_t)HASHget(_keywords, buf);
    // Without a loaded table the built-in words still work. The two arrays run in parallel, so a
    // synonym such as "inside" needs its own repeated token at the same position.
    static const char *names[] = {"or", "and", "not", "with", "in", "inside", "null", "within", "cont",
                                  "containing", "of", "before", "after", "words", "directly"};
    static const int32_t toks[] = {QRY_TOK_OR,   QRY_TOK_AND,    QRY_TOK_NOT,    QRY_TOK_WITH,   QRY_TOK_IN,
                                   QRY_TOK_IN,   QRY_TOK_NULL,   QRY_TOK_WITHIN, QRY_TOK_CONT,   QRY_TOK_CONT,
                                   QRY_TOK_OF,   QRY_TOK_BEFORE, QRY_TOK_AFTER,  QRY_TOK_WORDS,  QRY_TOK_DIRECTLY};
    for (size_t k = 0; k < sizeof names / sizeof *names; k++)
        if (strcmp(buf, names[k]) == 0) return toks[k];
    return 0;
}

// ---- Scanner -------------------------------------------------------------------------

static const char *_input;
static size_t _at;
// Set again on each pass of the scan loop, so skipped blanks before a token are not counted as
// part of it.
static size_t _tokenStart; // where the token the scanner gave last begins
// The text QRYscan hands out points here and is overwritten by the next token with text, so
// whoever keeps it must copy it first.
static char _token[_TEXT_MAX + 1];

void QRYsetInput(const char *text)
{
    _input = text ? text : "";
    _at = 0;
    _tokenStart = 0;
}

void QRYlastToken(int32_t *start, int32_t *length)
{
    *start = (int32_t)_tokenStart;
    *length = (int32_t)(_at - _tokenStart);
}

// With no input QRYscan reports the end until QRYsetInput is called again.
void QRYfreeScanner(void) { _input = nullptr; }
void QRYfreeParserTables(void) {}

static bool _isLD(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 160; }
static bool _isWild(unsigned char c) { return c == '*' || c == '?'; }
// The test for zero is needed because strchr also finds the terminator of its string, which would
// let a run go past the end of the text.
static bool _isPunct(unsigned char c) { return c && strchr("!#$%&+,-/@~^.", c) != nullptr; }
static bool _isQuote(unsigned char c) { return c == '"' || c == '\''; }

// Length of a group ("[...]" or "{...}") at s, 0 when s holds none.
static size_t _group(const char *s)
{
    char close = *s == '[' ? ']' : *s == '{' ? '}' : 0;
    if (!close) return 0;
    // A group without its closing bracket counts as none, so the scanner skips the lone bracket
    // and reads on behind it. The content is not looked at and may hold blanks.
    const char *e = strchr(s + 1, close);
    return e ? (size_t)(e - s) + 1 : 0;
}

// Keeps at most 255 bytes of a token. The scanner moves on by the full length regardless, so the
// cut tail does not come back as another token.
static void _QRYPARSEkeep(const char *s, size_t n)
{
    if (n > _TEXT_MAX) n = _TEXT_MAX;
    OSmemcpy(_token, s, n);
    _token[n] = 0;
}

// The run of a class (letters or punctuation) mixed with wildcards and groups.
static size_t _run(const char *s, bool letters, bool *wild)
{
    size_t n = 0;
    *wild = false;
    // Wildcards and groups belong to both classes, so they extend a run of either. The loop ends
    // at the terminator because zero is in neither class, is no wildcard and opens no group.
    for (;;) {
        unsigned char c = (unsigned char)s[n];
        size_t g;
        if (letters ? _isLD(c) : _isPunct(c)) n++;
        else if (_isWild(c)) {
            n++;
            *wild = true;
        } else if ((g = _group(s + n)) > 0) {
            n += g;
            *wild = true;
        } else break;
    }
    return n;
}

// Gives the next token and, for words, punctuation, patterns and keywords, its text in _token; for
// the other tokens the text is null. At the end of the input it keeps returning QRY_TOK_END
// without moving.
int32_t QRYscan(const char **text)
{
    *text = nullptr;
    if (!_input) return QRY_TOK_END;
    for (;;) {
        _tokenStart = _at;
        const char *s = _input + _at;
        unsigned char c = (unsigned char)*s;
        if (!c) return QRY_TOK_END;
        switch (c) {
        case '(': _at++; return QRY_TOK_LPAREN;
        case ')': _at++; return QRY_TOK_RPAREN;
        case '<': _at++; return QRY_TOK_LT;
        case '>': _at++; return QRY_TOK_GT;
        case '=': _at++; return QRY_TOK_EQ;
        default: break;
        }
        if (_isQuote(c)) {
            // Either kind of quote closes the string, whichever opened it.
            size_t e = 1;
            while (s[e] && !_isQuote((unsigned char)s[e])) e++;
            if (!s[e]) { // no closing quote: skipped
                _at++;
                continue;
            }
            size_t len = e - 1;
            _at += e + 1;
            // Quoted text never goes through QRYkeyword, so "and" in quotes is a word to search
            // for. It becomes a pattern only if one class covers it whole and holds a wildcard:
            // "ab*" does, while "a b*" stops at the blank and stays a word for QRYnewPhrase to cut
            // up.
            _QRYPARSEkeep(s + 1, len);
            bool wild;
            size_t n = _run(_token, true, &wild);
            if (len > 0 && n == strlen(_token) && wild) {
                *text = _token;
                return QRY_TOK_WILDWORD;
            }
            n = _run(_token, false, &wild);
            if (len > 0 && n == strlen(_token) && wild) {
                *text = _token;
                return QRY_TOK_WILDPUNCT;
            }
            *text = _token;
            return QRY_TOK_WORD;
        }
        bool wildL = false, wildP = false;
        // Both classes are measured from the same place and the longer run wins. For "*," letters
        // give 1 and punctuation 2, so it is a punctuation pattern; for "*" alone both give 1 and
        // the tie goes to the word pattern.
        size_t nl = _run(s, true, &wildL);
        size_t np = _run(s, false, &wildP);
        if (nl == 0 && np == 0) { // blanks, line feeds, lone brackets and other bytes
            _at++;
            continue;
        }
        if (np > nl) {
            _at += np;
            // Exactly three dots are the ellipsis; four dots give np = 4 and stay ordinary
            // punctuation.
            if (!wildP && np == 3 && strncmp(s, "...", 3) == 0) return QRY_TOK_ELLIPSIS;
            _QRYPARSEkeep(s, np);
            *text = _token;
            return wildP ? QRY_TOK_WILDPUNCT : QRY_TOK_PUNCT;
        }
        _at += nl;
        _QRYPARSEkeep(s, nl);
        *text = _token;
        if (wildL) return QRY_TOK_WILDWORD;
        // Only a run without wildcards is looked up, so "with*" is a word pattern and not the
        // keyword.
        int32_t k = QRYkeyword(_token);
        return k ? k : QRY_TOK_WORD;
    }
}

// ---- Node pool and builders ------------------------------------------------------------

// The nodes and texts of one parse. A query's first few nodes come from a
// fixed area, so the common short query asks the heap for nothing; a larger
// one goes on in a pool, which is kept (cleared) for the next parse until
// QRYfreeNodePool gives it back.
enum { _FIXED_BYTES = 16384 };
// Aligned to 16 to match the rounding in _poolAlloc, so that a node can follow a string directly.
alignas(16) static char _fixed[_FIXED_BYTES];
static size_t _fixedUsed;
static bool _ready; // between QRYresetNodePool and QRYfreeNodePool
static Falloc *_pool;
// Nodes asked for since the last reset, failed requests included; strings are not counted.
static int32_t _nodes;
static QryNode *_root;
static int32_t _parseFlags;
static bool _failed;

// Takes back the memory of all nodes and strings made before, so pointers into an earlier tree
// must no longer be used. Builders return null until this has been called.
void QRYresetNodePool(void)
{
    if (_pool) FALLOCclear(_pool);
    _fixedUsed = 0;
    _nodes = 0;
    _ready = true;
}

void QRYfreeNodePool(void)
{
    if (_pool) FALLOCdestroy(_pool);
    _pool = nullptr;
    _fixedUsed = 0;
    _nodes = 0;
    _ready = false;
}

// Registered once until the exit clean-ups have run, whatever the number of
// pools made and given back in between.
static bool _atExitSet;
static void _freeAtExit(void)
{
    // Cleared first, so that a pool made after this clean-up registers it anew.
    _atExitSet = false;
    QRYfreeNodePool();
}

static void *_poolAlloc(size_t size, bool zero)
{
    if (!_ready) return nullptr;
    // Rounds up to a multiple of 16: a 5-byte string takes (5 + 15) & ~15 = 16 bytes. A request
    // too big for what is left of the fixed area goes to the pool, and a smaller one after it may
    // still fit the fixed area.
    size = (size + 15) & ~(size_t)15;
    if (size <= _FIXED_BYTES - _fixedUsed) {
        void *p = _fixed + _fixedUsed;
        _fixedUsed += size;
        if (zero) OSmemset(p, 0, size);
        return p;
    }
    if (!_pool) {
        if (!(_pool = FALLOCnew())) return nullptr;
        if (!_atExitSet) OSatExit(_freeAtExit);
        _atExitSet = true;
    }
    return FALLOCalloc(_pool, size, zero);
}

// The node comes zeroed, so the builders set only what differs from null, 0 and false. Past 20000
// nodes it returns null, which bounds the growth of trees that QRYnormalize multiplies out.
QryNode *QRYnewNode(int32_t type, int32_t kind)
{
    if (!_ready || ++_nodes > _NODE_LIMIT) return nullptr;
    QryNode *n = (QryNode *)_poolAlloc(sizeof(QryNode), true);
    if (!n) return nullptr;
    n->type = (int16_t)type;
    n->kind = (int16_t)kind;
    n->uses = 1;
    return n;
}

char *QRYpoolString(const char *text)
{
    if (!_ready || !text) return nullptr;
    size_t len = strlen(text) + 1;
    char *s = (char *)_poolAlloc(len, false);
    if (s) OSmemcpy(s, text, len);
    return s;
}

static char *_lowerCopy(const char *text)
{
    char *s = QRYpoolString(text);
    if (s)
        for (char *p = s; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
    return s;
}

QryNode *QRYnewElementTerm(const char *name, QryNode *tests)
{
    QryNode *n = QRYnewNode(QRY_ELEMENT, QRY_KIND_ELEMENTS);
    // A missing name stands for "*". Names are folded to lower case in a copy, leaving the
    // caller's text as it was.
    if (!n || !(n->name = _lowerCopy(name ? name : "*"))) return nullptr;
    n->tests = tests;
    return n;
}

QryNode *QRYnewAttributeTest(const char *name, int32_t negate, int32_t op, QryNode *value)
{
    if (!name) return nullptr;
    QryNode *n = QRYnewNode(QRY_ATTRIBUTE, QRY_KIND_ATTRIBUTES);
    if (!n || !(n->name = _lowerCopy(name))) return nullptr;
    n->negate = (uint8_t)(negate != 0);
    n->op = (int16_t)op;
    n->value = value;
    return n;
}

// The node takes the kind of its left side, since that is the side whose hits it selects; the kind
// checks are left to QRYparserContain.
QryNode *QRYnewContainment(QryNode *left, QryNode *right, int32_t op, int32_t negate)
{
    if (!left || !right) return nullptr;
    QryNode *n = QRYnewNode(QRY_CONTAINMENT, left->kind);
    if (!n) return nullptr;
    n->left = left;
    n->right = right;
    n->op = (int16_t)op;
    n->negate = (uint8_t)(negate != 0);
    return n;
}

QryNode *QRYnewProximity(QryNode *left, QryNode *right, int32_t distance, int32_t order, int32_t negate)
{
    if (!left || !right) return nullptr;
    QryNode *n = QRYnewNode(QRY_PROXIMITY, QRY_KIND_WORDS);
    if (!n) return nullptr;
    n->left = left;
    n->right = right;
    // The field has 16 bits, so a larger distance is held at 32767 instead of wrapping to a
    // negative one.
    n->distance = (int16_t)(distance > 32767 ? 32767 : distance);
    n->op = (int16_t)order;
    n->negate = (uint8_t)(negate != 0);
    return n;
}

QryNode *QRYnewBinary(QryNode *left, QryNode *right, int32_t op)
{
    if (!left || !right) return nullptr;
    QryNode *n = QRYnewNode(QRY_BINARY, left->kind);
    if (!n) return nullptr;
    n->left = left;
    n->right = right;
    n->op = (int16_t)op;
    return n;
}

// Builds a phrase of up to QRY_PHRASE_MAX entries, each with a word and the punctuation before and
// after it; a slot that is null has none. Too many entries, or text with nothing in it but blanks,
// give null.
QryNode *QRYnewPhrase(int32_t token, const char *text)
{
    if (!text) return nullptr;
    QryNode *n = QRYnewNode(QRY_PHRASE, QRY_KIND_WORDS);
    if (!n) return nullptr;
    if (token == QRY_TOK_WILDWORD || token == QRY_TOK_WILDPUNCT) {
        // A pattern token is already one unit, so it fills a single slot uncut: a word pattern as
        // the word, a punctuation pattern as the punctuation before a missing word.
        char **slot = token == QRY_TOK_WILDWORD ? &n->word[0] : &n->before[0];
        if (!(*slot = QRYpoolString(text))) return nullptr;
        n->count = 1;
        return n;
    }
    // Blank-separated pieces with wildcards ("*" a placeholder, "x*" a
    // pattern) stay whole; the others are cut into words and punctuation.
    char word[_TEXT_MAX + 1], lead[QRY_PUNCT_MAX + 1], trail[QRY_PUNCT_MAX + 1], piece[_TEXT_MAX + 1];
    const char *s = text;
    while (*s) {
        while (*s == ' ' || *s == '\t' || *s == '\n') s++;
        if (!*s) break;
        size_t len = strcspn(s, " \t\n");
        if (len > _TEXT_MAX) len = _TEXT_MAX;
        OSmemcpy(piece, s, len);
        piece[len] = 0;
        // Steps over the whole piece even when only its first 255 bytes were kept.
        s += strcspn(s, " \t\n");
        bool wild;
        // Wildcards alone are not enough: the run must cover the piece to its end. "x*" passes
        // with 2 of 2 bytes, while "x*," stops at 2 of 3 and goes to the splitter.
        if (strpbrk(piece, "*?") && _run(piece, true, &wild) == len) {
            if (n->count >= QRY_PHRASE_MAX) return nullptr;
            if (!(n->word[n->count++] = QRYpoolString(piece))) return nullptr;
            continue;
        }
        for (const char *t = CHARsplitWord(piece, word, sizeof word, lead, trail, sizeof lead); t;
             t = CHARsplitWord(nullptr, word, sizeof word, lead, trail, sizeof lead)) {
            if (n->count >= QRY_PHRASE_MAX) {
                // The splitter continues its text from call to call, so the rest is read out
                // before leaving early; otherwise it would be left in the middle of this piece.
                while (CHARsplitWord(nullptr, nullptr, 0, nullptr, nullptr, 0)) {}
                return nullptr;
            }
            int i = n->count++;
            if ((*word && !(n->word[i] = QRYpoolString(word))) || (*lead && !(n->before[i] = QRYpoolString(lead))) ||
                (*trail && !(n->after[i] = QRYpoolString(trail)))) {
                while (CHARsplitWord(nullptr, nullptr, 0, nullptr, nullptr, 0)) {}
                return nullptr;
            }
        }
    }
    return n->count ? n : nullptr;
}

QryNode *QRYnewValue(const char *text)
{
    // the index holds the whole name=value pair, so a value keeps its
    // punctuation and blanks ("Types.html", "33%", "a b")
    if (!text) return nullptr;
    QryNode *n = QRYnewNode(QRY_PHRASE, QRY_KIND_WORDS);
    // The text goes in uncut and in its own case. Unlike QRYnewPhrase, an empty text still gives a
    // node, with an empty word.
    if (!n || !(n->word[0] = QRYpoolString(text))) return nullptr;
    n->count = 1;
    return n;
}

// Joins two punctuation strings, either of which may be null, and cuts the result at
// QRY_PUNCT_MAX. An empty result is null, the mark for a slot without punctuation.
static char *_concat(const char *a, const char *b)
{
    char buf[2 * QRY_PUNCT_MAX + 2];
    snprintf(buf, sizeof buf, "%s%s", a ? a : "", b ? b : "");
    if (strlen(buf) > QRY_PUNCT_MAX) buf[QRY_PUNCT_MAX] = 0;
    return *buf ? QRYpoolString(buf) : nullptr;
}

// Adds q's entries to p in place and returns p; the strings are shared and not copied, so both
// must come from the same parse.
QryNode *QRYappendPhrase(QryNode *p, QryNode *q)
{
    if (!p || !q || p->type != QRY_PHRASE || q->type != QRY_PHRASE) return nullptr;
    if (p->count + q->count >= QRY_PHRASE_MAX) return nullptr;
    int from = 0;
    int last = p->count - 1;
    // An entry with punctuation but no word is merged with its neighbour, so punctuation scanned
    // apart ends up on the word it touches in the list. If p ends in "-" without a word and q
    // starts with "dog", the result is one entry, "dog" with "-" before it.
    if (last >= 0 && !p->word[last]) {
        p->word[last] = q->word[0];
        p->before[last] = _concat(p->before[last], q->before[0]);
        p->after[last] = q->after[0];
        from = 1;
    } else if (last >= 0 && !q->word[0]) {
        p->after[last] = _concat(p->after[last], q->before[0]);
        from = 1;
    }
    // Starts at 1 when q's first entry was merged above: 2 entries and 3 more then make 4.
    for (int i = from; i < q->count; i++) {
        int k = p->count++;
        p->word[k] = q->word[i];
        p->before[k] = q->before[i];
        p->after[k] = q->after[i];
    }
    return p;
}

// Null parts count as empty. The joined text is cut at 767 bytes.
char *QRYjoinName(const char *a, const char *b, const char *c)
{
    char buf[3 * (_TEXT_MAX + 1)];
    snprintf(buf, sizeof buf, "%s%s%s", a ? a : "", b ? b : "", c ? c : "");
    return QRYpoolString(buf);
}

// Tests already on the element are kept and joined to the new ones by AND. If that node can't be
// made the element is left unchanged.
QryNode *QRYaddAttributeTests(QryNode *element, QryNode *tests)
{
    if (!element || element->type != QRY_ELEMENT) return nullptr;
    if (!tests) return element;
    if (element->tests) {
        QryNode *both = QRYnewBinary(element->tests, tests, QRY_AND);
        if (!both) return nullptr;
        element->tests = both;
    } else {
        element->tests = tests;
    }
    return element;
}

// Counts one more parent for a node that a rewrite hangs in several places. The result is then no
// longer a strict tree, so changing a shared node in place shows under each parent.
static QryNode *_share(QryNode *n)
{
    if (n) n->uses++;
    return n;
}

static QryNode *_copyElement(QryNode *e, QryNode *tests)
{
    QryNode *n = QRYnewNode(QRY_ELEMENT, QRY_KIND_ELEMENTS);
    if (!n) return nullptr;
    n->name = e->name;
    n->tests = tests;
    return n;
}

static QryNode *_copyTest(QryNode *t, QryNode *value)
{
    QryNode *n = QRYnewNode(QRY_ATTRIBUTE, QRY_KIND_ATTRIBUTES);
    if (!n) return nullptr;
    n->name = t->name;
    n->negate = t->negate;
    n->op = t->op;
    n->value = value;
    return n;
}

static bool _isAnd(const QryNode *n) { return n->type == QRY_BINARY && (n->op == QRY_AND || n->op == QRY_AND_ELEMENTS); }
static bool _isOr(const QryNode *n) { return n->type == QRY_BINARY && n->op == QRY_OR; }

// Rewrites a node so that AND and OR move out of element tests, attribute values and containments.
// It may change the node or return a new one, so callers must use the result. Null is accepted,
// which lets the nested calls below pass a failed builder straight on.
QryNode *QRYnormalize(QryNode *n)
{
    if (!n) return nullptr;
    if (n->type == QRY_ELEMENT && n->tests && n->tests->type == QRY_BINARY) {
        // An element with combined tests becomes one element for each test: p with (x and y) turns
        // into p with x AND_ELEMENTS p with y, and OR becomes OR. The recursion takes deeper
        // combinations apart in the same way.
        QryNode *t = n->tests;
        QryNode *a = QRYnormalize(_copyElement(n, t->left));
        QryNode *b = QRYnormalize(_copyElement(n, t->right));
        QryNode *r = QRYnewBinary(a, b, _isOr(t) ? QRY_OR : QRY_AND_ELEMENTS);
        // Marks an AND whose two sides describe the same element. The containment rules below
        // leave such a node whole, since spreading it would treat its halves as separate elements.
        if (r && !_isOr(t)) r->split = 1;
        return r;
    }
    if (n->type == QRY_ATTRIBUTE && n->value && n->value->type == QRY_BINARY) {
        // A test against several values becomes one test per value, each with the same name,
        // operator and negation.
        QryNode *a = QRYnormalize(_copyTest(n, n->value->left));
        QryNode *b = QRYnormalize(_copyTest(n, n->value->right));
        return QRYnewBinary(a, b, QRY_OR);
    }
    // The direct forms are kept as they are; only plain IN and CONT are spread.
    if (n->type != QRY_CONTAINMENT || n->op == QRY_DIRECTLY_CONT || n->op == QRY_DIRECTLY_IN) return n;
    QryNode *l = n->left, *r = n->right;
    if (n->op == QRY_IN && l->type == QRY_BINARY && !l->split) {
        if (_isOr(l)) {
            // (a or b) in r becomes (a in r) or (b in r), with r shared by both.
            QryNode *a = QRYnormalize(QRYnewContainment(l->left, _share(r), QRY_IN, n->negate));
            QryNode *b = QRYnormalize(QRYnewContainment(l->right, _share(r), QRY_IN, n->negate));
            return QRYnewBinary(a, b, QRY_OR);
        }
        if (_isAnd(l)) {
            if (n->negate) {
                // For NOT IN, each side is tested against r by itself and the original AND
                // operator joins the two results.
                QryNode *a = QRYnormalize(QRYnewContainment(l->left, _share(r), QRY_IN, 1));
                QryNode *b = QRYnormalize(QRYnewContainment(l->right, _share(r), QRY_IN, 1));
                return QRYnewBinary(a, b, l->op);
            }
            // (a and b) in r asks for hits of a and of b inside an r that has both. So r is first
            // narrowed to r cont (a and b), which normalises to (r cont a) cont b, and then a and
            // b are each looked for in that narrowed r and joined by OR.
            QryNode *rr = QRYnormalize(QRYnewContainment(r, _share(l), QRY_CONT, 0));
            if (!rr) return nullptr;
            // The narrowed node was made with one use and now gets two parents.
            rr->uses++;
            QryNode *a = QRYnormalize(QRYnewContainment(l->left, rr, QRY_IN, 0));
            QryNode *b = QRYnormalize(QRYnewContainment(l->right, rr, QRY_IN, 0));
            return QRYnewBinary(a, b, QRY_OR);
        }
    }
    if (n->op == QRY_CONT) {
        if (r->type == QRY_PHRASE && r->negate && !n->negate) {
            // The negation moves from the phrase to the containment: p cont not-x becomes p
            // not-cont x. With the containment already negated, the node is left alone.
            r->negate = 0;
            n->negate = 1;
            return n;
        }
        if (r->type == QRY_BINARY && !r->split && (_isAnd(r) || _isOr(r))) {
            // Two conditions that must both hold are chained on one left side: l cont (a and b)
            // gives (l cont a) cont b, and l not-cont (a or b) gives (l not-cont a) not-cont b. In
            // the other two cases one condition is enough, so l is shared and the halves are
            // joined by OR.
            bool chain = n->negate ? _isOr(r) : _isAnd(r);
            QryNode *inner = QRYnormalize(QRYnewContainment(chain ? l : _share(l), r->left, QRY_CONT, n->negate));
            if (chain) return QRYnormalize(QRYnewContainment(inner, r->right, QRY_CONT, n->negate));
            QryNode *b = QRYnormalize(QRYnewContainment(_share(l), r->right, QRY_CONT, n->negate));
            return QRYnewBinary(inner, b, QRY_OR);
        }
    }
    return n;
}

// ---- Parser actions ---------------------------------------------------------------------

void QRYparserSetRoot(QryNode *root) { _root = root; }

// Distance is measured between words, so a side that yields elements is refused.
QryNode *QRYparserWithin(QryNode *left, QryNode *right, int32_t distance, int32_t order, int32_t negate)
{
    if (!left || !right || left->kind != QRY_KIND_WORDS || right->kind != QRY_KIND_WORDS) return nullptr;
    return QRYnewProximity(left, right, distance, order, negate);
}

QryNode *QRYparserContain(QryNode *left, QryNode *right, int32_t op, int32_t negate)
{
    if (!left || !right) return nullptr;
    // The side that does the containing must be elements: the left one for CONT, the right one for
    // IN. A breach is noted in _parseFlags before failing, so that QRYparse can tell its caller
    // why.
    bool cont = op == QRY_CONT || op == QRY_DIRECTLY_CONT;
    if (cont && left->kind != QRY_KIND_ELEMENTS) {
        _parseFlags |= QRY_F_CONT_KIND;
        return nullptr;
    }
    if (!cont && right->kind != QRY_KIND_ELEMENTS) {
        _parseFlags |= QRY_F_IN_KIND;
        return nullptr;
    }
    return QRYnormalize(QRYnewContainment(left, right, op, negate));
}

QryNode *QRYparserBinary(QryNode *left, QryNode *right, int32_t op)
{
    if (!left || !right || left->kind != right->kind) return nullptr;
    // The grammar has a single AND; which one is meant follows from the operands, whose kinds are
    // known to be equal here.
    if (op == QRY_AND && left->kind == QRY_KIND_ELEMENTS) op = QRY_AND_ELEMENTS;
    return QRYnewBinary(left, right, op);
}

QryNode *QRYparserWith(QryNode *primary, QryNode *tests)
{
    // WITH needs an element term and at least one test
    if (!primary || primary->type != QRY_ELEMENT || !tests) return nullptr;
    // Normalised after the tests are added, so that old and new tests are taken apart together.
    return QRYnormalize(QRYaddAttributeTests(primary, tests));
}

// Finishes a phrase by folding its words to lower case in place; the builders before it keep the
// case as typed. Punctuation is not touched.
QryNode *QRYparserPhrase(QryNode *phrase, int32_t negate)
{
    if (!phrase || phrase->type != QRY_PHRASE) return nullptr;
    for (int i = 0; i < phrase->count; i++)
        if (phrase->word[i])
            for (char *p = phrase->word[i]; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
    if (negate) phrase->negate = 1;
    return phrase;
}

QryNode *QRYparserTests(QryNode *list, QryNode *test, int32_t op)
{
    if (!test) return nullptr;
    // The first test of a list stands for the list itself, without a binary node around it.
    if (!list) return test;
    return QRYnewBinary(list, test, op);
}

char *QRYparserName(const char *text) { return _lowerCopy(text); }

int32_t QRYparserNumber(const char *text)
{
    int32_t n = 0;
    for (const char *p = text; p && *p >= '0' && *p <= '9'; p++) {
        n = n * 10 + (*p - '0');
        // Held inside the loop, so a long row of digits can't overflow: the next step reaches at
        // most 32767 * 10 + 9. Reading stops at the first other character, so "12a" gives 12, and
        // no digits give 0.
        if (n > 32767) n = 32767;
    }
    return n;
}

void QRYparseError(const char *message) { _root = nullptr; }

static bool _shortcutOn = true;
void QRYsetParseShortcut(bool on) { _shortcutOn = on; }

static bool _isTerm(int32_t tok)
{
    return tok == QRY_TOK_WORD || tok == QRY_TOK_PUNCT || tok == QRY_TOK_WILDWORD || tok == QRY_TOK_WILDPUNCT;
}

// The two shapes most queries have, a phrase alone and "<name> cont phrase",
// built without the parser tables by the builders the grammar's actions call,
// in the same order. NULL for any other query, and whenever a builder fails:
// the parser then reads the query afresh and decides.
static QryNode *_shortcut(const char *text)
{
    const char *t = nullptr;
    int32_t tok = QRYscan(&t);
    QryNode *left = nullptr;
    if (tok == QRY_TOK_LT) {
        // The name is copied before the next scan reuses the token buffer. A name with wildcards
        // or one that is a keyword is left to the parser.
        char *name = QRYscan(&t) == QRY_TOK_WORD ? QRYpoolString(t) : nullptr;
        if (!name || QRYscan(&t) != QRY_TOK_GT) return nullptr;
        if (!(left = QRYnormalize(QRYnewElementTerm(name, nullptr))) || QRYscan(&t) != QRY_TOK_CONT) return nullptr;
        tok = QRYscan(&t);
    }
    QryNode *phrase = nullptr;
    // Each term becomes a phrase of its own and is appended to the first, so "big dog" ends as one
    // phrase with 2 entries. A keyword, parenthesis or other token among the terms gives up.
    for (; tok != QRY_TOK_END; tok = QRYscan(&t)) {
        char *word = _isTerm(tok) ? QRYpoolString(t ? t : "") : nullptr;
        QryNode *q = word ? QRYnewPhrase(tok, word) : nullptr;
        if (!q || (phrase && !(q = QRYappendPhrase(phrase, q)))) return nullptr;
        phrase = q;
    }
    // With no terms, as in an empty query or "<p> cont", the phrase is null and so is the result.
    QryNode *right = QRYparserPhrase(phrase, 0);
    if (!right || !left) return right;
    return QRYparserContain(left, right, QRY_CONT, 0);
}

// Parses the text and returns the root, or null when there is no usable tree. Only the two kind
// flags are cleared and set, so other bits the caller keeps in flags survive.
QryNode *QRYparse(const char *text, int32_t *flags, bool *elements)
{
    int32_t dummy;
    bool e;
    if (!flags) flags = &dummy;
    if (!elements) elements = &e;
    *elements = false;
    QRYsetInput(text);
    QRYresetNodePool();
    _root = nullptr;
    _parseFlags = 0;
    _failed = false;
    *flags &= ~(QRY_F_CONT_KIND | QRY_F_IN_KIND);
    QryNode *root = _shortcutOn ? _shortcut(text) : nullptr;
    if (!root) {
        // The attempt above has moved the scanner and may have left nodes and flags behind, so all
        // three start over before the parser runs.
        QRYsetInput(text);
        QRYresetNodePool();
        _parseFlags = 0;
        int rc = QRYrunParser();
        root = rc == 0 ? _root : nullptr;
    }
    *flags |= _parseFlags;
    // "not X" with nothing before it has nothing to take X's hits from
    if (root && root->type == QRY_PHRASE && root->negate) root = nullptr;
    if (root) *elements = root->kind == QRY_KIND_ELEMENTS;
    // The tree now belongs to the caller's side; dropping the pointer keeps a later parse from
    // picking up an old root.
    _root = nullptr;
    return root;
}

static int _fmt(const QryNode *n, char *b, int size, int at);

// Appends s as far as it fits and returns the position as if all of it had. With size 10 and at 7,
// "phrase" leaves room for 2 bytes, the terminator goes to 9 and 13 is returned, so later calls
// write nothing.
static int _put(char *b, int size, int at, const char *s)
{
    int len = (int)strlen(s);
    if (at < size - 1) {
        int k = len < size - 1 - at ? len : size - 1 - at;
        OSmemcpy(b + at, s, (size_t)k);
        b[at + k] = 0;
    }
    return at + len;
}

// Writes a node in prefix form, such as "(cont (elem p) (phrase big dog))". A shared node is
// printed at each place it hangs.
static int _fmt(const QryNode *n, char *b, int size, int at)
{
    char tmp[64];
    if (!n) return _put(b, size, at, "null");
    switch (n->type) {
    case QRY_PHRASE:
        at = _put(b, size, at, n->negate ? "(not-phrase" : "(phrase");
        for (int i = 0; i < n->count; i++) {
            at = _put(b, size, at, " ");
            if (n->before[i]) at = _put(b, size, at, n->before[i]), at = _put(b, size, at, "|");
            // An underscore shows an entry that has punctuation only.
            at = _put(b, size, at, n->word[i] ? n->word[i] : "_");
            if (n->after[i]) at = _put(b, size, at, "|"), at = _put(b, size, at, n->after[i]);
        }
        return _put(b, size, at, ")");
    case QRY_ELEMENT:
        at = _put(b, size, at, "(elem ");
        at = _put(b, size, at, n->name);
        if (n->tests) at = _put(b, size, at, " "), at = _fmt(n->tests, b, size, at);
        return _put(b, size, at, ")");
    case QRY_ATTRIBUTE: {
        // Indexed by the operator's value, so the order must follow the constants; the mask keeps
        // the index inside the 8 entries. The 4-entry tables below work likewise with a mask of 3.
        static const char *ops[] = {"=", "?", "?", "null", "<", ">", "<=", ">="};
        at = _put(b, size, at, "(attr ");
        at = _put(b, size, at, n->name);
        at = _put(b, size, at, n->negate ? " not" : "");
        at = _put(b, size, at, " ");
        at = _put(b, size, at, ops[n->op & 7]);
        if (n->value) at = _put(b, size, at, " "), at = _fmt(n->value, b, size, at);
        return _put(b, size, at, ")");
    }
    case QRY_CONTAINMENT: {
        static const char *ops[] = {"cont", "dcont", "in", "din"};
        at = _put(b, size, at, "(");
        at = _put(b, size, at, n->negate ? "not-" : "");
        at = _put(b, size, at, ops[n->op & 3]);
        break;
    }
    case QRY_PROXIMITY: {
        static const char *ops[] = {"before", "after", "of", "exact"};
        snprintf(tmp, sizeof tmp, "(%swithin %d %s", n->negate ? "not-" : "", n->distance, ops[n->op & 3]);
        at = _put(b, size, at, tmp);
        break;
    }
    case QRY_BINARY: {
        at = _put(b, size, at, n->op == QRY_OR ? "(or" : n->op == QRY_AND ? "(and" : "(eand");
        if (n->split) at = _put(b, size, at, "*");
        break;
    }
    default: return _put(b, size, at, "?");
    }
    at = _put(b, size, at, " ");
    at = _fmt(n->left, b, size, at);
    at = _put(b, size, at, " ");
    at = _fmt(n->right, b, size, at);
    return _put(b, size, at, ")");
}

// The size includes the terminator, and a tree too long for it is cut without notice. A missing
// buffer or a size of 0 or less is returned untouched.
char *QRYformatTree(const QryNode *node, char *buffer, int32_t size)
{
    if (!buffer || size <= 0) return buffer;
    buffer[0] = 0;
    _fmt(node, buffer, size, 0);
    return buffer;
}
