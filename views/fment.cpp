// SDATA entity texts from the data directory's entity table (fment.h).
#include "views/fment.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/char.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"

namespace {

// One loaded table: the texts by name, and by name folded to lower case for
// the second look-up. Tables are loaded once per path and kept for the run.
struct _FmtentTable {
    // Both maps are filled together by _fmtentLoad with emplace, so when a name, or its folded
    // form, comes up twice the first line of the table wins.
    std::map<std::string, std::string> exact, folded;
};

struct _FmtentGlobals {
    std::map<std::string, _FmtentTable> tables; // by the path found ("" when none)
    // A search that found nothing is kept as "", so it is not repeated until FMTENTreset.
    std::map<std::string, std::string> pathOf;  // data directory + book database -> path
    // Backs the pointers returned by FMTENTlookup and FMTENTtext, so each text found overwrites
    // the one before.
    std::string result;
} _fmtent;

std::string _fmtentFold(const std::string &s)
{
    std::string r = s;
    // The cast keeps bytes above 0x7F from giving a negative index where char is signed.
    for (char &c : r) c = (char)CHARlower[(unsigned char)c];
    return r;
}

int _fmtentHex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// name "text": \" a quote, \\ a backslash, \xNN a byte; false for other lines.
bool _fmtentParse(const char *line, std::string *name, std::string *text)
{
    const char *p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (!*p || *p == '#') return false;
    const char *n = p;
    while (*p && *p != ' ' && *p != '\t') p++;
    *name = std::string(n, (size_t)(p - n));
    while (*p == ' ' || *p == '\t') p++;
    // The name is already written here, so callers may use the outputs only when the result is
    // true.
    if (*p != '"') return false;
    text->clear();
    for (p++; *p && *p != '"'; p++) {
        if (*p != '\\') {
            *text += *p;
            continue;
        }
        p++;
        // The tests run left to right, so an end of line at p[1] fails before p[2] is read. \x41
        // gives 4 * 16 + 1 = 65, the letter A.
        if (*p == 'x' && _fmtentHex(p[1]) >= 0 && _fmtentHex(p[2]) >= 0) {
            *text += (char)(_fmtentHex(p[1]) * 16 + _fmtentHex(p[2]));
            p += 2;
        } else if (*p == '"' || *p == '\\')
            *text += *p;
        else
            return false;
    }
    // A text without its closing quote fails here; whatever follows the quote is ignored.
    return *p == '"' && text->size() <= FMTENT_TEXT_MAX;
}

const _FmtentTable &_fmtentLoad(const std::string &path)
{
    auto found = _fmtent.tables.find(path);
    if (found != _fmtent.tables.end()) return found->second;
    // The entry is made before the file is opened, so an empty path or a failed open leaves an
    // empty table that later calls find at once. References into a std::map stay valid while other
    // tables are added.
    _FmtentTable &t = _fmtent.tables[path];
    FILE *f = path.empty() ? nullptr : OSfopen(path.c_str(), "rb");
    if (!f) return t;
    char line[256];
    std::string name, text;
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
        if (!_fmtentParse(line, &name, &text)) continue;
        t.exact.emplace(name, text);
        t.folded.emplace(_fmtentFold(name), text);
    }
    fclose(f);
    return t;
}

const _FmtentTable &_fmtentTableFor(const char *dataDir, const char *bookDb, const char *bookName)
{
    // The line feed keeps the two parts apart: "ab" with "c" and "a" with "bc" get different keys.
    // NULL counts as empty.
    std::string key = std::string(dataDir ? dataDir : "") + '\n' + (bookDb ? bookDb : "");
    auto known = _fmtent.pathOf.find(key);
    if (known == _fmtent.pathOf.end()) {
        char result[PATH_SIZE];
        const char *p = PATHfind(dataDir, bookDb, bookName, nullptr, "SDATA", result, 1, false);
        if (!p) p = PATHfind(dataDir, bookDb, bookName, "SDATA.TXT", nullptr, result, 1, false);
        known = _fmtent.pathOf.emplace(key, p ? std::string(p) : std::string()).first;
    }
    return _fmtentLoad(known->second);
}

// Exact names go first so that two entries differing only in case keep their own texts. The
// pointer leads into the table and ends with FMTENTreset.
const std::string *_fmtentFind(const _FmtentTable &t, const std::string &name)
{
    auto e = t.exact.find(name);
    if (e != t.exact.end()) return &e->second;
    auto f = t.folded.find(_fmtentFold(name));
    if (f != t.folded.end()) return &f->second;
    return nullptr;
}

// "[name  ]" of the public entity sets: the name inside; other texts as they are.
std::string _fmtentInner(const std::string &text)
{
    size_t a = 0, b = text.size();
    // "[copy  ]" starts with a = 1 and b = 7; trimming brings b to 5, which leaves "copy". The
    // length test keeps b - 1 from being used on an empty text.
    if (b >= 2 && text[0] == '[' && text[b - 1] == ']') {
        a = 1;
        b--;
    }
    while (a < b && (text[a] == ' ' || text[a] == '\t')) a++;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) b--;
    return text.substr(a, b - a);
}

} // namespace

const char *FMTENTlookup(const char *dataDir, const char *name)
{
    if (!name) return nullptr;
    const std::string *t = _fmtentFind(_fmtentTableFor(dataDir, nullptr, nullptr), name);
    if (!t) return nullptr;
    _fmtent.result = *t;
    return _fmtent.result.c_str();
}

const char *FMTENTtext(EtBook *book, Eid element)
{
    if (!book || !element || ETgetKind(book, element) != ET_KIND_SDATA) return nullptr;
    // Both start as empty strings, so the tests below read a terminated text even if nothing is
    // written to them.
    char name[FMTENT_TEXT_MAX + 1] = "", stored[FMTENT_TEXT_MAX + 1] = "";
    ETgetAttribute(book, element, "name", name, sizeof name, CHARlower);
    ETgetAttribute(book, element, "text", stored, sizeof stored, CHARlower);
    const _FmtentTable &t = _fmtentTableFor(OSdataDir(), ETgetDatabase(book, element), ETgetBookName(book, element));
    std::string inner = _fmtentInner(stored);
    const std::string *found = name[0] ? _fmtentFind(t, name) : nullptr;
    // Only a stored text that opens with a bracket is tried as a name; a plain one is drawn as it
    // stands.
    if (!found && !inner.empty() && stored[0] == '[') found = _fmtentFind(t, inner);
    _fmtent.result = found ? *found : inner;
    // A table entry with an empty text also gives NULL here, while FMTENTlookup returns "" for it.
    return _fmtent.result.empty() ? nullptr : _fmtent.result.c_str();
}

// The result string is left alone, so the text returned last can still be read after a reset.
void FMTENTreset(void)
{
    _fmtent.tables.clear();
    _fmtent.pathOf.clear();
}
