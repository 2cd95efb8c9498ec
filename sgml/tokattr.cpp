// ENTITY and ATTLIST declarations, and the attribute lists of start
// tags with the defaults added from the attribute definitions. The attribute
// text written here is what the ATTR readers of the core library read.
#include <cstring>

#include "core/attr.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tokint.h"

// Whether the keyword (through the case map) stands at the input and is not
// the start of a longer name.
static bool _keywordHere(Tokenizer *tok, const char *word)
{
    // Peeking is 1-based, so for "SYSTEM" the character tested is the seventh: "SYSTEMS" is
    // rejected, "SYSTEM" before a blank or quote is accepted. Nothing is consumed, so the keyword
    // is still there for whoever reads it next.
    return _TOKcompare(tok->classes + TOKC_CASE, tok, word) == 0 &&
           !_TOKisNameChar(tok, _TOKpeek(tok, (int)strlen(word) + 1));
}

// ISO 8879 10.5.5: entity type ::= "SUBDOC" | (("CDATA" | "NDATA" | "SDATA"),
// ps+, notation name, data attributes?).
int _TOKparseEntityType(Tokenizer *tok, char *notation, int32_t size)
{
    // Emptied before any return, because the caller tests the first character to learn whether a
    // notation was given.
    notation[0] = '\0';
    int c = _TOKskipSeps(tok);
    // No entity type follows the external identifier. The ">" is only peeked at, here and at the
    // end of the function, since _TOKparseEntity consumes it.
    if (c == '>') return TOKR_SYSTEM;
    char word[256];
    _TOKreadName(tok, word, sizeof word);
    _TOKfold(tok, word);
    int code = _TOKcode(tok, word);
    // Only these three kinds carry a notation name. With SUBDOC the notation stays empty and
    // control goes straight to the check for the end of the declaration.
    if (code == TOKR_NDATA || code == TOKR_SDATA || code == TOKR_CDATA) {
        _TOKskipSeps(tok);
        _TOKreadName(tok, notation, size);
        _TOKfold(tok, notation);
        c = _TOKskipSeps(tok);
        // Data attributes are stepped over and not stored. The scan also stops at ">", so a
        // missing "]" does not run on into the next declaration.
        if (c == '[') {
            while ((c = _TOKpeek(tok, 1)) != TOK_CHAR_EOF && c != ']' && c != '>') _TOKadvance(tok);
            if (c == ']') _TOKadvance(tok);
            else ERRreport(tok->err, TOK_ERR_DATA_ATTRS_UNENDED, notation);
        }
    }
    c = _TOKskipSeps(tok);
    if (c != '>') {
        _TOKreportClause(tok, "10.5.2", TOK_ERR_ENTITY_DECL_UNENDED);
        _TOKskipDecl(tok);
    }
    return code;
}

