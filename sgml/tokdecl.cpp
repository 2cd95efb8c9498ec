// Markup declarations of the tokenizer: the dispatcher after "<!", comment,
// document type, element type, notation and USEMAP declarations, external
// identifiers and literals, and marked sections. ENTITY and ATTLIST
// declarations are in tokattr.cpp. No external DTD is ever read.
#include <cstring>

#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tokint.h"

// ISO 8879 11.1: document type declaration ::= mdo, "DOCTYPE", ps+, document
// type name, (ps+, external identifier)?, (ps+, dso, declaration subset, dsc)?,
// ps*, mdc. Read up to the subset's dso; the subset's declarations follow as
// events of their own.
static TokEvent _parseDoctype(Tokenizer *tok, char *keyword, char *text, char *attrs)
{
    bool error = false;
    // Set once a subset has been closed, so a later declaration is still read to keep the input in
    // step, but returns an error.
    if (tok->subsetFinished) {
        _TOKreportClause(tok, "7.1", TOK_ERR_SECOND_DOCTYPE);
        error = true;
    }
    _TOKskipSeps(tok);
    _TOKreadName(tok, text, tok->textSize);
    _TOKfold(tok, text);
    int c = _TOKskipSeps(tok);
    // The ">" stays unread, and the TOKD_MDC case of _TOKdispatch ends the declaration with it.
    if (c == '>') return error ? TOK_ERROR : TOK_DOCTYPE;
    char *pub = _TOKgetScratch(tok);
    char *sys = _TOKgetScratch(tok);
    if (!pub || !sys) {
        // Releasing names no buffer, so each successful get needs one release on every path.
        if (pub) _TOKreleaseScratch(tok);
        return TOK_ERROR;
    }
    pub[0] = sys[0] = '\0';
    if (c != '[') {
        // "?" comes back when the input ended or no keyword could be read. A wrong keyword is
        // reported by _TOKparseExternalId itself.
        if (_TOKparseExternalId(tok, pub, sys, tok->scratchSize, false) == '?') {
            _TOKreportClause(tok, "11.1", TOK_ERR_EXTERNAL_ID_AT_END);
            error = true;
        }
    }
    c = _TOKskipSeps(tok);
    if (c == '[') {
        _TOKadvance(tok);
        // Lies on top of the declaration mode pushed by _TOKparseDecl. The subset's closing
        // delimiter pops this one and the final ">" pops the other.
        _TOKpushMode(tok, TOKM_DS);
    }
    std::string s = FMTs("DOCTYPE='%s' PUBLICID='%s' SYSTEMID='%s'", text, pub, sys);
    _TOKcopy(tok, attrs, tok->attrSize, s.c_str());
    // After an error the names recorded earlier stay in force.
    if (!error) {
        tok->doctypeName = _TOKintern(tok, text);
        tok->doctypePublic = _TOKintern(tok, pub);
        tok->doctypeSystem = _TOKintern(tok, sys);
    }
    _TOKreleaseScratch(tok);
    _TOKreleaseScratch(tok);
    return error ? TOK_ERROR : TOK_DOCTYPE;
}

