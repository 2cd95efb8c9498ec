// Lexical machinery of the tokenizer: the delimiter roles of the reference
// concrete syntax with their recognition modes, the mode stack, the character
// classes, delimiter recognition with its contextual constraints, and the
// small scanning routines the parsers are built on. Character input is the
// entity manager's; data scanning and delimiter handling are the dispatcher's.
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/assert.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/os.h"
#include "sgml/tokint.h"

// Decides which markup delimiter, if any, stands at the tokenizer's read position, and skips or
// collects the text around it. Building fills the class tables from literal character sets and
// derives per-mode lookup tables from them and from _roles, so it must come before any scan. The
// top of the mode stack then picks the candidates, and _constraint checks the characters that
// follow them. The scanning routines share one plan: they take a run straight from the entity's
// window, then go on character by character where entity ends, references or comments need care.
// They leave the character that stopped them unread.
struct _DelimRole {
    const char *name;
    const char *string;
    int16_t priority;
    uint16_t modes;
};

// Indexed by TOKD_ code, with row 0 standing for no delimiter. A string may serve several roles,
// and the mode tells them apart: "]" is DSC in DS but DTGC in GRP. Where two roles share both
// string and mode, the lower priority number wins, so ">" in CXT is tried as TAGC (15) before MDC
// (65). The row order must match the codes, since every lookup goes by index.
static const _DelimRole _roles[TOKD_COUNT] = {
    {"", "", 0, 0},
    {"AND", "&", 90, TOKM_GRP},
    {"COM", "--", 60, TOKM_CXT | TOKM_MD},
    {"CRO", "&#", 30, TOKM_CON | TOKM_LIT},
    {"DSC", "]", 80, TOKM_DS | TOKM_MD},
    {"DSO", "[", 80, TOKM_CXT | TOKM_MD},
    {"DTGC", "]", 80, TOKM_GRP},
    {"DTGO", "[", 80, TOKM_GRP},
    {"ERO", "&", 20, TOKM_CON | TOKM_LIT},
    {"ETAGO", "</", 10, TOKM_CON},
    {"GRPC", ")", 70, TOKM_GRP},
    {"GRPO", "(", 70, TOKM_CXT | TOKM_GRP | TOKM_MD},
    {"LIT", "\"", 35, TOKM_GRP | TOKM_LIT | TOKM_MD | TOKM_TAG},
    {"LITA", "'", 35, TOKM_GRP | TOKM_LIT | TOKM_MD | TOKM_TAG},
    {"MDC", ">", 65, TOKM_CXT | TOKM_MD},
    {"MDO", "<!", 65, TOKM_CON | TOKM_DS},
    {"MINUS", "-", 85, TOKM_MD},
    {"MSC", "]]", 77, TOKM_CON | TOKM_DS},
    {"NET", "/", 45, TOKM_CON | TOKM_TAG},
    {"OPT", "?", 90, TOKM_GRP},
    {"OR", "|", 90, TOKM_GRP},
    {"PERO", "%", 70, TOKM_DS | TOKM_GRP | TOKM_MD},
    {"PIC", ">", 50, TOKM_PI},
    {"PIO", "<?", 50, TOKM_CON | TOKM_DS},
    {"PLUS", "+", 90, TOKM_GRP | TOKM_MD},
    {"REFC", ";", 25, TOKM_REF},
    {"REP", "*", 90, TOKM_GRP},
    {"RNI", "#", 90, TOKM_GRP | TOKM_MD},
    {"SEQ", ",", 90, TOKM_GRP},
    {"STAGO", "<", 5, TOKM_CON | TOKM_TAG},
    {"TAGC", ">", 15, TOKM_CXT | TOKM_TAG},
    {"VI", "=", 60, TOKM_TAG},
};

static Tokenizer *_sorting; // the tokenizer whose order is being sorted

// Sorts longer delimiters first, then lower priority numbers, then lower codes, which makes the
// order total. Length has to lead because recognition takes the first candidate that matches: "&#"
// must be tried before "&", or a character reference would be taken for an entity reference.
static int _compareCodes(const void *a, const void *b)
{
    int ca = *(const int16_t *)a, cb = *(const int16_t *)b;
    int la = _sorting->delimLen[ca], lb = _sorting->delimLen[cb];
    if (la != lb) return lb - la;
    if (_roles[ca].priority != _roles[cb].priority) return _roles[ca].priority - _roles[cb].priority;
    return ca - cb;
}

