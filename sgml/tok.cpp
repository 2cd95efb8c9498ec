// Tokenizer object: creation and destruction, options, expansion flags, the
// search context, client declarations, opening a document, the event loop of
// TOKnextEvent and the error context added to every report. The lexical,
// entity, tag-stack, declaration and data parts live in the other tok*.cpp.
#include <cstring>

#include "core/assert.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tokint.h"

enum { TOK_DEFAULT_DEPTH = 40 };
static const int64_t TOK_DEFAULT_EXPANSION = 8000000;
static const int32_t TOK_SIZE_MAX = 1 << 20;

// Option n is bit n mod 16 of word n / 16.
const char *_TOKintern(Tokenizer *tok, const char *text)
{
    return HASHadd(tok->names, text, 0, nullptr);
}

static void _TOKsetFlag(Tokenizer *tok, int option, bool on)
{
    OS_ASSERT(option >= 0 && option < TOK_OPT_STORED_FIRST);
    if (on) tok->optionBits[option >> 4] |= (uint16_t)(1u << (option & 15));
    else tok->optionBits[option >> 4] &= (uint16_t)~(1u << (option & 15));
}

// The slot of a stored option: the record keeps 66 and 67 first, then 64 and 65.
static int _TOKvalueSlot(int option)
{
    OS_ASSERT(option >= TOK_OPT_STORED_FIRST && option <= TOK_OPT_STORED_LAST);
    return (option - TOK_OPT_STORED_FIRST + 2) % 4;
}

// The flags a new tokenizer has set, and its stored values of options 64 to 67.
static const int _tokDefaultFlags[] = {TOK_OPT_PATH,     TOK_OPT_TRIM_LEAD,  TOK_OPT_TRIM_TAIL, TOK_OPT_TAG_PI,
                                       TOK_OPT_SAME_NESTS, TOK_OPT_FOLD, TOK_OPT_TOLERANT};
static const int32_t _tokDefaultValues[4] = {32767, 0, 128, 128};

const unsigned char *_TOKcaseMap(const Tokenizer *tok)
{
    return tok->classes + TOKC_CASE;
}

void _TOKfold(Tokenizer *tok, char *text)
{
    if (_TOKoption(tok, TOK_OPT_FOLD)) STRmap(tok->classes + TOKC_CASE, text);
}

void _TOKcopy(Tokenizer *tok, char *buf, int32_t size, const char *text)
{
    if (!buf || size < 1) return;
    if (buf == text) return;
    size_t len = strlen(text);
    if ((int64_t)len > size - 1) {
        OSmemmove(buf, text, (size_t)size - 1);
        buf[size - 1] = '\0';
        ERRreport(tok->err, TOK_ERR_CUT, "", size);
        return;
    }
    OSmemmove(buf, text, len + 1);
}

