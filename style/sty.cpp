// Stylesheet reader and style database: reads a stylesheet file through the
// SGML tokenizer into styles, groups and contextual chains, copies and frees
// stylesheets and finds the style of a context path. Not the cascade (stycasc.cpp).

#include "style/sty.h"

#include <cstring>
#include <vector>

#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tok.h"

// Turns the token stream of a stylesheet file into SoftStyle records, chains them by context and
// finds the record that fits a path. STYload sets up the tokenizer, _STYparse makes a record for
// each style or group element, and _STYreadProperties fills in its raw texts through the state
// kept in _StyReader. Records sit in the sheet's pool and their names and texts are interned in
// its tables, so they last until STYdestroy. Chains are built by _STYlinkAll only after reading,
// and the defaults are then rebuilt because a "#DEFAULT" style may have come in; STYcopy keeps the
// same order.
enum { _STY_NAME_BUFFER = 256 };

static void _STYtrimInto(char *dst, const char *src, size_t room);

// ---- Records --------------------------------------------------------------------

static int _STYcountCommas(const char *s)
{
    // A path has one comma less than it has names, so the count ranks styles by depth:
    // "DOC,LIST,P" gives 2 and "P" gives 0.
    int n = 0;
    for (; *s; s++)
        if (*s == ',') n++;
    return n;
}

// Removes a style from the chain it heads or belongs to and clears its table entry.
static void _STYunlinkStyle(StyleSheet *sheet, SoftStyle *style)
{
    // A name with a comma hangs in the chain of its last name, so "LIST,P" is looked for under
    // "P". A plain name is in no other style's chain.
    const char *last = strrchr(style->name, ',');
    if (last) {
        SoftStyle *head = (SoftStyle *)HASHget(sheet->styles, last + 1);
        for (SoftStyle *p = head; p; p = p->next)
            if (p->next == style) {
                p->next = style->next;
                break;
            }
    }
    HASHclearValue(sheet->styles, style->name);
}

// Makes an empty record and enters it in one table: a null name with a group name gives a group
// record, otherwise the record goes under the upper-cased name in styles. Returns null after
// reporting the failure.
static SoftStyle *_STYnewStyle(StyleSheet *sheet, const char *name, const char *group)
{
    // The block belongs to the pool, so neither the error returns nor a replaced style frees it.
    SoftStyle *s = (SoftStyle *)FALLOCalloc(sheet->pool, sizeof(SoftStyle), 1);
    if (!s) {
        ERRreport(sheet->err, STY_ERR_MEMORY, "soft style struct");
        return nullptr;
    }
    s->sheet = sheet;
    char *upper = nullptr;
    if (name) {
        upper = STRmapDup(CHARupper, name);
        if (!upper) {
            ERRreport(sheet->err, STY_ERR_MEMORY, "path");
            return nullptr;
        }
        SoftStyle *old = (SoftStyle *)HASHget(sheet->styles, upper);
        // An entry without a name is a placeholder from _STYlinkContextual, and filling it is no
        // redefinition. A real style is reported and unlinked, so the later definition wins.
        if (old && old->name) {
            ERRreport(sheet->err, STY_ERR_REDEFINED, (const char *)upper);
            _STYunlinkStyle(sheet, old);
        }
    }
    bool ok = true;
    if (!name && group) {
        s->groupKey = HASHput(sheet->groups, group, (intptr_t)s);
        ok = s->groupKey != nullptr;
    } else {
        const char *key = upper ? upper : "";
        SoftStyle *noted = (SoftStyle *)HASHget(sheet->styles, key);
        s->name = HASHput(sheet->styles, key, (intptr_t)s);
        ok = s->name != nullptr;
        // A real style that replaces a placeholder takes over its chain; otherwise the contextual
        // styles hanging there could no longer be reached.
        if (noted && !noted->name) s->next = noted->next;
        if (ok && name && group) {
            // The put is only there to get the interned key. Passing back the present value keeps
            // a group that is already defined, and leaves 0 for one that is defined further on in
            // the file.
            intptr_t keep = HASHget(sheet->groups, group);
            s->groupKey = HASHput(sheet->groups, group, keep);
            ok = s->groupKey != nullptr;
        }
    }
    OSfree(upper);
    if (!ok) {
        ERRreport(sheet->err, STY_ERR_MEMORY, "soft style struct");
        return nullptr;
    }
    return s;
}

