// Element-directory writer: keeps the node tree in memory, writes data to the
// .DAT file as it comes and the records and context paths at the end. The
// byte layout is the one et.cpp reads (docs/book-format.md).
#include "bookstore/etw.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "bookstore/toc.h"
#include "core/char.h"
#include "core/huff.h"
#include "core/os.h"
#include "core/path.h"

// Builds a book's element directory from a stream of start, text, data and end calls. Nodes are
// numbered as they arrive, which is document order, so a node's Eid is its index in the node list.
// Character data waits in a buffer until the next structural call turns it into text nodes, while
// stored bytes go straight to the .DAT file. Records stay in memory because their next links and
// far-parent fields depend on later nodes; ETWfinish lays them out and writes them after the
// context paths. A TOC can be written only after that. The first failure is kept and blocks all
// further nodes and files.
struct _EtwNode {
    Eid parent = 0;
    Eid next = 0;
    Eid prev = 0;
    uint32_t datOffset = 0;
    uint32_t tagOffset = 0;
    uint32_t word = 0;
    uint16_t datLength = 0;
    uint16_t tagLength = 0;
    uint8_t flags = 0;
    Eid last = 0; // last node of the subtree
};

// open, names and lastChild are parallel stacks, pushed and popped together. The writer owns dat
// until ETWfinish or ETWfree closes it.
struct EtWriter {
    std::string database, book, error;
    bool huffman = false;
    int32_t revision = 0;
    FILE *dat = nullptr;
    // Offset the next stored piece will get, the file's magic included.
    int64_t datSize = 0;
    std::vector<_EtwNode> nodes; // index = Eid; slot 0 unused
    std::vector<Eid> open;       // open elements, innermost last
    std::vector<std::string> names;
    std::vector<Eid> lastChild;  // per open element
    std::string tags;            // the .TAG file
    // Maps a context path to its offset in tags, so nodes with equal paths share one copy.
    std::unordered_map<std::string, uint32_t> pathOffsets;
    std::unordered_map<std::string, uint32_t> nameCounts;
    std::string pending;         // character data not yet made a node
    // Number of the next word of the book; it grows only when text becomes nodes.
    uint32_t nextWord = 1;
    bool finished = false;
    bool failed = false;
};

// Keeps the first reason, since later failures are usually its consequences.
static void _ETWfail(EtWriter *w, const std::string &why)
{
    if (!w->failed) w->error = why;
    w->failed = true;
}

// Most significant byte first, whatever the host order: 0x00020000 is stored as 00 02 00 00.
static void _put32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24), p[1] = (uint8_t)(v >> 16), p[2] = (uint8_t)(v >> 8), p[3] = (uint8_t)v;
}
static void _put16(uint8_t *p, uint16_t v) { p[0] = (uint8_t)(v >> 8), p[1] = (uint8_t)v; }

// Returns NULL while there is no writer to hold an error. Once it exists, a failed write is
// recorded in it instead, and shows up when later calls and ETWfinish fail.
EtWriter *ETWnew(const char *database, const char *book, bool huffman)
{
    if (!database || !book) return nullptr;
    char dir[PATH_SIZE], path[PATH_SIZE];
    if (!PATHformat(dir, PATH_BOOK_EDIR, database, book)) return nullptr;
    if (OSfileType(dir) != 2) OSmakeDirs(dir);
    if (OSfileType(dir) != 2 || !PATHformat(path, PATH_BOOK_DAT, database, book, book)) {
        ERRreport(nullptr, ET_ERR_OPEN, dir);
        return nullptr;
    }
    FILE *dat = OSfopen(path, "wb");
    if (!dat) {
        ERRreport(nullptr, ET_ERR_OPEN, path);
        return nullptr;
    }
    EtWriter *w = new EtWriter;
    w->database = database;
    w->book = book;
    w->huffman = huffman;
    w->dat = dat;
    // Fills slot 0 so that the first real node becomes Eid 1, the root.
    w->nodes.resize(1);
    w->tags = "#EDIR TAGS#\n";
    if (!OSfwrite(dat, "#EDIR DATA#\n", 12)) _ETWfail(w, "cannot write the data file");
    // The 12 magic bytes count, so the first piece lies at offset 12 and offset 0 can stand for no
    // data.
    w->datSize = 12;
    return w;
}

void ETWsetRevision(EtWriter *w, int32_t revision) { w->revision = revision; }

