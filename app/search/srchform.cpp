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

bool _SRCHis(const char *name, const char *element) { return STRmapCompare(CHARlower, name, element) == 0; }

// A pair of variables and values for the template expansion.
struct _SrchVars {
    const char *const *variables;
    const char *const *values;
    int32_t n;
};

const char *_SRCHresolve(void *context, const char *name)
{
    const _SrchVars *v = (const _SrchVars *)context;
    for (int32_t i = 0; i < v->n; i++)
        if (v->variables[i] && strcmp(v->variables[i], name) == 0) return v->values[i] ? v->values[i] : "";
    return nullptr;
}

} // namespace

SearchForm *SearchForms::newForm(const char *name)
{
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

bool SearchForms::addField(SearchForm *f, const char *variable, const char *title)
{
    size_t n = strlen(title);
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

SearchForms::~SearchForms()
{
    for (int32_t i = 0; i < count; i++)
        if (forms[i]) ILISTdestroy(forms[i]->fields);
    FALLOCdestroy(pool);
    ERRdestroy(err);
}

SearchForm *SearchForms::form(int *status, int32_t index)
{
    if (index < 0 || index >= count) {
        if (status) *status = SRCH_BAD_ARGUMENT;
        return nullptr;
    }
    if (status) *status = SRCH_OK;
    return forms[index];
}

SearchForms *SearchForms::read(int *status, _SXLCONTEXT *context, const char *file, Ilist *names)
{
    int dummy;
    if (!status) status = &dummy;
    SearchForms *s = new (std::nothrow) SearchForms();
    if (!s) {
        *status = SRCH_NO_MEMORY;
        return nullptr;
    }
    s->context = context;
    s->pool = FALLOCnew();
    s->err = ERRnew("SearchForms");
    if (!s->pool || !s->err) {
        *status = SRCH_NO_MEMORY;
        return s;
    }
    // The standard form: "%s %s" of the message gives its field's title and its name.
    char title[SRCH_FORM_NAME_MAX + 1] = "Find:", name[SRCH_FORM_NAME_MAX + 1] = "Standard";
    const char *text = nullptr;
    ERRmessageText(nullptr, SRCH_STANDARD_MESSAGE, &text, nullptr);
    if (text && sscanf(text, "%63s %63s", title, name) < 2) snprintf(name, sizeof name, "Standard");
    size_t tn = strlen(title);
    if (tn > 0 && ispunct((unsigned char)title[tn - 1])) s->separator = title[tn - 1];
    SearchForm *standard = s->newForm(name);
    if (!standard || !s->addField(standard, "query", title) ||
        !(standard->query = FALLOCstrdup(s->pool, "$query"))) {
        if (standard) ILISTdestroy(standard->fields);
        *status = SRCH_NO_MEMORY;
        return s;
    }
    s->forms[s->count++] = standard;
    if (names && !ILISTappend(names, standard->name, standard)) {
        *status = SRCH_NO_MEMORY;
        return s;
    }
    if (!file || !file[0] || OSfileType(file) != 1) {
        *status = SRCH_NO_FORMS;
        return s;
    }
    Tokenizer *tok = TOKnew(KEYWORD_SIZE, TEXT_SIZE, ATTR_SIZE, 0);
    if (!tok) {
        *status = SRCH_NO_MEMORY;
        return s;
    }
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    TOKsetOption(tok, TOK_OPT_RE_SPACE, 1);
    TOKsetOption(tok, TOK_OPT_TAB_SPACE, 1);
    TOKdeclareEmpty(tok, "FIELD");
    TOKdeclareCdata(tok, "QUERY", 1);
    if (!TOKopenDocument(tok, file)) {
        TOKdestroy(tok);
        *status = SRCH_NOT_SGML;
        return s;
    }
    char *keyword = (char *)OSmalloc(KEYWORD_SIZE), *data = (char *)OSmalloc(TEXT_SIZE);
    char *attrs = (char *)OSmalloc(ATTR_SIZE);
    if (!keyword || !data || !attrs) {
        OSfree(keyword), OSfree(data), OSfree(attrs); // all three were asked for
        TOKdestroy(tok);
        *status = SRCH_NO_MEMORY;
        return s;
    }
    SearchForm *cur = nullptr; // the open form, NULL when none or dropped
    bool open = false;         // a FUNCTION is open (its form may be dropped)
    bool inQuery = false;      // directly after a QUERY start tag of the open form
    bool memory = false;
    // The open form's checks; true when it is kept.
    auto finish = [&]() {
        if (!cur) return;
        SearchForm *f = cur;
        cur = nullptr;
        if (f->fieldCount == 0) ERRreport(s->err, SRCH_ERR_NO_FIELDS, f->name);
        else if (!f->query) ERRreport(s->err, SRCH_ERR_NO_TEMPLATE, f->name);
        else {
            s->forms[s->count++] = f;
            return;
        }
        if (names) ILISTremoveData(names, f);
        ILISTdestroy(f->fields);
    };
    auto stray = [&]() {
        int32_t line = 0;
        TOKgetLocation(tok, nullptr, nullptr, &line);
        ERRreport(s->err, SRCH_ERR_STRAY, file, (int)line);
        if (cur) {
            if (names) ILISTremoveData(names, cur);
            ILISTdestroy(cur->fields);
            cur = nullptr;
        }
    };
    int32_t offset;
    for (;;) {
        TokEvent ev = TOKnextEvent(tok, keyword, data, attrs, &offset);
        if (ev == TOK_END) break;
        bool wasInQuery = inQuery;
        inQuery = false;
        if (ev == TOK_DATA) {
            if (wasInQuery) {
                inQuery = true;
                if (cur && !(cur->query = FALLOCstrdup(s->pool, data))) {
                    memory = true;
                    break;
                }
            } else {
                stray();
            }
            continue;
        }
        if (ev != TOK_START_TAG && ev != TOK_EMPTY_TAG) continue;
        if (_SRCHis(data, "function")) {
            finish();
            if (s->count >= SRCH_FORMS_MAX) break;
            char formName[SRCH_FORM_NAME_MAX + 1];
            if (!ATTRgetValue(attrs, "name", formName, sizeof formName, CHARlower) || !formName[0]) {
                int32_t line = 0;
                TOKgetLocation(tok, nullptr, nullptr, &line);
                ERRreport(s->err, SRCH_ERR_NO_NAME, (int)line, file);
                snprintf(formName, sizeof formName, "unnamed");
            }
            open = true;
            if (!(cur = s->newForm(formName)) || (names && !ILISTappend(names, cur->name, cur))) {
                memory = true;
                break;
            }
        } else if (_SRCHis(data, "field")) {
            if (!cur) continue; // outside a function, or in a dropped one
            char variable[SRCH_FORM_NAME_MAX + 1], fieldTitle[SRCH_FORM_NAME_MAX + 1];
            ATTRgetValue(attrs, "variable", variable, sizeof variable, CHARlower);
            ATTRgetValue(attrs, "title", fieldTitle, sizeof fieldTitle, CHARlower);
            if (!s->addField(cur, variable, fieldTitle)) {
                memory = true;
                break;
            }
        } else if (_SRCHis(data, "query")) {
            if (!open) stray();
            else inQuery = true; // a dropped form's query is read and ignored
        } else {
            stray();
        }
    }
    if (memory) {
        if (cur) {
            if (names) ILISTremoveData(names, cur);
            ILISTdestroy(cur->fields);
            cur = nullptr;
        }
    } else {
        finish();
    }
    OSfree(keyword), OSfree(data), OSfree(attrs);
    TOKdestroy(tok);
    *status = memory ? SRCH_NO_MEMORY : s->count > 1 ? SRCH_OK : SRCH_NO_FORMS;
    return s;
}

// ---- Texts of a filled form ---------------------------------------------------

char *SRCHbuildLabel(int32_t formIndex, const char *formName, const char *const *values, int32_t n)
{
    if (formIndex == 0) return STRdup(n > 0 && values[0] ? values[0] : "");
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
        const char *v = values[i] && values[i][0] ? values[i] : " ";
        size_t k = strlen(v);
        memcpy(p, v, k);
        p += k;
    }
    *p++ = ')';
    *p = 0;
    return label;
}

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
        if (!(out = (char *)OSmalloc(k + 1))) {
            OSfree(out);
            return nullptr;
        }
    }
    return out;
}
