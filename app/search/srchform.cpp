// The search-form file reader and the texts of a filled form.
#include "app/search/srchform.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/search/srchctl.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/ilist.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tok.h"

namespace {

// The tokenizer's buffers for a form file.
enum { KEYWORD_SIZE = 256, TEXT_SIZE = 1024, ATTR_SIZE = 256 };

// Tag names pass through the CHARlower map, so FUNCTION and Function both match "function";
// callers give the element in lower case.
bool _SRCHis(const char *name, const char *element) { return STRmapCompare(CHARlower, name, element) == 0; }

// A pair of variables and values for the template expansion.
struct _SrchVars {
    // Parallel arrays of n entries: variables[i] belongs to values[i], and either entry may be
    // NULL.
    const char *const *variables;
    const char *const *values;
    int32_t n;
};

// Tells a known variable without a value from an unknown one: the first gives "", the second NULL.
// SRCHexpandTemplate depends on this, as #NAME becomes "()" for an empty value but vanishes for an
// unknown name. The comparison is case-sensitive, and the first of two equal names wins.
const char *_SRCHresolve(void *context, const char *name)
{
    const _SrchVars *v = (const _SrchVars *)context;
    for (int32_t i = 0; i < v->n; i++)
        if (v->variables[i] && strcmp(v->variables[i], name) == 0) return v->values[i] ? v->values[i] : "";
    return nullptr;
}

} // namespace

// Makes a form that is not yet in forms[], so until it is stored there the caller must destroy its
// field list on failure. The record and the name belong to the pool, but the list does not.
SearchForm *SearchForms::newForm(const char *name)
{
    // The block must come zeroed: fieldCount is counted up from here and _finishForm takes a NULL
    // query as "no template", yet neither is set below.
    SearchForm *f = (SearchForm *)FALLOCalloc(pool, sizeof(SearchForm), 1);
    if (!f) return nullptr;
    f->name = FALLOCstrdup(pool, name);
    f->fields = ILISTnew(0, 1, nullptr, nullptr);
    if (!f->name || !f->fields) {
        ILISTdestroy(f->fields);
        return nullptr;
    }
    return f;
}

// Makes sure the title ends in the separator, so "Author" is stored as "Author:" while "Author:"
// stays as it is and an empty title becomes ":". The count rises only after the append, so a
// failed field is not counted.
bool SearchForms::addField(SearchForm *f, const char *variable, const char *title)
{
    size_t n = strlen(title);
    // Two bytes beyond the text: one for a separator that may be added, one for the terminating
    // zero.
    char *t = (char *)FALLOCalloc(pool, n + 2, 0);
    if (!t) return false;
    memcpy(t, title, n + 1);
    if (n == 0 || t[n - 1] != separator) {
        t[n] = separator;
        t[n + 1] = 0;
    }
    if (!ILISTappend(f->fields, variable, t)) return false;
    f->fieldCount++;
    return true;
}

// The field lists go first, because the form records that point to them lie in the pool. Forms
// that were dropped while reading had their lists destroyed then and are not in forms[].
SearchForms::~SearchForms()
{
    for (int32_t i = 0; i < count; i++)
        if (forms[i]) ILISTdestroy(forms[i]->fields);
    FALLOCdestroy(pool);
    ERRdestroy(err);
}

// The returned form still belongs to this object and dies with it; the caller must not free it.
SearchForm *SearchForms::form(int *status, int32_t index)
{
    if (index < 0 || index >= count) {
        if (status) *status = SRCH_BAD_ARGUMENT;
        return nullptr;
    }
    if (status) *status = SRCH_OK;
    return forms[index];
}