// Recomputes everything that follows from the class tables and delimiter strings: separator and
// name classes, start-character flags, plain-data tables, the sorted order and the per-mode
// candidate lists. It starts from cleared tables, so it can be run again after a change.
static void _buildDerived(Tokenizer *tok)
{
    unsigned char *base = tok->classes + TOKC_BASE, *fn = tok->classes + TOKC_FUNCTION;
    unsigned char *add = tok->classes + TOKC_NAMEADD, *der = tok->classes + TOKC_DERIVED;
    unsigned char *ms = tok->classes + TOKC_MODESTART;
    if (!tok->delimsBuilt && !base['a']) {
        ERRreport(tok->err, TOK_ERR_NO_DELIM_TABLES);
        return;
    }
    OSmemset(der, 0, 256);
    OSmemset(ms, 0, 256);
    for (int c = 0; c < 256; c++) {
        unsigned char d = 0;
        // The four high function bits are the ones _TOKbuildDelims gives to characters 13, 10, 9
        // and 32. Characters 11 and 12 count as separators too, though they carry no function bit.
        // The low four bits only widen TOKC_SEPALL.
        if (fn[c] & (16 | 32 | 64 | 128)) d |= TOKC_SEP;
        if (c == 12 || c == 11) d |= TOKC_SEP;
        if ((d & TOKC_SEP) || (fn[c] & 0x0F)) d |= TOKC_SEPALL;
        // Letters start a name, and digits and the added "-" and "." may only continue one. Thus
        // "a-1" is a whole name, while "1a" has no valid first character.
        if ((base[c] & (2 | 8)) || (add[c] & (2 | 8))) d |= TOKC_NAMESTART;
        if ((d & TOKC_NAMESTART) || (base[c] & 1) || (add[c] & (1 | 4))) d |= TOKC_NAMECHAR;
        der[c] = d;
    }
    tok->RS = 10;
    tok->RE = 13;
    tok->space = 32;
    // The first character with function bit 128 becomes the space character; 32 stays if there is
    // none.
    for (int c = 0; c < 256; c++)
        if (fn[c] & 128) {
            tok->space = (unsigned char)c;
            break;
        }
    int16_t maxLen = 0;
    for (int code = 1; code < TOKD_COUNT; code++) {
        const unsigned char *s = (const unsigned char *)(tok->delim[code] ? tok->delim[code] : "");
        tok->delimLen[code] = (int16_t)strlen((const char *)s);
        if (tok->delimLen[code] > maxLen) maxLen = tok->delimLen[code];
        // An empty delimiter has no first character, so it marks no start flag. Its length of 0
        // also sorts it behind all the others.
        if (!s[0]) continue;
        der[s[0]] |= TOKC_DELIMSTART;
        if (_roles[code].modes & TOKM_CON) {
            // Mode-start bits: 1 for the first character of a content delimiter, 2 for its second,
            // 4 for the first character of a tag delimiter. For "</", "<" gets 1 and "/" gets 2;
            // "/" also gets 1 and 4 from NET.
            ms[s[0]] |= 1;
            if (s[1]) ms[s[1]] |= 2;
        }
        if (_roles[code].modes & TOKM_TAG) ms[s[0]] |= 4;
    }
    tok->maxDelimLen = maxLen;
    // Content without an open NET-enabling start tag, where NET is never
    // recognised: the characters that begin no other content delimiter.
    unsigned char conNoNet[256] = {0};
    for (int code = 1; code < TOKD_COUNT; code++)
        if (code != TOKD_NET && (_roles[code].modes & TOKM_CON) && tok->delim[code] && tok->delim[code][0])
            conNoNet[(unsigned char)tok->delim[code][0]] = 1;
    for (int c = 0; c < 256; c++) {
        bool special = c == tok->RS || c == tok->RE || c == TOK_CHAR_CTRL_Z;
        uint8_t plain = (der[c] & TOKC_SEP) ? TOK_PLAIN_SEPARATOR : TOK_PLAIN_TEXT;
        // Zero means the data run must stop at this character; otherwise the value says whether it
        // is a separator or text. "/" is zero in the CON table because of NET, but plain text in
        // the CON_NO_NET table, as no other content delimiter begins with it. RS, RE and the
        // control-Z character stop a run in all three tables.
        tok->plainData[TOK_PLAIN_CON][c] = special || (ms[c] & 1) ? 0 : plain;
        tok->plainData[TOK_PLAIN_CON_NO_NET][c] = special || conNoNet[c] ? 0 : plain;
        tok->plainData[TOK_PLAIN_OTHER][c] = special || (der[c] & TOKC_DELIMSTART) ? 0 : plain;
    }
    for (int i = 1; i < TOKD_COUNT; i++) tok->order[i] = (int16_t)i;
    // The comparison function receives only the two codes, so the tokenizer whose lengths it needs
    // is handed over through this static for the duration of the sort.
    _sorting = tok;
    OSqsort(tok->order + 1, TOKD_COUNT - 1, sizeof(int16_t), _compareCodes);
    _sorting = nullptr;
    OSmemset(tok->delimsAt, 0, sizeof tok->delimsAt);
    // For each mode and first character this keeps a zero-terminated list of codes. Filling it in
    // sorted order gives each list the longest-first order, so the finder need not compare
    // lengths.
    for (int bit = 0; bit < TOK_MODE_BITS; bit++)
        for (int i = 1; i < TOKD_COUNT; i++) {
            int code = tok->order[i];
            if (!(_roles[code].modes & (1u << bit))) continue;
            uint8_t *at = tok->delimsAt[bit][(unsigned char)_roles[code].string[0]];
            int k = 0;
            while (at[k]) k++;
            // The row has one slot beyond TOK_DELIMS_AT_MAX, so even a full list keeps its closing
            // zero, which the finder's loop relies on.
            OS_ASSERT(k < TOK_DELIMS_AT_MAX);
            at[k] = (uint8_t)code;
        }
    // This is an index into order, not a code: the place where the one-character delimiters begin.
    // It stays 0 when there are none, which is free to mean that because order is used from 1.
    tok->firstOneChar = 0;
    for (int i = 1; i < TOKD_COUNT; i++)
        if (tok->delimLen[tok->order[i]] == 1) {
            tok->firstOneChar = (int16_t)i;
            break;
        }
}