// ISO 8879 10.5: entity declaration ::= mdo, "ENTITY", ps+, entity name, ps+,
// entity text, ps*, mdc; entity name ::= general entity name | (pero, ps+,
// parameter entity name); entity text ::= parameter literal | data text |
// bracketed text | external identifier (with its notation).
TokEvent _TOKparseEntity(Tokenizer *tok, char *keyword, char *text, char *attrs)
{
    int c = _TOKskipSeps(tok);
    if (c < 0) return TOK_END;
    char cls = 'G';
    // "%" marks a parameter entity only when a separator follows: "% name" declares one, while
    // "%name" fails this test and stays at the input. The class letter, P or G, goes to
    // _TOK_ENTdefine and also selects the event returned.
    if (c == '%' && _TOKisSep(tok, _TOKpeek(tok, 2))) {
        _TOKadvance(tok);
        c = _TOKskipSeps(tok);
        cls = 'P';
    }
    // A reserved name such as "#DEFAULT" keeps its "#" as the first character of the stored name.
    // The rest is read one place further on, hence the size less one, and is mapped to one case
    // here whatever the fold options say.
    if (c == '#') {
        _TOKadvance(tok);
        text[0] = '#';
        _TOKreadName(tok, text + 1, tok->textSize - 1);
        STRmap(tok->classes + TOKC_CASE, text + 1);
    } else {
        if (c >= 0 && !_TOKisNameStart(tok, c)) _TOKskipBadNameChars(tok, true, TOKD_MDC, true);
        _TOKreadName(tok, text, tok->textSize);
    }
    // A missing separator is reported but does not stop the declaration. The offending character
    // is put in a one-character string for the report, with "?" standing for the end of input.
    c = _TOKpeek(tok, 1);
    if (!_TOKisSep(tok, c)) {
        char s[2] = {(char)(c < 0 ? '?' : c), 0};
        _TOKreportClause(tok, "10.5", TOK_ERR_SEPARATOR_EXPECTED, s);
    }
    c = _TOKskipSeps(tok);
    if (c < 0) return TOK_END;
    // This scratch buffer is held until the end of the function, so a return added below must
    // release it first.
    char *notation = _TOKgetScratch(tok);
    if (!notation) return TOK_ERROR;
    // The keywords are only looked at here. The external branch needs them unread, because
    // _TOKparseExternalId reads the identifier from its keyword on.
    if (!_keywordHere(tok, "SYSTEM") && !_keywordHere(tok, "PUBLIC")) {
        // A literal with no word before it is ordinary replacement text. A leading word, as in
        // CDATA "text", changes the kind; an unknown word is reported, yet the entity is still
        // defined with the code found for it.
        int kind = TOKR_LITERAL;
        keyword[0] = '\0';
        if (_TOKisNameStart(tok, c)) {
            _TOKreadName(tok, keyword, tok->keywordSize);
            _TOKfold(tok, keyword);
            kind = _TOKcode(tok, keyword);
            if (kind != TOKR_CDATA && kind != TOKR_SDATA && kind != TOKR_PI && kind != TOKR_STARTTAG &&
                kind != TOKR_ENDTAG && kind != TOKR_MS && kind != TOKR_MD)
                _TOKreportClause(tok, "10.5", TOK_ERR_ENTITY_TYPE_UNKNOWN, keyword);
        }
        c = _TOKskipSeps(tok);
        // The replacement text is collected in the attribute buffer, which is both reported with
        // the event and stored as the entity's text. Without a literal the entity is defined with
        // empty text.
        if (_TOKisQuote(c)) _TOKreadParamLiteral(tok, attrs, tok->attrSize);
        else {
            _TOKreportClause(tok, "10.5.2", TOK_ERR_PARAM_LITERAL_EXPECTED);
            attrs[0] = '\0';
        }
        c = _TOKskipSeps(tok);
        if (c != '>') {
            _TOKreportClause(tok, "10.5", TOK_ERR_ENTITY_DECL_UNENDED);
            _TOKskipDecl(tok);
        }
        // Tested afresh instead of in an else branch, so a ">" still at the input is consumed
        // whether the declaration ended properly or was skipped.
        if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
        _TOK_ENTdefine(tok, text, nullptr, nullptr, attrs, kind, cls);
    } else {
        // _TOKparseExternalId gets one size for both of its output buffers, so this one must be as
        // large as the attribute buffer.
        char *pub = (char *)OSmalloc((size_t)tok->attrSize);
        if (!pub) {
            OSfree(pub); // balances the failed allocation (core/os.h)
            ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKparseEntity");
            _TOKendDecl(tok);
            _TOKreleaseScratch(tok);
            return TOK_ERROR;
        }
        int letter = _TOKparseExternalId(tok, pub, attrs, tok->attrSize, false);
        _TOKcopy(tok, keyword, tok->keywordSize, letter == 'S' ? "SYSTEM" : letter == 'P' ? "PUBLIC" : "");
        int kind = _TOKparseEntityType(tok, notation, tok->scratchSize);
        c = _TOKskipSeps(tok);
        if (c != '>') ERRreport(tok->err, TOK_ERR_DATA_ENTITY_UNENDED);
        else _TOKadvance(tok);
        // Empty notation and public identifier are passed as NULL, which keeps "not given" apart
        // from a real string.
        _TOK_ENTdefine(tok, text, notation[0] ? notation : nullptr, pub[0] ? pub : nullptr, attrs, kind, cls);
        OSrelease(pub);
    }
    _TOKreleaseScratch(tok);
    return cls == 'P' ? TOK_PARAM_ENTITY_DECL : TOK_ENTITY_DECL;
}