// The reading of one form file: the tokenizer, its buffers and the form
// being read.
struct SearchForms::_Reader {
    // Owned by _readFile, which destroys it on each way out once it was made.
    Tokenizer *tok = nullptr;
    const char *file = nullptr;
    // The caller's list, possibly NULL. A form enters it when its FUNCTION opens and must leave it
    // again if the form is dropped.
    Ilist *names = nullptr;
    // Buffers that TOKnextEvent fills anew, so a text that must outlast the event has to be copied
    // into the pool.
    char *keyword = nullptr, *data = nullptr, *attrs = nullptr;
    SearchForm *cur = nullptr; // the open form, NULL when none or dropped
    bool open = false;         // a FUNCTION is open (its form may be dropped)
    bool inQuery = false;      // directly after a QUERY start tag of the open form
};

// Returns the object even when the status is an error, so the caller must delete it in those cases
// too. After SRCH_NO_FORMS or SRCH_NOT_SGML the standard form is there and usable, since it is
// added before the file is looked at.
SearchForms *SearchForms::read(int *status, _SXLCONTEXT *context, const char *file, Ilist *names)
{
    int dummy;
    // Lets the code below write the status without testing the pointer each time.
    if (!status) status = &dummy;
    SearchForms *s = new (std::nothrow) SearchForms();
    if (!s) {
        *status = SRCH_NO_MEMORY;
        return nullptr;
    }
    s->context = context;
    s->pool = FALLOCnew();
    s->err = ERRnew("SearchForms");
    if (!s->pool || !s->err || !s->_addStandardForm(names)) {
        *status = SRCH_NO_MEMORY;
        return s;
    }
    if (!file || !file[0] || OSfileType(file) != 1) {
        *status = SRCH_NO_FORMS;
        return s;
    }
    *status = s->_readFile(file, names);
    return s;
}

// Must run before the file is read: it takes index 0 and sets the separator that addField puts on
// the titles of all later forms.
bool SearchForms::_addStandardForm(Ilist *names)
{
    // The standard form: "%s %s" of the message gives its field's title and its name.
    char title[SRCH_FORM_NAME_MAX + 1] = "Find:", name[SRCH_FORM_NAME_MAX + 1] = "Standard";
    const char *text = nullptr;
    ERRmessageText(nullptr, SRCH_STANDARD_MESSAGE, &text, nullptr);
    // The widths of 63 match SRCH_FORM_NAME_MAX and leave room for the zero. "Find: Standard"
    // gives title "Find:" and name "Standard"; a message of one word replaces the title alone, and
    // an empty one leaves both defaults.
    if (text && sscanf(text, "%63s %63s", title, name) < 2) snprintf(name, sizeof name, "Standard");
    size_t tn = strlen(title);
    // Has to come before addField, which compares the title's end with the separator. A title
    // "Find>" makes '>' the separator and is not extended; a title "Find" keeps ':' and becomes
    // "Find:".
    if (tn > 0 && ispunct((unsigned char)title[tn - 1])) separator = title[tn - 1];
    SearchForm *standard = newForm(name);
    // The only field has the variable "query" and the template is "$query", so expanding this form
    // gives back just what the user typed.
    if (!standard || !addField(standard, "query", title) || !(standard->query = FALLOCstrdup(pool, "$query"))) {
        // The form is not in forms[] yet, so the destructor would not reach its list.
        if (standard) ILISTdestroy(standard->fields);
        return false;
    }
    forms[count++] = standard;
    // The form is already counted here, so if the append fails the destructor still frees its
    // list.
    return !names || ILISTappend(names, standard->name, standard);
}

