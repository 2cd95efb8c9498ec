// Computed-style cascade: the style of an element from its own contextual
// style, its group, its parent and the defaults, with property values
// evaluated and dimensions scaled, kept in the stylesheet's style cache.
// Not the reading of stylesheets (sty.cpp).

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "style/scr.h"
#include "style/sty.h"

// A text a record owns after it left the cache while held.
struct _StyOwned {
    // The list starts at ComputedStyle::owned, and its blocks are freed only together with the
    // record.
    _StyOwned *next;
    // The one byte declared here pays for the terminator, so a block of sizeof(_StyOwned) + n
    // holds a text of n characters.
    char text[1];
};

// Converting a double that does not fit the integer type is undefined in C++, so the limits are
// applied before the cast. 12.9 gives 12 and -12.9 gives -12.
static int16_t _STYclamp16(double v)
{
    if (!(v == v)) return 0; // NaN
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return (int16_t)v; // truncates toward zero
}

static int16_t _STYclampInt(int64_t v)
{
    return v > 32767 ? 32767 : v < -32768 ? -32768 : (int16_t)v;
}

// Returns the record's own copy of a text, or null for a null text or when memory fails.
static const char *_STYown(ComputedStyle *style, const char *text)
{
    if (!text) return nullptr;
    size_t n = strlen(text);
    _StyOwned *o = (_StyOwned *)OSmalloc(sizeof(_StyOwned) + n);
    if (o == nullptr) {
        OSfree(o); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    OSmemcpy(o->text, text, n + 1);
    o->next = (_StyOwned *)style->owned;
    style->owned = o;
    return o->text;
}

static void _STYfreeRecord(ComputedStyle *style)
{
    for (_StyOwned *o = (_StyOwned *)style->owned; o;) {
        _StyOwned *next = o->next;
        OSfree(o);
        o = next;
    }
    OSfree(style);
}

// A held record leaves the cache: its texts become its own, as they live in
// the value table that the flush empties.
static void _STYdetach(ComputedStyle *style)
{
    for (int i = 0; STYproperties[i].names; i++) {
        const StyProperty &p = STYproperties[i];
        // Only these two kinds keep pointers in their slots; the others hold plain numbers that
        // stay good without the sheet.
        if (p.kind != PROP_STRING && p.kind != PROP_SCRIPT) continue;
        const char *t = (const char *)style->slots[p.slot];
        // A text that is still the property table's default does not live in the value table and
        // needs no copy.
        if (t && t != (const char *)p.defaultValue) style->slots[p.slot] = (intptr_t)_STYown(style, t);
    }
    style->qualifier = _STYown(style, style->qualifier);
    style->cached = false;
    // With no sheet, STYsetString copies into the record and STYsetDimension does without the
    // display scale, so neither reaches for a sheet that may be gone.
    style->sheet = nullptr;
}

// Empties the cache. Records with holds are detached and from then on belong to their holders; the
// rest are freed. The value table must still be intact, as detaching copies from it.
void _STYfreeCache(StyleSheet *sheet, bool destroying)
{
    intptr_t key, value;
    for (bool more = HASHfirstLong(sheet->cache); more && HASHnextLong(sheet->cache, &key, &value);) {
        ComputedStyle *s = (ComputedStyle *)value;
        if (s->holds > 0)
            _STYdetach(s);
        else
            _STYfreeRecord(s);
    }
    HASHclearLong(sheet->cache);
    sheet->cachedCount = 0;
}

void STYholdStyle(ComputedStyle *style)
{
    if (style) style->holds++;
}

void STYreleaseStyle(ComputedStyle *style)
{
    // A release without a matching hold is ignored.
    if (!style || style->holds <= 0) return;
    // A record still in the cache stays there at zero holds and is freed by a later flush.
    if (--style->holds == 0 && !style->cached) _STYfreeRecord(style);
}

void STYflushCache(StyleSheet *sheet)
{
    if (!sheet) return;
    // This has to come before the value table is cleared, because held records copy their texts
    // from it.
    _STYfreeCache(sheet, false);
    FALLOCclear(sheet->cachePool);
    HASHclear(sheet->values);
    // Default texts set by "#DEFAULT" are interned in the table just cleared, so the defaults must
    // be made again before the next record copies them.
    _STYbuildDefaults(sheet);
}

void STYtrimCache(StyleSheet *sheet)
{
    // The count also rises when a qualified record is refilled, so it can exceed the number of
    // records in the cache.
    if (sheet && sheet->cachedCount > STY_CACHE_LIMIT) STYflushCache(sheet);
}

// ---- Setters ------------------------------------------------------------------------

int16_t STYsetDimension(ComputedStyle *style, int slot, int32_t value)
{
    if (!style || slot < 0 || slot >= STY_SLOTS) return 0;
    double ratio = 1.0;
    int16_t points = STYpoints(style, slot);
    // Keeps the scaling that the slot already has: with 10 points and 15 device units the ratio is
    // 1.5, so setting 20 gives 30.
    if (points != 0)
        ratio = (double)STYdevice(style, slot) / points;
    else
        for (int i = 0; STYproperties[i].names; i++)
            if (STYproperties[i].slot == slot && STYproperties[i].kind != PROP_FLAG) {
                // A slot at 0 points has no ratio to keep, so the property's unit decides. Flag
                // rows are passed over because their slot is a bit number and could equal a value
                // slot.
                if (STYproperties[i].unitKind == UNIT_LENGTH) ratio = style->sheet ? style->sheet->displayScale : 1.0;
                break;
            }
    int16_t p = _STYclampInt(value);
    int16_t d = _STYclamp16(p * ratio);
    style->slots[slot] = STYpack(p, d);
    return d;
}

void STYsetKeyword(ComputedStyle *style, int slot, int letter)
{
    if (style && slot >= 0 && slot < STY_SLOTS) style->slots[slot] = (unsigned char)letter;
}

void STYsetString(ComputedStyle *style, int slot, const char *text)
{
    if (!style || slot < 0 || slot >= STY_SLOTS) return;
    const char *t = nullptr;
    // A cached record shares the sheet's interned text, which lasts until the flush. A detached
    // one gets its own copy, and earlier copies stay on its list until it is freed.
    if (text) t = style->sheet && style->cached ? HASHput(style->sheet->values, text, 1) : _STYown(style, text);
    style->slots[slot] = (intptr_t)t;
}

void STYsetStyleHook(StyleSheet *sheet, StyleHook hook, intptr_t data)
{
    if (!sheet) return;
    sheet->hook = hook;
    sheet->hookData = data;
}

void STYsetRevealedElement(StyleSheet *sheet, Eid element)
{
    // Takes effect in records made from now on, because _STYcascade looks at it only while
    // building.
    if (sheet) sheet->revealed = element;
}
void STYsetDisplayScale(StyleSheet *sheet, double scale)
{
    if (sheet) sheet->displayScale = scale;
}
void STYsetZoom(StyleSheet *sheet, double zoom)
{
    // Zoom is multiplied in when a value is stored, so existing records and the "#DEFAULT" values
    // keep the old zoom until STYflushCache.
    if (sheet) sheet->zoom = zoom;
}
double STYgetZoom(StyleSheet *sheet)
{
    return sheet ? sheet->zoom : 1.0;
}
void STYzoomBy(StyleSheet *sheet, double factor)
{
    if (sheet) sheet->zoom *= factor;
}
void STYsetIndex(StyleSheet *sheet, void *index)
{
    if (sheet) sheet->index = index;
}
void STYsetVariables(StyleSheet *sheet, void *variables)
{
    if (sheet) sheet->variables = variables;
}

// ---- Applying styles -------------------------------------------------------------

// A child takes its parent's look: the inherited slots and the column flag.
// The boundary slots (breaks, spaces, rules, texts before and after, icons,
// inline objects, scripts) stay the parent's own, also for a child without a
// style of its own, which would otherwise repeat the parent's breaks and
// generated texts around every unstyled inline element inside it.
static void _STYinherit(ComputedStyle *child, const ComputedStyle *parent)
{
    // The inherited slots are the first 15 in the slot list, so one copy takes them all. Moving a
    // slot across that border changes whether children inherit it.
    OSmemcpy(child->slots, parent->slots, sizeof(intptr_t) * STY_INHERITED_SLOTS);
    uint32_t bit = 1u << STY_FLAG_COLUMN;
    child->flags = (child->flags & ~bit) | (parent->flags & bit);
}

// The decimal number at the start of text: white space, sign, digits, point, exponent.
static double _STYnumber(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v') p++;
    const char *start = p;
    if (*p == '+' || *p == '-') p++;
    bool digits = false;
    while (*p >= '0' && *p <= '9') p++, digits = true;
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9') p++, digits = true;
    }
    if (!digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        // The exponent counts only if a digit follows, so "1.5em" is read as 1.5 and "2e3" as
        // 2000.
        const char *q = p + 1;
        if (*q == '+' || *q == '-') q++;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') q++;
            p = q;
        }
    }
    std::string n(start, (size_t)(p - start));
    return strtod(n.c_str(), nullptr);
}

