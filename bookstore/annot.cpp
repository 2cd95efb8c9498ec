// Annotation sets in memory and their annotation files: the writer, the reader
// (through the SGML tokenizer) and the value escapes shared with the journals.
#include "bookstore/annot.h"

#include <cstring>
#include <set>
#include <string>

#include "bookstore/recfile.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "sgml/tok.h"

// Keeps annotations in a hash table from element number to record, and moves them to and from
// tagged text files. Records and strings belong to the set: records come from its pool and go back
// to a free list, while strings are interned and last as long as the set. Lookups and walks share
// one table cursor, so a walk is placed first and then stepped, and some helpers save and restore
// the cursor around their own search. A read builds a link at its start tag and stores it at its
// end tag. A read that finds damage copies the file aside, and a write first renames aside a file
// it would otherwise lose, unless a copy already holds its bytes.
static const char *const _EMPTY = "";

// ---- Values -----------------------------------------------------------------

void ANNOTescape(std::string &out, const char *text)
{
    if (!text) return;
    // Bytes are read as unsigned so that those from 128 up are not taken for control characters;
    // they pass through unchanged.
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        unsigned c = *p;
        // Both quote characters become references, so the result fits an attribute value in either
        // kind of quotes; ANNOTwriteFile uses both kinds.
        bool ref = c < 32 || c == 127 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
        // Literals squeeze runs of blanks; literals and content drop them at the ends.
        if (c == ' ' && (p == (const unsigned char *)text || p[-1] == ' ' || p[1] == '\0'))
            ref = true;
        // In "a  b" the first blank stays and the second, which follows a blank, becomes a
        // reference: "a &#32;b". A text of one blank is both start and end and gives "&#32;".
        if (ref) out += "&#" + std::to_string(c) + ";";
        else out += (char)c;
    }
}

// Works in place because a reference of at least three characters shrinks to one byte, so the
// write position never passes the read position. Decoded bytes are not looked at again:
// "&#38;#60;" gives "&#60;" and not "<".
char *ANNOTunescape(char *text)
{
    if (!text) return text;
    char *w = text;
    for (const char *r = text; *r;) {
        if (r[0] == '&' && r[1] == '#' && r[2] >= '0' && r[2] <= '9') {
            const char *d = r + 2;
            // The bound on v ends the loop once the number passes 255, so v is at most 2559 and a
            // long run of digits cannot overflow it. "&#256;" stops at 256, fails the range test
            // and is copied as written.
            int32_t v = 0;
            while (*d >= '0' && *d <= '9' && v <= 255) v = v * 10 + (*d++ - '0');
            if (v >= 1 && v <= 255 && !(*d >= '0' && *d <= '9')) {
                // The closing semicolon is optional: "&#65 " gives "A" followed by the blank.
                if (*d == ';') d++;
                *w++ = (char)v;
                r = d;
                continue;
            }
        }
        *w++ = *r++;
    }
    *w = '\0';
    return text;
}

// ---- The set ------------------------------------------------------------------

// The interned copy of text ("" for NULL); NULL when memory is short.
static const char *_ANNOTintern(AnnotSet *set, const char *text)
{
    // Equal texts share one stored copy, and nothing here takes a string out again, so the
    // pointers in records stay good until ANNOTfreeSet.
    return HASHput(set->strings, text ? text : _EMPTY, 0);
}

AnnotSet *ANNOTnewSet(const char *name, const char *book, int16_t revision)
{
    Falloc *pool = FALLOCnew();
    if (!pool) return nullptr;
    // The set's own record lies in its pool, so until the pool is noted in the set, a failure has
    // only the pool to destroy.
    AnnotSet *set = (AnnotSet *)FALLOCalloc(pool, sizeof(AnnotSet), 1);
    if (!set) {
        FALLOCdestroy(pool);
        return nullptr;
    }
    set->pool = pool;
    set->err = ERRnew("Annot");
    set->strings = HASHnew(4);
    set->table = HASHnewLong(32);
    set->revision = revision;
    // The order matters: the tests stop at the first failure, so the string table is known to
    // exist before the name, book and owner are interned in it.
    if (!set->err || !set->strings || !set->table || !(set->name = _ANNOTintern(set, name)) ||
        !(set->book = _ANNOTintern(set, book)) || !(set->owner = _ANNOTintern(set, OSuserName()))) {
        ANNOTfreeSet(set);
        return nullptr;
    }
    return set;
}

