// Fuzz target of the tokenizer: any bytes as a document must give a finite
// stream of events ending in TOK_END, with bounded entity expansion.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/err.h"
#include "sgml/tok.h"
#include "tests/support/filefuzz.h"

static void _quiet(intptr_t, const char *, const char *, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = false;
    if (!once) {
        ERRsetLog(nullptr, nullptr);
        once = true;
    }
    // Half the inputs have their reports built with the context lines (which
    // read the input around the error); the others skip that work.
    ERRsetCallback(nullptr, size && (data[0] & 2) ? _quiet : nullptr, 0);
    static const std::string file = FUZZfile("sgml_tok_fuzz_input.sgm");
    const char *path = file.c_str();
    if (!FUZZwrite(file, std::string((const char *)data, size))) return 0;
    Tokenizer *tok = TOKnew(64, 128, 256, 0);
    if (!tok) return 0;
    TOKsetLimits(tok, 16, 20000);
    if (size && (data[0] & 1)) TOKsetOption(tok, TOK_OPT_PATH, 0);
    if (size > 1 && (data[1] & 1)) TOKsetExpand(tok, TOKR_NDATA, 0);
    if (size > 1 && (data[1] & 2)) TOKdeclareCdata(tok, "s", data[1] & 4);
    if (TOKopenDocument(tok, path)) {
        char b1[64], b2[128], b3[256];
        int32_t offset;
        // Every event consumes input or entity text, so the count is bounded.
        int64_t bound = 200 * (int64_t)size + 40000 + 4 * 20000;
        int64_t n = 0;
        while (TOKnextEvent(tok, b1, b2, b3, &offset) != TOK_END)
            if (++n > bound) abort();
        TOKcloseEntities(tok);
    }
    TOKdestroy(tok);
    return 0;
}