// Checks come before the write because the record has 16 bits for the length and 32 for the
// offset. An empty piece gets offset 0 and writes nothing.
static bool _ETWdata(EtWriter *w, const void *bytes, size_t length, _EtwNode *n)
{
    if (length > 0xFFFF) {
        _ETWfail(w, "a stored piece is longer than 65535 bytes");
        return false;
    }
    if (w->datSize + (int64_t)length > (int64_t)UINT32_MAX) {
        _ETWfail(w, "the data file would pass 4 GB");
        return false;
    }
    n->datOffset = length ? (uint32_t)w->datSize : 0;
    n->datLength = (uint16_t)length;
    if (length && !OSfwrite(w->dat, bytes, length)) _ETWfail(w, "cannot write the data file");
    w->datSize += (int64_t)length;
    return !w->failed;
}

// A new node under the innermost open element, with its context path.
static Eid _ETWnode(EtWriter *w, const std::string &name)
{
    if (w->finished || w->failed) return 0;
    if (w->nodes.size() >= (size_t)UINT32_MAX - 1) {
        _ETWfail(w, "too many nodes");
        return 0;
    }
    Eid e = (Eid)w->nodes.size();
    w->nodes.emplace_back();
    // This reference holds only until the vector grows again; callers therefore go back through
    // the returned Eid.
    _EtwNode &n = w->nodes.back();
    n.last = e;
    std::string path;
    // With BOOK and CHAP open, a node P gets the path "BOOK,CHAP,P".
    for (const std::string &s : w->names) path += s + ",";
    path += name;
    if (path.size() > 0xFFFF) {
        _ETWfail(w, "a context path is longer than 65535 characters");
        return 0;
    }
    auto it = w->pathOffsets.find(path);
    if (it == w->pathOffsets.end()) {
        // The offset shares a 32-bit word with the record flags, which leaves it 24 bits.
        if (w->tags.size() + path.size() > 0xFFFFFF) {
            _ETWfail(w, "the context paths pass 16 MB");
            return 0;
        }
        it = w->pathOffsets.emplace(path, (uint32_t)w->tags.size()).first;
        // Paths are joined without separators; each node's tagLength tells where its path ends.
        w->tags += path;
    }
    n.tagOffset = it->second;
    n.tagLength = (uint16_t)path.size();
    if (!w->open.empty()) {
        Eid parent = w->open.back();
        n.parent = parent;
        // A reference into the stack, so the assignment below updates the parent's entry. The
        // first child needs only a flag on its parent, because its number is always the parent's
        // plus one.
        Eid &last = w->lastChild.back();
        if (last) {
            w->nodes[last].next = e;
            n.prev = last;
        } else {
            w->nodes[parent].flags |= ET_REC_CHILDREN;
        }
        last = e;
    } else if (e != 1) {
        _ETWfail(w, "a second root");
        return 0;
    }
    return e;
}

// Where a text longer than a node may be split: after the last break character
// within the limit, so that no word is cut in two.
static size_t _ETWsplit(const char *s, size_t length, size_t limit)
{
    if (length <= limit) return length;
    // Looks back no further than half the limit. With limit 10, "hello world" splits after the
    // blank, at 6; a run without a break in the upper half is cut at the limit.
    for (size_t i = limit; i > limit / 2; i--)
        if (CHARclasses[(unsigned char)s[i - 1]] & (CHAR_PUNCT | CHAR_SPACE)) return i;
    return limit;
}

// Runs before every structural change, so that buffered text gets its node ahead of the new one
// and under the element that was open when it arrived.
static bool _ETWflush(EtWriter *w)
{
    const std::string text = std::move(w->pending);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    w->pending.clear();
    size_t at = 0;
    while (at < text.size() && !w->failed) {
        size_t n = _ETWsplit(text.data() + at, text.size() - at, ETW_TEXT_PIECE);
        std::string piece = text.substr(at, n);
        // A NUL cannot be stored in a text: it would end it.
        for (char &c : piece)
            if (c == '\0') c = ' ';
        at += n;
        Eid e = _ETWnode(w, "#PCDATA");
        if (!e) return false;
        _EtwNode &node = w->nodes[e];
        node.flags |= ET_REC_DATA | ET_REC_TEXT;
        // A piece without words gets the number of the word that follows it, since the counter
        // does not move.
        node.word = w->nextWord;
        w->nextWord += (uint32_t)CHARcountWords(piece.c_str());
        if (w->huffman) {
            // Gives the encoder four bytes per character plus 16 to work in; a result of zero or
            // less counts as failure.
            std::vector<char> bits(piece.size() * 4 + 16);
            int32_t len = HUFFencode(piece.c_str(), bits.data(), (int32_t)bits.size());
            if (len <= 0) {
                _ETWfail(w, "a text cannot be Huffman-coded");
                return false;
            }
            _ETWdata(w, bits.data(), (size_t)len, &node);
        } else {
            _ETWdata(w, piece.data(), piece.size(), &node);
        }
    }
    return !w->failed;
}