// Hangs a contextual style under the record for its last name, making a placeholder when no such
// style exists. A plain name needs no link.
static void _STYlinkContextual(StyleSheet *sheet, SoftStyle *style)
{
    const char *last = strrchr(style->name, ',');
    if (!last) return;
    SoftStyle *head = (SoftStyle *)HASHget(sheet->styles, last + 1);
    if (!head) {
        head = _STYnewStyle(sheet, last + 1, nullptr);
        if (!head) return;
        head->name = nullptr; // a placeholder: it only heads the chain
    }
    int n = _STYcountCommas(style->name);
    // Keeps the chain in falling order of commas, so that STYfindStyle meets the most specific
    // match first. With "A,B,P" (2) and "B,P" (1) under "P", a new "C,P" (1) passes both and goes
    // last.
    SoftStyle *p = head;
    while (p->next && _STYcountCommas(p->next->name) >= n) p = p->next;
    style->next = p->next;
    p->next = style;
}

static void _STYlinkAll(StyleSheet *sheet)
{
    // The styles are gathered first because linking can add placeholders to the same table, which
    // must not change while it is being walked.
    std::vector<SoftStyle *> named;
    const char *key;
    intptr_t value;
    for (bool more = HASHfirst(sheet->styles); more && HASHnext(sheet->styles, &key, &value);)
        if (value && ((SoftStyle *)value)->name) named.push_back((SoftStyle *)value);
    for (SoftStyle *s : named) _STYlinkContextual(sheet, s);
}

// The path must be upper case already, as the table keys are and the comparisons here are exact.
SoftStyle *STYfindStyle(StyleSheet *sheet, const char *path)
{
    if (!sheet || !sheet->styles || !path) return nullptr;
    const char *last = strrchr(path, ',');
    if (!last) {
        SoftStyle *s = (SoftStyle *)HASHget(sheet->styles, path);
        // A placeholder counts as no style; it exists only to carry a chain.
        return s && s->name ? s : nullptr;
    }
    SoftStyle *head = (SoftStyle *)HASHget(sheet->styles, last + 1);
    if (!head) return nullptr;
    size_t plen = strlen(path);
    for (SoftStyle *s = head->next; s; s = s->next) {
        size_t n = strlen(s->name);
        // Longer than the path means it cannot match, and the test also keeps the pointer in the
        // next comparison inside the path.
        if (n > plen) continue;
        if (memcmp(path + plen - n, s->name, n) != 0) continue;
        // The match must begin at a name boundary. For "LIST,P" (6) in "DOC,LIST,P" (10) the
        // character at 3 is a comma, so it fits; in "DOC,XLIST,P" (11) the one at 4 is "X", so it
        // does not.
        if (n == plen || path[plen - n - 1] == ',') return s;
    }
    // With no contextual match the plain style of the last name serves, unless the head is a
    // placeholder.
    return head->name ? head : nullptr;
}

// ---- Making and freeing -----------------------------------------------------------