// Stores one evaluated text in the form its kind needs. The text is not empty, as _STYapplyStyle
// skips empty values.
static void _STYsetValue(StyleSheet *sheet, ComputedStyle *record, const StyProperty &p, const char *text)
{
    switch (p.kind) {
    case PROP_FLAG: {
        uint32_t bit = 1u << p.slot;
        // Any other word clears the flag, so a style can switch off what it inherited.
        if (STRmapCompare(CHARlower, text, "on") == 0 || STRmapCompare(CHARlower, text, "yes") == 0 ||
            STRmapCompare(CHARlower, text, "true") == 0)
            record->flags |= bit;
        else
            record->flags &= ~bit;
        break;
    }
    case PROP_DIMENSION: {
        int op = 0;
        const char *num = text;
        // Only "+=" and "-=" are relative; "-3" is the absolute value -3.
        if (text[0] == '+' && text[1] == '=') op = 1, num = text + 2;
        else if (text[0] == '-' && text[1] == '=') op = -1, num = text + 2;
        double v = _STYnumber(num);
        double pv = v, dv = v;
        // With zoom 2 and scale 1.5, a length of "+=4" is 8 points and 12 device units, which
        // turns a slot of 10 and 15 into 18 and 27. Font sizes take the zoom but not the display
        // scale.
        if (p.unitKind == UNIT_LENGTH) pv = v * sheet->zoom, dv = v * sheet->zoom * sheet->displayScale;
        else if (p.unitKind == UNIT_FONT) pv = dv = v * sheet->zoom;
        int16_t po = _STYclamp16(pv), dO = _STYclamp16(dv);
        int16_t cp = STYpoints(record, p.slot), cd = STYdevice(record, p.slot);
        if (op == 0) cp = po, cd = dO;
        else cp = _STYclampInt((int64_t)cp + op * po), cd = _STYclampInt((int64_t)cd + op * dO);
        record->slots[p.slot] = STYpack(cp, cd);
        break;
    }
    case PROP_KEYWORD: {
        // A keyword is kept as its lower-cased first letter.
        int letter = CHARlower[(unsigned char)text[0]];
        // "on" and "off" share that letter, so for the break slots they become "t" and "f"; other
        // words with "o" keep it.
        if ((p.slot == STY_BREAK_BEFORE || p.slot == STY_BREAK_AFTER) && letter == 'o') {
            if (STRmapCompare(CHARlower, text, "on") == 0) letter = 't';
            else if (STRmapCompare(CHARlower, text, "off") == 0) letter = 'f';
        }
        record->slots[p.slot] = (unsigned char)letter;
        break;
    }
    default: {
        const char *t = HASHput(sheet->values, text, 1);
        // If interning fails, the slot keeps its inherited or default text.
        if (t) record->slots[p.slot] = (intptr_t)t;
        break;
    }
    }
}

