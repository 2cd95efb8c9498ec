// Index writer: walks a book's nodes, gathers the postings of every word,
// punctuation mark, element name and attribute pair, and writes them.
#include "bookstore/idxw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/idx.h"
#include "core/char.h"
#include "core/err.h"
#include "core/huff.h"
#include "core/ibase.h"
#include "core/os.h"
#include "core/path.h"

namespace {
struct Posting {
    uint32_t element;
    uint32_t word;
};
} // namespace

static void _accentMap(unsigned char *map)
{
    const unsigned char *m = CHARfindMap("accents");
    if (m) {
        OSmemcpy(map, m, 256);
        return;
    }
    for (int i = 0; i < 256; i++) map[i] = (unsigned char)i;
    static const char *from = "\xe0\xe1\xe2\xe3\xe4\xe5\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef\xf1\xf2\xf3\xf4\xf5\xf6\xf9\xfa\xfb\xfc\xfd\xff";
    static const char *to = "aaaaaaceeeeiiiinooooouuuuyy";
    for (int i = 0; from[i]; i++) map[(unsigned char)from[i]] = (unsigned char)to[i];
}

static void _encode(const std::vector<Posting> &list, std::string &out)
{
    out.clear();
    int last = -1;
    for (int k = 0; k < 4; k++) {
        uint32_t lo = k == 0 ? 0 : (1u << (8 * k)), hi = k == 3 ? 0xFFFFFFFFu : (1u << (8 * (k + 1))) - 1;
        uint32_t n = 0;
        for (auto &p : list)
            if (p.element >= lo && p.element <= hi) n++;
        if (n) last = k;
    }
    for (int k = 0; k <= last; k++) {
        uint32_t lo = k == 0 ? 0 : (1u << (8 * k)), hi = k == 3 ? 0xFFFFFFFFu : (1u << (8 * (k + 1))) - 1;
        std::string body;
        uint32_t n = 0;
        for (auto &p : list) {
            if (p.element < lo || p.element > hi) continue;
            n++;
            for (int b = k; b >= 0; b--) body += (char)((p.element >> (8 * b)) & 0xFF);
            body += (char)((p.word >> 8) & 0xFF);
            body += (char)(p.word & 0xFF);
        }
        for (int b = 3; b >= 0; b--) out += (char)((n >> (8 * b)) & 0xFF);
        out += body;
    }
}

// Prefixes of this many letters get a record of their own when at least
// _PREFIX_WORDS words share them and none of those words has accent variants:
// the reader then answers "con*" from one record instead of merging every
// word's.
enum { _PREFIX_SHORT = 2, _PREFIX_LONG = 3, _PREFIX_WORDS = 8 };

// Element names whose elements together hold few words (titles, headings,
// terms) get, for every word in them, the record of the elements holding it:
// "<title> cont word" then reads one short record. A name qualifies when its
// elements hold at most 1/64 of the book's words (or _HOLDERS_SMALL), and the
// names taken hold at most 1/16 of them (or 4 * _HOLDERS_SMALL) together.
enum { _HOLDERS_SMALL = 4096 };

struct IdxWriter {
    std::map<std::string, std::vector<Posting>> postings;
    std::map<std::string, std::set<std::string>> variants;
    std::map<std::string, std::vector<Posting>> prefixes; // in book order, like a word's
    std::map<std::string, std::vector<Posting>> holders;  // name, zero byte, word: the elements, in book order
    unsigned char accents[256];
};

IdxWriter *IDXWnew(void)
{
    IdxWriter *w = new (std::nothrow) IdxWriter;
    if (w) _accentMap(w->accents);
    return w;
}

void IDXWfree(IdxWriter *w) { delete w; }

void IDXWadd(IdxWriter *w, int32_t kind, const char *text, uint32_t e, uint32_t word)
{
    if (!w || !text || !*text || strlen(text) > IDX_TEXT_MAX) return;
    w->postings[std::string(1, (char)kind) + text].push_back(Posting{e, word});
}

