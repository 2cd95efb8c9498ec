// Character data and markup dispatch: the data scanner with its record-end
// rules, references in content and the data options, and the handler of each
// delimiter found in content, declaration subsets and processing instructions.
#include <cstring>

#include "core/char.h"
#include "core/hash.h"
#include "core/os.h"
#include "sgml/tokint.h"

// Names the entity kinds whose end may not pass unnoticed inside a scan: _TOKscanData goes on past
// the end of another entity but reports and stops at the end of one of these.
static bool _isDataKind(int kind)
{
    return kind == TOKR_PI || kind == TOKR_CDATA || kind == TOKR_NDATA || kind == TOKR_SDATA;
}

// The state of one data scan that each character taken changes: the data
// kind, whether the last character taken was RE, and what the current element
// (when one is open) has seen.
struct _DataState {
    // Record start and record end come from the tokenizer, so the tests compare with these fields
    // and not with fixed characters.
    unsigned char RS, RE;
    const unsigned char *derived;
    bool hasElement;
    uint8_t seen;  // TOK_SEEN_* of the current element
    // Set even when the RE itself was dropped, so that an RS right after it is dropped too.
    bool prevRE;
    int kind;      // TOK_DATA_*
};

// Takes one data character: whether it is kept.
static inline bool _takeData(_DataState &st, int c)
{
    bool keep = true;
    if (c == st.RS) {
        // An RS right after an RE is dropped, so the pair RE RS leaves one character. Inside an
        // element an RS also needs earlier data or a subelement; with no element open only the
        // first condition counts.
        keep = !st.prevRE && (!st.hasElement || (st.seen & (TOK_SEEN_DATA | TOK_SEEN_ELEMENT)));
        st.seen |= TOK_SEEN_RS;
        if (keep && st.kind < TOK_DATA_SEPARATORS) st.kind = TOK_DATA_SEPARATORS;
    } else if (c == st.RE) {
        // Drops an RE that is the first thing the element sees. The flag set next makes seen
        // nonzero, so of two REs right after a start tag the first is dropped and the second kept.
        keep = !(st.hasElement && st.seen == 0);
        st.seen |= TOK_SEEN_RE;
        if (keep && st.kind < TOK_DATA_SEPARATORS) st.kind = TOK_DATA_SEPARATORS;
    } else {
        // A separator raises the kind only from below, so it does not undo text taken earlier.
        if (st.derived[c] & TOKC_SEP) {
            if (st.kind < TOK_DATA_SEPARATORS) st.kind = TOK_DATA_SEPARATORS;
        } else st.kind = TOK_DATA_TEXT;
        // Blanks count as data here, so an RE that follows a blank in a fresh element is kept.
        st.seen |= TOK_SEEN_DATA;
    }
    st.prevRE = c == st.RE;
    return keep;
}

// Whether the buffer is full with n characters stored, the last one c: at
// size - 1, or from size - 20 on at a white-space character.
static inline bool _dataFull(int32_t n, int32_t size, int c)
{
    // Leaving the last 20 places for a white-space break makes it likelier that text is cut
    // between words. With size 100, a blank stored as the 80th character ends the scan, while a
    // letter lets it run on to 99. The last byte stays free for the terminator.
    return n >= size - 1 || (n >= size - 20 && (CHARclasses[c] & CHAR_SPACE));
}

// The current element's flags into the state and back: once a scan, as no
// element opens or ends during one.
static inline void _loadSeen(Tokenizer *tok, _DataState &st)
{
    TokOpenElement *cur = _TOKcurrent(tok);
    st.hasElement = cur != nullptr;
    st.seen = cur ? cur->flags : 0;
}

// Must run before a tag is handled, because it writes to whichever element is current at that
// moment. With no element open the flags are dropped.
static inline void _storeSeen(Tokenizer *tok, const _DataState &st)
{
    if (TokOpenElement *cur = _TOKcurrent(tok)) cur->flags = st.seen;
}