// Lays one style over a record. The parent's slots go in first, so that own values win and
// relative dimensions add to inherited ones. A null parent leaves the record as it stands, which
// lets several styles be applied in turn.
void _STYapplyStyle(ComputedStyle *record, ComputedStyle *parent, SoftStyle *style, EtBook *book, Eid element)
{
    if (parent && parent != record) _STYinherit(record, parent);
    if (!style) return;
    StyleSheet *sheet = record->sheet;
    // A group that was named but never defined gives null here and adds nothing.
    SoftStyle *group = style->groupKey ? (SoftStyle *)HASHget(sheet->groups, style->groupKey) : nullptr;
    for (int i = 0; STYproperties[i].names; i++) {
        const StyProperty &p = STYproperties[i];
        const char *raw = p.kind == PROP_FLAG ? style->rawFlag : style->raw[p.slot];
        // The group is asked property by property, only where the style itself has no text.
        if (!raw && group) raw = p.kind == PROP_FLAG ? group->rawFlag : group->raw[p.slot];
        if (!raw) continue;
        std::string value;
        // A parenthesis marks a text to be evaluated now for this element. Script properties are
        // stored unevaluated.
        if (p.kind == PROP_SCRIPT || !strchr(raw, '('))
            value = raw;
        else {
            const char *v = SCRevaluate(book, sheet->index, sheet->variables, element, raw);
            value = v ? v : "";
        }
        // An empty result means no change, so the inherited or default value stays.
        if (value.empty()) continue;
        _STYsetValue(sheet, record, p, value.c_str());
    }
}