char *_TOKgetScratchSlow(Tokenizer *tok)
{
    OS_ASSERT(tok && tok->scratchUsed >= 0);
    if (tok->scratchUsed >= TOK_SCRATCH_MAX) return nullptr;
    char *&s = tok->scratch[tok->scratchUsed];
    if (!s) s = (char *)OScalloc((size_t)tok->scratchSize);
    if (s == nullptr) {
        OSfree(s); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    tok->scratchUsed++;
    s[0] = '\0';
    return s;
}


// ---- Error context ----------------------------------------------------------

static bool _isFallback(const char *text, int number)
{
    // "Message %d", spelt out without a format: this runs for every context line.
    if (strncmp(text, "Message ", 8) != 0) return false;
    char digits[16];
    int n = 0;
    uint32_t v = number < 0 ? 0u - (uint32_t)number : (uint32_t)number;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    const char *p = text + 8;
    if (number < 0 && *p++ != '-') return false;
    while (n > 0)
        if (*p++ != digits[--n]) return false;
    return *p == '\0';
}

// One context line, indented by two blanks: the numbered-text files cannot
// hold leading blanks, so the indent is ours, not the text's.
template <class... A>
static void _TOKcontextLine(std::string &out, int number, const char *fallback, const A &...a)
{
    const char *text = nullptr;
    ERRmessageText(nullptr, number, &text, nullptr);
    const char *fmt = text && !_isFallback(text, number) ? text : fallback;
    out += "  ";
    out += FMTs(fmt, a...);
    out += "\r\n";
}

static std::string _TOKescape(const Tokenizer *tok, const char *s)
{
    std::string out;
    for (const unsigned char *p = (const unsigned char *)s; *p; p++) {
        if (out.size() > 240) {
            out += "?";
            break;
        }
        if (*p == tok->RS) out += "&#RS;";
        else if (*p == tok->RE) out += "&#RE;";
        else if (*p == '\t' || (*p >= 32 && *p <= 126)) out += (char)*p;
        else out += FMTs("&#%d;", (int32_t)*p);
    }
    return out;
}

static void _TOKreportContext(Err *err, intptr_t data, int number, char *buf, int size)
{
    Tokenizer *tok = (Tokenizer *)data;
    std::string out;
    if (!tok) {
        _TOKcontextLine(out, TOK_CTX_LINE, "Line %d of entity '%s'", (int32_t)-1, "?");
    } else {
        if (tok->clause) {
            _TOKcontextLine(out, TOK_CTX_CLAUSE, "ISO 8879, cf %s", tok->clause);
            tok->clause = nullptr;
            tok->clauseCount++;
        }
        bool first = true;
        for (TokEntityInput *e = tok->entity; e; e = e->below) {
            _TOKcontextLine(out, first ? TOK_CTX_LINE : TOK_CTX_INCLUDED,
                  first ? "Line %d of entity '%s'" : "included from line %d of '%s'",
                  e->line, e->def->name);
            first = false;
        }
        if (tok->entity) {
            char before[60], after[60];
            _TOKtextBefore(tok, before, sizeof before);
            _TOKtextAfter(tok, after, sizeof after);
            _TOKcontextLine(out, TOK_CTX_AT, "At: %s<*>%s", _TOKescape(tok, before).c_str(), _TOKescape(tok, after).c_str());
        }
        if (tok->firstStartTag || tok->subsetFinished) {
            char path[512];
            _TOKopenPath(tok, path, sizeof path, ',');
            out += "  FQGI:      ";
            out += path;
            out += "\r\n";
        }
    }
    size_t n = out.size() < (size_t)size - 1 ? out.size() : (size_t)size - 1;
    memcpy(buf, out.data(), n);
    buf[n] = '\0';
}

// ---- Creation ---------------------------------------------------------------

static void _TOKdestroy(Tokenizer *tok);

Tokenizer *TOKnew(int32_t keywordSize, int32_t textSize, int32_t attrSize, int32_t extraSize)
{
    if (keywordSize < 16 || textSize < 16 || attrSize < 16 || extraSize < 0 || keywordSize > TOK_SIZE_MAX ||
        textSize > TOK_SIZE_MAX || attrSize > TOK_SIZE_MAX || extraSize > TOK_SIZE_MAX) {
        ERRreport(nullptr, TOK_ERR_BAD_SIZES);
        return nullptr;
    }
    Falloc *pool = FALLOCnew();
    if (!pool) {
        ERRreport(nullptr, TOK_ERR_NO_MEMORY, "_TOKnew.0");
        return nullptr;
    }
    Tokenizer *tok = (Tokenizer *)FALLOCalloc(pool, sizeof(Tokenizer), 1);
    if (!tok) {
        FALLOCdestroy(pool);
        ERRreport(nullptr, TOK_ERR_NO_MEMORY, "_TOKnew.0");
        return nullptr;
    }
    tok->pool = pool;
    tok->openTop = -1;
    int step = 0;
    int32_t scratch = keywordSize;
    if (textSize > scratch) scratch = textSize;
    if (attrSize > scratch) scratch = attrSize;
    if (extraSize > scratch) scratch = extraSize;
    if (scratch < 1024) scratch = 1024;
    tok->scratchSize = scratch;
    tok->keywordSize = keywordSize;
    tok->textSize = textSize;
    tok->attrSize = attrSize;
    tok->extraSize = extraSize;
    tok->maxDepth = TOK_DEFAULT_DEPTH;
    tok->maxExpansion = TOK_DEFAULT_EXPANSION;
    memset(tok->expand, 1, sizeof tok->expand);
    for (int i = 0; i < 5; i++) {
        tok->scratch[i] = (char *)OScalloc((size_t)scratch);
        if (!tok->scratch[i]) {
            OSfree(tok->scratch[i]); // balances the failed allocation (core/os.h)
            step = 10;
            goto failed;
        }
    }
    tok->classes = (unsigned char *)OScalloc(TOKC_BLOCK);
    if (!tok->classes) {
        OSfree(tok->classes); // balances the failed allocation (core/os.h)
        step = 30;
        goto failed;
    }
    tok->err = ERRnew("Tok");
    if (!tok->err) {
        step = 90;
        goto failed;
    }
    ERRsetContext(tok->err, _TOKreportContext, (intptr_t)tok);
    tok->openCap = 10;
    tok->open = (TokOpenElement *)OScalloc(sizeof(TokOpenElement) * 10);
    if (!tok->open) {
        OSfree(tok->open); // balances the failed allocation (core/os.h)
        step = 100;
        goto failed;
    }
    tok->msCap = 10;
    tok->msStack = (int16_t *)OScalloc(sizeof(int16_t) * 10);
    if (!tok->msStack) {
        OSfree(tok->msStack); // balances the failed allocation (core/os.h)
        step = 110;
        goto failed;
    }
    tok->names = HASHnew(3);
    if (!tok->names || !HASHreserve(tok->names, TOKD_COUNT)) {
        step = 120;
        goto failed;
    }
    if (!_TOKbuildDelims(tok)) {
        step = 130;
        goto failed;
    }
    tok->general = HASHnew(6);
    tok->params = HASHnew(6);
    tok->reported = HASHnew(2);
    tok->elements = HASHnew(4);
    tok->notations = HASHnew(3);
    tok->spareTable = HASHnew(2);
    if (!tok->general || !tok->params || !tok->reported || !tok->elements || !tok->notations) {
        step = 140;
        goto failed;
    }
    for (int option : _tokDefaultFlags) _TOKsetFlag(tok, option, true);
    for (int i = 0; i < 4; i++) tok->optionValues[_TOKvalueSlot(TOK_OPT_STORED_FIRST + i)] = _tokDefaultValues[i];
    tok->modes[0] = TOKM_CON;
    tok->echoActive = 1;
    memcpy(tok->tag, "TOK****", 8);
    return tok;
failed:
    ERRreport(tok->err, TOK_ERR_NO_MEMORY, FMTs("_TOKnew.%d", step));
    _TOKdestroy(tok);
    return nullptr;
}

static void _TOKfreeNotations(Tokenizer *tok)
{
    if (!tok->notations) return;
    const char *key;
    intptr_t value;
    if (HASHfirst(tok->notations))
        while (HASHnext(tok->notations, &key, &value)) {
            if (value == 1) ERRreport(tok->err, TOK_ERR_PLACEHOLDER_NAME, key);
            else OSrelease((void *)value);
        }
    HASHdestroy(tok->notations);
}

static void _TOKdestroy(Tokenizer *tok)
{
    _TOKcloseAllEntities(tok);
    _TOKdropPendingEvent(tok);
    if (tok->open) _TOKfreeOpenStack(tok);
    OSrelease(tok->msStack);
    _TOKfreeElementTable(tok);
    _TOKfreeEntityTable(tok, tok->general);
    _TOKfreeEntityTable(tok, tok->params);
    _TOKfreeNotations(tok);
    HASHdestroy(tok->reported);
    HASHdestroy(tok->spareTable);
    HASHdestroy(tok->names);
    OSrelease(tok->classes);
    for (int i = 0; i < TOK_SCRATCH_MAX; i++) OSrelease(tok->scratch[i]);
    _TOKfreeReservedNames(tok->reserved);
    if (tok->err) ERRdestroy(tok->err);
    memcpy(tok->tag, "TOKFREE", 8);
    FALLOCdestroy(tok->pool);
}

void TOKdestroy(Tokenizer *tok)
{
    if (tok) _TOKdestroy(tok);
}

// ---- Options and declarations ---------------------------------------------

void TOKsetOption(Tokenizer *tok, int option, int32_t value)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_NO_TOKENIZER);
        return;
    }
    if (option >= 1 && option < TOK_OPT_STORED_FIRST) _TOKsetFlag(tok, option, value != 0);
    else if (option >= TOK_OPT_STORED_FIRST && option <= TOK_OPT_STORED_LAST)
        tok->optionValues[_TOKvalueSlot(option)] = value;
    else ERRreport(tok->err, TOK_ERR_OPTION_UNKNOWN, option);
}