// Takes the characters of the current window up to the first that may start
// a delimiter (or is a Ctrl-Z) as data, all at once; false when the buffer
// became full.
static bool _takeDataRun(Tokenizer *tok, char *buf, int32_t size, int32_t &n, _DataState &st)
{
    TokEntityInput *e = tok->entity;
    // An empty window is not a full buffer: the caller goes on to _TOKpeek, which deals with the
    // end of the window.
    if (!e || e->left <= 0) return true;
    const bool con = _TOKmode(tok) == TOKM_CON;
    // Content mode tests bit 0 of the mode-start table and other modes test TOKC_DELIMSTART in the
    // derived table. _TOKscanData makes the same choice for its candidate test, and the two must
    // agree, or a delimiter could be taken here as data.
    const unsigned char *stop = tok->classes + (con ? TOKC_MODESTART : TOKC_DERIVED);
    const int mask = con ? 1 : TOKC_DELIMSTART;
    const unsigned char *p = e->read, *end = e->read + e->left;
    int32_t lines = 0, stored = n;
    bool full = false;
    // A zero entry in the chosen table sends the character to the slow path; a nonzero one holds
    // the kind bits it contributes. In content the table also depends on whether a net is pending.
    const uint8_t *plain =
        tok->plainData[!con ? TOK_PLAIN_OTHER : tok->netCount > 0 ? TOK_PLAIN_CON : TOK_PLAIN_CON_NO_NET];
    while (p < end) {
        // Plain characters (kept, neither delimiter start nor record
        // boundary) while the buffer cannot become full: copied at once with
        // the kind they make.
        const int32_t room = size - 21 - stored;
        // With size 100 and 30 characters stored, room is 49, so the run ends at 79 at most, one
        // short of where _dataFull starts to look at white space. That is why the copied run needs
        // no full test.
        if (room > 0) {
            const unsigned char *lim = end - p > room ? p + room : end;
            const unsigned char *q = p;
            uint8_t kinds = 0;
            // Four at a time while all four are plain, then one at a time;
            // the run is copied once its end is known.
            while (lim - q >= 4) {
                uint8_t k0 = plain[q[0]], k1 = plain[q[1]], k2 = plain[q[2]], k3 = plain[q[3]];
                if (!(k0 && k1 && k2 && k3)) break;
                // The bits are only collected here; which character brought them does not matter,
                // as one text character makes the whole run text.
                kinds |= (uint8_t)(k0 | k1 | k2 | k3);
                q += 4;
            }
            for (uint8_t k; q < lim && (k = plain[*q]) != 0; q++) kinds |= k;
            OSmemcpy(buf + stored, p, (size_t)(q - p));
            stored += (int32_t)(q - p);
            // Zero means that no character was copied, and then the state, above all prevRE, must
            // stay as the last character left it.
            if (kinds) {
                if (kinds & TOK_PLAIN_TEXT) st.kind = TOK_DATA_TEXT;
                else if (st.kind < TOK_DATA_SEPARATORS) st.kind = TOK_DATA_SEPARATORS;
                st.seen |= TOK_SEEN_DATA;
                st.prevRE = false;
            }
            p = q;
            if (p >= end) break;
        }
        // Any other character, one at a time.
        int c = *p;
        // Breaks before p moves, so the character stays in the input and _TOKscanData examines it
        // with its full delimiter search.
        if ((stop[c] & mask) || c == TOK_CHAR_CTRL_Z) break;
        p++;
        // Counted before the keep test: a dropped RE still ends a line of the entity.
        if (c == st.RE) lines++;
        if (_takeData(st, c)) {
            buf[stored++] = (char)c;
            if (_dataFull(stored, size, c)) {
                full = true;
                break;
            }
        }
    }
    n = stored;
    // The distance from e->read covers dropped characters as well as stored ones, so the input
    // position advances by what was read, not by what n gained.
    _TOKtakeRun(tok, e, (int32_t)(p - e->read), lines);
    return !full;
}