Eid ETWstartElement(EtWriter *w, const char *name, const char *attrs, bool empty)
{
    if (!w || !name || !_ETWflush(w)) return 0;
    Eid e = _ETWnode(w, name);
    if (!e) return 0;
    auto &count = w->nameCounts[name];
    // An element's word field is its running number among elements of the same name: the third P
    // gets 3.
    w->nodes[e].word = ++count;
    if (attrs && *attrs && !_ETWdata(w, attrs, strlen(attrs), &w->nodes[e])) return 0;
    // An empty element is never pushed, so it must not be ended and the next node becomes its
    // sibling.
    if (empty) {
        w->nodes[e].flags |= ET_REC_NO_END;
        return e;
    }
    w->open.push_back(e);
    w->names.push_back(name);
    w->lastChild.push_back(0);
    return e;
}

// Every node made since the element opened lies below it, so the newest one is its last
// descendant: element 5 with nodes 6 to 9 closes with last = 9.
static void _ETWclose(EtWriter *w)
{
    Eid e = w->open.back();
    w->nodes[e].last = (Eid)w->nodes.size() - 1;
    w->open.pop_back();
    w->names.pop_back();
    w->lastChild.pop_back();
}

bool ETWendElement(EtWriter *w)
{
    if (!w || w->open.empty() || !_ETWflush(w)) return false;
    _ETWclose(w);
    return true;
}

// Only buffers, so text passed in several calls is split by length and not by call. It needs an
// open element.
bool ETWtext(EtWriter *w, const char *text, size_t length)
{
    if (!w || w->finished || w->open.empty()) return false;
    w->pending.append(text, length);
    return true;
}

// Stored like an element without end tag whose attributes carry the entity's name and text. It
// takes no part in the name counts or word numbers.
Eid ETWsdata(EtWriter *w, const char *entityName, const char *text)
{
    if (!w || !_ETWflush(w)) return 0;
    std::string attrs;
    ETWappendAttribute(attrs, "NAME", entityName ? entityName : "");
    ETWappendAttribute(attrs, "TEXT", text ? text : "");
    Eid e = _ETWnode(w, "#SDATA");
    if (!e) return 0;
    w->nodes[e].flags |= ET_REC_NO_END;
    w->nodes[e].word = 0;
    return _ETWdata(w, attrs.data(), attrs.size(), &w->nodes[e]) ? e : 0;
}

// The node records the next word number without using it up, so a word lookup at the data leads to
// the text after it. One call takes at most 65535 bytes; more has to be split by the caller.
Eid ETWdata(EtWriter *w, const void *bytes, size_t length, const char *name)
{
    if (!w || !_ETWflush(w)) return 0;
    Eid e = _ETWnode(w, name ? name : "#DATA");
    if (!e) return 0;
    w->nodes[e].flags |= ET_REC_DATA;
    w->nodes[e].word = w->nextWord;
    return _ETWdata(w, bytes, length, &w->nodes[e]) ? e : 0;
}

uint32_t ETWnodeCount(EtWriter *w) { return w ? (uint32_t)w->nodes.size() - 1 : 0; }
uint32_t ETWnextWord(EtWriter *w) { return w ? w->nextWord : 0; }

static bool _ETWwriteFile(EtWriter *w, int template_, const char *name, const void *bytes, size_t length)
{
    char path[PATH_SIZE];
    if (!PATHformatN(path, sizeof path, template_, w->database.c_str(), w->book.c_str(), name)) {
        _ETWfail(w, "path too long");
        return false;
    }
    FILE *f = OSfopen(path, "wb");
    if (!f) {
        _ETWfail(w, std::string("cannot create ") + path);
        return false;
    }
    bool ok = length == 0 || OSfwrite(f, bytes, length);
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    if (OSfclose(f) != 0) ok = false;
    if (!ok) _ETWfail(w, std::string("cannot write ") + path);
    return ok;
}