// What _buildDerived makes of the reference delimiters and character
// classes is the same for every tokenizer: it is made once and copied into
// each new one, and made again whenever the classes it came from differ (the
// case table follows the character tables, which may change).
struct _DerivedTables {
    bool made;
    unsigned char classes[TOKC_BLOCK];
    unsigned char RS, RE, space;
    int16_t maxDelimLen, firstOneChar;
    int16_t order[TOKD_COUNT];
    int16_t delimLen[TOKD_COUNT];
    uint8_t delimsAt[TOK_MODE_BITS][256][TOK_DELIMS_AT_MAX + 1];
    uint8_t plainData[TOK_PLAIN_TABLES][256];
};
static _DerivedTables _defaultDerived;
// The copies in both directions take their sizes from the kept arrays, so a difference in size
// would overrun or cut short the tokenizer's own.
static_assert(sizeof _defaultDerived.order == sizeof(Tokenizer::order) &&
                  sizeof _defaultDerived.delimLen == sizeof(Tokenizer::delimLen) &&
                  sizeof _defaultDerived.delimsAt == sizeof(Tokenizer::delimsAt) &&
                  sizeof _defaultDerived.plainData == sizeof(Tokenizer::plainData),
              "the kept tables are the tokenizer's");

// Fills in the derived tables, by copying when the source classes equal those the kept set was
// made from and by building otherwise. Delimiter strings are not compared, so it may only be
// called while the tokenizer still has the reference delimiters.
static void _derivedForDefaults(Tokenizer *tok)
{
    _DerivedTables &d = _defaultDerived;
    unsigned char *cl = tok->classes;
    // The tables derived from: every class table but the derived two.
    bool same = d.made && memcmp(d.classes, cl, TOKC_DERIVED) == 0 &&
                memcmp(d.classes + TOKC_CASE, cl + TOKC_CASE, TOKC_BLOCK - TOKC_CASE) == 0;
    if (!same) {
        _buildDerived(tok);
        memcpy(d.classes, cl, TOKC_BLOCK);
        d.RS = tok->RS;
        d.RE = tok->RE;
        d.space = tok->space;
        d.maxDelimLen = tok->maxDelimLen;
        d.firstOneChar = tok->firstOneChar;
        memcpy(d.order, tok->order, sizeof d.order);
        memcpy(d.delimLen, tok->delimLen, sizeof d.delimLen);
        memcpy(d.delimsAt, tok->delimsAt, sizeof d.delimsAt);
        memcpy(d.plainData, tok->plainData, sizeof d.plainData);
        d.made = true;
        return;
    }
    // The derived and mode-start tables lie together between TOKC_DERIVED and TOKC_CASE, so one
    // copy brings both. The other classes were just found equal.
    memcpy(cl + TOKC_DERIVED, d.classes + TOKC_DERIVED, TOKC_CASE - TOKC_DERIVED);
    tok->RS = d.RS;
    tok->RE = d.RE;
    tok->space = d.space;
    tok->maxDelimLen = d.maxDelimLen;
    tok->firstOneChar = d.firstOneChar;
    memcpy(tok->order, d.order, sizeof d.order);
    memcpy(tok->delimLen, d.delimLen, sizeof d.delimLen);
    memcpy(tok->delimsAt, d.delimsAt, sizeof d.delimsAt);
    memcpy(tok->plainData, d.plainData, sizeof d.plainData);
}