void ANNOTfreeSet(AnnotSet *set)
{
    if (!set) return;
    ERRdestroy(set->err);
    HASHdestroyLong(set->table);
    HASHdestroy(set->strings);
    // The pool goes last because the set itself is allocated in it; set must not be touched after
    // this call.
    FALLOCdestroy(set->pool);
}

// A cleared record, from the free list first; NULL when memory is short.
static AnnotLink *_ANNOTtakeLink(AnnotSet *set)
{
    AnnotLink *link = set->freeList;
    if (link) {
        // The next free record is read before the memset, which clears the link that holds it.
        set->freeList = link->nextFree;
        memset(link, 0, sizeof *link);
        return link;
    }
    link = (AnnotLink *)FALLOCalloc(set->pool, sizeof(AnnotLink), 1);
    if (!link) ERRreport(set->err, ANNOT_ERR_MEMORY, "an annotation");
    return link;
}

// Takes a record that the table no longer holds, or is about to drop as in ANNOTclear. Its strings
// stay in the set; only the record is reused, by the next _ANNOTtakeLink.
static void _ANNOTreleaseLink(AnnotSet *set, AnnotLink *link)
{
    link->nextFree = set->freeList;
    set->freeList = link;
}

int ANNOTadd(AnnotSet *set, int32_t element, const char *title, const char *owner, int16_t access,
             int64_t time, const char *linkType, const char *targetType, const char *targetValue)
{
    if (!set) return -1;
    AnnotLink *link = _ANNOTtakeLink(set);
    if (!link) return -1;
    link->access = access;
    link->time = time;
    // Without an owner the link shares the set's own pointer, so the writer later counts it as the
    // user's annotation.
    link->owner = owner ? _ANNOTintern(set, owner) : set->owner;
    link->title = _ANNOTintern(set, title);
    link->linkType = _ANNOTintern(set, linkType);
    link->targetType = _ANNOTintern(set, targetType);
    link->targetValue = _ANNOTintern(set, targetValue);
    // The table gets the record only after every string is in place, so a failure before that
    // leaves nothing in the table and the record can go straight back to the free list.
    if (!link->owner || !link->title || !link->linkType || !link->targetType || !link->targetValue ||
        HASHaddLong(set->table, element, (intptr_t)link) != 0) {
        ERRreport(set->err, ANNOT_ERR_MEMORY, "an annotation");
        _ANNOTreleaseLink(set, link);
        return -1;
    }
    return 0;
}

// The element's n-th annotation, the set's cursor left as it was; NULL when
// it has fewer.
static AnnotLink *_ANNOTnth(AnnotSet *set, int32_t element, int32_t n)
{
    LongHashEntry *entry;
    int bucket;
    HASHsaveCursorLong(set->table, &entry, &bucket);
    AnnotLink *found = nullptr;
    intptr_t value;
    // An n below 1 skips the search and gives NULL. For n = 2 the loop passes the first value with
    // i = 1 and takes the second.
    if (n >= 1 && HASHfindLong(set->table, element))
        for (int32_t i = 1; HASHfindNextLong(set->table, nullptr, &value); i++)
            if (i == n) {
                found = (AnnotLink *)value;
                break;
            }
    HASHrestoreCursorLong(set->table, entry, bucket);
    return found;
}

