// Open-element stack of the tokenizer: the event each tag produces, end tags
// implied by omission (start tags are never implied), inclusions and
// exclusions carried down the stack, and the one pending-event slot through
// which a tag or reference is held back for the next call.
#include <cstring>

#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tokint.h"

// Separators between the names of a model or an exception text. "#" is not among them, so
// "#PCDATA" stays one word and does not match an element type named PCDATA.
static const char _wordDelims[] = "() |&,+*?\r\n\t";

bool _TOKhasWord(const char *text, const char *word)
{
    // A missing text names nothing, and an empty word is refused here before the search.
    if (!text || !word || !*word) return false;
    return STRfindWord(text, word, _wordDelims) != nullptr;
}

// Answers from the few names remembered in def before it searches the model text. An answer holds
// only as long as def->text does, so code that replaces the text must also set lastHas back to -1.
bool _TOKmodelHas(TokElementDef *def, const char *name)
{
    for (int i = 0; i < TOK_MODEL_WORDS; i++)
        if (def->lastHas[i] >= 0 && _TOKsame(def->lastWord[i], name))
            return def->lastHas[i] != 0;
    bool has = _TOKhasWord(def->text, name);
    size_t len = strlen(name);
    // A name of 31 characters still fits with its NUL; a longer one is searched for again on each
    // call. Slots are refilled in the order 0, 1, 2, 3, 0, so a fifth new name replaces the first.
    if (len < TOK_MODEL_WORD_MAX) {
        int i = def->nextWord;
        def->nextWord = (uint8_t)((i + 1) % TOK_MODEL_WORDS);
        memcpy(def->lastWord[i], name, len + 1);
        def->lastHas[i] = has ? 1 : 0;
    }
    return has;
}

TokElementDef *_TOKlookupElement(Tokenizer *tok, const char *name)
{
    intptr_t v = HASHget(tok->elements, name);
    // The table holds 1 as well as 0 for a name without a definition; both become NULL here, so
    // callers have one value to test.
    return v == 1 ? nullptr : (TokElementDef *)v;
}

