// Damaged annotation files: any bytes given to the reader end in a result or
// a numbered error, never a crash, an over-read or a hang; whatever was read
// survives a save and a second reading whole; and a file that was not read
// whole (damaged, of another book or revision) is kept beside the new one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "bookstore/annot.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"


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

static bool _damaged;
static void _listen(intptr_t, const char *, const char *, int number)
{
    if (number == ANNOT_DAMAGED_KEPT) _damaged = true;
}

// True when a file of the folder other than `except` holds the bytes.
static bool _keptBeside(const std::string &dir, const std::string &except, const std::string &bytes)
{
    bool found = false;
    OsDir *d = OSopenDir(dir.c_str());
    const char *e;
    while (!found && (e = OSreadDir(d, 0))) {
        std::string path = TESTjoin(dir, e);
        if (path != except && FUZZread(path) == bytes) found = true;
    }
    OScloseDir(d);
    return found;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, _listen, 0);
    ERRsetLog(nullptr, nullptr);
    const std::string dir = FUZZdir("annot");
    const std::string in = TESTjoin(dir, "INDEX.CAT"), out = TESTjoin(dir, "OUT.CAT");
    const std::string input((const char *)data, size);
    if (!FUZZwrite(in, input)) return 0;
    // The book and revision the seeds name, so that the reader's check of
    // them is reached and passed as often as failed.
    AnnotSet *set = ANNOTnewSet(nullptr, "guide", 2);
    if (!set) return 0;
    _damaged = false;
    int read = ANNOTreadFile(set, in.c_str(), "guide", 2, 0);
    // A file that read only in part is kept as it was before anything can replace it.
    if (_damaged && FUZZread(in + ".bad") != input) abort();
    if (ANNOTsave(set, out.c_str(), 4) == 0) {
        AnnotSet *back = ANNOTnewSet(nullptr, "guide", 2);
        // The same annotations come back (each element's in reverse order).
        if (back && (ANNOTreadFile(back, out.c_str(), "guide", 2, 0) != 0 || _sorted(_dump(back)) != _sorted(_dump(set))))
            abort();
        ANNOTfreeSet(back);
    }
    // Saved over the file it came from: a file that was not read whole (or not
    // at all, or of another book or revision) stays beside the new one.
    _damaged = false;
    if (ANNOTsave(set, in.c_str(), 4) == 0 && size > 0 && (read != 0 || _damaged) && !_keptBeside(dir, in, input))
        abort();
    ANNOTfreeSet(set);
    return 0;
}
