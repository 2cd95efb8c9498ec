// Journal entries on the clipboard, and the entry list's row texts.
#include "app/journal/jrnclip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bookstore/hist.h"
#include "core/attr.h"
#include "core/char.h"

namespace {

// Turns journal entries into clipboard text and back, and splits an entry's title into the two
// texts of its list row. Writing goes through an escaping step so that each entry stays on one
// line of key="value" pairs. Reading cuts the text at line feeds, looks the values up by key and
// undoes the escapes. Pasting then adds the parsed lines to a journal list one by one. The
// functions share no state: the list and the strings come from the caller.
void _appendValue(std::string &out, const char *key, const char *value)
{
    if (!out.empty() && out.back() != '\n') out += ' ';
    out += key;
    out += "=\"";
    for (const char *p = value ? value : ""; *p; p++) {
        unsigned char c = (unsigned char)*p;
        // A raw quote would end the value early and a raw line feed would split the entry in two.
        // The ampersand is escaped too, so that a title holding the literal text "&#10;" does not
        // come back as a line feed. The unsigned type keeps bytes above 127 from comparing as
        // negative, hence below 0x20.
        if (c == '&' || c == '"' || c < 0x20) {
            char ref[8];
            snprintf(ref, sizeof ref, "&#%u;", c);
            out += ref;
        } else {
            out += (char)c;
        }
    }
    out += '"';
}

void _appendNumber(std::string &out, const char *key, long long value)
{
    char text[24];
    snprintf(text, sizeof text, "%lld", value);
    _appendValue(out, key, text);
}

// The "&#N;" references of a value decoded in place.
std::string _decode(const char *value)
{
    std::string out;
    for (const char *p = value; *p; p++) {
        if (p[0] == '&' && p[1] == '#') {
            char *end = nullptr;
            long n = strtol(p + 2, &end, 10);
            // Only a complete reference from 1 to 255 is decoded: "&#34;" gives a quote, while
            // "&#0;" or "&#34" without its semicolon stays as text. Setting p to the semicolon
            // lets the loop's own increment step past it.
            if (end && end > p + 2 && *end == ';' && n > 0 && n < 256) {
                out += (char)n;
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

std::string _text(const char *line, const char *key)
{
    // The limit applies before decoding, so an escaped quote takes five of the 1023 characters.
    char value[JRNCLIP_VALUE_MAX + 1];
    if (!ATTRgetValue(line, key, value, sizeof value, CHARlower)) return "";
    return _decode(value);
}

long long _number(const char *line, const char *key)
{
    char value[32];
    // A missing number reads as 0, just as a missing text reads as empty; a line with few keys
    // still makes an entry.
    if (!ATTRgetValue(line, key, value, sizeof value, CHARlower)) return 0;
    return strtoll(value, nullptr, 10);
}

} // namespace

void JRNCLIPwriteLine(HistList *list, int32_t n, std::string &out)
{
    int16_t revision = 0;
    int32_t root = 0;
    const char *book = HISTgetBook(list, n, &revision);
    const char *view = HISTgetView(list, n, &root);
    _appendValue(out, "title", HISTgetTitle(list, n));
    _appendValue(out, "comment", HISTgetComment(list, n));
    _appendValue(out, "vbook", HISTgetVbook(list, n));
    _appendValue(out, "book", book);
    _appendValue(out, "view", view);
    _appendNumber(out, "genre", HISTgetGenre(list, n));
    _appendNumber(out, "rev", revision);
    _appendNumber(out, "vroot", root);
    _appendNumber(out, "eid", HISTgetElement(list, n));
    _appendNumber(out, "stamp", HISTgetTime(list, n));
    out += '\n';
}

std::string JRNCLIPwrite(HistList *list, const std::vector<int32_t> &entries)
{
    std::string out;
    for (int32_t n : entries) JRNCLIPwriteLine(list, n, out);
    return out;
}

std::vector<JournalLine> JRNCLIPread(const char *text)
{
    std::vector<JournalLine> lines;
    const char *p = text ? text : "";
    while (*p) {
        const char *end = strchr(p, '\n');
        std::string line(p, end ? (size_t)(end - p) : strlen(p));
        p = end ? end + 1 : p + line.size();
        if (line.find('=') == std::string::npos) continue;
        JournalLine j;
        const char *l = line.c_str();
        j.title = _text(l, "title");
        j.comment = _text(l, "comment");
        j.vbook = _text(l, "vbook");
        j.book = _text(l, "book");
        j.view = _text(l, "view");
        j.genre = (int16_t)_number(l, "genre");
        j.revision = (int16_t)_number(l, "rev");
        j.root = (int32_t)_number(l, "vroot");
        j.element = (int32_t)_number(l, "eid");
        j.stamp = _number(l, "stamp");
        lines.push_back(j);
    }
    return lines;
}

int32_t JRNCLIPpaste(HistList *list, int32_t position, const std::vector<JournalLine> &lines)
{
    // Counts successes only, so a refused line leaves no gap. Pasting two lines at position 3 puts
    // them at 3 and 4, and the old entry 3 becomes entry 5.
    int32_t added = 0;
    for (const JournalLine &j : lines) {
        // Each line goes in front of the entry that was current, behind the
        // lines pasted before it.
        int32_t at = position > 0 ? position + added : 0;
        if (HISTadd(list, at, j.title.c_str(), j.genre, j.vbook.c_str(), j.book.c_str(), j.revision, j.view.c_str(),
                    j.root, j.element, j.stamp) != HIST_OK)
            continue;
        // An appended entry has the list's new count as its number. The comment needs that number
        // because it is set in a second call after the add.
        int32_t n = at > 0 ? at : HISTcount(list);
        if (!j.comment.empty()) HISTsetComment(list, n, j.comment.c_str());
        added++;
    }
    return added;
}

void JRNCLIProwTexts(const char *title, const char *bookName, std::string &book, std::string &reference)
{
    const char *t = title ? title : "";
    // The first colon decides: "A:B:C" gives Book "A" and Reference "B:C". A blank after the colon
    // stays in Reference.
    const char *colon = strchr(t, ':');
    const char *rest = t;
    if (colon) {
        book.assign(t, (size_t)(colon - t));
        rest = colon + 1;
    } else {
        book = bookName ? bookName : "";
    }
    if (book.size() > JRNCLIP_BOOK_MAX) book.resize(JRNCLIP_BOOK_MAX);
    reference.clear();
    bool started = false;
    for (const char *p = rest; *p; p++) {
        if (*p == '\r') continue;
        if (*p == '\n') {
            if (started) reference += ' ';
            continue;
        }
        started = true;
        reference += *p;
    }
}
