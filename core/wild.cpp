// Wildcard patterns: scanner, parser building the node graph, and matching.
// The grammar:
//   pattern : seq            seq  : item | seq item
//   item    : CHAR | "*" | "?" | "[" set "]" | "[" "^" set "]" | "{" alts "}"
//   alts    : seq | alts "," seq
//   set     : setitem | set setitem        setitem : CHAR | CHAR "-" CHAR
// A backslash makes the next character a CHAR; anything else out of place is a
// syntax error. Matching follows every path of the graph at once, one text
// character at a time, so no pattern can make it backtrack without end.
#include "core/wild.h"

#include <cstring>

#include "core/err.h"
#include "core/falloc.h"
#include "core/os.h"

enum {
    WILD_EMPTY = 0,    // consumes nothing
    WILD_CHAR = 1,     // one given character
    WILD_ANY = 2,      // any one character
    WILD_RANGE = 3,    // one character within a range
    WILD_NOTCHAR = 4,  // one character other than a given one
    WILD_NOTRANGE = 5  // one character outside a range
};

struct WildNode {
    uint8_t kind;
    uint8_t first;  // the character, or the low end of a range
    uint8_t last;   // the high end of a range
    WildNode *next;
    WildNode *alt;  // a second way on, when it differs from next
    WildNode *also; // negated sets: a further test the same character must pass
    int32_t index;  // 0 .. nodeCount - 1
};

// ---- Building -------------------------------------------------------------------

// An unconnected next or alternative, filled in when the following item is known.
struct _WildSlot {
    WildNode **slot;
    _WildSlot *next;
};

struct _WildFrag {
    WildNode *first;
    _WildSlot *head; // the fragment's unconnected ends
    _WildSlot *tail;
};

struct _WildBuild {
    Falloc *pool;
    const char *p;
    int32_t count;
};

enum { T_END, T_CHAR, T_STAR, T_QUEST, T_COMMA, T_DASH, T_LBRACKET, T_RBRACKET, T_CARET, T_LBRACE, T_RBRACE };

static int _WILDlex(_WildBuild *b, unsigned char *ch)
{
    unsigned char c = (unsigned char)*b->p;
    if (c == 0) return T_END;
    b->p++;
    switch (c) {
    case '*': return T_STAR;
    case ',': return T_COMMA;
    case '-': return T_DASH;
    case '?': return T_QUEST;
    case '[': return T_LBRACKET;
    case ']': return T_RBRACKET;
    case '^': return T_CARET;
    case '{': return T_LBRACE;
    case '}': return T_RBRACE;
    case '\\':
        c = (unsigned char)*b->p;
        if (c == 0) return T_END;
        b->p++;
        break;
    default: break;
    }
    *ch = c;
    return T_CHAR;
}

static WildNode *_WILDnode(_WildBuild *b, int kind, unsigned char first, unsigned char last)
{
    WildNode *n = (WildNode *)FALLOCalloc(b->pool, sizeof(WildNode), 1);
    if (n == nullptr) return nullptr;
    n->kind = (uint8_t)kind;
    n->first = first;
    n->last = last;
    n->index = b->count++;
    return n;
}

static bool _WILDdangle(_WildBuild *b, _WildFrag *f, WildNode **slot)
{
    _WildSlot *s = (_WildSlot *)FALLOCalloc(b->pool, sizeof(_WildSlot), 1);
    if (s == nullptr) return false;
    s->slot = slot;
    if (f->tail) f->tail->next = s; else f->head = s;
    f->tail = s;
    return true;
}

// A one-node item whose next and alternative both continue with what follows.
static bool _WILDsingle(_WildBuild *b, _WildFrag *f, WildNode *n)
{
    *f = {n, nullptr, nullptr};
    return n && _WILDdangle(b, f, &n->next) && _WILDdangle(b, f, &n->alt);
}

// "*": an empty node that goes on either with what follows (tried first) or
// with an any-character node, which loops on itself.
static bool _WILDstar(_WildBuild *b, _WildFrag *f)
{
    WildNode *e = _WILDnode(b, WILD_EMPTY, 0, 0);
    WildNode *any = _WILDnode(b, WILD_ANY, 0, 0);
    if (e == nullptr || any == nullptr) return false;
    e->next = any;
    any->next = any;
    *f = {e, nullptr, nullptr};
    return _WILDdangle(b, f, &e->alt) && _WILDdangle(b, f, &any->alt);
}

// a then c: every unconnected end of a leads to c.
static void _WILDconcat(_WildFrag *a, const _WildFrag *c)
{
    for (_WildSlot *s = a->head; s; s = s->next) *s->slot = c->first;
    a->head = c->head;
    a->tail = c->tail;
}