// Works once: finished is set even when the book then fails, so a second call returns false.
// Elements still open are closed here, after the buffered text has gone to the innermost one.
bool ETWfinish(EtWriter *w)
{
    if (!w || w->finished) return false;
    if (!w->open.empty()) {
        _ETWflush(w);
        while (!w->open.empty()) _ETWclose(w);
    }
    w->finished = true;
    if (w->dat) {
        if (OSfclose(w->dat) != 0) _ETWfail(w, "cannot write the data file");
        w->dat = nullptr;
    }
    uint32_t count = (uint32_t)w->nodes.size() - 1;
    if (count < 2) _ETWfail(w, "a book needs at least two nodes");
    if (w->failed) return false;

    // Record 0 stays zero, so element e lies at 120 + 24 * e without adjustment; the root is at
    // 144.
    std::vector<uint8_t> edr(ET_HEADER_SIZE + (size_t)ET_RECORD_SIZE * (count + 1), 0);
    memcpy(edr.data(), "#EDIR EDIR#\n", 12);
    _put32(&edr[32], EDIR_VERSION);
    _put32(&edr[44], count);
    _put32(&edr[48], ET_RECORD_SIZE);
    _put32(&edr[64], (uint32_t)w->revision);
    _put32(&edr[68], w->huffman ? (uint32_t)ET_FLAG_HUFFMAN : 0u);
    // A parent farther than 16 bits is stored split: its low half in one node,
    // its high half in the parent field of that node's next sibling, which
    // (like every far node without a split of its own) finds its parent
    // through its previous sibling. So a lookup takes at most two steps.
    std::vector<uint16_t> parentField(count + 1, 0);
    std::vector<uint8_t> extra(count + 1, 0);
    std::vector<bool> holdsHigh(count + 1, false);
    // Going upwards matters: a node's next sibling has a larger number, so holdsHigh is set before
    // that sibling is reached. The sibling is farther from the parent still, so it takes the far
    // branch too and the stored high half is not overwritten.
    for (Eid e = 1; e <= count; e++) {
        const _EtwNode &n = w->nodes[e];
        if (!n.parent) continue;
        uint32_t d = e - n.parent;
        if (d <= 0xFFFF) {
            parentField[e] = (uint16_t)d;
            continue;
        }
        extra[e] |= ET_REC_PARENT_FAR;
        if (holdsHigh[e]) continue;
        if (n.next) {
            extra[e] |= ET_REC_SPLIT;
            // For parent 70000 this node stores 4464 and its next sibling 1; the reader gets 1 *
            // 65536 + 4464 back.
            parentField[e] = (uint16_t)(n.parent & 0xFFFF);
            parentField[n.next] = (uint16_t)(n.parent >> 16);
            holdsHigh[n.next] = true;
        }
    }
    for (Eid e = 1; e <= count; e++) {
        const _EtwNode &n = w->nodes[e];
        uint8_t *r = &edr[ET_HEADER_SIZE + (size_t)ET_RECORD_SIZE * e];
        uint8_t flags = n.flags | extra[e];
        uint16_t prevField = 0;
        if (n.prev) {
            uint32_t d = e - n.prev;
            if (d <= 0xFFFF) prevField = (uint16_t)d;
            else {
                flags |= ET_REC_PREV_FAR;
                // Only the low half is kept; the reader tries high halves until it finds a node
                // whose next link is this one.
                prevField = (uint16_t)(n.prev & 0xFFFF);
            }
        }
        _put32(r, n.next);
        _put32(r + 4, n.datOffset);
        // Flags take the top byte and the path offset the low 24 bits, a limit _ETWnode has
        // enforced.
        _put32(r + 8, (uint32_t)flags << 24 | n.tagOffset);
        _put32(r + 12, n.word);
        _put16(r + 16, prevField);
        _put16(r + 18, parentField[e]);
        _put16(r + 20, n.datLength);
        _put16(r + 22, n.tagLength);
    }
    const char *b = w->book.c_str();
    // The .EDR comes last and only after the .TAG succeeded, as its records point into that file.
    return _ETWwriteFile(w, PATH_BOOK_TAG, b, w->tags.data(), w->tags.size()) &&
           _ETWwriteFile(w, PATH_BOOK_EDR, b, edr.data(), edr.size());
}

