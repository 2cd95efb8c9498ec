// Damaged IBASE files: any bytes given to the reader end in a result or a
// numbered error, never a crash, an over-read, a hang or a huge allocation.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "core/err.h"
#include "core/ibase.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

static void _probe(IbaseFile *f, const void *key, int32_t length)
{
    void *data = nullptr;
    uint32_t outLength = 0, outOffset = 0;
    if (IBASEget(f, key, length, &data, &outLength, &outOffset) > 0) OSfree(data);
    Ilist *list = ILISTnew(0, 1, nullptr, nullptr);
    if (list && IBASEgetChunks(f, key, length, list, nullptr, nullptr) > 0) {
        for (int i = 1; i <= ILISTcount(list); i++) {
            IbaseChunk *c = (IbaseChunk *)ILISTdataAt(list, i);
            OSfree(c->data);
            OSfree(c);
        }
    }
    ILISTdestroy(list);
    IBASElookup(f, key, length, nullptr, nullptr, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, nullptr, 0); // no listener: reports are formatted, not emitted
    ERRsetLog(nullptr, nullptr);
    static std::string path = FUZZfile("ibase_fuzz.tmp");
    // An IBASE file held open for the whole run (closed at exit) keeps the
    // block pool all IBASE files share, which would otherwise be made and
    // freed for every input.
    static struct Held {
        IbaseFile *f;
        ~Held() { IBASEclose(f); }
    } held = {IBASEcreate(FUZZfile("held.ibs").c_str(), 1, 1, 0)};
    int fd = OSopen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return 0;
    bool whole = !size || OSwrite(fd, data, size) == (int64_t)size;
    OSclose(fd);
    if (!whole) return 0;
    {
        IbaseFile *f = IBASEopen(path.c_str(), 1);
        if (!f) f = IBASEopenUnchecked(path.c_str());
        if (!f) return 0;
        // The keys of the seed files, and a key taken from the input itself.
        static const char *keys[] = {"ab", "a", "b", "abc", "\x80x", "out", "zz", "B", "0123456789abcdefA"};
        for (const char *k : keys) _probe(f, k, (int32_t)strlen(k));
        if (size > 100) _probe(f, data + 96, (int32_t)(size - 96 < 8 ? size - 96 : 8));
        // The keys go to a memory file opened and closed in each run, so a
        // run gives back all it took (a stream kept open from the first run
        // would be taken for that run's leak).
        static const std::string keysPath = FUZZfile("ibase_fuzz.keys");
        if (FILE *sink = OSfopen(keysPath.c_str(), "wb")) {
            IBASEdumpKeys(f, sink);
            OSfclose(sink);
        }
        IBASEfree(f);
    }
    return 0;
}
