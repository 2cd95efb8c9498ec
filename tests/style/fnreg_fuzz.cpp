// Fuzz target: random scripts evaluated with the whole library (but the file
// and environment functions) over a small book, with random element numbers,
// counts and nesting. Nothing may crash, over-read or run away.
#include <cstdint>
#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "core/err.h"
#include "style/fnreg.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

static EtBook *_book;
static ScriptEval *_eval;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!_eval) {
        ERRsetCallback(nullptr, nullptr, 0); // no listener: reports are formatted, not emitted
        ERRsetLog(nullptr, nullptr);
        std::string db = TESTscratchDir("fnregfuzz");
        BOOKTESTwrite(db, "f", "<#ROOT><DOC ID=d><SECT><P n=1>a b</><P>c</></><TABLE><TGROUP><COLSPEC COLNAME=x/>"
                               "<ROW><ENTRY COLNAME=x>e</></></></></></>");
        _book = ETopenBook(db.c_str(), "f", 0);
        _eval = SCRnew();
        for (const FnEntry *e = FNtable(); e->name; e++) {
            static const char *const skipped[] = {"FCONTENTS", "READFILE", "FILE", "ENV", "$", "RESOLVEPUBLICID"};
            bool skip = false;
            for (const char *s : skipped) skip |= strcmp(s, e->name) == 0;
            if (!skip) SCRaddFunction(_eval, e->name, e->handler);
        }
    }
    if (size < 1) return 0;
    std::string text((const char *)data + 1, size - 1);
    if (text.find("READFILE") != std::string::npos || text.find("FCONTENTS") != std::string::npos) return 0;
    _SCRsetContextValues(_book, _book, nullptr, data[0] % 16, nullptr);
    char out[SCR_RESULT_SIZE];
    _SCRevaluateText(_eval, out, sizeof out, text.c_str());
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
    return 0;
}