// Runs the tokenizer over the file and settles the last form, which no further FUNCTION tag
// closes. All memory failures meet in one flag, so that there is a single place for the clean-up.
int SearchForms::_readFile(const char *file, Ilist *names)
{
    _Reader r;
    r.file = file;
    r.names = names;
    r.tok = TOKnew(KEYWORD_SIZE, TEXT_SIZE, ATTR_SIZE, 0);
    if (!r.tok) return SRCH_NO_MEMORY;
    TOKsetOption(r.tok, TOK_OPT_PATH, 0);
    TOKsetOption(r.tok, TOK_OPT_RE_SPACE, 1);
    TOKsetOption(r.tok, TOK_OPT_TAB_SPACE, 1);
    // FIELD has no content and needs no end tag, while the content of QUERY is character data, so
    // a template is not read as markup.
    TOKdeclareEmpty(r.tok, "FIELD");
    TOKdeclareCdata(r.tok, "QUERY", 1);
    if (!TOKopenDocument(r.tok, file)) {
        TOKdestroy(r.tok);
        return SRCH_NOT_SGML;
    }
    r.keyword = (char *)OSmalloc(KEYWORD_SIZE);
    r.data = (char *)OSmalloc(TEXT_SIZE);
    r.attrs = (char *)OSmalloc(ATTR_SIZE);
    // The order of the tests matters: _readForms runs only when all three buffers exist.
    bool memory = !r.keyword || !r.data || !r.attrs || !_readForms(r);
    // After a memory failure the open form may be half built, so it is dropped without a report;
    // otherwise it gets the same checks as the forms before it.
    if (memory)
        _dropForm(r);
    else
        _finishForm(r);
    OSfree(r.keyword); // also when only some were given
    OSfree(r.data);
    OSfree(r.attrs);
    TOKdestroy(r.tok);
    // The standard form always counts as one, so only a count above 1 means that the file gave a
    // form.
    return memory ? SRCH_NO_MEMORY : count > 1 ? SRCH_OK : SRCH_NO_FORMS;
}

// Each event either extends the open form, opens the next one or counts as stray. A form is
// committed when the following FUNCTION begins or, by _readFile, at the end of the document.
// Returns false only when memory runs out; faults in the markup are reported and reading goes on.
bool SearchForms::_readForms(_Reader &r)
{
    int32_t offset;
    for (;;) {
        TokEvent ev = TOKnextEvent(r.tok, r.keyword, r.data, r.attrs, &offset);
        if (ev == TOK_END) break;
        // The flag is cleared for each event and set again only by a QUERY tag or by data
        // following it, so text counts as a template only with nothing but data since the tag.
        bool wasInQuery = r.inQuery;
        r.inQuery = false;
        if (ev == TOK_DATA) {
            if (wasInQuery) {
                r.inQuery = true;
                // A dropped form has no record, so its query text is passed over without a report.
                if (r.cur && !(r.cur->query = FALLOCstrdup(pool, r.data))) return false;
            } else {
                _strayMarkup(r);
            }
            continue;
        }
        // End tags are skipped here, so a form stays open until the next FUNCTION or the end of
        // the document.
        if (ev != TOK_START_TAG && ev != TOK_EMPTY_TAG) continue;
        if (_SRCHis(r.data, "function")) {
            // The previous form must be settled first, because only then does count tell whether
            // another slot is free.
            _finishForm(r);
            // Reading stops quietly at 48 forms, the standard one included. This test is what
            // keeps the store in _finishForm within forms[].
            if (count >= SRCH_FORMS_MAX) break;
            if (!_openForm(r)) return false;
        } else if (_SRCHis(r.data, "field")) {
            if (!r.cur) continue; // outside a function, or in a dropped one
            char variable[SRCH_FORM_NAME_MAX + 1], fieldTitle[SRCH_FORM_NAME_MAX + 1];
            ATTRgetValue(r.attrs, "variable", variable, sizeof variable, CHARlower);
            ATTRgetValue(r.attrs, "title", fieldTitle, sizeof fieldTitle, CHARlower);
            if (!addField(r.cur, variable, fieldTitle)) return false;
        } else if (_SRCHis(r.data, "query")) {
            if (!r.open) _strayMarkup(r);
            else r.inQuery = true; // a dropped form's query is read and ignored
        } else {
            _strayMarkup(r);
        }
    }
    return true;
}

