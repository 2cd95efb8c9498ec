// Fuzz target of search-form files: any file gives forms that passed their
// checks (the standard one first), with their fields and templates, or a
// status; each form's label and template then expand without a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/search/srchform.h"
#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/support/filefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, nullptr, 0);
    ERRsetLog(nullptr, nullptr);
    static const std::string path = FUZZfile("forms.qrs");
    if (!FUZZwrite(path, std::string((const char *)data, size))) return 0;
    Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
    int status = -1;
    SearchForms *forms = SearchForms::read(&status, nullptr, path.c_str(), names);
    if (forms) {
        if (forms->count < 1 || forms->count > SRCH_FORMS_MAX) abort();
        for (int32_t i = 0; i < forms->count; i++) {
            int st = 0;
            SearchForm *f = forms->form(&st, i);
            if (!f || !f->name) abort();
            const char *values[] = {"a", "", "b,c"};
            char *label = SRCHbuildLabel(i, f->name, values, 3);
            char *pieces[8];
            int32_t n = label ? SRCHlabelPieces(label, i == 0, pieces, 8) : 0;
            for (int32_t k = 0; k < n; k++) OSfree(pieces[k]);
            OSfree(label);
            const char *vars[] = {"a", "name"};
            char *q = f->query ? SRCHexpandTemplate(f->query, vars, values, 2) : nullptr;
            OSfree(q);
        }
        delete forms;
    }
    ILISTdestroy(names);
    return 0;
}