// ISO 8879 11.2: element declaration ::= mdo, "ELEMENT", ps+, element type,
// (ps+, omitted tag minimization)?, ps+, (declared content | content model),
// ps*, mdc; content model ::= (model group | "ANY"), (ps+, exceptions)?.
// An element type may be a name group: each name is declared.
static TokEvent _parseElement(Tokenizer *tok, char *keyword, char *text, char *attrs)
{
    int c = _TOKskipSeps(tok);
    if (c < 0) return TOK_ERROR;
    // Both branches leave the names in text and the next character in c; _TOKeachName later takes
    // the group apart.
    if (c == '(') c = _TOKreadGroup(tok, text, tok->textSize);
    else {
        if (!_TOKisNameChar(tok, c)) _TOKskipBadNameChars(tok, true, TOKD_MDC, true);
        c = _TOKreadName(tok, text, tok->textSize);
    }
    _TOKfold(tok, text);
    if (!_TOKisSep(tok, c)) {
        // The message needs a string, so the character gets a terminator, with "?" standing for
        // the end of input.
        char s[2] = {(char)(c < 0 ? '?' : c), 0};
        _TOKreportClause(tok, "11.2", TOK_ERR_SEPARATOR_EXPECTED, s);
    }
    // Index 0 is the start tag and index 1 the end tag: "- O" gives false and true. Missing flags
    // leave both false.
    bool omit[2] = {false, false};
    for (int i = 0; i < 2; i++) {
        c = _TOKskipSeps(tok);
        if (c == '-') _TOKadvance(tok);
        else if (c >= 0 && tok->classes[TOKC_CASE + c] == 'O' && !_TOKisNameChar(tok, _TOKpeek(tok, 2))) {
            _TOKadvance(tok);
            omit[i] = true;
        }
    }
    int code = 0;
    bool invalid = false;
    c = _TOKskipSeps(tok);
    if (c == '(') {
        c = _TOKreadGroup(tok, attrs, tok->attrSize);
        code = TOKR_MODEL;
        // The occurrence indicator stands after the group, so it is appended here: "(a|b)"
        // followed by "*" is stored as "(a|b)*". One more byte must remain for the terminator.
        if (c == '*' || c == '+' || c == '?') {
            _TOKadvance(tok);
            size_t n = strlen(attrs);
            if ((int32_t)n + 1 < tok->attrSize) {
                attrs[n] = (char)c;
                attrs[n + 1] = '\0';
            } else ERRreport(tok->err, TOK_ERR_CUT, text, tok->attrSize);
        }
    } else {
        _TOKreadName(tok, attrs, tok->attrSize);
        _TOKfold(tok, attrs);
        // For declared content the keyword itself stays in attrs and is passed on as the model
        // text, beside its code.
        code = _TOKcode(tok, attrs);
        if (code != TOKR_ANY && code != TOKR_EMPTY && code != TOKR_RCDATA && code != TOKR_CDATA) {
            _TOKreportClause(tok, "11.2", TOK_ERR_CONTENT_UNKNOWN, text);
            invalid = true;
            // Leaves the rest of the declaration unread by the exception steps below, which are
            // passed over when invalid is set.
            _TOKskipDecl(tok);
        }
    }
    char *incl = nullptr, *excl = nullptr;
    if (!invalid) {
        c = _TOKskipSeps(tok);
        // The second character is checked because "--" begins a comment, not a list of exclusions.
        if (c == '-' && _TOKpeek(tok, 2) != '-') {
            _TOKadvance(tok);
            c = _TOKskipSeps(tok);
            if (c == '(' && (excl = _TOKgetScratch(tok)) != nullptr) _TOKreadGroup(tok, excl, tok->scratchSize);
        }
        c = _TOKskipSeps(tok);
        if (c == '+') {
            _TOKadvance(tok);
            c = _TOKskipSeps(tok);
            // The buffer is taken only when a group is there, so a null pointer means both that
            // there are no inclusions and that there is nothing to release.
            if (c == '(' && (incl = _TOKgetScratch(tok)) != nullptr) _TOKreadGroup(tok, incl, tok->scratchSize);
        }
        c = _TOKskipSeps(tok);
        if (c == '-') {
            _TOKreportClause(tok, "11.2.5", TOK_ERR_THIRD_OMIT_FLAG);
            _TOKskipDecl(tok);
        } else if (c != '>' && c >= 0) {
            _TOKreportClause(tok, "11.2.5", TOK_ERR_ELEMENT_DECL_UNENDED);
            _TOKskipDecl(tok);
        }
    }
    if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
    if (!invalid) {
        // One declaration for the group (a|b) defines a and b with the same content, flags and
        // exceptions. The scratch buffers must live until this loop is done.
        _TOKeachName(tok, text, [&](const char *name) {
            _TOKdefineElement(tok, name, code, omit[0], omit[1], attrs, incl, excl);
        });
    } else if (code != 0) ERRreport(tok->err, TOK_ERR_BAD_CONTENT_CODE);
    if (incl) _TOKreleaseScratch(tok);
    if (excl) _TOKreleaseScratch(tok);
    _TOKcopy(tok, keyword, tok->keywordSize, "ELEMENT");
    return TOK_ELEMENT_DECL;
}

