// Fuzz target of the query evaluator over a small fixture book: the input
// runs as a query text of its own (any text gives hits, a flag or a syntax
// error), and it chooses a query of the forms the differential test checks
// (a word, a phrase, a prefix, either or both of two words, two words within
// n words of each other, each as "<p> cont (...)"), whose paragraphs must be
// those a brute-force scan of the book's words finds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/qry.h"
#include "core/err.h"
#include "tests/bookstore/searchtest.h"
#include "tests/support/filefuzz.h"

namespace {

const char *const kWords[] = {"alpha", "beta", "gamma", "apple", "apply", "ant", "bee", "beer", "cat", "catalog"};
const int kWordCount = (int)(sizeof kWords / sizeof kWords[0]);
const int kParagraphs = 24, kParagraphWords = 12;

struct Fixture {
    SearchBook sb;
    std::vector<std::vector<std::string>> paragraphs;
    std::vector<Eid> pElements;
};

Fixture &_fixture()
{
    static Fixture *f = nullptr;
    if (f) return *f;
    ERRsetCallback(nullptr, nullptr, 0);
    ERRsetLog(nullptr, nullptr);
    f = new Fixture;
    // Paragraphs of words drawn by a fixed rule, kept apart by filler words
    // so that no distance reaches from one paragraph into the next.
    std::string outline = "<BOOK>", gap;
    for (int i = 0; i < 30; i++) gap += "qqgap ";
    uint32_t state = 12345;
    for (int p = 0; p < kParagraphs; p++) {
        std::vector<std::string> words;
        std::string text;
        for (int w = 0; w < kParagraphWords; w++) {
            state = state * 1103515245u + 12345u;
            words.push_back(kWords[(state >> 16) % (uint32_t)kWordCount]);
            text += words.back() + " ";
        }
        f->paragraphs.push_back(words);
        outline += "<P>" + text + "</><GAP>" + gap + "</>";
    }
    outline += "</>";
    if (!f->sb.make(FUZZdir("qryrun"), "fix", outline)) abort();
    for (Eid e = 1; e <= f->sb.book->elementCount; e++)
        if (ETgetKind(f->sb.book, e) == ET_KIND_ELEMENT && strcmp(ETgetName(f->sb.book, e), "P") == 0)
            f->pElements.push_back(e);
    if ((int)f->pElements.size() != kParagraphs) abort();
    return *f;
}

bool _has(const std::vector<std::string> &t, const std::string &w)
{
    for (auto &x : t)
        if (x == w) return true;
    return false;
}

// The paragraphs of a query's hits (-1 for a hit in no paragraph).
std::set<int> _ours(Fixture &f, const std::string &q, int32_t *flags)
{
    HitList *r = QRYrun(f.sb.index, q.c_str(), flags);
    std::set<int> s;
    for (auto &h : SEARCHTESThits(r)) {
        int found = -1;
        for (size_t i = 0; i < f.pElements.size(); i++)
            if (f.pElements[i] == (Eid)h[0]) found = (int)i;
        s.insert(found);
    }
    QRYfreeResult(r);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fixture &f = _fixture();
    // The input as a query of its own.
    if (size <= 512) {
        std::string text((const char *)data, size);
        for (auto &c : text)
            if (c == 0) c = ' ';
        int32_t flags = 0;
        QRYfreeResult(QRYrun(f.sb.index, text.c_str(), &flags));
    }
    if (size < 4) return 0;
    // A query of a shared form, against the scan.
    std::string a = kWords[data[1] % kWordCount], b = kWords[data[2] % kWordCount];
    std::string p = a.substr(0, 1 + data[3] % 3);
    int n = data[3] % 5;
    std::string inner;
    std::set<int> want;
    for (int i = 0; i < kParagraphs; i++) {
        const std::vector<std::string> &t = f.paragraphs[i];
        bool in = false;
        switch (data[0] % 6) {
        case 0: in = _has(t, a); break;
        case 1:
            for (size_t k = 0; k + 1 < t.size(); k++) in = in || (t[k] == a && t[k + 1] == b);
            break;
        case 2:
            for (auto &x : t) in = in || x.rfind(p, 0) == 0;
            break;
        case 3: in = _has(t, a) || _has(t, b); break;
        case 4: in = _has(t, a) && _has(t, b); break;
        case 5:
            for (size_t x = 0; x < t.size(); x++)
                for (size_t y = 0; y < t.size(); y++)
                    in = in || (x != y && t[x] == a && t[y] == b && (x > y ? x - y : y - x) - 1 <= (size_t)n);
            break;
        }
        if (in) want.insert(i);
    }
    switch (data[0] % 6) {
    case 0: inner = "\"" + a + "\""; break;
    case 1: inner = "\"" + a + " " + b + "\""; break;
    case 2: inner = "\"" + p + "*\""; break;
    case 3: inner = "\"" + a + "\" or \"" + b + "\""; break;
    case 4: inner = "\"" + a + "\" and \"" + b + "\""; break;
    case 5: inner = "\"" + a + "\" within " + std::to_string(n + 1) + " words of \"" + b + "\""; break;
    }
    int32_t flags = 0;
    std::set<int> got = _ours(f, "<p> cont (" + inner + ")", &flags);
    if (got != want) {
        fprintf(stderr, "query <p> cont (%s): %zu paragraphs, the scan finds %zu\n", inner.c_str(), got.size(),
                want.size());
        abort();
    }
    return 0;
}