StyleSheet *STYnew(void)
{
    Falloc *pool = FALLOCnew();
    StyleSheet *sheet = pool ? (StyleSheet *)FALLOCalloc(pool, sizeof(StyleSheet), 1) : nullptr;
    if (!sheet) {
        FALLOCdestroy(pool);
        ERRreport(nullptr, STY_ERR_MEMORY, "styles data");
        return nullptr;
    }
    sheet->pool = pool;
    sheet->displayScale = 1.0;
    sheet->zoom = 1.0;
    // There is no style table yet, so this gives the bare table defaults. The call reads
    // sheet->defaults and sheet->styles before anything here has set them, so it relies on the
    // block starting out zeroed.
    _STYbuildDefaults(sheet);
    sheet->stack = (Eid *)OSmalloc(sizeof(Eid) * STY_STACK_STEP);
    sheet->stackSize = STY_STACK_STEP;
    sheet->cachePool = FALLOCnew();
    sheet->err = ERRnew("Styles");
    sheet->rawValues = HASHnew(4);
    sheet->values = HASHnew(4);
    sheet->styles = HASHnew(5);
    sheet->groups = HASHnew(2);
    sheet->cache = HASHnewLong(128);
    sheet->valueBuffer = (char *)FALLOCalloc(pool, STY_BUFFER, 1);
    sheet->pathBuffer = (char *)FALLOCalloc(pool, STY_BUFFER, 1);
    sheet->attrBuffer = (char *)FALLOCalloc(pool, STY_BUFFER, 1);
    if (!sheet->defaults || !sheet->stack || !sheet->cachePool || !sheet->err || !sheet->rawValues ||
        !sheet->values || !sheet->styles || !sheet->groups || !sheet->cache || !sheet->valueBuffer ||
        !sheet->pathBuffer || !sheet->attrBuffer) {
        // The report has to come before STYdestroy, which frees the error object.
        ERRreport(sheet->err, STY_ERR_MEMORY, "styles data");
        STYdestroy(sheet);
        return nullptr;
    }
    return sheet;
}

void STYdestroy(StyleSheet *sheet)
{
    if (!sheet) return;
    // The cache goes first: held records copy their texts out of the value table, which is
    // destroyed a few lines below.
    if (sheet->cache) _STYfreeCache(sheet, true);
    HASHdestroyLong(sheet->cache);
    HASHdestroy(sheet->rawValues);
    HASHdestroy(sheet->values);
    HASHdestroy(sheet->styles);
    HASHdestroy(sheet->groups);
    OSfree(sheet->stack);
    ERRdestroy(sheet->err);
    FALLOCdestroy(sheet->cachePool);
    // The sheet itself lives in this pool, so nothing may touch it afterwards.
    FALLOCdestroy(sheet->pool);
}

void STYprepare(StyleSheet *sheet) {}

const char *STYgetSheetAttributes(StyleSheet *sheet)
{
    return sheet ? sheet->sheetAttributes : nullptr;
}

static const char *_STYintern(HashTable *table, const char *text)
{
    // A null text stays null, which keeps an unset property apart from one that was written.
    return text ? HASHput(table, text, 1) : nullptr;
}

// Interns the texts again in the target's own table, so the copy does not depend on the source's
// strings. False means that memory ran out.
static bool _STYcopyStyleValues(StyleSheet *sheet, SoftStyle *dst, const SoftStyle *src)
{
    for (int i = 0; i < STY_SLOTS; i++) {
        dst->raw[i] = _STYintern(sheet->rawValues, src->raw[i]);
        if (src->raw[i] && !dst->raw[i]) return false;
    }
    dst->rawFlag = _STYintern(sheet->rawValues, src->rawFlag);
    return !src->rawFlag || dst->rawFlag;
}

StyleSheet *STYcopy(StyleSheet *source)
{
    if (!source) return nullptr;
    StyleSheet *sheet = STYnew();
    if (!sheet) return nullptr;
    bool ok = true;
    // Only defined groups and named styles are gathered. Placeholders are left out, since
    // _STYlinkAll makes the ones the copy needs.
    std::vector<SoftStyle *> records;
    const char *key;
    intptr_t value;
    for (bool more = HASHfirst(source->groups); more && HASHnext(source->groups, &key, &value);)
        if (value) records.push_back((SoftStyle *)value);
    for (bool more = HASHfirst(source->styles); more && HASHnext(source->styles, &key, &value);)
        if (value && ((SoftStyle *)value)->name) records.push_back((SoftStyle *)value);
    for (SoftStyle *src : records) {
        // A group record has a null name, so the same call puts it back among the groups.
        SoftStyle *dst = _STYnewStyle(sheet, src->name, src->groupKey);
        if (!dst || !_STYcopyStyleValues(sheet, dst, src)) {
            ok = false;
            break;
        }
    }
    if (ok && source->sheetAttributes) {
        sheet->sheetAttributes = FALLOCstrdup(sheet->pool, source->sheetAttributes);
        if (!sheet->sheetAttributes) ERRreport(sheet->err, STY_ERR_MEMORY, "attribute buffer");
    }
    if (!ok) {
        ERRreport(sheet->err, STY_ERR_MEMORY, "style fields string");
        STYdestroy(sheet);
        return nullptr;
    }
    // The next pointers are not copied, as they lead into the source, so the chains are built
    // afresh. Zoom and display scale also stay at the 1.0 that STYnew gave them.
    _STYlinkAll(sheet);
    _STYbuildDefaults(sheet);
    return sheet;
}