// ISO 8879 11.4: notation declaration ::= mdo, "NOTATION", ps+, notation name,
// ps+, notation identifier, ps*, mdc (the identifier is an external identifier).
static TokEvent _parseNotation(Tokenizer *tok, char *keyword, char *text, char *attrs)
{
    int c = _TOKskipSeps(tok);
    // Skips characters that cannot begin a name, so that _TOKreadName starts at a usable place.
    if (c >= 0 && !_TOKisNameStart(tok, c)) _TOKskipBadNameChars(tok, true, TOKD_MDC, true);
    c = _TOKreadName(tok, text, tok->textSize);
    _TOKfold(tok, text);
    if (!_TOKisSep(tok, c)) {
        char s[2] = {(char)(c < 0 ? '?' : c), 0};
        _TOKreportClause(tok, "11.4", TOK_ERR_SEPARATOR_EXPECTED, s);
    }
    char *pub = _TOKgetScratch(tok);
    if (!pub) return TOK_ERROR;
    // _TOKparseExternalId takes one size for both buffers, so it must be that of the smaller one.
    int32_t size = tok->scratchSize < tok->attrSize ? tok->scratchSize : tok->attrSize;
    _TOKparseExternalId(tok, pub, attrs, size, false);
    c = _TOKskipSeps(tok);
    if (c != '>') {
        _TOKreportClause(tok, "11.4", TOK_ERR_NOTATION_UNENDED);
        _TOKskipDecl(tok);
    }
    if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
    // The system identifier, read into attrs, becomes the notation's text; pub serves only for the
    // parsing.
    _TOKdefineNotation(tok, text, attrs);
    _TOKreleaseScratch(tok);
    _TOKcopy(tok, keyword, tok->keywordSize, "NOTATION");
    return TOK_NOTATION_DECL;
}

// ISO 8879 11.6: short reference use declaration ::= mdo, "USEMAP", ps+, map
// name or "#EMPTY", (ps+, associated element type)?, ps*, mdc. Short references
// are not recognised: "#EMPTY" is accepted and ignored, any other map reported.
static TokEvent _parseUsemap(Tokenizer *tok, char *keyword)
{
    // Starts as an error, so a map name without "#" and a "#" word other than EMPTY are both
    // reported below.
    TokEvent ev = TOK_ERROR;
    int c = _TOKskipSeps(tok);
    if (c == '#') {
        _TOKadvance(tok);
        char map[80];
        _TOKreadName(tok, map, sizeof map);
        // Mapped regardless of the fold option, so "#empty" is accepted as well.
        STRmap(tok->classes + TOKC_CASE, map);
        if (strcmp(map, "EMPTY") == 0) ev = TOK_IGNORED;
    }
    if (ev == TOK_ERROR) ERRreport(tok->err, TOK_ERR_DECL_UNSUPPORTED, keyword);
    if (_TOKskipSeps(tok) != '>') _TOKskipDecl(tok);
    if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
    return ev;
}