int ANNOTdeleteNth(AnnotSet *set, int32_t element, int32_t n)
{
    if (!set) return 1;
    AnnotLink *link = _ANNOTnth(set, element, n);
    // The record is freed for reuse only once the table has let go of it; otherwise a later
    // ANNOTadd could refill a record still listed under this element.
    if (!link || !HASHremoveLong(set->table, element, (intptr_t)link)) return 1;
    _ANNOTreleaseLink(set, link);
    return 0;
}

bool ANNOThasAny(AnnotSet *set, int32_t element)
{
    // Stored values are record pointers and so never 0, which lets 0 stand for an element without
    // annotations.
    return set && HASHgetLong(set->table, element) != 0;
}

bool ANNOTsummarize(AnnotSet *set, int32_t element, const char **linkType, int32_t *count, int16_t *access)
{
    if (!set) return false;
    LongHashEntry *entry;
    int bucket;
    HASHsaveCursorLong(set->table, &entry, &bucket);
    AnnotLink *first = nullptr;
    int32_t n = 0;
    intptr_t value;
    // The walk goes to the end even though only the first record is kept, because n must count
    // them all.
    if (HASHfindLong(set->table, element))
        for (; HASHfindNextLong(set->table, nullptr, &value); n++)
            if (!first) first = (AnnotLink *)value;
    HASHrestoreCursorLong(set->table, entry, bucket);
    // The outputs are left untouched when the element has no annotations, so callers must test the
    // result before using them.
    if (!first) return false;
    if (linkType) *linkType = first->linkType;
    if (count) *count = n;
    if (access) *access = first->access;
    return true;
}

int ANNOTclear(AnnotSet *set)
{
    if (!set) return 0;
    intptr_t value;
    // Releasing a record during the walk changes only the record, not the table entry that leads
    // to it. The table is emptied afterwards in one step, before any released record can be taken
    // again.
    if (HASHfirstLong(set->table))
        while (HASHnextLong(set->table, nullptr, &value)) _ANNOTreleaseLink(set, (AnnotLink *)value);
    HASHclearLong(set->table);
    return 0;
}

static void _ANNOTgive(const AnnotLink *link, const char **title, const char **owner, int16_t *access,
                  int64_t *time, const char **linkType, const char **targetType, const char **targetValue)
{
    // The strings are handed out as the set's own pointers, not copies; callers must not free them
    // or use them after ANNOTfreeSet.
    if (title) *title = link->title;
    if (owner) *owner = link->owner;
    if (access) *access = link->access;
    if (time) *time = link->time;
    if (linkType) *linkType = link->linkType;
    if (targetType) *targetType = link->targetType;
    if (targetValue) *targetValue = link->targetValue;
}

void ANNOTfirstAt(AnnotSet *set, int32_t element)
{
    // Moves the cursor that ANNOTnext also uses, so calling this inside a walk of the whole set
    // loses the place of that walk.
    if (set) HASHfindLong(set->table, element);
}

bool ANNOTnextAt(AnnotSet *set, const char **title, const char **owner, int16_t *access, int64_t *time,
                 const char **linkType, const char **targetType, const char **targetValue)
{
    intptr_t value;
    if (!set || !HASHfindNextLong(set->table, nullptr, &value)) return false;
    _ANNOTgive((AnnotLink *)value, title, owner, access, time, linkType, targetType, targetValue);
    return true;
}

void ANNOTrewind(AnnotSet *set)
{
    if (set) HASHfirstLong(set->table);
}

bool ANNOTnext(AnnotSet *set, int32_t *element, const char **title, const char **owner, int16_t *access,
               int64_t *time, const char **linkType, const char **targetType, const char **targetValue)
{
    intptr_t key, value;
    if (!set || !HASHnextLong(set->table, &key, &value)) return false;
    if (element) *element = (int32_t)key;
    _ANNOTgive((AnnotLink *)value, title, owner, access, time, linkType, targetType, targetValue);
    return true;
}

