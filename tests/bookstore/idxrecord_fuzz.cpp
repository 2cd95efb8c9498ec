// Fuzz target of the index reader: the input becomes the posting record of
// one word (and of the elements holding it) and the whole of VOCAB.DAT; lookups, wildcards, searches of a
// record near given words, holding walks and vocabulary seeks must end in hits or numbered errors, never in a crash or over-read.
#include <cstdint>
#include <cstdio>
#include <string>

#include "bookstore/idx.h"
#include "core/err.h"
#include "core/ibase.h"
#include "core/os.h"
#include "core/path.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string dir;
    if (dir.empty()) {
        dir = FUZZdir("idxrecord-fuzz");
        ERRsetCallback(nullptr, nullptr, 0); // no listener: reports are formatted, not emitted
        ERRsetLog(nullptr, nullptr);
    }
    if (size > 4096) return 0;
    // An IBASE file held open for the whole run (closed at exit) keeps the
    // block pool all IBASE files share, which would otherwise be made and
    // freed for every input.
    static struct Held {
        IbaseFile *f;
        ~Held() { IBASEclose(f); }
    } held = {IBASEcreate(FUZZfile("held.ibs").c_str(), 1, 1, 0)};
    std::string bytes((const char *)data, size);
    size_t cut = size ? (uint8_t)bytes[0] % (size + 1) : 0;
    char path[1024];
    PATHformat(path, PATH_INDEX_DAT, dir.c_str());
    IbaseFile *f = IBASEcreate(path, 1, 10, 0);
    if (!f) return 0;
    IBASEput(f, "\x01w", 2, bytes.data(), (int32_t)bytes.size(), 0, 0);
    IBASEput(f, "\x01wa", 3, bytes.data() + cut, (int32_t)(size - cut), 0, 0);
    IBASEput(f, "\x04WRAP", 5, bytes.data() + cut, (int32_t)(size - cut), 0, 0);
    IBASEput(f, "\x0bw", 2, bytes.data(), (int32_t)cut, 0, 0);
    IBASEput(f, "\x0dt\0w", 4, bytes.data() + cut, (int32_t)(size - cut), 0, 0);
    IBASEput(f, "\x03e", 2, bytes.data(), (int32_t)size, 0, 0);
    IBASEclose(f);
    FUZZwrite(TESTjoin(dir, "VOCAB.DAT"), std::string("\x01w\0" "2\n\x01wa\0" "1\n", 10) + bytes.substr(cut));
    Index *index = IDXopen(nullptr, dir.c_str(), 0, nullptr);
    if (!index) return 0;
    Hit **pages = nullptr;
    int32_t n = IDXlookup(index, 1, "w", &pages, false);
    if (n > 0) HITfreePages(pages, n);
    n = IDXwildcardPostings(index, 1, "w*", &pages);
    if (n > 0) HITfreePages(pages, n);
    n = IDXreadHolders(index, "t", "w", &pages);
    if (n > 0) HITfreePages(pages, n);
    // the record searched near a few words (in order, and out of order)
    Hit **near = HITnewPages(4);
    if (near) {
        for (int k = 0; k < 4; k++)
            HITat(near, k) = Hit{0, (int32_t)(size > (size_t)k ? (uint8_t)bytes[k] * (k + 1) * 97 : k), 1};
        n = IDXreadPostingsNear(index, "w", near, 4, 1, 1, true, &pages);
        if (n > 0) HITfreePages(pages, n);
        n = IDXreadPostingsNear(index, "wa", near, 4, 0, 2, false, &pages);
        if (n > 0) HITfreePages(pages, n);
        HITfreePages(near, 4);
    }
    // elements holding words read from their records, undecoded
    n = IDXreadHoldingWords(index, 3, "e", "wa", nullptr, false, &pages);
    if (n > 0) HITfreePages(pages, n);
    for (bool notAlso : {false, true}) {
        n = IDXreadHoldingWords(index, 3, "e", "wa", "wa", notAlso, &pages);
        if (n > 0) HITfreePages(pages, n);
    }
    char text[IDX_VOCAB_TEXT_MAX + 1];
    if (IDXseekVocab(index, 1, "") == 0)
        for (int i = 0; i < 50 && IDXnextVocab(index, text, nullptr); i++) {}
    IDXseekVocab(index, 1, bytes.substr(0, cut).c_str());
    IDXclose(index);
    return 0;
}