// Gives a record filled with defaults and entered in the cache, or null when memory fails. A
// record passed for reuse is refilled in place and keeps its holds and owned texts.
static ComputedStyle *_STYnewComputed(StyleSheet *sheet, EtBook *book, int32_t id, ComputedStyle *reuse)
{
    ComputedStyle *r = reuse;
    if (!r) {
        r = (ComputedStyle *)OSmalloc(sizeof(ComputedStyle));
        if (r == nullptr) {
            OSfree(r); // balances the failed allocation (core/os.h)
            return nullptr;
        }
        r->holds = 0;
        r->owned = nullptr;
    }
    // "#DEFAULT" reaches only plain records of real elements. Text and qualified records start
    // from the bare table and get the rest from their parent or plain record.
    const ComputedStyle *def = (id < 0 || ETisText(book, (Eid)id)) ? sheet->plainDefaults : sheet->defaults;
    OSmemcpy(r->slots, def->slots, sizeof r->slots);
    r->flags = def->flags;
    r->sheet = sheet;
    r->element = id;
    r->book = book;
    r->qualifier = nullptr;
    // The record enters the cache before its style is applied, so a property script that asks for
    // the same element finds it instead of starting the cascade over.
    if (HASHputLong(sheet->cache, id, (intptr_t)r) < 0) {
        // A reused record already belongs to the cache and must not be freed here.
        if (!reuse) OSfree(r);
        return nullptr;
    }
    r->cached = true;
    sheet->cachedCount++;
    return r;
}

// Builds the upper-case path for STYfindStyle; a context of "doc,list,p" with the suffix "first"
// gives "DOC,LIST,P,FIRST". The result lies in the sheet's shared buffer and is good only until
// the next call.
static const char *_STYupperPath(StyleSheet *sheet, EtBook *book, Eid element, const char *suffix)
{
    const char *ctx = ETgetContext(book, element);
    char *buf = sheet->pathBuffer;
    strncpy(buf, ctx ? ctx : "", STY_BUFFER - 1);
    buf[STY_BUFFER - 1] = 0;
    if (suffix) {
        size_t n = strlen(buf);
        if (n + 1 < STY_BUFFER - 1) {
            buf[n] = ',';
            // The copy ends before the last byte, which stays 0: after a path of 1,000 characters
            // at most 22 go to positions 1,001 to 1,022.
            strncpy(buf + n + 1, suffix, STY_BUFFER - n - 2);
        }
    }
    STRmap(CHARupper, buf);
    return buf;
}