int32_t TOKgetOption(Tokenizer *tok, int option)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_NO_TOKENIZER);
        return -1;
    }
    if (option >= 1 && option < TOK_OPT_STORED_FIRST) return _TOKoption(tok, option) ? 1 : 0;
    if (option >= TOK_OPT_STORED_FIRST && option <= TOK_OPT_STORED_LAST)
        return tok->optionValues[_TOKvalueSlot(option)];
    ERRreport(tok->err, TOK_ERR_OPTION_UNKNOWN_GET, option);
    return -1;
}

bool TOKsetExpand(Tokenizer *tok, int kind, int flag)
{
    if (!tok) return false;
    switch (kind) {
    case TOKR_ENDTAG:
    case TOKR_MD:
    case TOKR_MS:
    case TOKR_NDATA:
    case TOKR_PI:
    case TOKR_SDATA:
    case TOKR_STARTTAG:
    case TOKR_SUBDOC:
    case TOKR_CDATA:
    case TOKR_ENUMERATED:
    case TOKR_LITERAL: tok->expand[kind] = flag ? 1 : 0; return true;
    default: ERRreport(tok->err, TOK_ERR_BAD_ARGUMENT, "TOKsetExpand param"); return false;
    }
}

bool TOKsetSearchContext(Tokenizer *tok, const char *dataDir, const char *bookDb, const char *book)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_ARGUMENT_MISSING);
        return false;
    }
    const char **slots[3] = {&tok->searchData, &tok->searchDb, &tok->searchBook};
    const char *values[3] = {dataDir, bookDb, book};
    for (int i = 0; i < 3; i++) {
        if (*slots[i]) HASHclearValue(tok->names, *slots[i]);
        *slots[i] = values[i] ? HASHput(tok->names, values[i], 1) : nullptr;
    }
    return true;
}