// ---- Reading --------------------------------------------------------------------

struct _StyReader {
    Tokenizer *tok;
    StyleSheet *sheet;
    HashTable *names; // property names -> row + 1
    char *keyword, *text, *attrs;
    char entity[_STY_NAME_BUFFER];
    std::vector<char> value; // the value being assembled, untrimmed
    int row;                 // current property row, -1 none
    bool assembling;         // data was seen for the current property
};

static void _STYlocation(_StyReader &r, int32_t *line)
{
    // Both results are preset, so an error message has defined values even if the tokenizer fills
    // in nothing.
    r.entity[0] = 0;
    *line = 0;
    TOKgetLocation(r.tok, r.entity, nullptr, line);
}

static TokEvent _STYnextEvent(_StyReader &r)
{
    int32_t offset = 0;
    return TOKnextEvent(r.tok, r.keyword, r.text, r.attrs, &offset);
}

static const char **_STYrawField(SoftStyle *style, int row)
{
    // For a flag row the slot is a bit number and must not index raw, so flag text has a field of
    // its own.
    const StyProperty &p = STYproperties[row];
    return p.kind == PROP_FLAG ? &style->rawFlag : &style->raw[p.slot];
}

// Stores the value of the property that ends: the pieces are joined as they
// were written (data around an entity reference stays one word) and the
// whole value is trimmed once.
static void _STYfinishProperty(_StyReader &r, SoftStyle *style)
{
    // An element without data leaves its field null, so _STYapplyStyle can still take the group's
    // value for it.
    if (r.row < 0 || !r.assembling) {
        r.row = -1;
        r.assembling = false;
        return;
    }
    const StyProperty &p = STYproperties[r.row];
    char *buf = r.sheet->valueBuffer;
    const char *src = r.value.empty() ? "" : r.value.data();
    if (p.trim)
        _STYtrimInto(buf, src, STY_BUFFER);
    else {
        strncpy(buf, src, STY_BUFFER - 1);
        buf[STY_BUFFER - 1] = 0;
    }
    const char *interned = HASHput(r.sheet->rawValues, buf, 1);
    if (!interned)
        ERRreport(r.sheet->err, STY_ERR_MEMORY, p.kind == PROP_FLAG ? "boolean flag string" : "style fields string");
    else
        *_STYrawField(style, r.row) = interned;
    r.row = -1;
    r.assembling = false;
    r.value.clear();
}

static void _STYappendData(_StyReader &r, const char *data)
{
    // The stored value ends in a terminator, which is not counted here and is removed before more
    // data is added.
    size_t have = r.value.empty() ? 0 : r.value.size() - 1;
    size_t add = strlen(data);
    // With 1,000 characters held and 100 coming, 23 are taken; once 1,023 are held, further data
    // adds nothing.
    if (have + add > STY_BUFFER - 1) add = have < STY_BUFFER - 1 ? STY_BUFFER - 1 - have : 0; // values are cut at 1,023
    if (!r.value.empty()) r.value.pop_back();
    r.value.insert(r.value.end(), data, data + add);
    r.value.push_back(0);
    r.assembling = true;
}