bool ANNOTgetNth(AnnotSet *set, int32_t element, int32_t n, const char **title, const char **owner,
                 int16_t *access, int64_t *time, const char **linkType, const char **targetType,
                 const char **targetValue)
{
    if (!set || n < 1) return false;
    ANNOTfirstAt(set, element);
    // For n = 3 two annotations are skipped and the call after the loop gives the third. The
    // cursor then stands behind it, so ANNOTnextAt goes on with the fourth.
    for (int32_t i = 1; i < n; i++)
        if (!ANNOTnextAt(set, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return false;
    return ANNOTnextAt(set, title, owner, access, time, linkType, targetType, targetValue);
}

// ---- Reading ------------------------------------------------------------------

// True when data between tags holds more than the line ends and tabs our
// writer puts there.
static bool _ANNOTblank(const char *text)
{
    // The result is true for text made up only of blanks, tabs and line ends, empty text included.
    // The reader counts any other data between tags as damage.
    for (const char *p = text; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

// The reader of ANNOTreadFile; *whole (unless NULL) tells whether the file
// read whole: an annotation list ended by its end tag, every link ended, every
// source with an element number, and nothing else in it.
static int _ANNOTread(AnnotSet *set, const char *path, const char *expectedBook, int32_t expectedRevision,
                      int32_t offset, bool *whole, bool quiet = false)
{
    bool dummy;
    if (!whole) whole = &dummy;
    *whole = false;
    RecFile r;
    // SOURCE and TARGET are named to the tokenizer as elements without an end tag, which is how
    // ANNOTwriteFile writes them.
    static const char *const empty[] = {"SOURCE", "TARGET", nullptr};
    if (!RECFILEopen(&r, path, empty, nullptr)) {
        if (!quiet) ERRreport(set->err, ANNOT_ERR_READ, path);
        return 1;
    }
    int result = 0;
    // Links without an owner of their own take this one: the set's owner until an ANNOTLIST tag is
    // met, then the owner that tag gives.
    const char *listOwner = set->owner;
    AnnotLink *link = nullptr;
    int32_t linkElement = 0;
    bool listed = false, ended = false, damaged = false;
    for (bool done = false; !done;) {
        TokEvent ev = RECFILEnext(&r);
        switch (ev) {
        case TOK_END: done = true; break;
        case TOK_ERROR: damaged = true; break;
        case TOK_DATA:
            if (!_ANNOTblank(r.text)) damaged = true;
            break;
        case TOK_START_TAG:
        case TOK_EMPTY_TAG:
            if (RECFILEisTag(r.text, "ANNOTLIST")) {
                if (listed) damaged = true;
                listed = true;
                listOwner = _ANNOTintern(set, RECFILEattr(&r, "owner") ? r.value : "");
                if (!listOwner) listOwner = set->owner;
                RECFILEattr(&r, "book");
                if (expectedBook) {
                    std::string a = r.value, b = expectedBook;
                    // Both names are lowered in local copies, so the comparison ignores case and
                    // neither the set nor the caller's text changes.
                    STRmap(CHARlower, a.data());
                    STRmap(CHARlower, b.data());
                    if (a != b) {
                        // The break leaves only the switch; done is what ends the loop, and the
                        // cleanup after it still releases an open link and closes the file.
                        result = 2;
                        done = true;
                        break;
                    }
                }
                int64_t rev = RECFILEattr(&r, "rev") ? RECFILEnumber(r.value) : 0;
                // A set revision of 0 or an expected revision of -1 turns the test off. Otherwise
                // a list without a rev attribute counts as revision 0 and is refused unless 0 is
                // expected.
                if (set->revision != 0 && expectedRevision != -1 && rev != expectedRevision) {
                    result = 3;
                    done = true;
                    break;
                }
                if ((rev < 0 || expectedRevision < -1) && !quiet) ERRreport(set->err, ANNOT_ERR_REVISION);
                // The name is taken only while the set has none, so when several files are read
                // into one set, the first that has a name decides.
                if (!set->name[0] && RECFILEattr(&r, "name") && r.value[0]) {
                    const char *name = _ANNOTintern(set, r.value);
                    if (name) set->name = name;
                }
            } else if (RECFILEisTag(r.text, "LINK")) {
                if (link) { // a LINK never ended: its record is reused
                    _ANNOTreleaseLink(set, link);
                    damaged = true;
                }
                link = _ANNOTtakeLink(set);
                if (!link) break;
                linkElement = 0;
                link->access = (int16_t)(RECFILEattr(&r, "access") ? RECFILEnumber(r.value) : 0);
                link->time = RECFILEattr(&r, "time") ? RECFILEnumber(r.value) : 0;
                link->title = _ANNOTintern(set, RECFILEattr(&r, "title") ? r.value : "");
                link->linkType = _ANNOTintern(set, RECFILEattr(&r, "type") ? r.value : "");
                // Our writer names an owner other than the list's on the link itself.
                link->owner = RECFILEattr(&r, "owner") ? _ANNOTintern(set, r.value) : listOwner;
                // A link without a TARGET keeps these empty strings, so no stored record has NULL
                // string fields.
                link->targetType = link->targetValue = _EMPTY;
                if (!link->title || !link->linkType || !link->owner) {
                    ERRreport(set->err, ANNOT_ERR_MEMORY, "an annotation");
                    _ANNOTreleaseLink(set, link);
                    link = nullptr;
                }
            } else if (RECFILEisTag(r.text, "SOURCE")) {
                // A link without an element is dropped as our writer never
                // writes one; a source whose element is no number is damage.
                if (link && RECFILEattr(&r, "value")) {
                    if (!strpbrk(r.value, "0123456789")) damaged = true;
                    // The sum is made in 64 bits and checked before narrowing. With offset -100,
                    // "120" becomes element 20; with offset 1, "2147483647" no longer fits and
                    // becomes 0, which the end tag treats as no element.
                    int64_t e = RECFILEnumber(r.value) + offset;
                    linkElement = e > INT32_MAX || e < INT32_MIN ? 0 : (int32_t)e;
                } else if (link) {
                    damaged = true;
                }
            } else if (RECFILEisTag(r.text, "TARGET")) {
                if (link) {
                    const char *type = _ANNOTintern(set, RECFILEattr(&r, "type") ? r.value : "");
                    const char *value = _ANNOTintern(set, RECFILEattr(&r, "value") ? r.value : "");
                    // Type and value are set together or not at all, so a link never pairs a new
                    // type with an old value.
                    if (type && value) {
                        link->targetType = type;
                        link->targetValue = value;
                    } else ERRreport(set->err, ANNOT_ERR_MEMORY, "an annotation");
                }
            } else {
                if (!quiet) ERRreport(set->err, ANNOT_ERR_TAG, r.text, path);
                damaged = true;
            }
            break;
        case TOK_END_TAG:
            if (RECFILEisTag(r.text, "LINK") && link) {
                // Only here does a link enter the table, so a link cut short by the end of the
                // file or by a refused list never shows up in the set.
                if (linkElement == 0 || HASHaddLong(set->table, linkElement, (intptr_t)link) != 0)
                    _ANNOTreleaseLink(set, link);
                link = nullptr;
            } else if (RECFILEisTag(r.text, "ANNOTLIST")) {
                ended = true;
            }
            break;
        default: break;
        }
    }
    // Reached with an open link when the file ends inside one, or when a list tag inside it was
    // refused. The record would otherwise be in neither the table nor the free list.
    if (link) {
        _ANNOTreleaseLink(set, link);
        damaged = true;
    }
    RECFILEclose(&r);
    *whole = result != 0 || (listed && ended && !damaged);
    return result;
}

// The whole contents of a file; false when it cannot be read.
static bool _ANNOTslurp(const char *path, std::string *out)
{
    out->clear();
    int64_t size = OSfileSize(path);
    if (OSfileType(path) != 1 || size < 0) return false;
    FILE *f = OSfopen(path, "rb");
    if (!f) return false;
    out->resize((size_t)size);
    // An empty file counts as read without a call, since the test wants one full block of size
    // bytes.
    bool ok = size == 0 || OSfread(f, &(*out)[0], (size_t)size) == 1;
    OSfclose(f);
    return ok;
}

// The copy of a damaged file kept beside it: the first of path.bad,
// path.bad.1, ... that holds the same bytes (*same true), else the first free
// one of these names (*same false); "" when none is free.
static std::string _ANNOTdamagedCopy(const char *path, const std::string &bytes, bool *same)
{
    *same = false;
    std::string base = std::string(path) + ".bad", name = base, held;
    for (int n = 1; n <= ANNOT_COPIES_MAX; n++) {
        // A free name ends the search, so copies numbered after a gap are not compared. The loop
        // tries path.bad for n = 1 and path.bad.1 for n = 2, up to path.bad.9998. The name is only
        // chosen here; the caller makes the file.
        if (OSfileType(name.c_str()) == 0) return name;
        if (_ANNOTslurp(name.c_str(), &held) && held == bytes) {
            *same = true;
            return name;
        }
        name = base + "." + std::to_string(n);
    }
    return "";
}

int ANNOTreadFile(AnnotSet *set, const char *path, const char *expectedBook, int32_t expectedRevision,
                  int32_t offset)
{
    if (!set || !path) return 1;
    bool whole = true;
    int result = _ANNOTread(set, path, expectedBook, expectedRevision, offset, &whole);
    // A file of another book or revision comes back with whole set, as it was refused and not
    // damaged, so no copy of it is made. A damaged file still gives 0, with what could be read
    // already in the set.
    if (result == 1 || whole) return result;
    // Part of the file could not be read: a save would replace it with what
    // was. A copy of it as it is stays beside it, made and told once.
    std::string bytes, kept;
    bool same = false;
    if (_ANNOTslurp(path, &bytes)) kept = _ANNOTdamagedCopy(path, bytes, &same);
    if (same) return result;
    // The destination comes first in OScopyFile, as it does in OSmoveFile. An empty name means
    // that the file could not be read or that all copy names are taken.
    if (!kept.empty() && OScopyFile(kept.c_str(), path) == 0) {
        ERRreport(set->err, ANNOT_DAMAGED_KEPT, path, kept.c_str());
        return result;
    }
    // No copy can be made (a folder the user cannot write, say): told once
    // in a run, and a save keeps the file beside the new one if it can.
    static std::set<std::string> told;
    // The list of paths is shared by all sets in the process; insert reports a path as new only
    // the first time, which keeps repeated loads quiet.
    if (told.insert(path).second) ERRreport(set->err, ANNOT_DAMAGED_UNKEPT, path);
    return result;
}


int ANNOTload(AnnotSet *set, const char *path)
{
    if (!set) return 1;
    return ANNOTreadFile(set, path, set->book, set->revision, 0);
}

// ---- Writing ------------------------------------------------------------------

// What an existing file at path holds: 0 nothing to keep (missing or empty),
// 1 an annotation list (its book and revision given), 2 anything else.
static int _ANNOTexisting(const char *path, std::string *book, int64_t *revision)
{
    if (OSfileType(path) != 1 || OSfileSize(path) <= 0) return 0;
    RecFile r;
    if (!RECFILEopen(&r, path, nullptr, nullptr)) return 2;
    int kind = 2;
    // Looks only as far as the first tag and at most 64 events, so a large file of another kind is
    // not read through. If the first tag is not an ANNOTLIST start tag, the kind stays 2.
    for (int i = 0; i < 64; i++) {
        TokEvent ev = RECFILEnext(&r);
        if (ev == TOK_END) break;
        if (ev == TOK_START_TAG && RECFILEisTag(r.text, "ANNOTLIST")) {
            *book = RECFILEattr(&r, "book") ? r.value : "";
            *revision = RECFILEattr(&r, "rev") ? RECFILEnumber(r.value) : 0;
            kind = 1;
            break;
        }
        if (ev == TOK_START_TAG || ev == TOK_EMPTY_TAG) break;
    }
    RECFILEclose(&r);
    return kind;
}

// Renames an existing file this set could not have read beside itself;
// false when it cannot be kept.
static bool _ANNOTkeepOlder(AnnotSet *set, const char *path, const char *book, int32_t revision)
{
    std::string oldBook;
    int64_t oldRevision = 0;
    int kind = _ANNOTexisting(path, &oldBook, &oldRevision);
    std::string suffix;
    // The suffix tells why the file was set aside. Saving revision 5 over a file of the same book
    // with revision 3 gives path.r3; a save with revision 0 accepts any old revision.
    if (kind == 2) suffix = ".bad";
    else if (kind == 1) {
        std::string a = oldBook, b = book;
        STRmap(CHARlower, a.data());
        STRmap(CHARlower, b.data());
        if (a != b) suffix = ".other";
        else if (revision != 0 && oldRevision != revision) suffix = ".r" + std::to_string(oldRevision);
    }
    if (suffix.empty() && kind == 1) {
        // The same book's file: kept when it does not read whole, unless a
        // copy of it as it is was kept already (when it was read).
        AnnotSet *scratch = ANNOTnewSet(nullptr, book, 0);
        bool whole = false;
        if (!scratch) {
            ERRreport(set->err, ANNOT_ERR_KEEP, path);
            return false;
        }
        // This is a trial read into a throwaway set. No book or revision is expected, as both were
        // compared above, so only damage or a failed open can count against the file; quiet holds
        // back its reports on the file's tags and revision.
        int read = _ANNOTread(scratch, path, nullptr, -1, 0, &whole, true);
        ANNOTfreeSet(scratch);
        if (read == 0 && whole) return true;
        std::string bytes;
        bool same = false;
        std::string kept = _ANNOTslurp(path, &bytes) ? _ANNOTdamagedCopy(path, bytes, &same) : "";
        // The bytes are already kept under another name, so the file at path may be replaced.
        if (same) return true;
        // False makes ANNOTwriteFile stop before it begins a save, so a damaged file that cannot
        // be kept stays where it is.
        if (kept.empty() || OSmoveFile(kept.c_str(), path) != 0) {
            ERRreport(set->err, ANNOT_ERR_KEEP, path);
            return false;
        }
        ERRreport(set->err, ANNOT_DAMAGED_KEPT, path, kept.c_str());
        return true;
    }
    // Only a missing or empty file gets here without a suffix, and there is nothing to keep.
    if (suffix.empty()) return true;
    std::string kept = path + suffix;
    // The plain name is tried first, then .1 to .9999; if the last is taken too, the save is
    // refused and no earlier copy is overwritten.
    for (int n = 1; OSfileType(kept.c_str()) != 0; n++) {
        if (n > 9999) {
            ERRreport(set->err, ANNOT_ERR_KEEP, path);
            return false;
        }
        kept = path + suffix + "." + std::to_string(n);
    }
    if (OSmoveFile(kept.c_str(), path) != 0) {
        ERRreport(set->err, ANNOT_ERR_KEEP, path);
        return false;
    }
    ERRreport(set->err, ANNOT_KEPT_OLD, path, kept.c_str());
    return true;
}

static bool _ANNOTwriteLine(FILE *f, const std::string &text)
{
    return OSwriteLine(f, text.c_str()) >= 0;
}

int ANNOTwriteFile(AnnotSet *set, const char *path, uint32_t mask, const char *book, int32_t revision,
                   int32_t first, int32_t last, int32_t offset)
{
    if (!set || !path) return 1;
    if (!book) book = set->book;
    // This must come before the save begins: once the new file takes the path, the old contents
    // could no longer be renamed aside.
    if (!_ANNOTkeepOlder(set, path, book, revision)) return 1;
    OsSafeFile *save = OSsafeBegin(path);
    if (!save) {
        ERRreport(set->err, ANNOT_ERR_CREATE, path);
        return 1;
    }
    FILE *f = OSsafeStream(save);
    std::string s = "<ANNOTLIST name=\"";
    ANNOTescape(s, set->name);
    s += "\" owner=\"";
    ANNOTescape(s, set->owner);
    s += "\" book=\"";
    ANNOTescape(s, book);
    s += "\" rev=\"" + std::to_string(revision) + "\">";
    bool ok = _ANNOTwriteLine(f, s);

    LongHashEntry *entry;
    int bucket;
    HASHsaveCursorLong(set->table, &entry, &bucket);
    intptr_t key, value;
    // With an empty table the loop is skipped, but the list tag and its end tag are still written,
    // so the file reads back whole as an empty list.
    bool more = HASHfirstLong(set->table);
    while (ok && more && HASHnextLong(set->table, &key, &value)) {
        const AnnotLink *link = (const AnnotLink *)value;
        int32_t e = (int32_t)key;
        // With first = 10 and last = 20, elements 9 and 21 are skipped. A negative first turns the
        // range off whatever last is, which ANNOTsave relies on.
        if (first >= 0 && (e < first || e > last)) continue;
        bool own = strcmp(link->owner, set->owner) == 0;
        // The range test comes before the shift, which is undefined for a negative count or one of
        // 32 and more. Mask 3 selects the user's own annotations with access 0 and 1; those
        // outside 0 to 31 are written only through mask bit 4.
        bool byAccess = link->access >= 0 && link->access < 32 && (mask & (1u << link->access));
        if (!((own && byAccess) || (mask & 4))) continue;
        s = "<LINK type=\"";
        ANNOTescape(s, link->linkType);
        s += "\" access=\"" + std::to_string(link->access) + "\" time=\"" + std::to_string(link->time) +
             "\" title=\"";
        ANNOTescape(s, link->title);
        s += "\"";
        // The user's own links leave the owner out, and the reader fills it in from the list tag,
        // which carries the same owner.
        if (!own) {
            s += " owner=\"";
            ANNOTescape(s, link->owner);
            s += "\"";
        }
        s += " comment=\"\">";
        // The sum is made in 64 bits so that it cannot overflow. Element 20 with offset 100 is
        // written as 120, and reading it back with offset -100 gives 20 again.
        ok = _ANNOTwriteLine(f, s) && _ANNOTwriteLine(f, "\t<SOURCE value=\"" + std::to_string((int64_t)e + offset) +
                                         "\" type=\"eid\" handler=\"qor\">");
        s = "\t<TARGET value='";
        ANNOTescape(s, link->targetValue);
        s += "' type='";
        ANNOTescape(s, link->targetType);
        s += "' handler=\"qor\">";
        ok = ok && _ANNOTwriteLine(f, s) && _ANNOTwriteLine(f, "</LINK>");
    }
    // A failed write ends the loop without returning, so the caller's cursor is put back in that
    // case too.
    HASHrestoreCursorLong(set->table, entry, bucket);
    ok = ok && _ANNOTwriteLine(f, "</ANNOTLIST>");
    // One flag gathers every write, and after the first failure no further line is tried. The
    // unfinished file is then dropped instead of being committed to path.
    if (!ok) {
        OSsafeAbort(save);
        ERRreport(set->err, ANNOT_ERR_WRITE, path);
        return 1;
    }
    if (OSsafeCommit(save) != 0) {
        ERRreport(set->err, ANNOT_ERR_WRITE, path);
        return 1;
    }
    return 0;
}

int ANNOTsave(AnnotSet *set, const char *path, uint32_t mask)
{
    if (!set) return 1;
    return ANNOTwriteFile(set, path, mask, set->book, set->revision, -1, 0, 0);
}