// A missing or empty name is reported but does not cost the form, which goes on as "unnamed". If
// the append to the names fails, r.cur is already set, so _dropForm can destroy the new form's
// list.
bool SearchForms::_openForm(_Reader &r)
{
    char formName[SRCH_FORM_NAME_MAX + 1];
    if (!ATTRgetValue(r.attrs, "name", formName, sizeof formName, CHARlower) || !formName[0]) {
        int32_t line = 0;
        TOKgetLocation(r.tok, nullptr, nullptr, &line);
        ERRreport(err, SRCH_ERR_NO_NAME, (int)line, r.file);
        snprintf(formName, sizeof formName, "unnamed");
    }
    r.open = true;
    return (r.cur = newForm(formName)) && (!r.names || ILISTappend(r.names, r.cur->name, r.cur));
}

// Moves the open form into forms[] if it has a field and a query, else reports the first thing
// lacking and undoes its entry in the names. That keeps names and forms[] in the same order.
// Without an open form it does nothing, so calling it again is harmless.
void SearchForms::_finishForm(_Reader &r)
{
    if (!r.cur) return;
    SearchForm *f = r.cur;
    r.cur = nullptr;
    if (f->fieldCount == 0) ERRreport(err, SRCH_ERR_NO_FIELDS, f->name);
    else if (!f->query) ERRreport(err, SRCH_ERR_NO_TEMPLATE, f->name);
    else {
        forms[count++] = f;
        return;
    }
    if (r.names) ILISTremoveData(r.names, f);
    ILISTdestroy(f->fields);
}

// Undoes the names entry and the field list without a report. The record and its texts stay in the
// pool until the object is destroyed. r.open is left set, so the rest of a dropped function is
// still known to be inside one.
void SearchForms::_dropForm(_Reader &r)
{
    if (!r.cur) return;
    if (r.names) ILISTremoveData(r.names, r.cur);
    ILISTdestroy(r.cur->fields);
    r.cur = nullptr;
}

void SearchForms::_strayMarkup(_Reader &r)
{
    int32_t line = 0;
    TOKgetLocation(r.tok, nullptr, nullptr, &line);
    ERRreport(err, SRCH_ERR_STRAY, r.file, (int)line);
    _dropForm(r);
}

// ---- Texts of a filled form ---------------------------------------------------

char *SRCHbuildLabel(int32_t formIndex, const char *formName, const char *const *values, int32_t n)
{
    // The standard form's label is the bare value, without name or parentheses; a missing value
    // gives "".
    if (formIndex == 0) return STRdup(n > 0 && values[0] ? values[0] : "");
    // Three bytes for the two parentheses and the zero, then each value with one for its comma.
    // "Find" with "a" and "" counts 4 + 3 + 2 + 2 = 11, and "Find(a, )" needs 10, as the first
    // value has no comma.
    size_t size = strlen(formName ? formName : "") + 3;
    for (int32_t i = 0; i < n; i++) size += (values[i] && values[i][0] ? strlen(values[i]) : 1) + 1;
    char *label = (char *)OSmalloc(size);
    if (!label) {
        OSfree(label);
        return nullptr;
    }
    char *p = label;
    p += snprintf(p, size, "%s(", formName ? formName : "");
    for (int32_t i = 0; i < n; i++) {
        if (i > 0) *p++ = ',';
        // The space keeps the place of an empty value: SRCHlabelPieces merges runs of commas, so
        // "a,,b" would come back as two pieces, but "a, ,b" comes back as three.
        const char *v = values[i] && values[i][0] ? values[i] : " ";
        size_t k = strlen(v);
        memcpy(p, v, k);
        p += k;
    }
    *p++ = ')';
    *p = 0;
    return label;
}