bool TOKdeclareEmpty(Tokenizer *tok, const char *name)
{
    if (!tok || !tok->elements || !name) return false;
    _TOKdefineElement(tok, name, TOKR_EMPTY, false, true, nullptr, nullptr, nullptr);
    return true;
}

bool TOKdeclareCdata(Tokenizer *tok, const char *name, int rcdata)
{
    if (!tok || !tok->elements || !name) return false;
    _TOKdefineElement(tok, name, rcdata ? TOKR_RCDATA : TOKR_CDATA, false, true, nullptr, nullptr, nullptr);
    return true;
}

void TOKsetLimits(Tokenizer *tok, int32_t maxDepth, int64_t maxExpansion)
{
    if (!tok) return;
    if (maxDepth > 0) tok->maxDepth = maxDepth;
    if (maxExpansion > 0) tok->maxExpansion = maxExpansion;
}

// ---- Documents --------------------------------------------------------------

bool TOKopenDocument(Tokenizer *tok, const char *fileName)
{
    if (!tok || tok->documentOpen || !fileName) return false;
    tok->modeTop = 0;
    tok->modes[0] = TOKM_CON;
    tok->inComment = tok->inCommentDecl = tok->inAppPi = 0;
    tok->msTop = 0;
    tok->lastEnded = nullptr;
    _TOKdropPendingEvent(tok);
    tok->remembered = 0;
    tok->netCount = 0;
    tok->expansion = 0;
    tok->prologEnd = tok->subsetFinished = 0;
    if (!_TOKopenDocumentEntity(tok, fileName)) return false;
    tok->charCount = 0;
    if (_TOKpeek(tok, 1) == 0xEF && _TOKpeek(tok, 2) == 0xBB && _TOKpeek(tok, 3) == 0xBF)
        for (int i = 0; i < 3; i++) _TOKadvance(tok);
    int c = _TOKskipSpace(tok, tok->classes + TOKC_DERIVED, TOKC_SEP, false);
    if (c < 0) {
        _TOKcloseAllEntities(tok);
        _TOKreportClause(tok, "7", TOK_ERR_DOCUMENT_EMPTY);
        return false;
    }
    if (c != '<') {
        _TOKreportClause(tok, "7", TOK_ERR_NO_MARKUP_FIRST);
        _TOKcloseAllEntities(tok);
        return false;
    }
    tok->documentOpen = 1;
    tok->firstStartTag = 0;
    return true;
}

bool TOKcloseEntities(Tokenizer *tok)
{
    if (!tok || !tok->entity) return false;
    _TOKcloseAllEntities(tok);
    tok->documentOpen = 0;
    tok->firstStartTag = 0;
    return true;
}