// Puts a new definition in front of the list and returns the new head, so A, B, C declared in that
// order are walked as C, B, A. On failure the old head comes back unchanged; the caller can
// therefore assign the result without a test and loses only the one definition.
TokAttrDef *_TOKdefineAttr(Tokenizer *tok, TokAttrDef *list, const char *name, int declared, int dflt,
                           const char *group, const char *value)
{
    if (!tok || !tok->elements) return list;
    TokAttrDef *a = (TokAttrDef *)FALLOCalloc(tok->pool, sizeof(TokAttrDef), 1);
    if (!a) {
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKdefineAttr.1");
        return list;
    }
    // The strings are interned because _TOKparseAttlist reuses its name, group and value buffers
    // for the next definition.
    a->name = _TOKintern(tok, name);
    if (!a->name) {
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKdefineAttr.2");
        return list;
    }
    a->declared = (int16_t)declared;
    a->dflt = (int16_t)dflt;
    // An empty group becomes NULL, but an empty value is kept as "": for the default value, NULL
    // means that none was declared.
    a->group = group && group[0] ? _TOKintern(tok, group) : nullptr;
    a->value = value ? _TOKintern(tok, value) : nullptr;
    a->next = list;
    return a;
}

// Brings a value to the case the options ask for, in place. Declared defaults and values from tags
// both pass through here, so the exact comparison of FIXED values and the search in value groups
// see the same form. CDATA is left as written.
static void _foldValue(Tokenizer *tok, int declared, char *value)
{
    if (declared == TOKR_CDATA) return;
    bool entity = declared == TOKR_ENTITY || declared == TOKR_ENTITIES;
    if (_TOKoption(tok, entity ? TOK_OPT_FOLD_ENTITY : TOK_OPT_FOLD)) STRmap(tok->classes + TOKC_CASE, value);
}