// ISO 8879 10: markup declaration ::= mdo, declaration keyword, ..., mdc. The
// keyword after "<!" chooses the declaration read; an unknown one is skipped
// to its mdc.
TokEvent _TOKparseDecl(Tokenizer *tok, char *keyword, char *text, char *attrs)
{
    // Entered with "<!" already consumed. Most declarations are read to their end here and leave
    // the mode as it was; a document type or comment declaration returns early and keeps its mode
    // for later calls.
    int c = _TOKpeek(tok, 1);
    if (c == TOK_CHAR_EOF) return TOK_END;
    // "<!>" is an empty declaration and yields no content.
    if (c == '>') {
        _TOKadvance(tok);
        return TOK_IGNORED;
    }
    // The "--" is left unread, so the comment is delivered by the TOKD_COM case of _TOKdispatch.
    // The mode pushed here lasts until its TOKD_MDC case.
    if (c == '-' && _TOKpeek(tok, 2) == '-') {
        tok->inCommentDecl = 1;
        tok->inComment = 0;
        _TOKpushMode(tok, TOKM_MD);
        return TOK_COMMENT_DECL;
    }
    if (c == '[') {
        _TOKadvance(tok);
        _TOKpushMode(tok, TOKM_MD);
        TokEvent ev = _TOKparseMarkedSection(tok, keyword);
        // Popped before the section's content is read, so that content is scanned in the
        // surrounding mode.
        _TOKpopMode(tok);
        return ev;
    }
    _TOKreadName(tok, keyword, tok->keywordSize);
    _TOKfold(tok, keyword);
    _TOKpushMode(tok, TOKM_MD);
    if (strcmp(keyword, "SGML") == 0) {
        ERRreport(tok->err, TOK_ERR_DECL_UNSUPPORTED, keyword);
        _TOKendDecl(tok);
        _TOKpopMode(tok);
        return TOK_ERROR;
    }
    TokEvent ev;
    switch (_TOKcode(tok, keyword)) {
    case TOKR_ATTLIST: ev = _TOKparseAttlist(tok, keyword, text, attrs); break;
    // Returns without popping: the declaration is still open, and its subset or ">" comes in later
    // calls.
    case TOKR_DOCTYPE: return _parseDoctype(tok, keyword, text, attrs);
    case TOKR_ELEMENT: ev = _parseElement(tok, keyword, text, attrs); break;
    case TOKR_LINK:
    case TOKR_LINKTYPE:
    case TOKR_SHORTREF:
    case TOKR_SYSTEM:
    case TOKR_USELINK:
        ERRreport(tok->err, TOK_ERR_DECL_UNSUPPORTED, keyword);
        _TOKendDecl(tok);
        ev = TOK_ERROR;
        break;
    case TOKR_USEMAP: ev = _parseUsemap(tok, keyword); break;
    case TOKR_ENTITY: ev = _TOKparseEntity(tok, keyword, text, attrs); break;
    case TOKR_NOTATION: ev = _parseNotation(tok, keyword, text, attrs); break;
    default:
        // An unknown keyword still has its declaration consumed, so scanning resumes after it.
        _TOKreportClause(tok, "10-13", TOK_ERR_DECL_UNKNOWN, keyword);
        _TOKendDecl(tok);
        ev = TOK_ERROR;
        break;
    }
    _TOKpopMode(tok);
    return ev;
}

// Creates the entry of an element type or completes one that has no model yet, as when its
// attribute list came first. The entry owns copies of the three strings. Returns false for a
// repeated definition or lack of memory.
bool _TOKdefineElement(Tokenizer *tok, const char *name, int content, bool omitStart, bool omitEnd,
                       const char *model, const char *inclusions, const char *exclusions)
{
    char folded[256];
    _TOKcopy(tok, folded, sizeof folded, name);
    _TOKfold(tok, folded);
    intptr_t v = HASHget(tok->elements, folded);
    // The table may hold the value 1, which is no pointer and counts here as having no definition.
    TokElementDef *def = v == 1 ? nullptr : (TokElementDef *)v;
    // The first definition with a model wins: a second one is reported and changes nothing.
    if (def && def->model) {
        _TOKreportClause(tok, "11.2", TOK_ERR_ELEMENT_AGAIN, folded);
        return false;
    }
    bool fresh = !def;
    if (fresh) {
        def = (TokElementDef *)OScalloc(sizeof(TokElementDef));
        if (!def) {
            OSfree(def); // balances the failed allocation (core/os.h)
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKdefineElement.1");
            return false;
        }
    } else {
        // The entry is reused, so its old strings must go before their pointers are overwritten
        // below.
        OSrelease(def->text);
        OSrelease(def->inclusions);
        OSrelease(def->exclusions);
    }
    def->content = (int16_t)content;
    def->model = model && model[0] ? 1 : 0;
    def->omitStart = omitStart;
    def->omitEnd = omitEnd;
    // The strings are folded under the same option as names, so that names in a model can match
    // the table's keys.
    const unsigned char *map = _TOKoption(tok, TOK_OPT_FOLD) ? tok->classes + TOKC_CASE : nullptr;
    def->text = model && model[0] ? STRmapDup(map, model) : nullptr;
    def->inclusions = inclusions && inclusions[0] ? STRmapDup(map, inclusions) : nullptr;
    def->exclusions = exclusions && exclusions[0] ? STRmapDup(map, exclusions) : nullptr;
    def->lastEnded = 0;
    def->mixed = _TOKhasWord(def->text, "#PCDATA");
    // Filling the bytes with -1 makes each entry of the array -1, where the calloc above would
    // have left 0.
    OSmemset(def->lastHas, -1, sizeof def->lastHas);
    def->nextWord = 0;
    // An attribute list declared before the element type stays with it.
    if (fresh) {
        // The pointer returned by HASHput is kept as the key. On failure the table does not hold
        // the entry, so it is released here with its strings.
        if (!(def->key = HASHput(tok->elements, folded, (intptr_t)def))) {
            OSrelease(def->text);
            OSrelease(def->inclusions);
            OSrelease(def->exclusions);
            OSrelease(def);
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKdefineElement.2");
            return false;
        }
    }
    if (content == TOKR_CDATA || content == TOKR_RCDATA) tok->haveCdata = 1;
    return true;
}