// The element's own exceptions a joined with the inherited ones b. A text
// already inherited is not added again, and the whole stays bounded, so deep
// nesting of one type cannot make the copies grow without end. Where nothing
// is added the inherited text itself is given and *own is false: the parent,
// below on the stack, keeps it until the child has ended.
static char *_joinTexts(Tokenizer *tok, const char *a, char *b, bool *own)
{
    *own = false;
    if (!a && !b) return nullptr;
    if (!a || (b && strstr(b, a))) return b;
    *own = true;
    if (!b) return STRdup(a);
    size_t la = strlen(a), lb = strlen(b);
    // The sum is the length of the joined text with its blank, without the NUL. Over the bound,
    // the element's own exceptions are reported and left out, and it goes on with the inherited
    // ones alone.
    if (la + lb + 1 > TOK_EXCEPTIONS_MAX) {
        ERRreport(tok->err, TOK_ERR_CUT, a, (int32_t)TOK_EXCEPTIONS_MAX);
        *own = false;
        return b;
    }
    // Room for both texts, the blank and the NUL: with la 3 and lb 5 that is 10 bytes, a at 0, the
    // blank at 3, and b with its NUL from 4 on.
    char *t = (char *)OSmalloc(la + lb + 2);
    if (t == nullptr) {
        OSfree(t); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    memcpy(t, a, la);
    t[la] = ' ';
    memcpy(t + la + 1, b, lb + 1);
    return t;
}

// Frees only the texts this element owns; the others belong to an element further down that is
// still open. Clearing the flags as well keeps a second call from freeing anything.
static void _releaseExceptions(TokOpenElement *e)
{
    if (e->ownExceptions & TOK_OWN_INCLUSIONS) OSrelease(e->inclusions);
    if (e->ownExceptions & TOK_OWN_EXCLUSIONS) OSrelease(e->exclusions);
    e->inclusions = e->exclusions = nullptr;
    e->ownExceptions = 0;
}

// Pushes an element on the stack. Whatever can refuse it (the depth bound, growing the array, the
// name table) comes before openTop moves, so a false return leaves the open elements as they were.
bool _TOKopenTag(Tokenizer *tok, const char *name, bool net, TokElementDef *def)
{
    if (tok->openTop >= TOK_OPEN_MAX - 1) {
        ERRreport(tok->err, TOK_ERR_NESTING, name, (int32_t)TOK_OPEN_MAX);
        return false;
    }
    // openTop is an index and -1 when nothing is open, so the next element needs slot openTop + 1.
    // With openCap 20 the array grows once openTop is 19.
    if (tok->openTop >= tok->openCap - 1) {
        TokOpenElement *grown =
            (TokOpenElement *)OSrealloc(tok->open, sizeof(TokOpenElement) * (size_t)(tok->openCap + 10));
        if (!grown) {
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKopenTag");
            return false;
        }
        tok->open = grown;
        tok->openCap += 10;
    }
    // Taken only after the array may have moved; a pointer from before the reallocation could be
    // stale.
    TokOpenElement *parent = _TOKcurrent(tok);
    intptr_t v = 0;
    const char *key = nullptr;
    // A definition that carries this very name saves the table look-up. Either way key is the
    // table's copy, which the stack can keep while the caller's name buffer is overwritten.
    if (def && def->key && _TOKsame(def->key, name)) {
        key = def->key;
        v = (intptr_t)def;
    } else key = HASHadd(tok->elements, name, 0, &v);
    if (!key) {
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKopenTag");
        return false;
    }
    TokOpenElement *e = &tok->open[++tok->openTop];
    memset(e, 0, sizeof *e);
    e->name = key;
    e->def = v == 1 ? nullptr : (TokElementDef *)v;
    e->net = net ? 1 : 0;
    if (net) tok->netCount++;
    e->entity = tok->entity ? tok->entity->def : nullptr;
    e->line = tok->entity ? tok->entity->line : 0;
    char *pi = parent ? parent->inclusions : nullptr;
    char *px = parent ? parent->exclusions : nullptr;
    bool own = false;
    e->inclusions = _joinTexts(tok, e->def ? e->def->inclusions : nullptr, pi, &own);
    e->ownExceptions = own ? TOK_OWN_INCLUSIONS : 0;
    e->exclusions = _joinTexts(tok, e->def ? e->def->exclusions : nullptr, px, &own);
    if (own) e->ownExceptions |= TOK_OWN_EXCLUSIONS;
    return true;
}

bool _TOKcloseTag(Tokenizer *tok, bool byNet)
{
    if (tok->openTop < 0) return false;
    TokOpenElement *e = &tok->open[tok->openTop];
    // Only the top element is ever closed, so no open child can still be sharing these texts.
    _releaseExceptions(e);
    if (e->net) {
        if (!byNet) ERRreport(tok->err, TOK_ERR_NET_ENDED_OTHERWISE, e->name);
        tok->netCount--;
    }
    if (e->def) e->def->lastEnded = tok->entity ? tok->entity->line : 0;
    tok->openTop--;
    // Shrinks later than it grows, so that tags opening and closing around one depth do not
    // reallocate each time. With openCap 30 it shrinks to 20 when openTop falls to 16, which
    // leaves three free slots. Pointers into the stack must be fetched again after this call.
    if (tok->openTop < tok->openCap - 13 && tok->openCap >= 11) {
        TokOpenElement *shrunk =
            (TokOpenElement *)OSrealloc(tok->open, sizeof(TokOpenElement) * (size_t)(tok->openCap - 10));
        if (!shrunk) {
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKcloseTag");
            return false;
        }
        tok->open = shrunk;
        tok->openCap -= 10;
    }
    return true;
}

void _TOKfreeOpenStack(Tokenizer *tok)
{
    // The order does not matter, though children share their parents' texts: the owner flags alone
    // decide what is freed, and a shared text is not read here.
    for (int32_t i = 0; i <= tok->openTop; i++) _releaseExceptions(&tok->open[i]);
    tok->openTop = -1;
    OSrelease(tok->open);
    tok->open = nullptr;
}

// Searches from the innermost element outwards, so of several open elements with one name the
// latest is found; -1 means none is open.
int32_t _TOKfindOpen(Tokenizer *tok, const char *name)
{
    for (int32_t i = tok->openTop; i >= 0; i--)
        if (_TOKsame(tok->open[i].name, name)) return i;
    return -1;
}

// Writes the names from the outermost element inwards, cut without a report when buf is full. HTML
// and BODY with "," give "HTML,BODY", but in 6 bytes only "HTML,". The size must be at least 1.
char *_TOKopenPath(Tokenizer *tok, char *buf, int32_t size, int sep)
{
    int32_t n = 0;
    buf[0] = '\0';
    for (int32_t i = 0; i <= tok->openTop && n < size - 1; i++) {
        if (i > 0) buf[n++] = (char)sep;
        for (const char *p = tok->open[i].name; *p && n < size - 1; p++) buf[n++] = *p;
    }
    buf[n] = '\0';
    return buf;
}

// For an end tag only the position of the name on the stack counts. For a start tag the walk goes
// outwards until some element allows it; passed records that an inner one did not, so that one
// would have to end first. With LI (model #PCDATA) open in UL (model LI) and no exceptions, a new
// LI fails in LI and is found in UL: TOK_TAG_ENDS_OPEN.
int _TOKcheckTag(Tokenizer *tok, const char *name, TokElementDef *def, int kind)
{
    if (kind == TOK_END_TAG) {
        int32_t i = _TOKfindOpen(tok, name);
        if (i < 0) return TOK_TAG_INVALID;
        return i == tok->openTop ? TOK_TAG_PROPER : TOK_TAG_ENDS_OPEN;
    }
    if (tok->openTop < 0) return TOK_TAG_ACCEPTED;
    bool passed = false;
    for (int32_t i = tok->openTop; i >= 0; i--) {
        TokOpenElement *e = &tok->open[i];
        TokElementDef *d = e->def;
        // The model is asked before the exclusions, so a name the model lists is allowed even
        // where an exclusion also names it.
        if (d && d->content == TOKR_MODEL && _TOKmodelHas(d, name))
            return passed ? TOK_TAG_ENDS_OPEN : TOK_TAG_PROPER;
        if (_TOKhasWord(e->exclusions, name)) {
            passed = true;
            continue;
        }
        if (d && d->content == TOKR_ANY) return passed ? TOK_TAG_ENDS_OPEN : TOK_TAG_PROPER;
        if (_TOKhasWord(e->inclusions, name)) return TOK_TAG_INCLUDED;
        if (d && d->content == TOKR_MODEL) {
            passed = true;
            continue;
        }
        // Reached only by elements with neither a model nor ANY content. Unless the option lets a
        // type nest in itself, a second element of the same name looks for its place further out.
        if (!_TOKoption(tok, TOK_OPT_SAME_NESTS) && _TOKsame(e->name, name)) {
            passed = true;
            continue;
        }
        return passed ? TOK_TAG_ENDS_OPEN : TOK_TAG_ACCEPTED;
    }
    return TOK_TAG_INVALID;
}

static TokEvent _handleStartTag(Tokenizer *tok, bool net, bool conref, TokElementDef *def, int kind,
                                char *name, char *attrs)
{
    TokEvent ev = TOK_START_TAG;
    // An empty start tag takes its name from the element that ended last or, with the option, from
    // the current one. The definition has to be looked up then, as the caller had no name to find
    // it by.
    if (!name[0]) {
        if (!_TOKoption(tok, TOK_OPT_EMPTY_CURRENT)) {
            if (tok->lastEnded) _TOKcopy(tok, name, tok->textSize, tok->lastEnded);
        } else if (_TOKcurrent(tok)) {
            _TOKcopy(tok, name, tok->textSize, _TOKcurrent(tok)->name);
        }
        if (name[0] && !def) def = _TOKlookupElement(tok, name);
    }
    if (kind == TOK_EMPTY_TAG) ev = TOK_EMPTY_TAG;
    // A type without a definition skips the check and is opened where it stands.
    if (def) {
        if (def->content == TOKR_EMPTY) ev = TOK_EMPTY_TAG;
        int verdict = _TOKcheckTag(tok, name, def, kind);
        switch (verdict) {
        case TOK_TAG_ACCEPTED:
        case TOK_TAG_PROPER: {
            TokOpenElement *cur = _TOKcurrent(tok);
            if (cur) cur->flags = (uint8_t)((cur->flags | TOK_SEEN_ELEMENT) & ~TOK_SEEN_PENDING);
            break;
        }
        // One call ends one element: the start tag is held back, the current element's end tag is
        // given instead, and the start tag is checked again when it returns. With UL, LI and B
        // open, a new LI gives the end of B, then the end of LI, then its own start. The tag must
        // be stored first, because name and attrs are overwritten next.
        case TOK_TAG_ENDS_OPEN: {
            // A CONREF start tag stays an empty element when it comes back.
            if (!_TOKsetPendingEvent(tok, conref ? TOK_EMPTY_TAG : ev, name, attrs)) return TOK_ERROR;
            ev = TOK_END_TAG;
            _TOKcopy(tok, name, tok->textSize, _TOKcurrent(tok)->name);
            attrs[0] = '\0';
            if (_TOKoption(tok, TOK_OPT_REPORT_OMIT) &&
                !(_TOKoption(tok, TOK_OPT_EMPTY_CURRENT) && def->omitEnd))
                _TOKreportClause(tok, "7.3.1", TOK_ERR_END_TAG_IMPLIED, name);
            break;
        }
        // Reported only; the element is opened all the same, so its content and end tag find it on
        // the stack.
        case TOK_TAG_INVALID: ERRreport(tok->err, TOK_ERR_START_TAG_NOT_ALLOWED, name); break;
        case TOK_TAG_INCLUDED: break;
        default: ERRreport(tok->err, TOK_ERR_BAD_ARGUMENT, "_TOKhandleStartTag"); break;
        }
    }
    // An empty element is pushed too and popped again below, so the path can include it. An
    // implied end tag opens nothing.
    if (ev == TOK_START_TAG || ev == TOK_EMPTY_TAG) {
        if (!_TOKopenTag(tok, name, net, def)) {
            ERRreport(tok->err, TOK_ERR_ELEMENT_NOT_OPENED);
            return TOK_ERROR;
        }
    }
    // The path replaces the name in the caller's buffer, so it comes after the last use of name
    // and before the pop, while the element concerned is still on the stack.
    if (_TOKoption(tok, TOK_OPT_PATH)) {
        _TOKopenPath(tok, name, tok->textSize, ',');
        if (!name[0]) ERRreport(tok->err, TOK_ERR_PATH_EMPTY);
    }
    if (ev == TOK_START_TAG && conref) ev = TOK_EMPTY_TAG;
    if (ev == TOK_END_TAG || ev == TOK_EMPTY_TAG) {
        // Noted before the pop, while the element is still current. An empty element leaves
        // lastEnded unchanged.
        if (ev == TOK_END_TAG) tok->lastEnded = _TOKcurrent(tok) ? _TOKcurrent(tok)->name : tok->lastEnded;
        if (!_TOKcloseTag(tok, false)) ERRreport(tok->err, TOK_ERR_CALL_FAILED, "_TOKcloseTag", "_TOKhandleStartTag");
    }
    return ev;
}

static TokEvent _handleEndTag(Tokenizer *tok, bool byNet, char *name)
{
    TokEvent ev = TOK_END_TAG;
    TokOpenElement *cur = _TOKcurrent(tok);
    // An empty end tag stands for the current element. With nothing open the name stays empty, is
    // not found on the stack and is reported as not allowed.
    if (!name[0] && cur) _TOKcopy(tok, name, tok->textSize, cur->name);
    int verdict = _TOKcheckTag(tok, name, nullptr, TOK_END_TAG);
    switch (verdict) {
    case TOK_TAG_PROPER: break;
    // The tag names an outer element: it is held back and the current one ends first, one per
    // call, until the named element is on top. At least two elements are open here, so cur is not
    // NULL.
    case TOK_TAG_ENDS_OPEN: {
        if (!_TOKsetPendingEvent(tok, TOK_END_TAG, name, nullptr)) return TOK_ERROR;
        if (_TOKoption(tok, TOK_OPT_REPORT_OMIT) &&
            !(_TOKoption(tok, TOK_OPT_EMPTY_CURRENT) && cur->def && cur->def->omitEnd))
            _TOKreportClause(tok, "7.3.1", TOK_ERR_END_TAG_IMPLIED, cur->name);
        _TOKcopy(tok, name, tok->textSize, cur->name);
        byNet = false;
        break;
    }
    case TOK_TAG_INVALID: {
        TokElementDef *d = _TOKlookupElement(tok, name);
        // The report carries the line where an element of this type last ended, or -1 when the
        // type has no definition.
        ERRreport(tok->err, TOK_ERR_END_TAG_NOT_ALLOWED, name, d ? d->lastEnded : -1);
        return TOK_ERROR;
    }
    case TOK_TAG_INCLUDED: break;
    default: ERRreport(tok->err, TOK_ERR_BAD_ARGUMENT, "_TOKhandleEndTag"); break;
    }
    cur = _TOKcurrent(tok);
    tok->lastEnded = cur ? cur->name : tok->lastEnded;
    if (_TOKoption(tok, TOK_OPT_PATH)) {
        _TOKopenPath(tok, name, tok->textSize, ',');
        if (!name[0]) ERRreport(tok->err, TOK_ERR_PATH_EMPTY);
    }
    if (!_TOKcloseTag(tok, byNet)) ERRreport(tok->err, TOK_ERR_CALL_FAILED, "_TOKcloseTag", "_TOKhandleEndTag");
    return ev;
}

// name is both input and output: it brings the tag's name and returns that of the event given,
// which may be an implied end tag, or the path. It must hold textSize bytes. For a start tag net
// says that it enables NET, for an end tag that NET ended the element.
TokEvent _TOKhandleTagStack(Tokenizer *tok, bool net, bool conref, TokElementDef *def, int kind,
                            char *name, char *attrs)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_NO_TOKENIZER);
        return TOK_ERROR;
    }
    if (kind == TOK_START_TAG || kind == TOK_EMPTY_TAG)
        return _handleStartTag(tok, net, conref, def, kind, name, attrs);
    if (kind == TOK_END_TAG) return _handleEndTag(tok, net, name);
    ERRreport(tok->err, TOK_ERR_BAD_ARGUMENT, "_TOKhandleTagStack");
    return TOK_ERROR;
}