// Collects data until a delimiter, a pending event, the end of input or a full buffer. Bulk runs
// go through _takeDataRun; what stops a run is handled here one character at a time with the same
// _DataState, so the record rules hold across both. Returns the code of the delimiter that ended
// the data, or 0 for the other endings, with scanFull telling a full buffer apart.
int _TOKscanData(Tokenizer *tok, char *buf, int32_t size, int *kind)
{
    char *name = _TOKgetScratch(tok);
    int32_t n = 0;
    int code = 0;
    tok->scanFull = 0;
    const unsigned char *der = tok->classes + TOKC_DERIVED, *ms = tok->classes + TOKC_MODESTART;
    _DataState st = {tok->RS, tok->RE, der, false, 0, false, TOK_DATA_NONE};
    _loadSeen(tok, st);
    for (;;) {
        if (!_takeDataRun(tok, buf, size, n, st)) {
            tok->scanFull = 1;
            break;
        }
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_EOF) break;
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            // The end has already been consumed, so for an ordinary entity the scan goes on in the
            // entity around it, adding to the same buffer.
            if (_isDataKind(_TOKentityKind(tok))) {
                ERRreport(tok->err, TOK_ERR_ARGUMENT_MISSING);
                break;
            }
            continue;
        }
        bool fromRef = false;
        // A cheap table test that spares most characters the full search; _TOKfindDelim may still
        // answer 0, and then the character is data.
        bool candidate = _TOKmode(tok) == TOKM_CON ? (ms[c] & 1) : (der[c] & TOKC_DELIMSTART);
        if (candidate) {
            int d = _TOKfindDelim(tok);
            if (d < 0 || d >= TOKD_COUNT) {
                ERRreport(tok->err, TOK_ERR_DELIM_CODE_RANGE);
                d = 0;
            }
            if (d == TOKD_ERO) {
                _TOKskipDelim(tok, TOKD_ERO);
                if (name) _TOKreadRefName(tok, name, tok->scratchSize);
                TokEntityDef *def = nullptr;
                int result = name ? _TOKresolveRef(tok, name, &def) : TOK_RES_NONE;
                // An opened entity supplies the next characters of this same scan, so data before,
                // inside and after a reference can end up in one piece.
                if (result == TOK_RES_OPENED || result == TOK_RES_NONE) continue;
                if (result == TOK_PI || result == TOK_SDATA_ENTITY || result == TOK_RES_SUBDOC ||
                    result == TOK_ENTITY_REF) {
                    // The data gathered so far has to be returned first, so the reference is
                    // parked as a pending event and the scan ends with code 0.
                    _TOKsetPendingEvent(tok, result, name, nullptr, def);
                    break;
                }
                if (result == TOK_NDATA_ENTITY) {
                    _TOKsetPendingEvent(tok, result, name, def && def->notation ? def->notation : nullptr, def);
                    break;
                }
                ERRreport(tok->err, TOK_ERR_REFERENCE_UNRESOLVED);
                c = '&';
                fromRef = true;
            } else if (d == TOKD_CRO) {
                _TOKskipDelim(tok, TOKD_CRO);
                if (name) _TOKreadRefName(tok, name, tok->scratchSize);
                int ch = _TOKcharRef(tok, name ? name : "");
                // The referenced character goes back into the input and is read at once with
                // _TOKadvance. As fromRef is set, it is not tested as a delimiter start: a
                // reference to "<" gives data, not a tag.
                if (!_TOKpushBack(tok, ch)) continue;
                c = _TOKadvance(tok);
                fromRef = true;
            } else if (d == TOKD_PERO) {
                if (_TOKopenParamRefs(tok) != 0) continue;
                c = _TOKadvance(tok);
                fromRef = true;
            } else if (d) {
                // The delimiter is left unread; the handlers in _TOKdispatch skip it themselves.
                code = d;
                break;
            }
        }
        // After a reference c already holds the character, and another advance would lose the one
        // that follows.
        if (!fromRef) c = _TOKadvance(tok);
        if (c < 0) continue;
        if (_takeData(st, c)) {
            buf[n++] = (char)c;
            if (_dataFull(n, size, c)) {
                tok->scanFull = 1;
                break;
            }
        }
    }
    _storeSeen(tok, st);
    *kind = st.kind;
    buf[n] = '\0';
    // Removes one record boundary before an end tag. "abc" RE "</p>" gives "abc", while with two
    // REs the first remains.
    if (code == TOKD_ETAGO && n > 0 && ((unsigned char)buf[n - 1] == tok->RE || (unsigned char)buf[n - 1] == tok->RS))
        buf[--n] = '\0';
    if (n > 0) {
        int32_t lead = 0;
        while (lead < n && (der[(unsigned char)buf[lead]] & TOKC_SEP)) lead++;
        // With neither trim option set, a run of separators is returned as it was read.
        if (lead == n) {
            // Only separators: option 5 makes them one blank, option 4 drops them.
            if (_TOKoption(tok, TOK_OPT_TRIM_TAIL)) {
                buf[0] = (char)tok->space;
                n = 1;
            } else if (_TOKoption(tok, TOK_OPT_TRIM_LEAD)) n = 0;
            buf[n] = '\0';
        } else {
            if (lead && _TOKoption(tok, TOK_OPT_TRIM_LEAD)) {
                // The extra 1 moves the terminator along with the text.
                OSmemmove(buf, buf + lead, (size_t)(n - lead) + 1);
                n -= lead;
            }
            // A tail of separators shrinks to one blank, not to nothing: "ab" with three blanks
            // becomes "ab" with one. At least one character was removed, so the blank fits.
            if (_TOKoption(tok, TOK_OPT_TRIM_TAIL) && (der[(unsigned char)buf[n - 1]] & TOKC_SEP)) {
                while (n > 0 && (der[(unsigned char)buf[n - 1]] & TOKC_SEP)) n--;
                buf[n++] = (char)tok->space;
                buf[n] = '\0';
            }
        }
        // Runs after the trimming, which looks at the original separators, and changes characters
        // one for one, so n stays valid.
        bool reSpace = _TOKoption(tok, TOK_OPT_RE_SPACE), tabSpace = _TOKoption(tok, TOK_OPT_TAB_SPACE);
        if (reSpace || tabSpace)
            for (int32_t i = 0; i < n; i++) {
                unsigned char ch = (unsigned char)buf[i];
                if ((reSpace && (ch == tok->RE || ch == tok->RS)) || (tabSpace && ch == '\t'))
                    buf[i] = (char)tok->space;
            }
    }
    // The options or the end-tag rule may have emptied the buffer after a kind was recorded.
    if (n == 0) *kind = TOK_DATA_NONE;
    if (name) _TOKreleaseScratch(tok);
    return code;
}