// Frees what _TOKdefineElement allocated and then the table. Clearing the pointer makes a second
// call return at once.
void _TOKfreeElementTable(Tokenizer *tok)
{
    if (!tok->elements) return;
    const char *key;
    intptr_t value;
    if (HASHfirst(tok->elements)) {
        while (HASHnext(tok->elements, &key, &value)) {
            // 0 and 1 are not addresses of entries and must not be followed.
            if (value == 0 || value == 1) continue;
            TokElementDef *def = (TokElementDef *)value;
            OSrelease(def->text);
            OSrelease(def->inclusions);
            OSrelease(def->exclusions);
            OSrelease(def);
        }
    }
    HASHdestroy(tok->elements);
    tok->elements = nullptr;
}

// Stores a copy of the text under the folded name. The first definition is kept: a repeated name
// is reported and refused.
bool _TOKdefineNotation(Tokenizer *tok, const char *name, const char *text)
{
    char folded[256];
    _TOKcopy(tok, folded, sizeof folded, name);
    _TOKfold(tok, folded);
    const char *t = text ? text : "";
    size_t len = strlen(t);
    std::string body(t);
    // One matching pair of quotes is removed: the five characters "abc" with its quotes become
    // three. The length test keeps a lone quote from counting as both ends.
    if (len >= 2 && ((t[0] == '"' && t[len - 1] == '"') || (t[0] == '\'' && t[len - 1] == '\'')))
        body = std::string(t + 1, len - 2);
    intptr_t v = HASHget(tok->notations, folded);
    if (v) {
        _TOKreportClause(tok, "11.4", TOK_ERR_NOTATION_AGAIN, folded);
        return false;
    }
    char *copy = STRdup(body.c_str());
    if (!copy) {
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKdefineNotation.1");
        return false;
    }
    if (!HASHput(tok->notations, folded, (intptr_t)copy)) {
        // The table takes over the copy only when HASHput succeeds.
        OSrelease(copy);
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKdefineNotation.2");
        return false;
    }
    return true;
}