// ISO 8879 11.3: attribute definition list declaration ::= mdo, "ATTLIST", ps+,
// (associated element type | (rni, "NOTATION", ps+, associated notation
// name)), ps+, attribute definition list, ps*, mdc; attribute definition ::=
// attribute name, ps+, declared value, ps+, default value.
TokEvent _TOKparseAttlist(Tokenizer *tok, char *keyword, char *text, char *attrs)
{
    int c = _TOKskipSeps(tok);
    if (c < 0) return TOK_END;
    // The "#" is still unread, so the comparison starts at the second character. The word goes
    // into the keyword buffer only to get past it; the buffer is cleared before the definitions
    // are read.
    if (c == '#' && _TOKcompareAt(_TOKoption(tok, TOK_OPT_FOLD) ? tok->classes + TOKC_CASE : nullptr, tok,
                                  "NOTATION", 2) == 0) {
        _TOKadvance(tok);
        _TOKreadName(tok, keyword, tok->keywordSize);
        c = _TOKskipSeps(tok);
    }
    if (c == '(') _TOKreadGroup(tok, text, tok->textSize);
    else {
        while ((c = _TOKpeek(tok, 1)) >= 0 && c != '>' && !_TOKisNameStart(tok, c)) _TOKadvance(tok);
        _TOKreadName(tok, text, tok->textSize);
        if (!text[0]) {
            _TOKendDecl(tok);
            return TOK_ERROR;
        }
    }
    _TOKfold(tok, text);
    // A parameter entity reference or a comment may follow the name directly, so "%" and "--" are
    // accepted without a separator. A single "-" is reported.
    c = _TOKpeek(tok, 1);
    if (!_TOKisSep(tok, c) && c != '%' && !(c == '-' && _TOKpeek(tok, 2) == '-')) {
        char s[2] = {(char)(c < 0 ? '?' : c), 0};
        _TOKreportClause(tok, "11.3", TOK_ERR_SEPARATOR_EXPECTED, s);
    }
    // Holds the default value of one definition at a time. Each return below must release it.
    char *value = _TOKgetScratch(tok);
    if (!value) {
        _TOKendDecl(tok);
        return TOK_ERROR;
    }
    TokAttrDef *list = nullptr;
    int count = 0;
    bool ended = false;
    keyword[0] = '\0';
    // One pass reads one definition. Passes that yield no definition count as well, which bounds
    // the loop on malformed input.
    for (; count < 1000; count++) {
        c = _TOKskipSeps(tok);
        if (c < 0) {
            _TOKreleaseScratch(tok);
            return TOK_END;
        }
        if (c == '>') {
            if (count == 0) _TOKreportClause(tok, "11.3", TOK_ERR_ATTLIST_EMPTY);
            _TOKadvance(tok);
            ended = true;
            break;
        }
        while ((c = _TOKpeek(tok, 1)) >= 0 && c != '>' && !_TOKisNameStart(tok, c)) _TOKadvance(tok);
        if (c < 0) {
            _TOKreleaseScratch(tok);
            return TOK_ERROR;
        }
        if (c == '>') {
            // Cancels the loop's own increment, so that the next pass handles the ">" with an
            // unchanged count. With nothing defined yet, 0 goes to -1 and back to 0, and the empty
            // list is still reported.
            count--;
            continue;
        }
        _TOKreadName(tok, attrs, tok->attrSize);
        _TOKfold(tok, attrs);
        if (!attrs[0]) {
            // Steps over one character so that the loop moves on even when no name could be read.
            _TOKadvance(tok);
            continue;
        }
        c = _TOKskipSeps(tok);
        if (c == '>') {
            // The attribute being read is dropped, but the definitions already in the list are
            // kept and attached below. The same holds when the default value is missing.
            _TOKreportClause(tok, "11.3.3", TOK_ERR_NO_DECLARED_VALUE, attrs);
            _TOKadvance(tok);
            ended = true;
            break;
        }
        // Stays 0 for an unknown declared value; the attribute is still defined, so its default
        // still applies.
        int declared = 0;
        keyword[0] = '\0';
        if (c == '(') {
            _TOKreadGroup(tok, keyword, tok->keywordSize);
            _TOKfold(tok, keyword);
            declared = TOKR_ENUMERATED;
        } else {
            _TOKreadName(tok, keyword, tok->keywordSize);
            _TOKfold(tok, keyword);
            int code = _TOKcode(tok, keyword);
            // Relies on the order of TokReserved: the declared values stand together from
            // TOKR_CDATA (41) to TOKR_NUTOKENS (55). A new code placed inside that range would be
            // accepted here as a declared value.
            if (code >= TOKR_CDATA && code <= TOKR_NUTOKENS) {
                declared = code;
                if (code == TOKR_NOTATION) {
                    if (_TOKskipSeps(tok) == '(') _TOKreadGroup(tok, keyword, tok->keywordSize);
                    else _TOKreportClause(tok, "11.3.3", TOK_ERR_NOTATION_GROUP_EXPECTED);
                }
            } else _TOKreportClause(tok, "11.3.3", TOK_ERR_DECLARED_VALUE_UNKNOWN, keyword);
            // Only an enumerated group is stored with the definition. A group of notation names is
            // read to get past it and then dropped here.
            keyword[0] = '\0';
        }
        c = _TOKskipSeps(tok);
        if (c == '>') {
            _TOKreportClause(tok, "11.3.4", TOK_ERR_NO_DEFAULT_VALUE);
            _TOKadvance(tok);
            ended = true;
            break;
        }
        // Without "#" the default is a plain value. An unknown keyword after "#" also leaves this
        // setting, so a value is then looked for.
        int dflt = TOKR_LITERAL;
        if (c == '#') {
            _TOKadvance(tok);
            char word[64];
            _TOKreadName(tok, word, sizeof word);
            _TOKfold(tok, word);
            int code = _TOKcode(tok, word);
            if (code == TOKR_CONREF || code == TOKR_CURRENT || code == TOKR_FIXED || code == TOKR_IMPLIED ||
                code == TOKR_REQUIRED)
                dflt = code;
            else _TOKreportClause(tok, "11.3.4", TOK_ERR_DEFAULT_KEYWORD_UNKNOWN, word);
        }
        // Tells an empty default from none: FIXED and plain defaults store a string, even "",
        // while IMPLIED, REQUIRED, CONREF and CURRENT store NULL.
        bool hasValue = false;
        value[0] = '\0';
        if (dflt == TOKR_FIXED || dflt == TOKR_LITERAL) {
            c = _TOKskipSeps(tok);
            hasValue = true;
            if (_TOKisQuote(c)) _TOKreadLiteral(tok, value, tok->scratchSize, true);
            else if (_TOKisNameChar(tok, c)) _TOKreadName(tok, value, tok->scratchSize);
            _foldValue(tok, declared, value);
        }
        list = _TOKdefineAttr(tok, list, attrs, declared, dflt, declared == TOKR_ENUMERATED ? keyword : nullptr,
                              hasValue ? value : nullptr);
    }
    // The limit was reached before ">". What has been defined is kept and the rest of the
    // declaration is skipped.
    if (!ended && count >= 1000) {
        _TOKreportClause(tok, "11.3.1", TOK_ERR_TOO_MANY_ATTR_DEFS);
        _TOKendDecl(tok);
    }
    // Counted from the list, because the loop counter also includes passes that defined nothing.
    int made = 0;
    for (TokAttrDef *a = list; a; a = a->next) made++;
    if (list) {
        bool first = true;
        std::string names(text);
        _TOKeachName(tok, names.c_str(), [&](const char *folded) {
            TokElementDef *def = _TOKlookupElement(tok, folded);
            if (!def) {
                // An attribute list may come before the ELEMENT declaration of its type. A bare
                // entry with content code 0 is made to hold it.
                if (!_TOKdefineElement(tok, folded, 0, false, false, nullptr, nullptr, nullptr)) {
                    ERRreport(tok->err, TOK_ERR_ATTLIST_TYPE_UNDEFINED);
                    return;
                }
                def = _TOKlookupElement(tok, folded);
                if (!def) return;
            }
            // The first list of a type stays. The owner mark is not used up here: for (A|B) where
            // A has a list already, B becomes the owner of the new one.
            if (def->attrs) {
                _TOKreportClause(tok, "11.3.2", TOK_ERR_SECOND_ATTLIST, folded);
                return;
            }
            // All types of one name group share this single list, so a CURRENT value stored later
            // through one of them shows in the others. Just the first type that takes the list is
            // marked as its owner.
            def->attrs = list;
            def->attrOwner = first;
            first = false;
        });
    }
    // The attribute buffer served as the name buffer above; for the event it now gets a summary
    // such as "[3 attributes]".
    std::string s = FMTs("[%d attributes]", (int32_t)made);
    _TOKcopy(tok, attrs, tok->attrSize, s.c_str());
    _TOKreleaseScratch(tok);
    return TOK_ATTLIST_DECL;
}

