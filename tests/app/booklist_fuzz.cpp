// Fuzz target of a collection's BOOKLIST.TXT: any list gives its books, each
// with bounded texts, or a status; never a crash or a read past a buffer.
// The collection holds two real books, so names in the seeds are found.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/collection/booklist.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/filefuzz.h"

static int _check(void *data, const BklBook *b)
{
    if (!b->title || !b->name || !b->database || !b->path || !b->edition) abort();
    if (strlen(b->name) >= BKL_NAME_SIZE || strlen(b->edition) >= BKL_NAME_SIZE) abort();
    (*(int *)data)++;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Err *err = nullptr;
    static std::string coll;
    if (!err) {
        ERRsetCallback(nullptr, nullptr, 0);
        ERRsetLog(nullptr, nullptr);
        err = ERRnew("Coll");
        coll = TESTjoin(FUZZdir("booklist"), "coll");
        OSmakeDirs(coll.c_str());
        if (!BOOKTESTwrite(coll, "guide", "<R><P>a</></>") || !BOOKTESTwrite(coll, "sample", "<R><P>b</></>")) abort();
    }
    if (!FUZZwrite(TESTjoin(coll, "BOOKLIST.TXT"), std::string((const char *)data, size))) return 0;
    int books = 0;
    int st = BKLread(coll.c_str(), _check, &books, err);
    if (st != 0 && st != BKL_STATUS_MEMORY) abort();
    return 0;
}