// Evaluates the select text and lays the styles it names over the record. The style holding the
// select text supplies only that; its other properties are not applied.
static bool _STYapplySelect(StyleSheet *sheet, ComputedStyle *record, SoftStyle *style, EtBook *book, Eid element)
{
    if (!book || !element || !style->raw[STY_SELECT]) return false;
    const char *v = SCRevaluate(book, sheet->index, sheet->variables, element, style->raw[STY_SELECT]);
    std::string sel = v ? v : "";
    if (sel.size() > STY_BUFFER - 1) sel.resize(STY_BUFFER - 1);
    for (char &c : sel) c = (char)CHARupper[(unsigned char)c];
    // Each part up to a comma is applied before the whole. "NOTE,WARN" applies the style for
    // "NOTE", then the one for "NOTE,WARN", which may be plain "WARN"; later values win.
    for (size_t i = 0; i < sel.size(); i++)
        if (sel[i] == ',') {
            SoftStyle *s = STYfindStyle(sheet, sel.substr(0, i).c_str());
            // The caller has already inherited. Passing the parent again would overwrite what the
            // styles before this one have set.
            if (s) _STYapplyStyle(record, nullptr, s, book, element);
        }
    SoftStyle *s = STYfindStyle(sheet, sel.c_str());
    if (s) _STYapplyStyle(record, nullptr, s, book, element);
    return true;
}

// Climbs from the element to the nearest cached ancestor, then makes the missing records from the
// top down, as each needs its parent's finished record. With DOC cached, P inside LIST stacks P
// and LIST, then builds LIST and P.
static ComputedStyle *_STYcascade(StyleSheet *sheet, EtBook *book, Eid element)
{
    ComputedStyle *found = (ComputedStyle *)HASHgetLong(sheet->cache, (intptr_t)element);
    if (found) return found;
    // A cascade entered again from a property script stacks above the outer one.
    int32_t base = sheet->stackUsed, top = base;
    ComputedStyle *parent = nullptr;
    for (Eid e = element; e;) {
        if (top >= sheet->stackSize) {
            Eid *grown = (Eid *)OSrealloc(sheet->stack, sizeof(Eid) * (size_t)(sheet->stackSize + STY_STACK_STEP));
            if (!grown) {
                ERRreport(sheet->err, STY_ERR_MEMORY, "element stack");
                return nullptr;
            }
            // Growing can move the stack, so entries are reached through sheet->stack each time
            // and no pointer into it is kept.
            sheet->stack = grown;
            sheet->stackSize += STY_STACK_STEP;
        }
        sheet->stack[top++] = e;
        if (top - base > (int32_t)book->elementCount + 1) break; // a damaged parent chain
        Eid up = ETparent(book, e);
        if (!up) break;
        parent = (ComputedStyle *)HASHgetLong(sheet->cache, (intptr_t)up);
        if (parent) break;
        e = up;
    }
    // Marks the entries as taken before any script runs, so a nested cascade starts above them.
    sheet->stackUsed = top;
    ComputedStyle *record = nullptr;
    for (int32_t i = top - 1; i >= base; i--) {
        Eid e = sheet->stack[i];
        record = _STYnewComputed(sheet, book, (int32_t)e, nullptr);
        // Ancestors finished before a failure stay cached and serve the next call.
        if (!record) break;
        SoftStyle *style = STYfindStyle(sheet, _STYupperPath(sheet, book, e, nullptr));
        if (!style || !style->raw[STY_SELECT])
            _STYapplyStyle(record, parent, style, book, e);
        else {
            if (parent) _STYinherit(record, parent);
            _STYapplySelect(sheet, record, style, book, e);
        }
        // The hook runs before the children are made, so they inherit its changes, and before the
        // reveal step, which therefore has the last word.
        if (sheet->hook) sheet->hook(sheet, sheet->hookData, record);
        if (sheet->revealed && sheet->revealed == e) {
            // The hide slot is an inherited one, so this letter also passes to children whose own
            // style does not set it.
            if (!record->slots[STY_INLINE]) record->slots[STY_HIDE] = 'o';
            record->slots[STY_SCRIPT] = 0;
            record->slots[STY_ICON_TYPE] = 0;
            record->slots[STY_ICON_POSITION] = 'o';
        }
        parent = record;
    }
    sheet->stackUsed = base;
    return record;
}