// ISO 8879 7.4: start tag ::= (stago, document type part, element name
// part, attribute list, s*, tagc) |
// minimized start tag (empty, unclosed or net-enabling).
static TokEvent _startTag(Tokenizer *tok, char *text, char *attrs, char *extra)
{
    tok->firstStartTag = 1;
    _TOKskipDelim(tok, TOKD_STAGO);
    // Tag mode covers the name, the attributes and the stack handling, and is popped before the
    // look at what follows the tag.
    _TOKpushMode(tok, TOKM_TAG);
    _TOKreadName(tok, text, tok->textSize);
    _TOKfold(tok, text);
    // An empty name gives no definition and is not reported as undeclared, which lets the empty
    // start tag through.
    TokElementDef *def = text[0] ? _TOKlookupElement(tok, text) : nullptr;
    if (!def && text[0] && _TOKoption(tok, TOK_OPT_UNDECLARED))
        _TOKreportClause(tok, "7.8", TOK_ERR_ELEMENT_UNDECLARED, text);
    bool conref = false;
    bool net = _TOKparseAttributes(tok, def, attrs, tok->attrSize, &conref);
    TokEvent ev = _TOKhandleTagStack(tok, net, conref, def, TOK_START_TAG, text, attrs);
    _TOKpopMode(tok);
    // With this option, "<?@" directly after a start tag is read here up to ">" and handed over in
    // extra, instead of becoming an event of its own.
    if (_TOKoption(tok, TOK_OPT_TAG_PI) && _TOKpeek(tok, 1) == '<' && _TOKpeek(tok, 2) == '?' &&
        _TOKpeek(tok, 3) == '@') {
        uint8_t echo = tok->echoActive;
        // Echo is switched off while these characters are read and then set back to its earlier
        // value.
        tok->echoActive = 0;
        for (int i = 0; i < 3; i++) _TOKadvance(tok);
        char local[TOK_EXTRA_MAX];
        char *dst = extra ? extra : local;
        int32_t size = extra ? tok->extraLimit : (int32_t)sizeof local;
        // Without room in extra, the text goes to the local buffer, so that it is still consumed
        // but not passed on.
        if (size < 1) {
            dst = local;
            size = sizeof local;
        }
        _TOKreadUntil(tok, dst, size, ">", false);
        while (_TOKpeek(tok, 1) >= 0 && _TOKpeek(tok, 1) != '>') _TOKadvance(tok); // the rest does not fit
        if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
        tok->echoActive = echo;
    }
    return ev;
}

// ISO 8879 7.5: end tag ::= (etago, document type part, element name part,
// s*, tagc) | minimized end tag.
static TokEvent _endTag(Tokenizer *tok, char *text, char *attrs)
{
    _TOKskipDelim(tok, TOKD_ETAGO);
    _TOKpushMode(tok, TOKM_TAG);
    _TOKreadName(tok, text, tok->textSize);
    _TOKfold(tok, text);
    // The closing ">" may be missing without a report only if the tolerant option is set and "<"
    // comes next, as in "</b</i>".
    int c = _TOKskipSeps(tok);
    if (c == '>') _TOKadvance(tok);
    else if (!(_TOKoption(tok, TOK_OPT_TOLERANT) && c == '<'))
        _TOKreportClause(tok, "7.5", TOK_ERR_END_TAG_UNENDED, text);
    _TOKpopMode(tok);
    return _TOKhandleTagStack(tok, false, false, nullptr, TOK_END_TAG, text, attrs);
}