// The comparison is exact, so the name must already be folded like the declared ones. A NULL
// element type gives NULL.
static TokAttrDef *_findAttr(TokElementDef *def, const char *name)
{
    for (TokAttrDef *a = def ? def->attrs : nullptr; a; a = a->next)
        if (strcmp(a->name, name) == 0) return a;
    return nullptr;
}

// Finds the attribute whose value group contains the word and copies its name, cut to the buffer.
// The result is empty when no group holds the word or there is no element type.
char *_TOKenumAttrName(TokElementDef *def, const char *value, char *buf, int32_t size)
{
    if (!buf || size < 1) return buf;
    buf[0] = '\0';
    for (TokAttrDef *a = def ? def->attrs : nullptr; a; a = a->next)
        if (a->group && _TOKhasWord(a->group, value)) {
            strncat(buf, a->name, (size_t)size - 1);
            break;
        }
    return buf;
}

// Appends name=value (quoted with q when q is not 0) to text of length *n;
// false when it does not fit in size - 1 characters.
static bool _appendPair(char *text, int32_t *n, int32_t size, const char *name, const char *value, int q)
{
    // With 5 characters in the text, adding ID and a1 in quotes needs 1 + 2 + 1 + 2 + 2 = 8 and
    // gives length 13. That fits a size of 14 or more, as one place is kept for the NUL.
    int32_t need = (*n ? 1 : 0) + (int32_t)strlen(name) + 1 + (int32_t)strlen(value) + (q ? 2 : 0);
    // Checked before anything is written, so a pair that does not fit leaves the text and its
    // length as they were: whole pairs only.
    if (*n + need > size - 1) return false;
    char *p = text + *n;
    if (*n) *p++ = ' ';
    size_t ln = strlen(name), lv = strlen(value);
    memcpy(p, name, ln);
    p += ln;
    *p++ = '=';
    if (q) *p++ = (char)q;
    memcpy(p, value, lv);
    p += lv;
    if (q) *p++ = (char)q;
    *p = '\0';
    *n = (int32_t)(p - text);
    return true;
}