int32_t TOKgetLocation(Tokenizer *tok, char *name, int32_t *offset, int32_t *line)
{
    TokEntityInput *e = tok ? tok->entity : nullptr;
    if (name) {
        name[0] = '\0';
        if (e) strncat(name, e->def->name, 255);
    }
    if (offset) *offset = e ? e->offset : 0;
    if (line) *line = e ? e->line : 0;
    return e ? e->line : 0;
}

char *TOKtokenTypeName(int code, char *buffer)
{
    if (!buffer) return nullptr;
    if (code >= 1 && code <= 34) {
        const char *text = nullptr;
        ERRmessageText(nullptr, 1500 + code, &text, nullptr);
        buffer[0] = '\0';
        strncat(buffer, text ? text : "", 255);
    } else strcpy(buffer, "Unknown Token Type");
    return buffer;
}

static bool _TOKisDataEntity(int kind)
{
    return kind == TOKR_SDATA || kind == TOKR_NDATA || kind == TOKR_PI;
}

// ---- The phases of TOKnextEvent ---------------------------------------------
// Each call of TOKnextEvent is in exactly one phase, chosen in this order: a
// pending event is given first; then the rest of a data entity (SDATA, NDATA,
// PI) is read as data; then the rest of a comment that did not end in the last
// call; then the text of an ignored marked section; else content and markup.

// Text of a data entity up to its end, then the event that ends it.
static TokEvent _TOKdataEntityPhase(Tokenizer *tok, char *text, int kind)
{
    int c = _TOKpeek(tok, 1);
    if (c < 0) {
        _TOKadvance(tok);
        return kind == TOKR_SDATA ? TOK_SDATA_END : kind == TOKR_NDATA ? TOK_NDATA_END : TOK_PI_END;
    }
    int32_t n = 0;
    while (n < tok->textSize - 1) {
        // The characters in the window, at once; a Ctrl-Z and the window's
        // end are seen to one at a time.
        TokEntityInput *e = tok->entity;
        int32_t k = 0, lines = 0, room = tok->textSize - 1 - n;
        while (k < e->left && k < room && e->read[k] != TOK_CHAR_CTRL_Z) {
            if (e->read[k] == tok->RE) lines++;
            k++;
        }
        OSmemcpy(text + n, e->read, (size_t)k);
        n += k;
        _TOKtakeRun(tok, e, k, lines);
        if (n >= tok->textSize - 1 || (c = _TOKpeek(tok, 1)) < 0) break;
        text[n++] = (char)c;
        _TOKadvance(tok);
    }
    text[n] = '\0';
    return TOK_DATA;
}

// ISO 8879 10.3: comment ::= com, SGML character*, com. The rest of a comment
// that did not fit the last event's text.
static TokEvent _TOKcommentPhase(Tokenizer *tok, char *text)
{
    uint16_t m = _TOKmode(tok);
    if (m != TOKM_MD && m != TOKM_DS) ERRreport(tok->err, TOK_ERR_COMMENT_UNENDED);
    if (_TOKpeek(tok, 1) == TOK_CHAR_EOF) return TOK_END;
    _TOKreadUntil(tok, text, tok->textSize - 2, "--", true);
    if (_TOKcompare(nullptr, tok, "--") == 0) {
        _TOKadvance(tok);
        _TOKadvance(tok);
        tok->inComment = 0;
    }
    return TOK_COMMENT;
}

// ISO 8879 10.4: the content of an IGNORE marked section is ignored
// characters, in which nested marked section starts and ends still pair. The
// text is skipped up to the "]]>" of this section, which is an event of its own.
static TokEvent _TOKignoredPhase(Tokenizer *tok)
{
    if (_TOKpeek(tok, 1) == ']' && _TOKpeek(tok, 2) == ']') {
        _TOKadvance(tok);
        _TOKadvance(tok);
        if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
        tok->msTop--;
        return TOK_MARKED_SECTION_END;
    }
    // Marked sections nested in the ignored text are counted, so the "]]>" of
    // an inner one does not end the outer one.
    int32_t startLine = tok->entity->line, nested = 0;
    int c;
    while ((c = _TOKpeek(tok, 1)) != TOK_CHAR_EOF) {
        if (c == ']' && _TOKpeek(tok, 2) == ']') {
            if (nested == 0) break;
            nested--;
            _TOKadvance(tok);
        } else if (c == '<' && _TOKpeek(tok, 2) == '!' && _TOKpeek(tok, 3) == '[') {
            nested++;
            _TOKadvance(tok);
            _TOKadvance(tok);
        }
        _TOKadvance(tok);
    }
    if (c == TOK_CHAR_EOF) {
        _TOKreportClause(tok, "10.4", TOK_ERR_IGNORED_MS_UNENDED, startLine);
        return TOK_END;
    }
    return TOK_IGNORED;
}