// Sets up the reference delimiters and character classes of a tokenizer. It returns false as soon
// as a string cannot be stored, before any class table has been touched.
bool _TOKbuildDelims(Tokenizer *tok)
{
    for (int code = 1; code < TOKD_COUNT; code++) {
        tok->delim[code] = HASHput(tok->names, _roles[code].string, 1);
        if (!tok->delim[code]) return false;
    }
    unsigned char *cl = tok->classes;
    // Clears only what lies before the case table, which the next call fills whole.
    OSmemset(cl, 0, TOKC_CASE);
    CHARcopyTable(cl + TOKC_CASE, CHARupper);
    CHARaddChars(cl + TOKC_BASE, 1, "0123456789");
    CHARaddChars(cl + TOKC_BASE, 2, "abcdefghijklmnopqrstuvwxyz");
    CHARaddChars(cl + TOKC_BASE, 4, "()+,-./:='?");
    CHARaddChars(cl + TOKC_BASE, 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    CHARaddChar(cl + TOKC_FUNCTION, 16, 13);
    CHARaddChar(cl + TOKC_FUNCTION, 32, 10);
    CHARaddChar(cl + TOKC_FUNCTION, 64, 9);
    CHARaddChar(cl + TOKC_FUNCTION, 128, 32);
    // "-" and "." get both bits 1 and 4, the two that _buildDerived reads as name characters;
    // neither makes them a name start.
    CHARaddChars(cl + TOKC_NAMEADD, 1, "-.");
    CHARaddChars(cl + TOKC_NAMEADD, 4, "-.");
    // Must be set before the derived tables are made, since _buildDerived takes it as a sign that
    // its sources are there.
    tok->delimsBuilt = 1;
    _derivedForDefaults(tok);
    return true;
}

// Replaces one delimiter string, a null string counting as empty. Nothing changes when it returns
// false, because the new string is stored before the old one is dropped.
bool _TOKsetDelim(Tokenizer *tok, int code, const char *string)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_NO_TOKENIZER);
        return false;
    }
    if (code < 0 || code >= TOKD_COUNT) {
        ERRreport(tok->err, TOK_ERR_DELIM_CODE, code);
        return false;
    }
    const char *stored = HASHput(tok->names, string ? string : "", 1);
    if (!stored) {
        ERRreport(tok->err, TOK_ERR_NO_MEMORY, "_TOKsetDelim");
        return false;
    }
    tok->delim[code] = stored;
    // Rebuilds this tokenizer alone. Going through _derivedForDefaults could put tables for a
    // changed delimiter into the set that is copied to new tokenizers.
    _buildDerived(tok);
    return true;
}

const char *TOKgetDelim(Tokenizer *tok, int code)
{
    if (!tok) {
        ERRreport(nullptr, TOK_ERR_NO_TOKENIZER);
        return nullptr;
    }
    if (code < 0 || code >= TOKD_COUNT) {
        ERRreport(tok->err, TOK_ERR_DELIM_CODE, code);
        return nullptr;
    }
    // Code 0 is answered here because building fills delim only from code 1 up.
    return code == 0 ? "" : tok->delim[code];
}

// The buffer must hold at least 40 characters, the bound used for the unknown-code text. A null
// buffer gives null back.
char *TOKdelimiterName(int code, char *buffer)
{
    if (!buffer) return nullptr;
    if (code == 0) strcpy(buffer, "No delimiter");
    else if (code > 0 && code < TOKD_COUNT) strcpy(buffer, _roles[code].name);
    else snprintf(buffer, 40, "Unknown delimiter code %d", code);
    return buffer;
}

// Names exactly one mode, so a combination of bits is reported as unknown: 3 gives "Unknown mode
// 3". The names stand in the order of the mode bits. The buffer needs 40 characters, as above.
char *TOKmodeName(int mode, char *buffer)
{
    static const char *const names[] = {"CON", "CXT", "DS", "GRP", "LIT", "MD", "PI", "REF", "TAG"};
    if (!buffer) return nullptr;
    if (mode == 0) {
        strcpy(buffer, "NONE");
        return buffer;
    }
    for (int i = 0; i < 9; i++)
        if (mode == (1 << i)) {
            strcpy(buffer, names[i]);
            return buffer;
        }
    snprintf(buffer, 40, "Unknown mode %d", mode);
    return buffer;
}