// ISO 8879 7.9: attribute list of a tag ::= attribute*; attribute ::= s*,
// (name, s*, vi, s*)?, attribute value. A value without a name is matched to the attribute whose
// group holds it.
bool _TOKparseAttributes(Tokenizer *tok, TokElementDef *def, char *attrs, int32_t size, bool *conref)
{
    *conref = false;
    attrs[0] = '\0';
    // A tag that ends at once, of a type without attribute definitions (most
    // tags): nothing to read, add or copy.
    if ((!def || !def->attrs) && _TOKpeek(tok, 1) == '>') {
        _TOKadvance(tok);
        return false;
    }
    char *name = _TOKgetScratch(tok);
    char *value = _TOKgetScratch(tok);
    char *text = _TOKgetScratch(tok);
    // Releasing does not name a buffer, so it is called once for each one that was obtained.
    if (!name || !value || !text) {
        if (name) _TOKreleaseScratch(tok);
        if (value) _TOKreleaseScratch(tok);
        if (text) _TOKreleaseScratch(tok);
        return false;
    }
    // The list is built in a scratch buffer and then copied to the caller's, so the smaller of the
    // two sizes applies.
    int32_t limit = size < tok->scratchSize ? size : tok->scratchSize;
    int32_t n = 0;
    text[0] = '\0';
    // net is the return value: the tag was ended by "/". full stops further appending; bad, noDefs
    // and noGroup keep their reports to one per tag.
    bool net = false, full = false, bad = false, noDefs = false, noGroup = false;
    bool tolerant = _TOKoption(tok, TOK_OPT_TOLERANT);
    _TOKskipSeps(tok);
    for (;;) {
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            continue;
        }
        if (c < 0) {
            _TOKreportClause(tok, "7.4.1.2", TOK_ERR_INPUT_ENDS_IN_TAG);
            break;
        }
        if (c == '>') {
            _TOKadvance(tok);
            break;
        }
        // The "<" stays unread, since it opens the next markup. The unclosed tag counts as ended
        // and still gets its defaults.
        if (c == '<') {
            if (!tolerant) _TOKreportClause(tok, "7.4.1.2", TOK_ERR_TAG_UNENDED);
            break;
        }
        if (c == '/') {
            _TOKadvance(tok);
            net = true;
            if (!tolerant) _TOKreportClause(tok, "7.4.1.3", TOK_ERR_SLASH_IN_START_TAG);
            break;
        }
        if (!_TOKisNameStart(tok, c)) {
            if (!bad) {
                char s[2] = {(char)c, 0};
                _TOKreportClause(tok, "9.2.1, 9.3", TOK_ERR_NAME_START, s);
                bad = true;
            }
            _TOKadvance(tok);
            continue;
        }
        // Whether this is an attribute name or a bare value is known only once "=" has been looked
        // for.
        _TOKreadName(tok, name, tok->scratchSize);
        _TOKfold(tok, name);
        c = _TOKskipSeps(tok);
        const char *attrName = name;
        int quote = 0;
        if (c != '=') {
            // A value whose attribute name is implied by the value groups.
            _TOKcopy(tok, value, tok->scratchSize, name);
            attrName = nullptr;
            if (!def || !def->attrs) {
                if (!noDefs) _TOKreportClause(tok, "7.9", TOK_ERR_VALUE_NO_ATTRIBUTES);
                noDefs = true;
            } else {
                // If ALIGN has the group (LEFT|RIGHT), the tag <P RIGHT> yields ALIGN=RIGHT,
                // without quotes. A word found in no group leaves the name NULL and is not
                // appended.
                for (TokAttrDef *a = def->attrs; a; a = a->next)
                    if (a->group && _TOKhasWord(a->group, value)) {
                        attrName = a->name;
                        break;
                    }
                if (!attrName) {
                    if (!noGroup) _TOKreportClause(tok, "7.9.1", TOK_ERR_VALUE_FITS_NO_ATTRIBUTE);
                    noGroup = true;
                }
            }
        } else {
            _TOKadvance(tok);
            c = _TOKskipSeps(tok);
            // NULL for an attribute that is not declared. Its pair is still kept, but its value is
            // not folded.
            TokAttrDef *a = _findAttr(def, name);
            value[0] = '\0';
            if (c == '>') _TOKreportClause(tok, "7.9.1", TOK_ERR_EQUALS_WITHOUT_VALUE);
            else if (_TOKisQuote(c)) {
                // Remembered so that the pair is written with the quote it was read with; an
                // unquoted value is written without quotes.
                quote = c;
                _TOKreadLiteral(tok, value, tok->scratchSize, a && a->declared == TOKR_CDATA);
            } else {
                // Characters that cannot be in a name are passed over: =#50 gives the value 50. At
                // ">", "<" or "/" the value stays empty, and the main loop then deals with that
                // character.
                if (!_TOKisNameChar(tok, c) && c >= 0 && c != '<' && c != '/') {
                    if (!bad) {
                        char s[2] = {(char)c, 0};
                        _TOKreportClause(tok, "9.2.1, 9.3", TOK_ERR_NAME_START, s);
                        bad = true;
                    }
                    while ((c = _TOKpeek(tok, 1)) >= 0 && !_TOKisNameChar(tok, c) && c != '>' && c != '<' &&
                           c != '/')
                        _TOKadvance(tok);
                }
                _TOKreadName(tok, value, tok->scratchSize);
            }
            if (a) {
                _foldValue(tok, a->declared, value);
                if ((a->declared == TOKR_ENTITY || a->declared == TOKR_ENTITIES) && tok->extra) {
                    // For an entity attribute that names a data or SUBDOC entity, the entity's
                    // text goes to the extra buffer as well, cut to fit. A later such attribute in
                    // the same tag replaces it. Results of 0 and 1 are not taken as pointers.
                    intptr_t e = HASHget(tok->general, value);
                    TokEntityDef *ed = e > 1 ? (TokEntityDef *)e : nullptr;
                    if (ed && (ed->kind == TOKR_NDATA || ed->kind == TOKR_SUBDOC || ed->kind == TOKR_SDATA ||
                               ed->kind == TOKR_CDATA)) {
                        tok->extra[0] = '\0';
                        strncat(tok->extra, ed->text, (size_t)(tok->extraLimit > 0 ? tok->extraLimit - 1 : 0));
                    }
                }
            }
        }
        // After the first pair that does not fit, nothing more is appended, not even a shorter
        // pair, but reading goes on so that the tag is consumed to its end.
        if (attrName && !full && !_appendPair(text, &n, limit, attrName, value, quote)) {
            _TOKreportClause(tok, "7.9", TOK_ERR_ATTRS_TOO_LONG);
            full = true;
        }
        _TOKskipSeps(tok);
    }
    if (def) _TOKaddDefaults(tok, def, text, limit, conref);
    _TOKcopy(tok, attrs, size, text);
    _TOKreleaseScratch(tok);
    _TOKreleaseScratch(tok);
    _TOKreleaseScratch(tok);
    return net;
}

