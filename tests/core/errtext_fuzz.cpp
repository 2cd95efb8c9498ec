// Fuzz target for the numbered text files (ERRORS.TXT, MSGS.TXT: numbered
// lines, comments, continuations) and the checked formatting that turns their
// texts into reports with the caller's typed arguments. Each input is both
// files; the numbers it names are looked up, formatted and reported.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/fmt.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

static size_t _errFuzzLongest;

static void _errFuzzSink(intptr_t, const char *module, const char *text, int number)
{
    if (module == nullptr || text == nullptr) abort();
    size_t n = strlen(text);
    if (n > ERR_REPORT_MAX + ERR_CONTEXT_MAX + 64) abort();
    if (n > _errFuzzLongest) _errFuzzLongest = n;
}

struct ErrFuzzFiles {
    std::string errors, messages;
    Err *err = nullptr;
};

static ErrFuzzFiles &_errFuzzFiles(void)
{
    static ErrFuzzFiles f;
    if (f.err == nullptr) {
        std::string dir = FUZZdir("errtext-fuzz");
        f.errors = TESTjoin(dir, "ERRORS.TXT");
        f.messages = TESTjoin(dir, "MSGS.TXT");
        ERRsetLog(nullptr, nullptr);
        ERRsetCallback(nullptr, _errFuzzSink, 0);
        f.err = ERRnew("Fuzz");
    }
    return f;
}

// The numbers at the starts of the input's lines (at most 16), and a few others.
static std::vector<int> _errFuzzNumbers(const std::string &text)
{
    std::vector<int> numbers = {0, 1, 2000, 6000, 8000, -1};
    size_t at = 0;
    while (at < text.size() && numbers.size() < 22) {
        const char *p = text.c_str() + at;
        char *end;
        long n = strtol(p, &end, 10);
        if (end != p && n > -100000 && n < 100000) numbers.push_back((int)n);
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return numbers;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ErrFuzzFiles &f = _errFuzzFiles();
    std::string text((const char *)data, size);
    FUZZtick();
    if (!FUZZwrite(f.errors, text) || !FUZZwrite(f.messages, text)) return 0;
    FUZZtick(); // the files stand settled: their texts are kept while they are looked up
    ERRsetErrorsFile(f.errors.c_str());
    ERRsetMessagesFile(f.messages.c_str());

    int value = size > 0 ? (int8_t)data[0] : 0;
    for (int number : _errFuzzNumbers(text)) {
        const char *looked = nullptr;
        int group = -1;
        const char *t = ERRerrorText(nullptr, number, &looked, &group);
        if (t == nullptr || strlen(t) > ERR_TEXT_MAX) abort();
        std::string fmt = t; // the lookup buffer is shared: keep a copy
        ERRmessageText(nullptr, number, &looked, nullptr);

        // The text as a format with every kind of argument, into a small buffer.
        FmtArg args[4] = {_FMTarg(value), _FMTarg("word"), _FMTarg(2.5), _FMTarg((const void *)&f)};
        char out[48];
        memset(out, 0x5A, sizeof out);
        size_t cap = 1 + (size_t)(size % 40);
        int flags = 0;
        char bad = 0;
        size_t whole = FMTformat(out, cap, fmt.c_str(), args, 1 + number % 4 * (number >= 0), &flags, &bad);
        if (strlen(out) > cap - 1 || strlen(out) > whole) abort();
        for (size_t i = cap; i < sizeof out; i++)
            if ((unsigned char)out[i] != 0x5A) abort();

        ERRreport(f.err, number, value, "word");
        ERRreport(f.err, number, 1.5);
        ERRreportFormat(f.err, number, fmt.c_str(), (int64_t)value, "x");
    }
    // The texts kept for this input's files are given back, so a run frees
    // all it took (libFuzzer runs an input that does not again, to look for
    // a leak).
    ERRforgetTextFiles();
    return 0;
}