// ISO 8879 10.1.6: external identifier ::= ("SYSTEM" | ("PUBLIC", ps+, public
// identifier)), (ps+, system identifier)?; public identifier ::= minimum
// literal; system identifier ::= ("\"", system data, "\"") | ("'", system data, "'").
int _TOKparseExternalId(Tokenizer *tok, char *pub, char *sys, int32_t size, bool report)
{
    pub[0] = sys[0] = '\0';
    int c = _TOKskipSeps(tok);
    if (c < 0) return '?';
    // pub first serves as the buffer for the keyword, which is why it is emptied again before a
    // literal is read into it.
    _TOKreadName(tok, pub, size);
    _TOKfold(tok, pub);
    int code = _TOKcode(tok, pub);
    // Saved before pub is emptied, as it is the return value: "P" for a folded PUBLIC, "S" for
    // SYSTEM, "?" for no keyword.
    int letter = pub[0] ? (unsigned char)pub[0] : '?';
    if (code != TOKR_PUBLIC && code != TOKR_SYSTEM) _TOKreportClause(tok, "10.1.6", TOK_ERR_EXTERNAL_ID_EXPECTED, pub);
    pub[0] = '\0';
    c = _TOKskipSeps(tok);
    // The first literal goes to pub whatever the keyword was; the keyword decides below where it
    // belongs.
    if (_TOKisQuote(c)) _TOKreadLiteral(tok, pub, size, false);
    c = _TOKskipSeps(tok);
    if (_TOKisQuote(c)) _TOKreadLiteral(tok, sys, size, false);
    // For SYSTEM the single literal was read into pub and moves to sys. A second literal is
    // reported and then overwritten by this copy.
    if (code != TOKR_PUBLIC) {
        if (sys[0]) _TOKreportClause(tok, "10.1.6", TOK_ERR_SECOND_SYSTEM_ID, sys);
        _TOKcopy(tok, sys, size, pub);
        pub[0] = '\0';
    } else if (!sys[0] && report) ERRreport(tok->err, TOK_ERR_PUBLIC_WITHOUT_SYSTEM);
    _TOKskipSeps(tok);
    return letter;
}

// Skips the rest of a literal that did not fit, up to its closing quote in
// the entity where it began.
static void _skipLiteralRest(Tokenizer *tok, int quote, TokEntityInput *start)
{
    for (;;) {
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_EOF) return;
        if (c == TOK_CHAR_ENTITY_END) {
            // Stops before leaving the entity, so the caller's input stays where the literal
            // began.
            if (tok->entity == start) return;
            _TOKadvance(tok);
            continue;
        }
        _TOKadvance(tok);
        // A quote inside a nested entity is part of the literal, not its end.
        if (c == quote && tok->entity == start) return;
    }
}

// ISO 8879 10.1.7 and 10.1.6: minimum literal ::= ("\"", minimum data, "\"") |
// ("'", minimum data, "'"), and the system identifier of the same shape. Runs
// of separators become one unless keepSeps is set.
int _TOKreadLiteral(Tokenizer *tok, char *buf, int32_t size, bool keepSeps)
{
    int c = _TOKpeek(tok, 1);
    buf[0] = '\0';
    // Without a quote nothing is consumed; the caller gets an empty buffer and the character that
    // stood there.
    if (!_TOKisQuote(c)) return c;
    int quote = c;
    _TOKadvance(tok);
    _TOKpushMode(tok, TOKM_LIT);
    // Remembered because the literal has to close in the entity where it opened. Ends of entities
    // opened within it are just passed.
    TokEntityInput *start = tok->entity;
    int32_t startLine = start ? start->line : 0;
    int32_t n = 0;
    bool lastSpace = false, warned = false;
    for (;;) {
        c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_EOF) {
            _TOKreportClause(tok, "10.5.2", TOK_ERR_LITERAL_AT_END);
            break;
        }
        if (c == TOK_CHAR_ENTITY_END) {
            if (tok->entity == start) {
                _TOKreportClause(tok, "9.1", TOK_ERR_LITERAL_LEAVES_ENTITY);
                break;
            }
            _TOKadvance(tok);
            continue;
        }
        if (c == quote && tok->entity == start) {
            _TOKadvance(tok);
            break;
        }
        // Tested after the closing quote, so a literal that exactly fits is not reported: with
        // size 8, seven characters and the quote pass, and an eighth character is cut.
        if (n >= size - 1) {
            _TOKreportClause(tok, "Fig. 6", TOK_ERR_LITERAL_CUT, startLine, tok->entity ? tok->entity->line : 0, size);
            _skipLiteralRest(tok, quote, start);
            break;
        }
        _TOKadvance(tok);
        if (_TOKisSep(tok, c)) {
            // With "a", two blanks and "b" the second blank is skipped here, giving "a b".
            if (!keepSeps && lastSpace) continue;
            // With keepSeps each separator is still turned into a space, but the number of them is
            // kept.
            c = tok->space;
            lastSpace = true;
        } else {
            lastSpace = false;
            // A ">" in a literal may mean that the closing quote was forgotten, so it is mentioned
            // once for each literal.
            if (c == '>' && !warned) {
                ERRreport(tok->err, TOK_ERR_GT_IN_VALUE);
                warned = true;
            }
        }
        buf[n++] = (char)c;
    }
    // Collapsing has left at most one blank at the end, and this removes it; a leading blank
    // stays.
    if (!keepSeps)
        while (n > 0 && buf[n - 1] == (char)tok->space) n--;
    buf[n] = '\0';
    _TOKpopMode(tok);
    return _TOKpeek(tok, 1);
}