static bool _STYisBlank(const char *s)
{
    for (; *s; s++)
        if (!(CHARclasses[(unsigned char)*s] & CHAR_SPACE) && *s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

// Reads up to the end tag of the style or group and returns true there, or false on an error or
// the end of the input. What was gathered for the current property is stored in either case.
static bool _STYreadProperties(_StyReader &r, SoftStyle *style)
{
    bool styleLevel = true;
    bool inProperty = false;
    r.row = -1;
    r.assembling = false;
    r.value.clear();
    for (;;) {
        TokEvent ev = _STYnextEvent(r);
        switch (ev) {
        case TOK_START_TAG:
        case TOK_EMPTY_TAG: {
            // A new tag also closes a property whose end tag was left out, so its value is stored
            // before the row changes.
            _STYfinishProperty(r, style);
            styleLevel = false;
            inProperty = true;
            STRmap(CHARlower, r.text);
            // The table holds row + 1 because a lookup gives 0 for a missing name: row 0 is stored
            // as 1, and an unknown name comes out as -1.
            int row = (int)HASHget(r.names, r.text) - 1;
            if (row < 0) {
                int32_t line;
                _STYlocation(r, &line);
                ERRreport(r.sheet->err, STY_ERR_PROPERTY, (const char *)r.entity, line, (const char *)r.text);
                // The element still counts as a property, so its data is skipped without a second
                // error.
                r.row = -1;
            } else {
                // The field is cleared at the start tag, so when a property is written twice the
                // later one counts, even if it has no data.
                r.row = row;
                *_STYrawField(style, row) = nullptr;
            }
            if (ev == TOK_EMPTY_TAG) {
                _STYfinishProperty(r, style);
                styleLevel = true;
                inProperty = false;
            }
            break;
        }
        case TOK_END_TAG:
            _STYfinishProperty(r, style);
            // End tags are told apart by position, not by name: one at style level ends the
            // record, any other ends a property.
            if (styleLevel) return true;
            styleLevel = true;
            inProperty = false;
            break;
        case TOK_DATA:
        case TOK_ENTITY_REF:
            if (!inProperty) {
                // White space between property elements is mere layout and is not reported.
                if (!_STYisBlank(r.text)) {
                    int32_t line;
                    _STYlocation(r, &line);
                    ERRreport(r.sheet->err, STY_ERR_DATA, (const char *)r.entity, line, (const char *)r.text);
                }
            } else if (r.row >= 0) {
                styleLevel = false;
                _STYappendData(r, r.text);
            }
            break;
        case TOK_ERROR:
        case TOK_END:
            _STYfinishProperty(r, style);
            return false;
        default:
            break;
        }
    }
}

// Trims first and cuts afterwards, so outer white space uses up no room. The room includes the
// terminator and must be at least 1, and the two buffers must not overlap.
static void _STYtrimInto(char *dst, const char *src, size_t room)
{
    while (*src == ' ' || *src == '\t' || *src == '\r' || *src == '\n' || *src == '\f' || *src == '\v') src++;
    size_t n = strlen(src);
    while (n > 0 && (src[n - 1] == ' ' || src[n - 1] == '\t' || src[n - 1] == '\r' || src[n - 1] == '\n' ||
                     src[n - 1] == '\f' || src[n - 1] == '\v'))
        n--;
    if (n > room - 1) n = room - 1;
    OSmemcpy(dst, src, n);
    dst[n] = 0;
}

// Reads the whole document into a new sheet. Running out of memory for a record or the name table
// drops the sheet and gives null, while syntax errors are reported and reading goes on.
static StyleSheet *_STYparse(Tokenizer *tok, bool plain)
{
    StyleSheet *sheet = STYnew();
    if (!sheet) return nullptr;
    _StyReader r;
    r.tok = tok;
    r.sheet = sheet;
    r.names = HASHnew(5);
    std::vector<char> kw(1024), text(1024), attrs(1024);
    r.keyword = kw.data();
    r.text = text.data();
    r.attrs = attrs.data();
    bool abandoned = !r.names;
    for (int i = 0; !abandoned && STYproperties[i].names; i++) {
        const StyProperty &p = STYproperties[i];
        for (const char *const *n = p.names; *n; n++) {
            // Texts and scripts may contain markup characters, so their elements are declared as
            // character data before the first event is read.
            if (p.kind == PROP_STRING || p.kind == PROP_SCRIPT) TOKdeclareCdata(tok, *n, 1);
            if (!HASHput(r.names, *n, i + 1)) abandoned = true;
        }
    }
    char name[STY_BUFFER];
    char group[STY_BUFFER];
    int errors = 0;
    while (!abandoned) {
        TokEvent ev = _STYnextEvent(r);
        if (ev == TOK_END) break;
        // A tokenizer that keeps failing without moving on must not hold the reader.
        if (ev == TOK_ERROR && ++errors > 1000) break;
        // Only errors in a row add up. The 1,001st ends the loop without abandoning the sheet, so
        // the styles read so far are kept.
        if (ev != TOK_ERROR) errors = 0;
        if (ev == TOK_COMMENT && plain) continue;
        if (ev != TOK_START_TAG && ev != TOK_EMPTY_TAG) continue;
        SoftStyle *style = nullptr;
        if (STRmapCompare(CHARlower, r.text, "style") == 0) {
            // A missing name becomes an empty string, not null, because _STYnewStyle would take a
            // null name with a group for a group record.
            if (!ATTRgetValue(r.attrs, "name", name, STY_BUFFER - 1, CHARupper)) name[0] = 0;
            bool hasGroup = ATTRgetValue(r.attrs, "group", group, sizeof group, CHARupper) != nullptr;
            style = _STYnewStyle(sheet, name, hasGroup ? group : nullptr);
            if (!style) abandoned = true;
        } else if (STRmapCompare(CHARlower, r.text, "group") == 0) {
            if (!ATTRgetValue(r.attrs, "name", group, sizeof group, CHARupper)) {
                // Without a name attribute the whole attribute text serves as the group name.
                STRmapCopyN(CHARupper, group, r.attrs, sizeof group - 1);
                group[sizeof group - 1] = 0;
            }
            style = _STYnewStyle(sheet, nullptr, group);
            if (!style) abandoned = true;
        } else if (STRmapCompare(CHARlower, r.text, "sheet") == 0) {
            // Only the attributes are kept. The styles inside the sheet element come up in this
            // same loop.
            sheet->sheetAttributes = FALLOCstrdup(sheet->pool, r.attrs);
            if (!sheet->sheetAttributes) ERRreport(sheet->err, STY_ERR_MEMORY, "attribute buffer");
        } else {
            int32_t line;
            _STYlocation(r, &line);
            ERRreport(sheet->err, STY_ERR_ELEMENT, (const char *)r.entity, line, (const char *)r.text);
        }
        if (style && ev == TOK_START_TAG) _STYreadProperties(r, style); // false: an error or the end, read on
    }
    // Linking waits until all records are in, as a contextual style may come before the plain
    // style that heads its chain.
    if (!abandoned) {
        _STYlinkAll(sheet);
        _STYbuildDefaults(sheet);
    }
    HASHdestroy(r.names);
    if (abandoned) {
        STYdestroy(sheet);
        return nullptr;
    }
    return sheet;
}

StyleSheet *STYload(const char *dir, const char *fileName)
{
    if (!fileName || OSfileType(fileName) != 1) {
        ERRreport(nullptr, STY_ERR_FILE, fileName ? fileName : "");
        return nullptr;
    }
    Tokenizer *tok = TOKnew(16, 1024, 1024, 0);
    if (!tok) return nullptr;
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    TOKsetOption(tok, TOK_OPT_RE_SPACE, 1);
    TOKsetOption(tok, TOK_OPT_TAB_SPACE, 1);
    // The tokenizer must leave outer white space alone, since a value can arrive in several
    // pieces; _STYfinishProperty trims the joined text.
    TOKsetOption(tok, TOK_OPT_TRIM_LEAD, 0);
    TOKsetOption(tok, TOK_OPT_TRIM_TAIL, 0);
    TOKsetSearchContext(tok, OSdataDir(), dir, nullptr);
    if (!TOKopenDocument(tok, fileName)) {
        TOKdestroy(tok);
        return nullptr;
    }
    StyleSheet *sheet = _STYparse(tok, true);
    TOKcloseEntities(tok);
    TOKdestroy(tok);
    return sheet;
}