// The words of a text node as the index keeps them (lower-cased).
template <typename Fn> static void _eachWord(const char *text, Fn fn)
{
    char word[256], lead[64], trail[64];
    std::string copy(text);
    for (const char *t = CHARsplitWord(copy.c_str(), word, sizeof word, lead, trail, sizeof lead); t;
         t = CHARsplitWord(nullptr, word, sizeof word, lead, trail, sizeof lead)) {
        if (!*word) continue;
        for (char *p = word; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
        fn(word, lead, trail);
    }
}

// The holder records of the names of small elements (see _HOLDERS_SMALL).
static void _addHolders(IdxWriter *w, EtBook *book, uint32_t offset)
{
    uint32_t count = book->elementCount;
    // before[e]: the words of the text nodes before node e
    std::vector<uint64_t> before(count + 2, 0);
    for (Eid e = 1; e <= count; e++) {
        uint64_t n = 0;
        if (ETgetKind(book, e) == ET_KIND_TEXT && ETgetText(book, e) && ETgetWordNumber(book, e) >= 0)
            _eachWord(ETgetText(book, e), [&](const char *, const char *, const char *) { n++; });
        before[e + 1] = before[e] + n;
    }
    uint64_t words = before[count + 1];
    struct Name {
        uint64_t words = 0;
        bool sized = true; // every element's size fits its 16-bit field
    };
    std::map<std::string, Name> names;
    auto nameOf = [&](Eid e, std::string &t) {
        int kind = ETgetKind(book, e);
        const char *tag = (kind & ET_KIND_ELEMENT) && kind != ET_KIND_SDATA ? ETgetName(book, e) : nullptr;
        if (!tag || !*tag) return false;
        t = tag;
        for (auto &c : t) c = (char)CHARlower[(unsigned char)c];
        return true;
    };
    std::string t;
    for (Eid e = 1; e <= count; e++) {
        if (!nameOf(e, t)) continue;
        Eid last = ETlastDescendant(book, e);
        if (last < e) last = e;
        Name &n = names[t];
        n.words += before[last + 1] - before[e];
        n.sized = n.sized && last - e + 1 <= 0xFFFF;
    }
    std::vector<std::pair<uint64_t, std::string>> small;
    const uint64_t least = _HOLDERS_SMALL;
    uint64_t each = words / 64 > least ? words / 64 : least;
    for (auto &kv : names)
        if (kv.second.sized && kv.second.words > 0 && kv.second.words <= each) small.push_back({kv.second.words, kv.first});
    std::sort(small.begin(), small.end());
    std::set<std::string> taken;
    uint64_t all = words / 16 > 4 * least ? words / 16 : 4 * least, sum = 0;
    for (auto &n : small) {
        if (sum + n.first > all) break;
        sum += n.first;
        taken.insert(n.second);
    }
    if (taken.empty()) return;
    std::set<std::string> held;
    for (Eid e = 1; e <= count; e++) {
        if (!nameOf(e, t) || !taken.count(t)) continue;
        Eid last = ETlastDescendant(book, e);
        if (last < e) last = e;
        held.clear();
        for (Eid x = e; x <= last; x++)
            if (ETgetKind(book, x) == ET_KIND_TEXT && ETgetText(book, x) && ETgetWordNumber(book, x) >= 0)
                _eachWord(ETgetText(book, x), [&](const char *word, const char *, const char *) { held.insert(word); });
        for (auto &word : held)
            if (t.size() + 1 + word.size() <= IDX_TEXT_MAX)
                w->holders[t + '\0' + word].push_back(Posting{e + offset, last - e + 1});
    }
}

bool IDXWaddBook(IdxWriter *w, EtBook *book, uint32_t offset, bool counts)
{
    if (!w || !book) return false;
    std::map<std::string, uint32_t> tally;
    auto add = [&](int kind, const std::string &text, uint32_t e, uint32_t word) {
        if (counts && (kind == IDX_KIND_WORD || kind == IDX_KIND_ELEMENT)) {
            tally[std::string(1, (char)kind) + text]++;
            return;
        }
        if (!counts) IDXWadd(w, kind, text.c_str(), e + offset, word);
    };
    char word[256], lead[64], trail[64], name[256], value[1024];
    uint32_t count = book->elementCount;
    for (Eid e = 1; e <= count; e++) {
        int kind = ETgetKind(book, e);
        if (kind == ET_KIND_TEXT) {
            const char *text = ETgetText(book, e);
            int32_t base = ETgetWordNumber(book, e);
            if (!text || base < 0) continue;
            std::string copy(text);
            uint32_t n = (uint32_t)base;
            for (const char *t = CHARsplitWord(copy.c_str(), word, sizeof word, lead, trail, sizeof lead); t;
                 t = CHARsplitWord(nullptr, word, sizeof word, lead, trail, sizeof lead)) {
                if (!*word) continue;
                for (char *p = word; *p; p++) *p = (char)CHARlower[(unsigned char)*p];
                // stored numbers are the book-wide ones modulo 32,768; a marker
                // names the node in which the numbering wraps
                uint32_t stored = n % IDX_WRAP;
                if (stored == 0) add(IDX_KIND_RESERVED, "WRAP", e, 0);
                add(IDX_KIND_WORD, word, e, stored);
                if (!counts)
                    for (size_t l = _PREFIX_SHORT; l <= _PREFIX_LONG && word[l - 1]; l++)
                        w->prefixes[std::string(word, l)].push_back(Posting{e + offset, stored});
                add(IDX_KIND_PUNCT_BEFORE, lead, e, stored);
                add(IDX_KIND_PUNCT_AFTER, trail, e, stored);
                std::string plain(word);
                for (auto &c : plain) c = (char)w->accents[(unsigned char)c];
                if (plain != word) w->variants[plain].insert(word);
                n++;
            }
        } else if (kind & ET_KIND_ELEMENT) {
            const char *tag = ETgetName(book, e);
            if (!tag || !*tag || kind == ET_KIND_SDATA) continue;
            std::string t(tag);
            for (auto &c : t) c = (char)CHARlower[(unsigned char)c];
            Eid last = ETlastDescendant(book, e);
            uint32_t size = last >= e ? last - e + 1 : 1;
            add(IDX_KIND_ELEMENT, t, e, size > 0xFFFF ? 0 : size);
            int32_t na = ETcountAttributes(book, e);
            for (int32_t i = 1; i <= na; i++) {
                if (!ETgetAttributePair(book, e, i, name, value, sizeof value, nullptr)) break;
                std::string pair(name);
                for (auto &c : pair) c = (char)CHARlower[(unsigned char)c];
                add(IDX_KIND_ATTR, pair + "=" + value, e, 0);
            }
        }
    }
    for (auto &kv : tally)
        IDXWadd(w, kv.first[0], kv.first.c_str() + 1, offset + 1, kv.second > 0xFFFF ? 0xFFFF : kv.second);
    if (!counts) _addHolders(w, book, offset);
    return true;
}

// A holder record stands for containment only for a word without accent
// variants: a search for the word also finds them.
static bool _plainWord(const IdxWriter *w, const char *word)
{
    if (w->variants.count(word)) return false;
    for (const char *c = word; *c; c++)
        if (w->accents[(unsigned char)*c] != (unsigned char)*c) return false;
    return true;
}

// A prefix record pays when enough words share the prefix, and stands for
// their merged postings only when no word of them has accent variants.
static bool _prefixWanted(const IdxWriter *w, const std::string &prefix)
{
    std::string from = std::string(1, (char)IDX_KIND_WORD) + prefix;
    int words = 0;
    for (auto it = w->postings.lower_bound(from); it != w->postings.end() && it->first.compare(0, from.size(), from) == 0;
         ++it) {
        const char *word = it->first.c_str() + 1;
        if (w->variants.count(word)) return false;
        for (const char *c = word; *c; c++)
            if (w->accents[(unsigned char)*c] != (unsigned char)*c) return false;
        words++;
    }
    return words >= _PREFIX_WORDS;
}

bool IDXWwrite(IdxWriter *w, const char *indexDir)
{
    if (!w || !indexDir) return false;
    OSmakeDirs(indexDir);
    char path[1024];
    if (!PATHformat(path, PATH_INDEX_DAT, indexDir)) return false;
    IbaseFile *ib = IBASEcreate(
        path, 1, (int32_t)(w->postings.size() + w->variants.size() + w->prefixes.size() + w->holders.size() + 2), 0);
    if (!ib) return false;
    bool ok = IBASEput(ib, "\x04STRING", 7, w->accents, 256, 0, 0) == 0;
    std::string rec;
    for (auto &kv : w->postings) {
        const std::vector<Posting> &list = kv.second;
        if (list.size() == 1 && kv.first[0] != IDX_KIND_RESERVED) {
            // one hit: held outside, the element in the length field, the word in the offset field
            ok = ok && IBASEput(ib, kv.first.data(), (int32_t)kv.first.size(), nullptr, 0, list[0].word,
                                list[0].element) == 0;
            continue;
        }
        _encode(list, rec);
        ok = ok && IBASEput(ib, kv.first.data(), (int32_t)kv.first.size(), rec.data(), (int32_t)rec.size(), 0, 0) == 0;
    }
    for (auto &kv : w->variants) {
        std::string key = std::string(1, (char)IDX_KIND_VARIANTS) + kv.first, data;
        for (auto &v : kv.second) data += v;
        ok = ok && IBASEput(ib, key.data(), (int32_t)key.size(), data.data(), (int32_t)data.size(), 0, 0) == 0;
    }
    for (auto &kv : w->prefixes) {
        if (!_prefixWanted(w, kv.first)) continue;
        std::string key = std::string(1, (char)IDX_KIND_PREFIX) + kv.first;
        _encode(kv.second, rec);
        ok = ok && IBASEput(ib, key.data(), (int32_t)key.size(), rec.data(), (int32_t)rec.size(), 0, 0) == 0;
    }
    for (auto &kv : w->holders) {
        if (!_plainWord(w, kv.first.c_str() + kv.first.find('\0') + 1)) continue;
        std::string key = std::string(1, (char)IDX_KIND_HOLDERS) + kv.first;
        const std::vector<Posting> &list = kv.second;
        if (list.size() == 1) {
            ok = ok && IBASEput(ib, key.data(), (int32_t)key.size(), nullptr, 0, list[0].word, list[0].element) == 0;
            continue;
        }
        _encode(list, rec);
        ok = ok && IBASEput(ib, key.data(), (int32_t)key.size(), rec.data(), (int32_t)rec.size(), 0, 0) == 0;
    }
    if (IBASEclose(ib) != 0) ok = false;
    if (!PATHformat(path, PATH_VOCAB, indexDir)) return false;
    FILE *f = OSfopen(path, "wb");
    if (!f) return false;
    // VOCAB.DAT: the keys in IBASE key order, each with its posting count
    for (auto &kv : w->postings) {
        if (fwrite(kv.first.data(), 1, kv.first.size(), f) != kv.first.size()) ok = false;
        fprintf(f, "%c%d\n", 0, (int)(kv.second.size() > 999999999 ? 999999999 : kv.second.size()));
    }
    if (OSfclose(f) != 0) ok = false;
    return ok;
}

bool IDXWbuild(EtBook *book, const char *indexDir)
{
    IdxWriter *w = IDXWnew();
    bool ok = w && IDXWaddBook(w, book, 0, false) && IDXWwrite(w, indexDir);
    IDXWfree(w);
    return ok;
}

bool IDXWbuildBook(const char *database, const char *name)
{
    EtBook *book = ETopenBook(database, name, 0);
    if (!book) return false;
    char dir[1024];
    bool ok = PATHformat(dir, PATH_BOOK_INDEX, database, name) && IDXWbuild(book, dir);
    ETcloseBook(book);
    return ok;
}