// ISO 8879 10.1.2: parameter literal ::= (lit, replaceable parameter data, lit)
// | (lita, replaceable parameter data, lita); parameter entity references in
// it are replaced.
int _TOKreadParamLiteral(Tokenizer *tok, char *buf, int32_t size)
{
    int c = _TOKpeek(tok, 1);
    buf[0] = '\0';
    if (!_TOKisQuote(c)) return c;
    int quote = c;
    _TOKadvance(tok);
    _TOKpushMode(tok, TOKM_LIT);
    TokEntityInput *start = tok->entity;
    int32_t n = 0;
    bool squeezed = false, overflow = false;
    char name[257];
    for (;;) {
        // The characters in the window up to the quote or a "%", at once,
        // while they fit.
        if (TokEntityInput *e = tok->entity; e && !overflow) {
            // A fast copy that stops at the quote in nested entities too; the slower tests below
            // then decide whether it closes the literal.
            const unsigned char *p = e->read, *end = e->read + e->left;
            int32_t lines = 0;
            for (; p < end && n < size - 1; p++) {
                int ch = *p;
                if (ch == quote || ch == '%' || ch == TOK_CHAR_CTRL_Z) break;
                if (ch == tok->RE) lines++;
                buf[n++] = (char)ch;
            }
            // Moves the input past the copied characters and adds the REs among them to the line
            // count. Must precede _TOKpeek, which would otherwise see them again.
            _TOKtakeRun(tok, e, (int32_t)(p - e->read), lines);
        }
        c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_EOF) {
            _TOKreportClause(tok, "10.5.2", TOK_ERR_LITERAL_AT_END);
            break;
        }
        if (c == TOK_CHAR_ENTITY_END) {
            if (tok->entity == start) {
                _TOKreportClause(tok, "9.1", TOK_ERR_LITERAL_LEAVES_ENTITY);
                break;
            }
            _TOKadvance(tok);
            continue;
        }
        if (c == quote && tok->entity == start) {
            _TOKadvance(tok);
            break;
        }
        // A "%" not followed by a name start is plain data and falls through to be stored.
        if (c == '%' && _TOKisNameStart(tok, _TOKpeek(tok, 2))) {
            _TOKadvance(tok);
            _TOKreadRefName(tok, name, sizeof name);
            // The entity's text is read by the same loop into the same buffer, so references
            // inside it are replaced as well.
            _TOK_ENTopen(tok, name, 'P', nullptr, true);
            continue;
        }
        _TOKadvance(tok);
        // After an overflow the input is still consumed up to the closing quote, so that parsing
        // continues behind the literal.
        if (overflow) continue;
        if (n >= size - 1) {
            // Squeeze runs of separators to their first character to make room.
            int32_t w = 0;
            // Compacts in place; w never passes r, so no unread character is overwritten. A run
            // keeps its first separator as it was, so an RE followed by blanks stays an RE.
            for (int32_t r = 0; r < n; r++) {
                if (w > 0 && _TOKisSep(tok, (unsigned char)buf[r]) && _TOKisSep(tok, (unsigned char)buf[w - 1]))
                    continue;
                buf[w++] = buf[r];
            }
            n = w;
            // Nothing could be squeezed out, so the character in hand is lost and the literal
            // counts as too long.
            if (n >= size - 1) {
                overflow = true;
                continue;
            }
            squeezed = true;
        }
        buf[n++] = (char)c;
    }
    buf[n] = '\0';
    // Reported once after the loop, however many characters were dropped or times the buffer was
    // squeezed. An overflow takes precedence over the squeezing.
    if (overflow) _TOKreportClause(tok, "Fig. 6", TOK_ERR_LITERAL_TOO_LONG, size);
    else if (squeezed) _TOKreportClause(tok, "Fig. 6", TOK_ERR_LITERAL_SEPS_REDUCED, size);
    _TOKpopMode(tok);
    return _TOKpeek(tok, 1);
}