// a or c: an empty node that goes on with either; both keep their ends.
static bool _WILDalternate(_WildBuild *b, _WildFrag *a, const _WildFrag *c)
{
    WildNode *e = _WILDnode(b, WILD_EMPTY, 0, 0);
    if (e == nullptr) return false;
    e->next = a->first;
    e->alt = c->first;
    a->first = e;
    if (c->head) {
        if (a->tail) a->tail->next = c->head; else a->head = c->head;
        a->tail = c->tail;
    }
    return true;
}

// After "[": the set up to its "]". A plain set becomes alternatives of its
// items; a negated one a single node whose tests must all pass on the same
// character (a character that is none of the items).
static bool _WILDset(_WildBuild *b, _WildFrag *out)
{
    unsigned char c = 0, c2 = 0, c3 = 0;
    int tok = _WILDlex(b, &c);
    bool negated = tok == T_CARET;
    if (negated) tok = _WILDlex(b, &c);
    bool any = false;
    WildNode *lastTest = nullptr;
    while (tok != T_RBRACKET || !any) {
        if (tok != T_CHAR) return false;
        int tok2 = _WILDlex(b, &c2);
        WildNode *n;
        if (tok2 == T_DASH) {
            if (_WILDlex(b, &c3) != T_CHAR) return false;
            n = _WILDnode(b, negated ? WILD_NOTRANGE : WILD_RANGE, c, c3);
            tok = _WILDlex(b, &c);
        } else {
            n = _WILDnode(b, negated ? WILD_NOTCHAR : WILD_CHAR, c, c);
            tok = tok2;
            c = c2;
        }
        if (n == nullptr) return false;
        if (negated) {
            if (!any) {
                if (!_WILDsingle(b, out, n)) return false;
            } else {
                lastTest->also = n;
            }
            lastTest = n;
        } else {
            _WildFrag item;
            if (!_WILDsingle(b, &item, n)) return false;
            if (!any) *out = item;
            else if (!_WILDalternate(b, out, &item)) return false;
        }
        any = true;
    }
    return true;
}

struct _WildFrame {
    _WildFrag alts;
    _WildFrag seq;
    bool hasAlts;
    bool hasSeq;
};