// Content and markup: a run of data, then the delimiter that ended it (kept
// in `remembered` when the data is an event of its own). False when nothing
// was produced and reading goes on (a buffer of dropped separators, or the end
// of an entity whose text is data); else the event is in *ev.
static bool _TOKcontentPhase(Tokenizer *tok, char *keyword, char *text, char *attrs, char *extra, TokEvent *ev)
{
    *ev = TOK_END;
    int code = tok->remembered, dataKind = TOK_DATA_NONE;
    tok->remembered = 0;
    tok->scanFull = 0;
    if (!code) {
        if (_TOKpeek(tok, 1) == TOK_CHAR_EOF) return true;
        code = _TOKscanData(tok, text, tok->textSize, &dataKind);
    }
    // The prolog ends at the first thing that is neither a declaration nor
    // blank (ISO 8879 7.1: prolog ::= other prolog*, base document type
    // declaration, ...).
    if (!tok->prologEnd && !tok->subsetFinished && _TOKmode(tok) == TOKM_CON &&
        (dataKind == TOK_DATA_TEXT || (code && code != TOKD_MDO))) {
        tok->prologEnd = 1;
        tok->remembered = (int16_t)code;
        *ev = TOK_PROLOG_END;
        return true;
    }
    if (dataKind == TOK_DATA_TEXT) {
        if (tok->inCommentDecl) _TOKreportClause(tok, "10.3", TOK_ERR_TEXT_IN_COMMENT_DECL, text);
        else if (_TOKmode(tok) == TOKM_DS) _TOKreportClause(tok, "11.1", TOK_ERR_TEXT_BETWEEN_DECLS, text);
        tok->remembered = (int16_t)code;
        *ev = TOK_DATA;
        return true;
    }
    if (dataKind == TOK_DATA_SEPARATORS && _TOKmode(tok) == TOKM_CON) {
        // Blanks are data only where the element's content admits data.
        TokOpenElement *cur = _TOKcurrent(tok);
        if (cur && cur->def && (cur->def->content != TOKR_MODEL || cur->def->mixed)) {
            tok->remembered = (int16_t)code;
            *ev = TOK_DATA;
            return true;
        }
    }
    text[0] = '\0';
    if (tok->pending) {
        tok->remembered = (int16_t)code;
        *ev = _TOKusePendingEvent(tok, text, attrs);
        return true;
    }
    if (!code) return !(tok->scanFull || (tok->entity && _TOKisDataEntity(_TOKentityKind(tok))));
    *ev = _TOKdispatch(tok, text, attrs, keyword, extra, code);
    return true;
}

TokEvent TOKnextEvent(Tokenizer *tok, char *keyword, char *text, char *attrs, int32_t *offset)
{
    if (!tok || !keyword || !text || !attrs || !offset) {
        ERRreport(tok ? tok->err : nullptr, TOK_ERR_NULL_ARGUMENT);
        return TOK_ERROR;
    }
    keyword[0] = text[0] = attrs[0] = '\0';
    char extra[TOK_EXTRA_MAX];
    extra[0] = '\0';
    if (tok->extraSize > TOK_EXTRA_MAX) tok->extraSize = TOK_EXTRA_MAX;
    tok->extra = extra;
    tok->extraLimit = TOK_EXTRA_MAX;
    TokEvent ev = TOK_END;
    while (tok->entity) {
        *offset = tok->entity->offset;
        int kind = _TOKentityKind(tok);
        if (tok->pending) ev = _TOKusePendingEvent(tok, text, attrs);
        else if (_TOKisDataEntity(kind)) ev = _TOKdataEntityPhase(tok, text, kind);
        else if (tok->inComment) ev = _TOKcommentPhase(tok, text);
        else if (tok->msTop > 0 && tok->msStack[tok->msTop] == TOKR_IGNORE) ev = _TOKignoredPhase(tok);
        else if (!_TOKcontentPhase(tok, keyword, text, attrs, extra, &ev)) continue;
        break;
    }
    tok->extra = nullptr;
    return ev;
}