void _TOKdropPendingEvent(Tokenizer *tok)
{
    if (!tok->pending) return;
    OSrelease(tok->pending->attrs);
    // The event itself lies inside the tokenizer, so only its attribute text is freed.
    tok->pending->attrs = nullptr;
    tok->pending = nullptr;
}

bool _TOKsetPendingEvent(Tokenizer *tok, int code, const char *name, const char *attrs, TokEntityDef *def)
{
    if (tok->pending) {
        ERRreport(tok->err, TOK_ERR_PENDING_REPLACED, tok->pending->name ? tok->pending->name : "");
        _TOKdropPendingEvent(tok);
    }
    TokPendingEvent *p = &tok->pendingSlot;
    memset(p, 0, sizeof *p);
    p->code = (int16_t)code;
    p->def = def;
    if (name) {
        // The caller's buffer is reused for the event given first, so the slot needs a name that
        // lasts: the entity table's own when it is the same, else an interned copy.
        p->name = def && def->name && _TOKsame(def->name, name) ? def->name : _TOKintern(tok, name);
        if (!p->name) {
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKsetPendingEvent.2");
            return false;
        }
    }
    if (attrs && attrs[0]) {
        p->attrs = STRdup(attrs);
        if (!p->attrs) {
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKsetPendingEvent.3");
            return false;
        }
    }
    // Set last, so that after a failure above nothing is pending.
    tok->pending = p;
    return true;
}

