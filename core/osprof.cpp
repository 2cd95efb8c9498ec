// Profile (INI) files read and written as text with the rules of the Windows
// profile functions: the line reader both back ends share, and the writer of
// private INI files, which saves a whole file at once through the safe-save
// helper so a failed write leaves the old file as it was.
#include <cctype>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#define strcasecmp _stricmp
#define strncasecmp _strnicmp
#else
#include <strings.h>
#endif

#include "core/os.h"
#include "core/os_sys.h"

std::string _OStrim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && isspace((unsigned char)s[a])) a++;
    while (b > a && isspace((unsigned char)s[b - 1])) b--;
    return s.substr(a, b - a);
}

// The whole file, read through a descriptor (no stream and its buffer for
// each lookup); false when it cannot be opened.
static bool _OSreadText(const std::string &path, std::string *text)
{
    int fd = OSopen(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int64_t size = -1;
    if (OSfdFileType(fd, &size) == 1 && size > 0) text->reserve((size_t)size);
    char block[4096];
    int64_t got;
    while ((got = OSread(fd, block, sizeof block)) > 0) text->append(block, (size_t)got);
    OSclose(fd);
    return true;
}

// Lines are split as OSreadLine splits a stream.
enum { PROFILE_LINE_MAX = 4096 };

bool _OSreadLines(const std::string &path, std::vector<std::string> *lines)
{
    std::string text;
    if (!_OSreadText(path, &text)) return false;
    char buf[PROFILE_LINE_MAX];
    size_t pos = 0;
    int n;
    while ((n = OSmemoryLine(text.data(), text.size(), &pos, buf, sizeof buf)) >= 0)
        lines->push_back(std::string(buf, (size_t)n));
    return true;
}

// The span [a, b) without the blanks around it (as _OStrim).
static void _OStrimSpan(const char **a, const char **b)
{
    while (*a < *b && isspace((unsigned char)**a)) (*a)++;
    while (*b > *a && isspace((unsigned char)(*b)[-1])) (*b)--;
}

// The span's text up to its first NUL equals name without regard to case (as
// strcasecmp on the span made a string).
static bool _OSsameName(const char *a, const char *b, const char *name)
{
    const char *nul = (const char *)memchr(a, '\0', (size_t)(b - a));
    size_t n = (size_t)((nul ? nul : b) - a);
    return strlen(name) == n && strncasecmp(a, name, n) == 0;
}

bool _OSprofileValue(const std::string &path, const char *section, const char *key, std::string *value)
{
    // The rules of _OSsection and _OSkeyLine, applied to each line where it
    // lies: a lookup makes no text but the value it finds.
    std::string text;
    if (!_OSreadText(path, &text)) return false;
    char buf[PROFILE_LINE_MAX];
    size_t pos = 0;
    int n;
    bool in = false;
    while ((n = OSmemoryLine(text.data(), text.size(), &pos, buf, sizeof buf)) >= 0) {
        const char *line = buf, *end = buf + n;
        const char *a = line, *b = end;
        _OStrimSpan(&a, &b);
        if (b - a >= 2 && *a == '[') {
            const char *close = (const char *)memchr(a, ']', (size_t)(b - a));
            if (close) {
                const char *na = a + 1, *nb = close;
                _OStrimSpan(&na, &nb);
                in = _OSsameName(na, nb, section);
                continue;
            }
        }
        if (!in || a == b || *a == ';') continue;
        const char *eq = (const char *)memchr(line, '=', (size_t)n);
        const char *ka = a, *kb = b, *va = end, *vb = end;
        if (eq) {
            ka = line;
            kb = eq;
            _OStrimSpan(&ka, &kb);
            va = eq + 1;
            _OStrimSpan(&va, &vb);
        }
        if (_OSsameName(ka, kb, key)) {
            value->assign(va, (size_t)(vb - va));
            return true;
        }
    }
    return false;
}

bool _OSsection(const std::string &line, std::string *name)
{
    std::string t = _OStrim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = _OStrim(t.substr(1, close - 1));
    return true;
}

bool _OSkeyLine(const std::string &line, std::string *key, std::string *value)
{
    size_t eq = line.find('=');
    std::string t = _OStrim(line);
    if (t.empty() || t[0] == ';') return false;
    if (eq == std::string::npos) {
        *key = t;
        *value = "";
        return true;
    }
    *key = _OStrim(line.substr(0, eq));
    *value = _OStrim(line.substr(eq + 1));
    return true;
}

// Sets (value NULL: deletes) one key in the lines of a file.
static void _OSeditKey(std::vector<std::string> *lines, const char *section, const char *key, const char *value)
{
    int secStart = -1, secEnd = (int)lines->size(), keyLine = -1;
    for (int i = 0; i < (int)lines->size(); i++) {
        std::string name, k, v;
        if (_OSsection((*lines)[(size_t)i], &name)) {
            if (secStart >= 0) {
                secEnd = i;
                break;
            }
            if (strcasecmp(name.c_str(), section) == 0) secStart = i;
            continue;
        }
        if (secStart >= 0 && keyLine < 0 && _OSkeyLine((*lines)[(size_t)i], &k, &v) &&
            strcasecmp(k.c_str(), key) == 0)
            keyLine = i;
    }
    std::string entry = std::string(key) + "=" + (value ? value : "");
    if (secStart < 0) {
        if (!value) return;
        if (!lines->empty() && !_OStrim(lines->back()).empty()) lines->push_back("");
        lines->push_back(std::string("[") + section + "]");
        lines->push_back(entry);
    } else if (keyLine >= 0) {
        if (value) (*lines)[(size_t)keyLine] = entry;
        else lines->erase(lines->begin() + keyLine);
    } else if (value) {
        // After the last non-blank line of the section.
        int at = secEnd;
        while (at - 1 > secStart && _OStrim((*lines)[(size_t)at - 1]).empty()) at--;
        lines->insert(lines->begin() + at, entry);
    }
}

bool _OSprofileEditFile(const char *path, const char *section, const char *const *keys, const char *const *values,
                        int count)
{
    if (!path || !*path) return false;
    std::vector<std::string> lines;
    _OSreadLines(path, &lines);
    std::vector<std::string> before = lines;
    for (int i = 0; i < count; i++)
        if (keys[i]) _OSeditKey(&lines, section, keys[i], values ? values[i] : nullptr);
    if (lines == before) return true; // nothing to change (a key deleted that was not there)
    OsSafeFile *s = OSsafeBegin(path);
    if (!s) return false;
    // Lines go back byte for byte: a NUL inside one must not cut off the rest
    // (a section header would lose its closing bracket).
    for (auto &l : lines) {
        OSfwrite(OSsafeStream(s), l.data(), l.size());
        OSwriteLine(OSsafeStream(s), "");
    }
    return OSsafeCommit(s) == 0;
}

int _OSprofileKeysFile(const char *path, const char *section, char *buffer, int size)
{
    if (!buffer || size < 2) return 0;
    std::vector<std::string> lines;
    std::string out;
    if (path && *path && _OSreadLines(path, &lines)) {
        bool in = false;
        for (auto &l : lines) {
            std::string name, k, v;
            if (_OSsection(l, &name)) {
                in = strcasecmp(name.c_str(), section) == 0;
                continue;
            }
            if (in && _OSkeyLine(l, &k, &v) && !k.empty()) {
                out += k;
                out += '\0';
            }
        }
    }
    // Whole names only, and room for the closing NUL.
    size_t n = out.size();
    if ((int)n > size - 1) {
        n = (size_t)size - 1;
        while (n > 0 && out[n - 1] != '\0') n--;
    }
    memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
    if (n == 0 && size > 1) buffer[1] = '\0';
    return (int)n;
}