// The first node of the pattern, or NULL for a syntax error or no memory.
static WildNode *_WILDparse(_WildBuild *b)
{
    int size = 16, depth = 0;
    _WildFrame *frames = (_WildFrame *)OSmalloc(sizeof(_WildFrame) * (size_t)size);
    if (frames == nullptr) {
        OSfree(frames); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    frames[0] = {};
    WildNode *result = nullptr;
    for (;;) {
        _WildFrame *f = &frames[depth];
        unsigned char c = 0;
        _WildFrag item = {};
        bool ok = true;
        int tok = _WILDlex(b, &c);
        switch (tok) {
        case T_CHAR: ok = _WILDsingle(b, &item, _WILDnode(b, WILD_CHAR, c, c)); break;
        case T_QUEST: ok = _WILDsingle(b, &item, _WILDnode(b, WILD_ANY, 0, 0)); break;
        case T_STAR: ok = _WILDstar(b, &item); break;
        case T_LBRACKET: ok = _WILDset(b, &item); break;
        case T_LBRACE:
            if (depth + 1 == size) {
                _WildFrame *bigger = (_WildFrame *)OSrealloc(frames, sizeof(_WildFrame) * (size_t)size * 2);
                if (bigger == nullptr) goto done;
                frames = bigger;
                size *= 2;
            }
            frames[++depth] = {};
            continue;
        case T_COMMA:
        case T_RBRACE: {
            bool close = tok == T_RBRACE;
            if (depth == 0 || !f->hasSeq) goto done;
            if (!f->hasAlts) f->alts = f->seq;
            else if (!_WILDalternate(b, &f->alts, &f->seq)) goto done;
            f->hasAlts = true;
            f->hasSeq = false;
            if (!close) continue;
            item = f->alts;
            f = &frames[--depth];
            break;
        }
        case T_END:
            if (depth == 0 && f->hasSeq) result = f->seq.first;
            goto done;
        default: goto done; // "-", "^" or "]" out of place
        }
        if (!ok) goto done;
        if (f->hasSeq) {
            _WILDconcat(&f->seq, &item);
        } else {
            f->seq = item;
            f->hasSeq = true;
        }
    }
done:
    // Ends still unconnected are the end of the pattern: the nodes were made
    // zero-filled, so they already hold NULL.
    OSfree(frames);
    return result;
}

WildPattern *WILDcompile(const char *text)
{
    if (text == nullptr) return nullptr;
    Falloc *pool = FALLOCnew();
    if (pool == nullptr) {
        ERRreport(nullptr, ERR_NO_MEMORY, "falloc chunk");
        return nullptr;
    }
    FALLOCsetChunkSize(pool, 256);
    WildPattern *pattern = (WildPattern *)FALLOCalloc(pool, sizeof(WildPattern), 1);
    if (pattern == nullptr) {
        ERRreport(nullptr, ERR_NO_MEMORY, "falloc alloc");
        FALLOCdestroy(pool);
        return nullptr;
    }
    _WildBuild b = {pool, text, 0};
    pattern->pool = pool;
    pattern->first = _WILDparse(&b);
    pattern->nodeCount = b.count;
    if (pattern->first == nullptr) {
        FALLOCdestroy(pool);
        return nullptr;
    }
    return pattern;
}

void WILDfree(WildPattern *pattern)
{
    if (pattern) FALLOCdestroy(pattern->pool);
}

const char *WILDfindMeta(const char *text)
{
    return text ? strpbrk(text, "[{*?") : nullptr;
}

// ---- Matching -----------------------------------------------------------------

static bool _WILDtest(const WildNode *n, unsigned char c)
{
    for (; n; n = n->also) {
        int8_t s = (int8_t)c;
        bool inRange = s >= (int8_t)n->first && s <= (int8_t)n->last;
        bool ok;
        switch (n->kind) {
        case WILD_CHAR: ok = c == n->first; break;
        case WILD_ANY: ok = c != 0; break;
        case WILD_RANGE: ok = c != 0 && inRange; break;
        case WILD_NOTCHAR: ok = c != 0 && c != n->first; break;
        case WILD_NOTRANGE: ok = c != 0 && !inRange; break;
        default: ok = false; break;
        }
        if (!ok) return false;
    }
    return true;
}

struct _WildRun {
    size_t *mark;     // per node: the step it was last added in
    WildNode **stack; // empty nodes still to be followed
    size_t step;
    bool end;         // the end of the pattern was reached
};

// Adds n and everything reachable from it without consuming a character to
// the list of consuming nodes; every node is added once per step.
static void _WILDadd(_WildRun *r, WildNode **list, int *count, WildNode *n)
{
    int top = 0;
    for (;;) {
        if (n == nullptr) {
            r->end = true;
        } else if (r->mark[n->index] != r->step) {
            r->mark[n->index] = r->step;
            if (n->kind == WILD_EMPTY) {
                r->stack[top++] = n->next;
                if (n->alt != n->next) r->stack[top++] = n->alt;
            } else {
                list[(*count)++] = n;
            }
        }
        if (top == 0) return;
        n = r->stack[--top];
    }
}

static bool _WILDmatchNodes(const WildPattern *pattern, const char *text, _WildRun *r,
                            WildNode **cur, WildNode **nxt)
{
    int curCount = 0;
    r->step = 1;
    r->end = false;
    _WILDadd(r, cur, &curCount, pattern->first);
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        int nxtCount = 0;
        r->step++;
        r->end = false;
        for (int i = 0; i < curCount; i++) {
            WildNode *n = cur[i];
            if (!_WILDtest(n, *p)) continue;
            _WILDadd(r, nxt, &nxtCount, n->next);
            if (n->alt != n->next) _WILDadd(r, nxt, &nxtCount, n->alt);
        }
        if (nxtCount == 0 && !r->end) return false;
        WildNode **t = cur;
        cur = nxt;
        nxt = t;
        curCount = nxtCount;
    }
    return r->end;
}

bool WILDmatch(const WildPattern *pattern, const char *text)
{
    if (pattern == nullptr || text == nullptr || pattern->first == nullptr) return false;
    enum { SMALL = 64 };
    size_t n = (size_t)pattern->nodeCount;
    // A node can stand twice on the stack (as next and as alternative).
    size_t stackSize = 2 * n + 2;
    size_t marksSmall[SMALL];
    WildNode *listsSmall[4 * SMALL + 2];
    void *block = nullptr;
    _WildRun r;
    WildNode **cur, **nxt;
    if (n <= SMALL) {
        r.mark = marksSmall;
        cur = listsSmall;
        nxt = listsSmall + SMALL;
        r.stack = listsSmall + 2 * SMALL;
    } else {
        block = OSmalloc(n * sizeof(size_t) + (2 * n + stackSize) * sizeof(WildNode *));
        if (block == nullptr) {
            OSfree(block); // balances the failed allocation (core/os.h)
            return false;
        }
        r.mark = (size_t *)block;
        cur = (WildNode **)(r.mark + n);
        nxt = cur + n;
        r.stack = nxt + n;
    }
    for (size_t i = 0; i < n; i++) r.mark[i] = 0;
    bool ok = _WILDmatchNodes(pattern, text, &r, cur, nxt);
    OSrelease(block);
    return ok;
}
