// Search forms: the definitions of a book's search-form file (named forms of
// labelled fields and a query template), read with the SGML tokenizer, and
// the texts a filled form gives: its readable label, the label taken apart
// again, and the query expanded from the template. The dialog that shows the
// forms is the window side's (dlogform.h).
#pragma once

#include <cstdint>

struct _SXLCONTEXT;
struct Ilist;
struct Falloc;
struct Err;

enum {
    SRCH_FORMS_MAX = 48,       // forms, the standard form included
    SRCH_FORM_NAME_MAX = 63,   // characters of a field's variable and title
    SRCH_QUERY_MAX = 1023,     // characters of a query a form may run
    SRCH_STANDARD_MESSAGE = 1003 // "Find: Standard": the standard field's title and form name
};

// The reader's own status beside the controller's (srchctl.h: SRCH_OK,
// SRCH_BAD_ARGUMENT, SRCH_NO_MEMORY, SRCH_NO_FORMS); it has the number of
// SRCH_NO_DIALOG_MADE, as the dialogs pass it on.
enum { SRCH_NOT_SGML = 1 }; // the form file is no SGML document

// Reports of the form reader (arguments in brackets).
enum {
    SRCH_ERR_NO_TEMPLATE = 2303, // a form with fields but no query [form name]
    SRCH_ERR_NO_FIELDS = 2304,   // a form without fields [form name]
    SRCH_ERR_NO_NAME = 2305,     // a FUNCTION without a name [line, file]
    SRCH_ERR_STRAY = 4170        // markup that does not belong in a form file [file, line]
};

// One form: its fields are an Ilist of items named by the variable, with
// the title (a text of the pool) as data.
struct SearchForm {
    const char *name;
    const char *query; // the template, NULL until a QUERY gave one
    Ilist *fields;
    int32_t fieldCount;
};

// Invariants: forms[0] is the standard form; forms[0 .. count - 1] passed
// their checks; every text lives in `pool`.
class SearchForms {
public:
    _SXLCONTEXT *context = nullptr;
    Falloc *pool = nullptr;
    Err *err = nullptr;
    char separator = ':';
    SearchForm *forms[SRCH_FORMS_MAX] = {};
    int32_t count = 0;

    // Reads the file; names (may be NULL) receives the form names in form
    // order, the form record as data. Status SRCH_OK; SRCH_NO_FORMS without a
    // file or without a form besides the standard one; SRCH_NOT_SGML when the
    // file is no SGML document; SRCH_NO_MEMORY when memory runs out. NULL only
    // without memory for the object.
    static SearchForms *read(int *status, _SXLCONTEXT *context, const char *file, Ilist *names);
    // The form of the index; NULL with status SRCH_BAD_ARGUMENT outside 0 .. count - 1.
    SearchForm *form(int *status, int32_t index);
    ~SearchForms();

private:
    SearchForms() = default;
    SearchForm *newForm(const char *name);
    bool addField(SearchForm *f, const char *variable, const char *title);

    // The stages of read; false (or SRCH_NO_MEMORY) when memory runs out.
    struct _Reader;
    bool _addStandardForm(Ilist *names);
    int _readFile(const char *file, Ilist *names); // a status of read
    bool _readForms(_Reader &r);                    // the markup up to the end
    bool _openForm(_Reader &r);                     // a FUNCTION start tag
    void _finishForm(_Reader &r);                   // keeps the open form or drops it with its report
    void _dropForm(_Reader &r);
    void _strayMarkup(_Reader &r);                  // reports it and drops the open form
};

// The label of a filled form: the value for the standard form (index 0),
// else name(v1,v2,...) with an empty value as one space. Whole (no length
// bound); a heap block (OSfree), NULL without memory.
char *SRCHbuildLabel(int32_t formIndex, const char *formName, const char *const *values, int32_t n);
// The field values of a label: the whole label for the standard form; else
// the text after the first "(" without its last character, split at commas
// (runs of commas count as one). At most max pieces, each a heap block the
// caller frees (OSfree); their number, -1 without memory.
int32_t SRCHlabelPieces(const char *label, bool standard, char **pieces, int32_t max);
// The template with $NAME, $(NAME) and #NAME replaced by the values of the
// variables (#NAME in parentheses), backslashes keeping the next character,
// unknown names vanishing. A heap block (OSfree) holding the whole query;
// NULL without memory.
char *SRCHexpandTemplate(const char *query, const char *const *variables, const char *const *values,
                         int32_t n);