// Needs a finished writer, because an element's last descendant is settled only when it closes.
// The records are 8 bytes on request or when a value needs it, else 6.
bool ETWwriteToc(EtWriter *w, const char *name, const Eid *elements, const int32_t *levels, uint32_t count,
                 int recordSize)
{
    if (!w || !w->finished || w->failed || !name) return false;
    uint32_t nodes = (uint32_t)w->nodes.size() - 1;
    std::vector<uint32_t> entries(count, 1);
    bool wide = recordSize == 8;
    // Entries are in document order: an entry's subtree holds the entries that
    // follow it up to its last descendant.
    for (uint32_t i = 0; i < count; i++) {
        if (elements[i] < 1 || elements[i] > nodes || levels[i] < 0) {
            _ETWfail(w, "a TOC entry outside the book");
            return false;
        }
        Eid last = w->nodes[elements[i]].last;
        uint32_t j = i + 1;
        while (j < count && elements[j] <= last) j++;
        // The count includes the entry itself. For elements 2, 5, 9 and 20, where 2 ends at node
        // 15, the first entry gets 3.
        entries[i] = j - i;
        // The short record has one byte for the count, so a single entry with 256 widens the whole
        // table; the header states one size for all records.
        if (entries[i] > 255 || levels[i] > 255) wide = true;
    }
    int size = wide ? 8 : 6;
    std::vector<uint8_t> tdr(TDIR_HEADER_SIZE + (size_t)size * count, 0);
    memcpy(tdr.data(), "#EDIR TDIR#\n", 12);
    _put32(&tdr[16], 0x00010000u);
    _put32(&tdr[20], (uint32_t)size);
    for (uint32_t i = 0; i < count; i++) {
        uint8_t *r = &tdr[TDIR_HEADER_SIZE + (size_t)size * i];
        _put32(r, elements[i]);
        if (size == 6) {
            r[4] = (uint8_t)levels[i];
            r[5] = (uint8_t)entries[i];
        } else {
            // Level 2 with 300 entries becomes 0x0200012C.
            _put32(r + 4, (uint32_t)levels[i] << 24 | (entries[i] & 0xFFFFFF));
        }
    }
    return _ETWwriteFile(w, PATH_BOOK_TDR, name, tdr.data(), tdr.size());
}

// Gives the node itself while an element is still open; the real end is known once it is closed.
Eid ETWlastDescendant(EtWriter *w, Eid e) { return w && e && e < w->nodes.size() ? w->nodes[e].last : 0; }

// Takes what follows the last comma of the stored path. The static string is overwritten by the
// next call, for any writer.
const char *ETWname(EtWriter *w, Eid e)
{
    if (!w || !e || e >= w->nodes.size()) return "";
    const _EtwNode &n = w->nodes[e];
    const char *path = w->tags.c_str() + n.tagOffset;
    static std::string name;
    std::string full(path, n.tagLength);
    size_t comma = full.rfind(',');
    name = comma == std::string::npos ? full : full.substr(comma + 1);
    return name.c_str();
}

// Also ends a writer that was never finished; the .DAT file written so far stays on disk.
void ETWfree(EtWriter *w)
{
    if (!w) return;
    if (w->dat) OSfclose(w->dat);
    delete w;
}

const char *ETWerror(EtWriter *w) { return w ? w->error.c_str() : ""; }

// A simple value stays bare, as in NAME=amp; an empty one, or one with blanks, quotes or an equals
// sign, is quoted.
void ETWappendAttribute(std::string &text, const char *name, const char *value)
{
    if (!text.empty()) text += ' ';
    text += name;
    text += '=';
    std::string v = value ? value : "";
    bool plain = !v.empty();
    for (char c : v)
        if (c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=') plain = false;
    if (plain) {
        text += v;
        return;
    }
    // Picks a quote the value does not contain. If it contains both kinds, double quotes are used
    // and those inside become single, so such a value does not read back unchanged.
    char quote = v.find('"') == std::string::npos ? '"' : v.find('\'') == std::string::npos ? '\'' : '"';
    if (quote == '"')
        for (char &c : v)
            if (c == '"') c = '\'';
    text += quote;
    text += v;
    text += quote;
}
