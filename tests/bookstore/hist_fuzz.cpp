// Damaged journal files: any bytes given to the reader end in a result or a
// numbered error, never a crash, an over-read or a hang; and whatever was read
// survives a save and a second reading whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bookstore/hist.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"


static std::string _dump(HistList *l)
{
    std::string out = std::string(l->name) + "\n";
    const char *title, *vbook, *book, *view;
    int16_t genre, rev;
    int32_t root, element;
    int64_t time;
    HISTsetCursor(l, 1);
    for (int32_t n = 1; HISTnextEvent(l, &title, &genre, &vbook, &book, &rev, &view, &root, &element, &time); n++) {
        const char *comment = HISTgetComment(l, n);
        out += std::string(title) + "|" + (comment ? comment : "") + "|" + (vbook ? vbook : "") + "|" + book +
               "|" + view + "|" + std::to_string(genre) + "|" + std::to_string(rev) + "|" + std::to_string(root) +
               "|" + std::to_string(element) + "|" + std::to_string(time) + "\n";
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, nullptr, 0); // no listener: reports are formatted, not emitted
    ERRsetLog(nullptr, nullptr);
    static const std::string in = FUZZfile("hist-in.jrn"), out = FUZZfile("hist-out.jrn");
    FILE *f = OSfopen(in.c_str(), "wb");
    if (!f) return 0;
    if (size) OSfwrite(f, data, size);
    OSfclose(f);
    HistList *l = HISTnew(nullptr);
    if (!l) return 0;
    HISTreadFile(l, in.c_str());
    OSremove(out.c_str());
    if (HISTwriteFile(l, out.c_str()) == 0) {
        HistList *back = HISTnew(nullptr);
        if (back && HISTreadFile(back, out.c_str()) == 0 && _dump(back) != _dump(l)) abort();
        HISTfree(back);
    }
    HISTfree(l);
    return 0;
}