// For "Find(a,,b)" the text after the parenthesis is "a,,b)", cut to four characters; the pieces
// are "a" and "b" and the result is 2. Pieces beyond max are left out. A label without "(" gives
// 0. After -1 no piece is left for the caller to free.
int32_t SRCHlabelPieces(const char *label, bool standard, char **pieces, int32_t max)
{
    if (!label || max <= 0) return 0;
    if (standard) {
        pieces[0] = STRdup(label);
        return pieces[0] ? 1 : -1;
    }
    const char *open = strchr(label, '(');
    if (!open) return 0;
    const char *start = open + 1;
    size_t len = strlen(start);
    if (len > 0) len--; // the closing parenthesis
    int32_t count = 0;
    size_t i = 0;
    while (i < len && count < max) {
        size_t j = i;
        while (j < len && start[j] != ',') j++;
        // The piece is empty only when the text starts with a comma, as later runs are skipped
        // whole below.
        if (j > i) {
            char *piece = (char *)OSmalloc(j - i + 1);
            if (!piece) {
                OSfree(piece);
                while (count > 0) OSfree(pieces[--count]);
                return -1;
            }
            memcpy(piece, start + i, j - i);
            piece[j - i] = 0;
            pieces[count++] = piece;
        }
        i = j;
        while (i < len && start[i] == ',') i++;
    }
    return count;
}

// With a = cat and b = dog, "$a #b" becomes "cat (dog)": the first pass counts 9, 10 bytes are
// allocated, and the second pass fills them. Both passes take the same path, and only the writes
// depend on out, so every k++ must stay outside those tests or the block would not fit.
char *SRCHexpandTemplate(const char *query, const char *const *variables, const char *const *values,
                         int32_t n)
{
    // The rules of the core's variable expansion, but whole: the core cuts
    // each value to 251 characters, which would run another query than the
    // form holds. Two passes: the length, then the text.
    if (!query) query = "";
    _SrchVars v = {variables, values, n};
    char *out = nullptr;
    for (int pass = 0; pass < 2; pass++) {
        size_t k = 0;
        for (const char *p = query; *p;) {
            if (*p == '\\') {
                // A backslash at the very end has nothing to keep and ends the text.
                if (!p[1]) break;
                if (out) out[k] = p[1];
                k++;
                p += 2;
                continue;
            }
            if (*p != '$' && *p != '#') {
                if (out) out[k] = *p;
                k++;
                p++;
                continue;
            }
            bool hash = *p == '#';
            const char *q = p + 1, *nameStart, *nameEnd;
            // Only $ has the form with parentheses, which allows names with characters other than
            // letters and digits. Without a closing one, the name runs to the end of the query.
            if (!hash && *q == '(') {
                nameStart = ++q;
                while (*q && *q != ')') q++;
                nameEnd = q;
                if (*q == ')') q++;
            } else {
                nameStart = q;
                while (*q && (CHARclasses[(unsigned char)*q] & (CHAR_UPPER | CHAR_LOWER | CHAR_DIGIT))) q++;
                nameEnd = q;
            }
            // Moves past the reference before the name is looked up, so an unknown or too long
            // name leaves nothing in the text and the loop still advances.
            p = q;
            char name[SRCH_FORM_NAME_MAX + 1];
            size_t nl = (size_t)(nameEnd - nameStart);
            if (nl > SRCH_FORM_NAME_MAX) continue; // no variable has so long a name
            memcpy(name, nameStart, nl);
            name[nl] = 0;
            const char *value = _SRCHresolve(&v, name);
            if (!value) continue;
            size_t vl = strlen(value);
            if (hash) {
                if (out) out[k] = '(';
                k++;
            }
            if (out) memcpy(out + k, value, vl);
            k += vl;
            if (hash) {
                if (out) out[k] = ')';
                k++;
            }
        }
        if (out) {
            out[k] = 0;
            break;
        }
        // Reached only after the first pass, when k is the full length; setting out turns the next
        // pass into the writing one.
        if (!(out = (char *)OSmalloc(k + 1))) {
            OSfree(out);
            return nullptr;
        }
    }
    return out;
}