// modeTop is the index of the current mode, not a count, so the last usable index is TOK_MODE_MAX
// - 1. A full stack is reported and left as it was.
bool _TOKpushMode(Tokenizer *tok, uint16_t mode)
{
    if (tok->modeTop >= TOK_MODE_MAX - 1) {
        ERRreport(tok->err, TOK_ERR_MODE_STACK_FULL);
        return false;
    }
    tok->modes[++tok->modeTop] = mode;
    return true;
}

// Entry 0 is the base mode and is not removed. A pop too many is reported and puts the base back
// to content, so there is still a valid mode to read.
void _TOKpopMode(Tokenizer *tok)
{
    if (tok->modeTop <= 0) {
        ERRreport(tok->err, TOK_ERR_MODE_STACK_EMPTY);
        tok->modeTop = 0;
        tok->modes[0] = TOKM_CON;
        return;
    }
    tok->modeTop--;
}

// Tells whether a delimiter whose len characters have matched is really one here, judged by what
// follows. This is what keeps "a < b" as data: a blank after "<" is no name start. The "<>" and
// "<(" cases may report an error before refusing, so asking is not free of side effects.
static bool _constraint(Tokenizer *tok, int code, int len)
{
    int after = _TOKpeek(tok, len + 1);
    switch (code) {
    case TOKD_CRO: return _TOKisNameStart(tok, after) || (after >= '0' && after <= '9');
    case TOKD_ERO:
    case TOKD_PERO:
        return _TOKisNameStart(tok, after) || (after == '(' && _TOKoption(tok, TOK_OPT_GROUP_REFS));
    case TOKD_ETAGO:
    case TOKD_STAGO:
        if (_TOKisNameStart(tok, after)) return true;
        if (after == '>') {
            if (_TOKoption(tok, TOK_OPT_TOLERANT)) return true;
            _TOKreportClause(tok, "9.6.1", TOK_ERR_EMPTY_TAG);
            return false;
        }
        if (after == '(') {
            if (_TOKoption(tok, TOK_OPT_GROUP_REFS)) return true;
            _TOKreportClause(tok, "9.6.1", TOK_ERR_NAME_GROUP_TAG);
            return false;
        }
        return false;
    // "<!" opens a declaration only before a name, "[", ">" or a full "--"; a single hyphen is not
    // enough, hence the second character of look-ahead.
    case TOKD_MDO:
        return _TOKisNameStart(tok, after) || after == '[' || after == '>' ||
               (after == '-' && _TOKpeek(tok, len + 2) == '-');
    case TOKD_MSC: return after == '>';
    // "/" is a delimiter anywhere in a tag, but in content only while netCount is above zero.
    // Otherwise it is ordinary text, as in "and/or".
    case TOKD_NET:
        return _TOKmode(tok) == TOKM_TAG || (_TOKmode(tok) == TOKM_CON && tok->netCount > 0);
    default: return true;
    }
}

// Returns the code of the delimiter at the read position, or 0, and consumes nothing. Text from
// CDATA, SDATA, NDATA and PI entities is never searched for delimiters.
int _TOKfindDelimSlow(Tokenizer *tok)
{
    int kind = _TOKentityKind(tok);
    if (kind == TOKR_CDATA || kind == TOKR_SDATA || kind == TOKR_NDATA || kind == TOKR_PI) return 0;
    int c1 = _TOKpeek(tok, 1);
    // Turns away end signals, which are negative and could not index the table, and characters
    // that start no delimiter in any mode.
    if (c1 < 0 || !(tok->classes[TOKC_DERIVED + c1] & TOKC_DELIMSTART)) return 0;
    // Restricted recognition inside CDATA/RCDATA content and marked sections.
    uint32_t allowed = 0xFFFFFFFEu;
    TokOpenElement *cur = tok->haveCdata ? _TOKcurrent(tok) : nullptr;
    int content = cur && cur->def ? cur->def->content : 0;
    // The current element's content is looked at first, and the marked section only if that puts
    // no restriction. CDATA content lets through just ETAGO and NET, a CDATA section just MSC; the
    // RCDATA forms add the two reference openers.
    if (content == TOKR_CDATA || content == TOKR_RCDATA) {
        allowed = (1u << TOKD_ETAGO) | (1u << TOKD_NET);
        if (content == TOKR_RCDATA) allowed |= (1u << TOKD_CRO) | (1u << TOKD_ERO);
    } else if (tok->msTop > 0 &&
               (tok->msStack[tok->msTop] == TOKR_CDATA || tok->msStack[tok->msTop] == TOKR_RCDATA)) {
        allowed = 1u << TOKD_MSC;
        if (tok->msStack[tok->msTop] == TOKR_RCDATA) allowed |= (1u << TOKD_CRO) | (1u << TOKD_ERO);
    }
    uint16_t mode = _TOKmode(tok);
    // The mode must be a single bit, because its position picks the row of delimsAt.
    OS_ASSERT(mode != 0 && (mode & (mode - 1)) == 0 && mode < (1u << TOK_MODE_BITS));
    const int bit = std::countr_zero((unsigned)mode);
    // -3 means the second character has not been looked at yet; it is fetched once, and only if a
    // two-character candidate comes up.
    int c2 = -3;
    for (const uint8_t *at = tok->delimsAt[bit][c1]; *at; at++) {
        int code = *at;
        if (!(allowed & (1u << code))) continue;
        const char *s = _roles[code].string;
        int len = 1;
        if (s[1]) {
            if (c2 == -3) c2 = _TOKpeek(tok, 2);
            if ((unsigned char)s[1] != c2) continue;
            len = 2;
        }
        // A failed constraint moves on to the next candidate. In DS, "]]" not followed by ">"
        // fails as MSC and the first "]" is then taken as DSC. In content, "<b" fails every
        // two-character candidate on "b" and ends as STAGO.
        if (_constraint(tok, code, len)) return code;
    }
    return 0;
}