// Turns one delimiter, still unread in the input, into an event. Modes are pushed and popped
// across calls: the opening delimiter pushes one and a later call for the closing delimiter pops
// it, so the pairs must stay balanced.
TokEvent _TOKdispatch(Tokenizer *tok, char *text, char *attrs, char *keyword, char *extra, int code)
{
    char role[48], mode[48];
    switch (code) {
    case TOKD_COM:
        _TOKskipDelim(tok, TOKD_COM);
        _TOKreadUntil(tok, text, tok->textSize, "--", true);
        // If the closing "--" is not next, the comment did not fit in text, and inComment stays
        // set to show that more of it follows.
        if (_TOKcompare(nullptr, tok, "--") == 0) {
            _TOKadvance(tok);
            _TOKadvance(tok);
            tok->inComment = 0;
        } else tok->inComment = 1;
        return TOK_COMMENT;
    case TOKD_CRO:
    case TOKD_PERO: _TOKskipDelim(tok, code); return TOK_ERROR;
    case TOKD_DSC:
        tok->subsetFinished = 1;
        // The first call leaves the delimiter unread, so it is found again; the second call then
        // skips it and pops the subset mode that _parseDoctype pushed.
        if (!tok->prologEnd) {
            tok->prologEnd = 1;
            return TOK_PROLOG_END;
        }
        _TOKskipDelim(tok, TOKD_DSC);
        _TOKpopMode(tok);
        return TOK_DECL_END;
    case TOKD_ERO: {
        char name[257];
        _TOKskipDelim(tok, TOKD_ERO);
        _TOKreadRefName(tok, name, sizeof name);
        TokEntityDef *def = nullptr;
        int result = _TOKresolveRef(tok, name, &def);
        return _TOKentityEvent(tok, def, text, attrs, name, result);
    }
    case TOKD_ETAGO: return _endTag(tok, text, attrs);
    case TOKD_MDC: {
        TokEvent ev = tok->inCommentDecl ? TOK_COMMENT_DECL_END : TOK_DECL_END;
        // The event is chosen before this flag is cleared, since the flag alone tells a comment
        // declaration from another.
        tok->inCommentDecl = 0;
        _TOKskipDelim(tok, TOKD_MDC);
        _TOKpopMode(tok);
        return ev;
    }
    case TOKD_MDO: _TOKskipDelim(tok, TOKD_MDO); return _TOKparseDecl(tok, keyword, text, attrs);
    case TOKD_MSC:
        if (tok->msTop <= 0) {
            _TOKreportClause(tok, "10.4", TOK_ERR_MS_END_OUTSIDE);
            _TOKskipDelim(tok, TOKD_MSC);
            return TOK_ERROR;
        }
        _TOKskipDelim(tok, TOKD_MSC);
        // The delimiter skipped above does not include the ">" that closes the section.
        if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
        tok->msTop--;
        return TOK_MARKED_SECTION_END;
    case TOKD_NET: {
        // Finds the innermost element opened with a net. Elements inside it may still be open; its
        // name is what _TOKhandleTagStack gets as the end tag.
        int32_t i = tok->openTop;
        while (i >= 0 && !tok->open[i].net) i--;
        _TOKskipDelim(tok, TOKD_NET);
        if (i < 0) {
            _TOKreportClause(tok, "7.5", TOK_ERR_NET_WITHOUT_ELEMENT);
            return TOK_ERROR;
        }
        _TOKcopy(tok, text, tok->textSize, tok->open[i].name);
        return _TOKhandleTagStack(tok, true, false, nullptr, TOK_END_TAG, text, attrs);
    }
    case TOKD_PIC: {
        _TOKskipDelim(tok, TOKD_PIC);
        _TOKpopMode(tok);
        TokEvent ev = tok->inAppPi ? TOK_APP_PI_END : TOK_PI_END;
        tok->inAppPi = 0;
        return ev;
    }
    case TOKD_PIO:
        _TOKskipDelim(tok, TOKD_PIO);
        _TOKpushMode(tok, TOKM_PI);
        // The prefix decides the event, and inAppPi keeps the answer until the TOKD_PIC case
        // chooses the matching end event.
        if (_TOKcompare(nullptr, tok, "QOR:") == 0) {
            tok->inAppPi = 1;
            for (int i = 0; i < 4; i++) _TOKadvance(tok);
            return TOK_APP_PI;
        }
        tok->inAppPi = 0;
        return TOK_PI;
    case TOKD_STAGO: return _startTag(tok, text, attrs, extra);
    default: {
        // Consuming one character as data guarantees progress on a delimiter that has no handler.
        _TOKreportClause(tok, nullptr, TOK_ERR_DELIM_AS_DATA, TOKmodeName(_TOKmode(tok), mode), TOKdelimiterName(code, role));
        int c = _TOKadvance(tok);
        text[0] = c >= 0 ? (char)c : '\0';
        text[1] = '\0';
        return TOK_DATA;
    }
    }
}