// Goes through the definitions of the element type, looks each one up in the pairs already in
// text, and appends those missing. It needs a terminated string in text, and it may change the
// definitions themselves, through CURRENT.
void _TOKaddDefaults(Tokenizer *tok, TokElementDef *def, char *text, int32_t size, bool *conref)
{
    char *given = _TOKgetScratch(tok);
    if (!given) return;
    int32_t n = (int32_t)strlen(text);
    const unsigned char *map = _TOKoption(tok, TOK_OPT_FOLD) ? tok->classes + TOKC_CASE : nullptr;
    for (TokAttrDef *a = def->attrs; a; a = a->next) {
        if (ATTRgetValue(text, a->name, given, tok->scratchSize, map)) {
            // A given CONREF value is passed on to the caller. A given CURRENT value becomes the
            // default for later tags: after <P ALIGN=LEFT>, a plain <P> gets ALIGN="LEFT". A
            // differing FIXED value is reported, but the given one stays in the text.
            if (a->dflt == TOKR_CONREF) *conref = true;
            else if (a->dflt == TOKR_CURRENT) a->value = _TOKintern(tok, given);
            else if (a->dflt == TOKR_FIXED && strcmp(given, a->value ? a->value : "") != 0)
                _TOKreportClause(tok, "7.9.4.2", TOK_ERR_FIXED_ATTR_CHANGED, a->name, a->value ? a->value : "", given);
            continue;
        }
        // NULL means that nothing is added, as for IMPLIED and CONREF. A CURRENT attribute that
        // has had no value yet is added with an empty one.
        const char *add = nullptr;
        switch (a->dflt) {
        case TOKR_CONREF:
        case TOKR_IMPLIED: break;
        case TOKR_CURRENT:
        case TOKR_FIXED:
        case TOKR_LITERAL: add = a->value ? a->value : ""; break;
        case TOKR_REQUIRED:
            // The missing attribute is still added with an empty value, so readers of the list
            // find its name.
            _TOKreportClause(tok, "7.9.9.1", TOK_ERR_REQUIRED_ATTR_MISSING, a->name);
            add = "";
            break;
        default:
            ERRreport(tok->err, TOK_ERR_DEFAULT_KIND_UNKNOWN, a->name);
            add = "";
            break;
        }
        if (!add) continue;
        // A value that contains a double quote is wrapped in single quotes, so that its own quote
        // does not end it early.
        int q = strchr(add, '"') ? '\'' : '"';
        if (!_appendPair(text, &n, size, a->name, add, q)) {
            _TOKreportClause(tok, "Fig. 6", TOK_ERR_ATTR_BUFFER_FULL, size);
            // The remaining defaults are left out as well; the text still ends after a whole pair.
            break;
        }
    }
    _TOKreleaseScratch(tok);
}