// Consumes the delimiter and returns the character after it. A code out of range consumes nothing.
int _TOKskipDelim(Tokenizer *tok, int code)
{
    if (code > 0 && code < TOKD_COUNT)
        for (int i = 0; i < tok->delimLen[code]; i++) _TOKadvance(tok);
    return _TOKpeek(tok, 1);
}

// Skips characters whose table entry has a bit of mask, going through entity ends and opening
// parameter references, and returns the first other character unread, or -1 at the end of input.
// With comments set, "--" switches comment state on and off: in "  --x-- >" the blanks go in the
// window run, the loop passes over the comment and the last blank, and ">" is returned.
int _TOKskipSpace(Tokenizer *tok, const unsigned char *table, int mask, bool comments)
{
    bool inComment = false;
    // The blanks in the window, at once; the loop below sees to the rest.
    if (TokEntityInput *e = tok->entity) {
        const unsigned char *p = e->read, *end = e->read + e->left;
        int32_t lines = 0;
        for (; p < end; p++) {
            int c = *p;
            if (c == '-' || c == '%' || c == TOK_CHAR_CTRL_Z || !(table[c] & mask)) break;
            // The window run passes many characters at once, so line ends are counted here and
            // handed over with it.
            if (c == tok->RE) lines++;
        }
        _TOKtakeRun(tok, e, (int32_t)(p - e->read), lines);
        // Stopped in the window at a character that is no blank and begins
        // no comment or reference: that is the answer.
        if (p < end && *p != '-' && *p != '%' && *p != TOK_CHAR_CTRL_Z) return *p;
    }
    for (;;) {
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_EOF) return -1;
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            continue;
        }
        if (comments && c == '-' && _TOKpeek(tok, 2) == '-') {
            _TOKadvance(tok);
            _TOKadvance(tok);
            inComment = !inComment;
            continue;
        }
        // Inside a comment "%" is just text. Outside, it opens a reference only if the current
        // mode and the next character make it PERO.
        if (!inComment && c == '%' && _TOKfindDelim(tok) == TOKD_PERO) {
            _TOKopenParamRefs(tok);
            continue;
        }
        if (!inComment && !(table[c] & mask)) return c;
        _TOKadvance(tok);
    }
}

int _TOKskipSeps(Tokenizer *tok)
{
    return _TOKskipSpace(tok, tok->classes + TOKC_DERIVED, TOKC_SEP, true);
}

