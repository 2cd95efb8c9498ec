// Fuzz target for a collection's library index: the book list (books.lst),
// the per-book word counts (freqs), the element postings (elems) and the word
// positions (words.pos) written once from three small books, then damaged by
// each input's patches; the index opens or is refused, and every search
// answers within its files.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bookstore/libidx.h"
#include "bookstore/libidxw.h"
#include "core/bio.h"
#include "core/err.h"
#include "core/ibase.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

static void _libIdxFuzzQuiet(intptr_t, const char *, const char *, int) {}

struct LibIdxFuzzBase {
    std::string lib;
    FileFuzzSet set;
};

static const LibIdxFuzzBase &_libIdxFuzzBase(void)
{
    static LibIdxFuzzBase base;
    if (base.lib.empty()) {
        ERRsetLog(nullptr, nullptr);
        ERRsetCallback(nullptr, _libIdxFuzzQuiet, 0);
        std::string db = FUZZdir("libidx-fuzz");
        BOOKTESTwrite(db, "one", "<B><P>fox fox dog</><P>cat</></>");
        BOOKTESTwrite(db, "two", "<B><P>no such word here</></>");
        BOOKTESTwrite(db, "Three", "<B><S><P>a fox</></><P>fox</><P>fox fox</></>");
        base.lib = TESTjoin(db, "LIBIDX");
        const char *dbs[] = {db.c_str(), db.c_str(), db.c_str()};
        const char *books[] = {"one", "two", "Three"};
        const char *names[] = {"p#b", nullptr, "s"};
        if (!LIBIDXWbuild(base.lib.c_str(), 3, dbs, books, names)) abort();
        // Every file the writer made, in a fixed order.
        FUZZlistFiles(base.lib, &base.set.paths);
        std::sort(base.set.paths.begin(), base.set.paths.end());
        base.set.capture();
        // The sound index must open and answer, or every input would only be refused.
        LibIdx *li = LIBIDXopen(base.lib.c_str(), 0, 0);
        int32_t flags = 0;
        LibIdxResult *r = li ? LIBIDXsearch(li, "fox", LIBIDX_FREQS, &flags) : nullptr;
        if (r == nullptr || base.set.paths.size() < 3) abort();
        LibIdxWords *w = LIBIDXopenWords(li);
        if (!w) abort();
        LIBIDXcloseWords(w);
        LIBIDXfreeResult(r);
        LIBIDXclose(li);
    }
    return base;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An IBASE file held open for the whole run (closed at exit) keeps the
    // block pool all IBASE files share, which would otherwise be made and
    // freed for every input; it is the one handle left open between inputs.
    static struct Held {
        IbaseFile *f;
        ~Held() { IBASEclose(f); }
    } held = {IBASEcreate(FUZZfile("held.ibs").c_str(), 1, 1, 0)};
    static const int32_t handles = BIOopenHandleCount();
    const LibIdxFuzzBase &base = _libIdxFuzzBase();
    base.set.apply(data, size);
    LibIdx *li = LIBIDXopen(base.lib.c_str(), 0, 0);
    if (li) {
        static const char *const queries[] = {"fox", "fox or cat", "<p> cont fox", "f*", "\"fox fox\""};
        for (int which : {LIBIDX_FREQS, LIBIDX_ELEMS}) {
            const char *q = queries[(size + (size_t)which) % 5];
            int32_t flags = 0, count = -1;
            LibIdxResult *r = LIBIDXsearch(li, q, which, &flags);
            if (!r) continue;
            for (const char *book : {"one", "two", "THREE", "four"}) LIBIDXbookHitCount(li, r, 0, book, &count);
            char name[256];
            LIBIDXresetCursor(r);
            for (int k = 0; k < 16 && LIBIDXnextBook(li, r, name, &count); k++)
                if (strlen(name) >= sizeof name) abort();
            for (int k = 0; k < 16 && LIBIDXpreviousBook(li, r, name, &count); k++) {
            }
            LIBIDXfreeResult(r);
        }
        // The word positions, and the 'elems' they count in, as damaged.
        if (LibIdxWords *w = LIBIDXopenWords(li)) {
            static const char *const phrases[] = {"\"fox fox\"", "fox and dog", "\"a f*\"", "fox within 2 words of cat"};
            int32_t flags = 0;
            int32_t *counts = LIBIDXwordCounts(w, phrases[size % 4], &flags);
            for (int32_t i = 0; counts && i < w->count; i++)
                if (counts[i] < 0) abort();
            OSrelease(counts);
            LIBIDXwordBookNamed(li, w, "THREE");
            LIBIDXcloseWords(w);
        }
        char name[256];
        for (uint32_t n = 0; n < 5; n++) LIBIDXbookName(li, n, name);
        char out[LIBIDX_QUERY_MAX + 1];
        LIBIDXexpandQuery(li, "p", "fox", "one", out);
        Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
        if (names) {
            LIBIDXlistElementNames(li, names);
            ILISTdestroy(names);
        }
        LIBIDXclose(li);
    }
    if (BIOopenHandleCount() != handles) abort();
    return 0;
}