ComputedStyle *STYgetStyle(StyleSheet *sheet, const char *qualifier, EtBook *book, Eid element)
{
    if (!sheet) return nullptr;
    if (!book) {
        ERRreport(sheet->err, STY_ERR_NO_BOOK);
        return nullptr;
    }
    if (element == 0 || element > book->elementCount) return nullptr;
    bool qualified = qualifier && *qualifier;
    ComputedStyle *old = nullptr;
    if (qualified) {
        // An element has one qualified record, under its negated number. Asking for another
        // qualifier refills that record.
        old = (ComputedStyle *)HASHgetLong(sheet->cache, -(intptr_t)element);
        if (old && old->qualifier && STRmapCompare(CHARupper, old->qualifier, qualifier) == 0) return old;
    }
    // The plain record is needed even when a qualified one exists, because the qualified style
    // inherits from it.
    ComputedStyle *plain = _STYcascade(sheet, book, element);
    if (!qualified || !plain) return plain;
    ComputedStyle *r = _STYnewComputed(sheet, book, -(int32_t)element, old);
    if (!r) return nullptr;
    std::string q(qualifier);
    SoftStyle *style = STYfindStyle(sheet, _STYupperPath(sheet, book, element, q.c_str()));
    r->qualifier = HASHput(sheet->values, qualifier, 1);
    _STYapplyStyle(r, plain, style, book, element);
    return r;
}

// Fills both sets of defaults, allocating them on the first call only. STYnew calls it before the
// style table exists, so "#DEFAULT" counts from the calls made after reading or copying on.
void _STYbuildDefaults(StyleSheet *sheet)
{
    if (!sheet->defaults) {
        sheet->defaults = (ComputedStyle *)FALLOCalloc(sheet->pool, sizeof(ComputedStyle), 1);
        sheet->plainDefaults = (ComputedStyle *)FALLOCalloc(sheet->pool, sizeof(ComputedStyle), 1);
        if (!sheet->defaults || !sheet->plainDefaults) {
            // A null here is how STYnew learns of the failure.
            sheet->defaults = nullptr;
            return;
        }
    }
    ComputedStyle *d = sheet->defaults;
    d->sheet = sheet;
    // Flags and slots start again from the table, so a relative "#DEFAULT" value such as "+=2"
    // does not add up over repeated flushes.
    d->flags = 0;
    for (int i = 0; STYproperties[i].names; i++) {
        const StyProperty &p = STYproperties[i];
        switch (p.kind) {
        case PROP_FLAG:
            if (p.defaultValue) d->flags |= 1u << p.slot;
            break;
        case PROP_DIMENSION:
            d->slots[p.slot] = STYpack((int16_t)p.defaultValue, (int16_t)p.defaultValue);
            break;
        default:
            d->slots[p.slot] = p.defaultValue;
            break;
        }
    }
    *sheet->plainDefaults = *d;
    d->cached = true; // defaults intern into the value table
    SoftStyle *def = sheet->styles ? STYfindStyle(sheet, "#DEFAULT") : nullptr;
    if (def) _STYapplyStyle(d, nullptr, def, nullptr, 0);
}