// Collects characters allowed by table and mask into buf and returns the character that follows,
// unread. ">" ends the token even if the table allows it. The result is closed with a zero
// whenever size is above 0, and is empty if the first character does not fit the class.
int _TOKreadToken(Tokenizer *tok, char *buf, int32_t size, const unsigned char *table, int mask)
{
    int32_t n = 0;
    // The characters of the token in the window, at once; the loop below
    // sees to the rest (the window's end, references, a full buffer).
    if (TokEntityInput *e = tok->entity) {
        const unsigned char *p = e->read, *end = e->read + e->left;
        int32_t lines = 0;
        while (p < end && n < size - 1) {
            int c = *p;
            if (c == '>' || c == '%' || c == TOK_CHAR_CTRL_Z || !(table[c] & mask)) break;
            if (c == tok->RE) lines++;
            buf[n++] = (char)c;
            p++;
        }
        _TOKtakeRun(tok, e, (int32_t)(p - e->read), lines);
        // Stopped in the window at a character that ends the token and
        // begins no reference: the token is whole.
        if (size > 0 && p < end && *p != '%' && *p != TOK_CHAR_CTRL_Z && (*p == '>' || !(table[*p] & mask))) {
            buf[n] = '\0';
            return *p;
        }
    }
    for (;;) {
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            continue;
        }
        if (c < 0 || c == '>') break;
        if (c == '%' && _TOKfindDelim(tok) == TOKD_PERO) {
            _TOKopenParamRefs(tok);
            continue;
        }
        // This test comes before the one for a full buffer, so a token that fits exactly is not
        // reported: with size 9, eight characters pass and only a ninth is cut. The cut rest stays
        // unread.
        if (!(table[c] & mask)) break;
        if (n >= size - 1) {
            _TOKreportClause(tok, "Fig. 6", TOK_ERR_NAME_CUT, size);
            break;
        }
        buf[n++] = (char)c;
        _TOKadvance(tok);
    }
    if (size > 0) buf[n < size ? n : size - 1] = '\0';
    return _TOKpeek(tok, 1);
}

// ISO 8879 9.3: name ::= name start character, name character*.
int _TOKreadName(Tokenizer *tok, char *buf, int32_t size)
{
    return _TOKreadToken(tok, buf, size, tok->classes + TOKC_DERIVED, TOKC_NAMECHAR);
}

// Copies text up to the terminator, which stays unread, or up to ">" unless noMdcStop is set. A
// full buffer also ends it, without a report, so callers must look at the returned character to
// learn why it stopped.
int _TOKreadUntil(Tokenizer *tok, char *buf, int32_t size, const char *terminator, bool noMdcStop)
{
    int32_t n = 0;
    // The characters in the window up to the first that may end the text or
    // start a reference, at once; the loop below sees to the rest.
    if (TokEntityInput *e = tok->entity) {
        const unsigned char *p = e->read, *end = e->read + e->left;
        // -1 equals no character, so a null terminator never stops the run.
        const int t0 = terminator ? (unsigned char)terminator[0] : -1;
        int32_t lines = 0;
        for (; p < end && n < size - 1; p++) {
            int c = *p;
            if (c == t0 || (!noMdcStop && c == '>') || c == '%' || c == TOK_CHAR_CTRL_Z) break;
            if (c == tok->RE) lines++;
            buf[n++] = (char)c;
        }
        _TOKtakeRun(tok, e, (int32_t)(p - e->read), lines);
    }
    for (;;) {
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            continue;
        }
        if (c < 0) break;
        // The first character is only a cheap test; the whole terminator has to match, otherwise
        // the character is kept as text.
        if (terminator && c == (unsigned char)terminator[0] && _TOKcompare(nullptr, tok, terminator) == 0) break;
        if (!noMdcStop && c == '>') break;
        if (n >= size - 1) break;
        if (c == '%' && !tok->inCommentDecl && _TOKfindDelim(tok) == TOKD_PERO) {
            _TOKopenParamRefs(tok);
            continue;
        }
        buf[n++] = (char)c;
        _TOKadvance(tok);
    }
    if (size > 0) buf[n] = '\0';
    return _TOKpeek(tok, 1);
}

// Moves forward to a character that can begin a name, or with decl set to any name character, and
// returns true there. It returns false at the end of input or at the given delimiter, which is not
// consumed; a delim outside the code range sets no such stop.
bool _TOKskipBadNameChars(Tokenizer *tok, bool report, int delim, bool decl)
{
    // Counts as reported from the start when no report is wanted. Otherwise only the first bad
    // character is named, however many follow.
    bool reported = !report;
    for (;;) {
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            continue;
        }
        if (c < 0) return false;
        if (decl ? _TOKisNameChar(tok, c) : _TOKisNameStart(tok, c)) return true;
        if (delim > 0 && delim < TOKD_COUNT && _TOKcompare(nullptr, tok, _roles[delim].string) == 0) return false;
        if (!reported) {
            char s[2] = {(char)c, 0};
            _TOKreportClause(tok, "9.2.1, 9.3", decl ? TOK_ERR_DECL_NAME_START : TOK_ERR_NAME_START, s);
            reported = true;
        }
        _TOKadvance(tok);
    }
}