// Gives the held-back event as if its tag or reference had just been read. The caller must have
// checked that one is pending.
TokEvent _TOKusePendingEvent(Tokenizer *tok, char *text, char *attrs)
{
    TokPendingEvent *p = tok->pending;
    // Emptied before the event is handled, since a tag may have to be held back again in the same
    // slot; otherwise that would be reported as replacing a waiting event.
    tok->pending = nullptr;
    _TOKcopy(tok, text, tok->textSize, p->name ? p->name : "");
    if (p->attrs) _TOKcopy(tok, attrs, tok->attrSize, p->attrs);
    else attrs[0] = '\0';
    int code = p->code;
    TokEntityDef *held = p->def;
    // Already copied to the caller's buffer, and freed before the dispatch below, which may clear
    // and refill the slot.
    OSrelease(p->attrs);
    p->attrs = nullptr;
    switch (code) {
    case TOK_START_TAG:
    case TOK_EMPTY_TAG:
        return _TOKhandleTagStack(tok, false, false, _TOKlookupElement(tok, text), code, text, attrs);
    case TOK_END_TAG: return _TOKhandleTagStack(tok, false, false, nullptr, TOK_END_TAG, text, attrs);
    case TOK_ENTITY_REF:
    case TOK_PI:
    case TOK_NDATA_ENTITY:
    case TOK_SDATA_ENTITY:
    case TOK_RES_SUBDOC: {
        // A copy of its own, because text is passed on as the output buffer along with the name.
        char name[300];
        _TOKcopy(tok, name, sizeof name, text);
        // The reference was resolved when it was held back; while its entity
        // still gives the same result it needs no second look-up.
        TokEntityDef *def = held;
        int result = held && _TOKrefResult(tok, held) == code ? code : _TOKresolveRef(tok, name, &def);
        if (result != code) {
            ERRreport(tok->err, TOK_ERR_INTERNAL, "usePendingEvent eventType bad");
            // There is no event left to give: the entity was opened, so its text comes from the
            // input, or nothing was found. An empty data event stands in; with other results the
            // reference goes on under the new one.
            if (result == TOK_RES_OPENED || result == TOK_RES_NONE) {
                text[0] = '\0';
                return TOK_DATA;
            }
        }
        if (code == TOK_NDATA_ENTITY) attrs[0] = '\0';
        return _TOKentityEvent(tok, def, text, attrs, name, result);
    }
    default: ERRreport(tok->err, TOK_ERR_ARGUMENT_MISSING); return TOK_ERROR;
    }
}
