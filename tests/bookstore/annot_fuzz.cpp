// Damaged annotation files: any bytes given to the reader end in a result or
// a numbered error, never a crash, an over-read or a hang; and whatever was
// read survives a save and a second reading whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "bookstore/annot.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

static void _quiet(intptr_t, const char *, const char *, int) {}

// Every annotation as one text, in table order.
static std::string _dump(AnnotSet *set)
{
    std::string out;
    int32_t e;
    const char *title, *owner, *lt, *tt, *tv;
    int16_t access;
    int64_t time;
    ANNOTrewind(set);
    while (ANNOTnext(set, &e, &title, &owner, &access, &time, &lt, &tt, &tv))
        out += std::to_string(e) + "|" + title + "|" + owner + "|" + std::to_string(access) + "|" +
               std::to_string(time) + "|" + lt + "|" + tt + "|" + tv + "\n";
    return out;
}

static std::vector<std::string> _sorted(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0, end;
    while ((end = text.find('\n', at)) != std::string::npos) {
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, _quiet, 0);
    ERRsetLog(nullptr, nullptr);
    std::string in = TESTfastScratchFile("annot-in.cat"), out = TESTfastScratchFile("annot-out.cat");
    FILE *f = OSfopen(in.c_str(), "wb");
    if (!f) return 0;
    if (size) OSfwrite(f, data, size);
    OSfclose(f);
    AnnotSet *set = ANNOTnewSet(nullptr, "b", 0);
    if (!set) return 0;
    ANNOTreadFile(set, in.c_str(), nullptr, -1, 0);
    OSremove(out.c_str());
    if (ANNOTsave(set, out.c_str(), 4) == 0) {
        AnnotSet *back = ANNOTnewSet(nullptr, "b", 0);
        // The same annotations come back (each element's in reverse order).
        if (back && ANNOTreadFile(back, out.c_str(), nullptr, -1, 0) == 0 && _sorted(_dump(back)) != _sorted(_dump(set)))
            abort();
        ANNOTfreeSet(back);
    }
    ANNOTfreeSet(set);
    return 0;
}