void _TOKendDecl(Tokenizer *tok)
{
    _TOKskipDecl(tok);
    if (_TOKpeek(tok, 1) == '>') _TOKadvance(tok);
}

// Passes over the rest of a declaration and stops at its closing ">", which _TOKendDecl then
// consumes. Each "<" on the way needs its own ">": in "x <a> y>" the first ">" brings depth from 2
// back to 1 and the second ends the skip. Quotes and comments get no special treatment.
void _TOKskipDecl(Tokenizer *tok)
{
    int32_t startLine = tok->entity ? tok->entity->line : 0;
    int32_t depth = 1, count = 0;
    for (;;) {
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            continue;
        }
        if (c < 0) break;
        if (c == '<') depth++;
        if (c == '>') {
            if (depth == 1) break;
            depth--;
        }
        _TOKadvance(tok);
        count++;
    }
    if (count > 1024) ERRreport(tok->err, TOK_ERR_MARKUP_SKIPPED, startLine, tok->entity ? tok->entity->line : 0);
}

// One character of a group that is no delimiter: a run of separators is
// kept as one blank.
static inline void _groupChar(const unsigned char *der, int c, char *buf, int32_t &n, int32_t size,
                              bool &lastSpace, bool &fit)
{
    if (der[c] & TOKC_SEP) {
        if (lastSpace) return;
        c = ' ';
        lastSpace = true;
    } else lastSpace = false;
    // One place is kept for the closing zero, so buf is a valid string after every character. What
    // does not fit is dropped and noted in fit.
    if (n + 1 < size) {
        buf[n++] = (char)c;
        buf[n] = '\0';
    } else fit = false;
}

// ISO 8879 10.1.3: name group ::= grpo, ts*, name, (ts*, connector, ts*,
// name)*, ts*, grpc; model groups (11.2.4) are read the same way, nesting
// included, as one text.
int _TOKreadGroup(Tokenizer *tok, char *buf, int32_t size)
{
    int32_t n = 0;
    buf[0] = '\0';
    if (_TOKpeek(tok, 1) != '(') {
        ERRreport(tok->err, TOK_ERR_GROUP_EXPECTED);
        return _TOKpeek(tok, 1);
    }
    // Group mode makes the connectors and parentheses recognisable; it is pushed only after the
    // check for "(" and popped on the common way out.
    _TOKpushMode(tok, TOKM_GRP);
    // The opening parenthesis is still unread, so the loop itself raises the level to 1. For
    // "(a,(b|c))" it goes 1, 2, 1, 0 and the last ")" ends the loop.
    int level = 0;
    bool fit = true, lastSpace = false;
    const unsigned char *der = tok->classes + TOKC_DERIVED;
    for (;;) {
        // The characters in the window that begin no delimiter, at once.
        if (TokEntityInput *e = tok->entity) {
            const unsigned char *p = e->read, *end = e->read + e->left;
            int32_t lines = 0;
            for (; p < end; p++) {
                int c = *p;
                if ((der[c] & TOKC_DELIMSTART) || c == TOK_CHAR_CTRL_Z) break;
                if (c == tok->RE) lines++;
                _groupChar(der, c, buf, n, size, lastSpace, fit);
            }
            _TOKtakeRun(tok, e, (int32_t)(p - e->read), lines);
        }
        int c = _TOKpeek(tok, 1);
        if (c == TOK_CHAR_ENTITY_END) {
            _TOKadvance(tok);
            continue;
        }
        if (c < 0 || c == '>') {
            ERRreport(tok->err, TOK_ERR_GROUP_UNENDED);
            break;
        }
        int code = _TOKfindDelim(tok);
        if (code == TOKD_PERO) {
            _TOKopenParamRefs(tok);
            continue;
        }
        if (code) {
            if (code == TOKD_GRPO) level++;
            if (code == TOKD_GRPC) level--;
            _TOKskipDelim(tok, code);
            const char *s = _roles[code].string;
            int32_t len = (int32_t)strlen(s);
            if (n + len < size) {
                memcpy(buf + n, s, (size_t)len + 1);
                n += len;
            } else fit = false;
            lastSpace = false;
            if (level <= 0) break;
            continue;
        }
        // Reached by characters that could start a delimiter but do not in this mode, such as the
        // hyphen in "my-name", and by those the window run did not take.
        _TOKadvance(tok);
        _groupChar(der, c, buf, n, size, lastSpace, fit);
    }
    if (!fit) _TOKreportClause(tok, "13.4.8", TOK_ERR_GROUP_TOO_LONG, size);
    _TOKpopMode(tok);
    return _TOKpeek(tok, 1);
}