// Ranks status keywords for _TOKparseMarkedSection, a higher number winning. For "INCLUDE IGNORE"
// the ranks are 2 and 5, so the section is ignored. 0 marks a word that is not a status keyword.
int _TOKmsPriority(int code)
{
    switch (code) {
    case TOKR_IGNORE: return 5;
    case TOKR_CDATA: return 4;
    case TOKR_RCDATA: return 3;
    case TOKR_INCLUDE: return 2;
    case TOKR_TEMP: return 1;
    default: return 0;
    }
}

// ISO 8879 10.4: marked section declaration ::= marked section start, status
// keywords, dso, marked section, marked section end; status keywords ::=
// (ps+, (status keyword | "TEMP"))*, ps*. The
// keyword of highest priority (IGNORE, CDATA, RCDATA, INCLUDE) decides.
TokEvent _TOKparseMarkedSection(Tokenizer *tok, char *keyword)
{
    int best = 0, bestCode = 0;
    keyword[0] = '\0';
    char name[80];
    for (;;) {
        int c = _TOKskipSeps(tok);
        if (c < 0 || c == '[') break;
        if (c == ']') {
            // Leaves the loop with the character unread, so the test for "[" below fails too and
            // the declaration is ended there.
            _TOKreportClause(tok, "10.4", TOK_ERR_MS_KEYWORD_DSC);
            break;
        }
        if (c == '>') {
            _TOKreportClause(tok, "10.4", TOK_ERR_MS_KEYWORD_GT);
            break;
        }
        if (c == '(') {
            ERRreport(tok->err, TOK_ERR_MS_STATUS_GROUP);
            while ((c = _TOKpeek(tok, 1)) != TOK_CHAR_EOF && c != ')' && c != '>') _TOKadvance(tok);
            if (c == ')') _TOKadvance(tok);
            continue;
        }
        if (_TOKisNameStart(tok, c)) {
            _TOKreadName(tok, name, sizeof name);
            _TOKfold(tok, name);
            int code = _TOKcode(tok, name);
            int pr = _TOKmsPriority(code);
            if (pr == 0) _TOKreportClause(tok, "10.4.2", TOK_ERR_MS_KEYWORD_UNKNOWN, name);
            else if (pr > best) {
                // keyword follows the best rank so far, so the caller gets the deciding word and
                // not the last one read.
                best = pr;
                bestCode = code;
                _TOKcopy(tok, keyword, tok->keywordSize, name);
            }
            continue;
        }
        ERRreport(tok->err, TOK_ERR_MS_STRAY_CHAR);
        // Steps over the stray character, or the loop would meet it again without end.
        _TOKadvance(tok);
    }
    if (_TOKskipSeps(tok) != '[') {
        _TOKreportClause(tok, "10.4", TOK_ERR_MS_NO_DSO);
        _TOKendDecl(tok);
        return TOK_ERROR;
    }
    _TOKadvance(tok);
    // The next index must stay below msCap: with msCap 10 and msTop 9 the stack grows to 20 before
    // index 10 is written.
    if (tok->msTop + 1 >= tok->msCap) {
        // Held in a second pointer, because after a failed realloc the old stack is still valid
        // and still in use.
        int16_t *grown = (int16_t *)OSrealloc(tok->msStack, sizeof(int16_t) * (size_t)(tok->msCap + 10));
        if (!grown) {
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKparseMarkedSection");
            return TOK_ERROR;
        }
        tok->msStack = grown;
        tok->msCap += 10;
    }
    // Without a recognised keyword the section counts as INCLUDE. The TOKD_MSC case of
    // _TOKdispatch takes the entry off again.
    tok->msStack[++tok->msTop] = (int16_t)(bestCode ? bestCode : TOKR_INCLUDE);
    return TOK_MARKED_SECTION;
}
