// Annotations of a book: its annotation files (the current user's private
// file and every user's public file, per sub-document for a virtual
// document), adding and removing with the saves and refreshes that follow,
// the exported book-level functions, the stylesheet listing, the note-path
// rule and the handlers of the built-in annotation types. The view side is
// api/sxlannotview.cpp.
#include "api/sxlannot.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/sxlannothost.h"
#include "bookstore/annot.h"
#include "bookstore/etnav.h"
#include "bookstore/vdoc.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/os.h"

namespace {

const char *_SXLbookName(_SXLBOOK *b, Eid element) { return ETgetBookName(b->book, element); }

// The virtual numbers of a sub-document's elements below its root (the
// root stands for the virtual document's own): the first (its element 2) and
// the last. A virtual number is then the local one + first - 2.
bool _SXLsubRange(_SXLBOOK *b, EtBook *sub, Eid *first, Eid *last)
{
    // With a first virtual number of 101, local element 2 is virtual 101 and local element 5 is
    // virtual 5 + 101 - 2 = 104. Either end failing to translate makes the whole range unusable,
    // and callers then leave the sub-document out.
    return VDOCtoVirtual(sub, 2, b->book, first) && VDOCtoVirtual(sub, ETlastDescendant(sub, 1), b->book, last);
}

// Reads the annotation files of one book name (the book's own, or a
// sub-document's) with its revision and element offset.
void _SXLloadFiles(_SXLBOOK *b, const char *bookName, int32_t revision, int32_t offset)
{
    _SXLCONTEXT *c = b->context;
    char path[PATH_SIZE], dir[PATH_SIZE];
    const char *user = OSuserName();
    // File type 1 is a plain file. A user who has no private file for this book is the normal case
    // and is passed over without a report.
    if (PATHformat(path, PATH_ANNOT_CATALOG_PRIVATE, c->privateDir, user, bookName) && OSfileType(path) == 1)
        ANNOTreadFile(b->annotations, path, bookName, revision, offset);
    if (!PATHformat(dir, PATH_ANNOTS, c->publicDir)) return;
    OsDir *d = OSopenDir(dir);
    if (!d) return;
    const char *entry;
    // Each entry of the public folder is taken as a user name and tried for a file of this book.
    // The current user's public file comes in this way as well, so it needs no step of its own.
    while ((entry = OSreadDir(d, 2)) != nullptr) {
        // A folder name that is no single path component names no user.
        if (PATHformat(path, PATH_ANNOT_CATALOG_PUBLIC, c->publicDir, entry, bookName) &&
            OSfileType(path) == 1)
            ANNOTreadFile(b->annotations, path, bookName, revision, offset);
    }
    OScloseDir(d);
}

// Writes one file of the current user: the set filtered by the mask, for a
// sub-document restricted to its range and shifted to its numbering.
int _SXLwriteFile(_SXLBOOK *b, bool isPublic, const char *bookName, int32_t revision, int32_t first, int32_t last,
                  int32_t offset)
{
    _SXLCONTEXT *c = b->context;
    const char *base = isPublic ? c->publicDir : c->privateDir;
    const char *user = OSuserName();
    char dir[PATH_SIZE], path[PATH_SIZE];
    // Both paths are formed before the disk is touched, so a refused name leaves no folder behind.
    if (!PATHformat(dir, isPublic ? PATH_ANNOT_SET_PUBLIC : PATH_ANNOT_SET_PRIVATE, base, user, bookName) ||
        !PATHformat(path, isPublic ? PATH_ANNOT_CATALOG_PUBLIC : PATH_ANNOT_CATALOG_PRIVATE, base, user,
                    bookName))
        return -1;
    // Type 2 is a folder. The outcome of making it is not tested here; a folder that could not be
    // made shows up as a failed write below.
    if (OSfileType(dir) != 2) OSmakeDirs(dir);
    uint32_t mask = isPublic ? SXL_MASK_PUBLIC : SXL_MASK_PRIVATE;
    return ANNOTwriteFile(b->annotations, path, mask, bookName, revision, first, last, offset) == 0 ? 0 : -1;
}

bool _SXLinRange(SxlAnnotHost *h, Eid element)
{
    Eid top = 0, last = 0;
    // Top and last start at 0, so a host that reports no range gives false, as does element 0.
    h->visibleRange(&top, &last);
    return element && top && element >= top && element <= last;
}

int _SXLlower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int _SXLcaseCompare(const char *a, const char *b)
{
    for (;; a++, b++) {
        // Folding covers A to Z only, and the bytes are compared unsigned, so the order does not
        // depend on the locale or on the sign of char. A string that is the start of the other
        // sorts first, because its closing zero is the smaller byte.
        int x = _SXLlower((unsigned char)*a), y = _SXLlower((unsigned char)*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// True when the name ends in the extension, without regard to case.
bool _SXLendsWith(const char *name, const char *ext)
{
    size_t n = strlen(name), m = strlen(ext);
    // The name must be longer than the extension, so that something is left once it is cut off. As
    // the dot is part of the extension, ".V" matches "main.v" but not "main.tv", whose last two
    // characters are "tv".
    return m && n > m && !_SXLcaseCompare(name + n - m, ext);
}

// The rank of a stylesheet name in the listing order.
int _SXLstyleRank(_SXLCONTEXT *c, const char *name)
{
    // The position in this array is the rank: a sheet bearing one of these three configured names
    // gets 0, 1 or 2 and any other name gets 3. A message that is missing or empty matches
    // nothing.
    const int first[] = {SXL_MSG_VIEW_NAME, SXL_MSG_TOC_NAME, SXL_MSG_PRINT_NAME};
    for (int i = 0; i < 3; i++) {
        const char *m = _SXLmessage(c, first[i]);
        if (m && *m && !_SXLcaseCompare(m, name)) return i;
    }
    return 3;
}

// The full path of a name for comparing folders: backslashes, no trailing
// separator.
std::string _SXLfolded(const char *path)
{
    std::string s;
    // Case is folded along with the slashes, so "C:/Data/Notes/" and "c:\data\notes" come out
    // equal once the end is trimmed. The result serves comparison; the file is opened under the
    // name as it was given.
    for (const char *p = path; *p; p++) s += (char)_SXLlower(*p == '/' ? '\\' : (unsigned char)*p);
    while (s.size() > 1 && s.back() == '\\') s.pop_back();
    return s;
}

// True when the path lies below the folder and names no parent step.
bool _SXLisInside(const char *path, const char *folder)
{
    std::string p = _SXLfolded(path), f = _SXLfolded(folder);
    // At least one character must follow the separator, so the folder is not inside itself. The
    // test for the separator keeps siblings apart: "c:\notes2\a" starts with "c:\notes", but has
    // "2" at index 8 where a backslash is required.
    if (f.empty() || p.size() <= f.size() + 1 || p.compare(0, f.size(), f) || p[f.size()] != '\\') return false;
    // The comparison is on text alone, so steps that would change the meaning of the path are
    // refused: ".." in the middle or at the end, and "." in the middle. The length test above
    // leaves at least three characters, so size() - 3 cannot wrap.
    return p.find("\\..\\") == std::string::npos && p.compare(p.size() - 3, 3, "\\..") &&
           p.find("\\.\\") == std::string::npos;
}

} // namespace

// ---- Loading and saving --------------------------------------------------------------------

int _SXLloadBookAnnotations(_SXLBOOK *b)
{
    if (!b || !b->annotations || !b->context) return -1;
    // Kind 0 with a positive count is a virtual document, whose annotations live in the files of
    // its sub-documents. Any other book has one name, one revision and an offset of 0.
    int32_t n = VDOCgetKind(b->book) == 0 ? VDOCcount(b->book) : 0;
    if (n <= 0) {
        _SXLloadFiles(b, _SXLbookName(b, 0), ETgetRevision(b->book, 0), 0);
        return 0;
    }
    EtBook **subs = (EtBook **)OScalloc((size_t)n * sizeof *subs);
    if (!subs) {
        OSfree(subs);
        return -1;
    }
    if (VDOClist(b->book, subs, nullptr, nullptr))
        for (int32_t i = 0; i < n; i++) {
            Eid first, last;
            // The offset turns the local numbers in the file into virtual ones: with a first
            // number of 101 it is 99, so local 5 is held as 104. _SXLsaveBookAnnotations applies
            // the opposite shift. Entries without a book or a range are skipped and the rest still
            // load.
            if (subs[i] && _SXLsubRange(b, subs[i], &first, &last))
                _SXLloadFiles(b, ETgetBookName(subs[i], 0), ETgetRevision(subs[i], 0), (int32_t)first - 2);
        }
    OSfree(subs);
    return 0;
}

int _SXLsaveBookAnnotations(_SXLBOOK *b, Eid element, int scope)
{
    if (!b || !b->annotations) return -1;
    // The public scope writes the public file alone, the both scope writes the two files, and any
    // other value writes the private file alone.
    bool writePublic = scope == SXL_SCOPE_PUBLIC || scope == SXL_SCOPE_BOTH;
    bool writePrivate = scope != SXL_SCOPE_PUBLIC;
    const char *name = _SXLbookName(b, 0);
    // The pair -1, -1 goes to the writer when there is no sub-document range to keep to.
    int32_t revision = ETgetRevision(b->book, 0), first = -1, last = -1, offset = 0;
    if (VDOCgetKind(b->book) == 0 && VDOCcount(b->book) > 0) {
        EtBook *sub = nullptr;
        Eid local, v1, vLast;
        // In a virtual document the element picks the one sub-document whose files are written. If
        // it belongs to none, or that one has no range, nothing is written and the result is still
        // 0.
        if (!VDOCtoLocal(b->book, element, &sub, &local) || !_SXLsubRange(b, sub, &v1, &vLast)) return 0;
        name = ETgetBookName(sub, 0);
        revision = ETgetRevision(sub, 0);
        first = (int32_t)v1;
        last = (int32_t)vLast;
        // Back to local numbers: with v1 = 101 the offset is -99, so virtual 104 is written as 5.
        offset = 2 - (int32_t)v1;
    }
    int result = 0;
    // The two writes are independent: the private file is tried even after the public one failed,
    // and either failure makes the result -1.
    if (writePublic && _SXLwriteFile(b, true, name, revision, first, last, offset) < 0) result = -1;
    if (writePrivate && _SXLwriteFile(b, false, name, revision, first, last, offset) < 0) result = -1;
    return result;
}

void _SXLannotationsChanged(_SXLBOOK *b, Eid element)
{
    if (!b || !b->views || !HASHfirst(b->views)) return;
    intptr_t value;
    // Collected first: a refresh or rebuild may run pending messages.
    _SXLVIEW *views[64];
    int n = 0;
    while (HASHnext(b->views, nullptr, &value) && n < 64)
        if (value) views[n++] = (_SXLVIEW *)value;
    for (int i = 0; i < n; i++) {
        SxlAnnotHost *h = _SXLannotHost(views[i]);
        if (!h) continue;
        // The manager is refreshed wherever the element lies, while the view itself is rebuilt
        // only when the element is in its visible range.
        if (h->manager) {
            h->flags |= SXL_VIEW_MAKING_MANAGER;
            h->manager->refresh();
            h->flags &= ~SXL_VIEW_MAKING_MANAGER;
        }
        if (_SXLinRange(h, element)) h->rebuild();
    }
}

int _SXLaddAnnotation(_SXLBOOK *b, Eid element, Eid second, const char *title, int scope, const char *linkType,
                      const char *targetType, const char *targetValue)
{
    if (!_SXLusable(b)) return -1;
    if (!b->annotations) return _SXLfail(SXL_STATUS_MEMORY); // the book's set was never made
    // Element 0 is refused here, although other functions accept it as "no element". Valid numbers
    // run from the root, 1, to its last descendant.
    if (!b->book || element < 1 || element > ETlastDescendant(b->book, 1)) return _SXLfail(SXL_STATUS_NO_INDEX_ROOT);
    // Tested before anything is added, so a refused value leaves the set and the files as they
    // were. Either text may be null.
    for (const char *t : {targetValue, targetType})
        if (t && strchr(t, '\'')) {
            ERRreport(b->context->err, SXL_ERR_APOSTROPHE, t);
            return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
        }
    // Access 0 marks a public annotation and 1 a private one; every scope but the public one, the
    // both scope included, stores 1.
    int16_t access = scope == SXL_SCOPE_PUBLIC ? 0 : 1;
    if (ANNOTadd(b->annotations, (int32_t)element, title, nullptr, access, OStime(), linkType, targetType,
                 targetValue) < 0)
        return _SXLfail(SXL_STATUS_MEMORY);
    // The save must follow the add, since it writes out the set as it now stands. A return of 0
    // says that the annotation is in the set, not that its file was written.
    _SXLsaveBookAnnotations(b, element, scope);
    _SXLannotationsChanged(b, element);
    // The second element is the other end of a link, which may be on show in a different view; 0
    // means there is none.
    if (second) _SXLannotationsChanged(b, second);
    return 0;
}

int _SXLremoveNthAnnotation(_SXLBOOK *b, Eid element, int n, int scope)
{
    if (!b || !b->annotations) return -1;
    // A number with no annotation behind it is reported, but does not end the call: the save and
    // the refresh still run and the result is 0.
    if (ANNOTdeleteNth(b->annotations, (int32_t)element, n) != 0) ERRreport(b->context->err, SXL_ERR_NO_ANNOT);
    _SXLsaveBookAnnotations(b, element, scope);
    _SXLannotationsChanged(b, element);
    return 0;
}

// ---- Stylesheets ------------------------------------------------------------------------

int _SXLstyleSheetOrder(intptr_t context, const char *a, void *, const char *b, void *)
{
    // The sort hands its context value through unchanged, and here that is the context whose
    // messages decide the ranks. The names set there lead the list in the order view, contents,
    // print; the others follow alphabetically without regard to case.
    _SXLCONTEXT *c = (_SXLCONTEXT *)context;
    int ra = _SXLstyleRank(c, a), rb = _SXLstyleRank(c, b);
    if (ra != rb) return ra < rb ? -1 : 1;
    return _SXLcaseCompare(a, b);
}

int _SXLlistStyleSheets(_SXLBOOK *b, Ilist *views, Ilist *tocViews, Ilist *printViews)
{
    if (!b || !b->context) return -1;
    _SXLCONTEXT *c = b->context;
    char dir[PATH_SIZE];
    if (!PATHfindStyles(c->dataDir, ETgetDatabase(b->book, 0), _SXLbookName(b, 0), ETgetDoctype(b->book), dir,
                        nullptr)) {
        ERRreport(c->err, SXL_ERR_STYLES_DIR, "");
        return -1;
    }
    OsDir *d = OSopenDir(dir);
    if (!d) {
        // An empty directory lists nothing; one that cannot be read is reported.
        if (OSfileType(dir) != 2) {
            ERRreport(c->err, SXL_ERR_STYLES_DIR, (const char *)dir);
            return -1;
        }
        return 0;
    }
    Ilist *lists[3] = {views, tocViews, printViews};
    const int templates[3] = {PATH_EXT_V, PATH_EXT_TV, PATH_EXT_PV};
    const char *entry;
    while ((entry = OSreadDir(d, 0)) != nullptr) {
        // Names starting with "#" are never listed, whatever their extension.
        if (entry[0] == '#') continue;
        for (int i = 0; i < 3; i++) {
            // The raw template ("%s\%s.V") ends with the extension.
            const char *t = PATHtemplate(templates[i], nullptr);
            const char *ext = strrchr(t, '.');
            if (!ext || !_SXLendsWith(entry, ext)) continue;
            // The name goes into the list without its extension, "main.V" as "main". The first
            // matching extension settles the file even when the caller passed no list for it, so a
            // file is never tried against a later kind.
            std::string name(entry, strlen(entry) - strlen(ext));
            if (lists[i]) ILISTappend(lists[i], name.c_str(), nullptr);
            break;
        }
    }
    OScloseDir(d);
    // The sort covers the whole list, including whatever the caller had in it before the call.
    for (Ilist *l : lists)
        if (l && ILISTcount(l) > 1) ILISTsort(l, 1, 0, _SXLstyleSheetOrder, (intptr_t)c);
    return 0;
}

// ---- Note paths and keys ------------------------------------------------------------------

bool _SXLnotePath(_SXLCONTEXT *c, const char *argument, const char *bookName, char *path, int size,
                  bool *editable)
{
    // The results are set to "not editable" and an empty path before the argument is read, so a
    // refusal further down leaves no stale value.
    if (editable) *editable = false;
    if (!c || !argument || !path || size <= 0) return false;
    path[0] = '\0';
    // A name cut to its buffer would name another file: it is refused.
    char file[PATH_SIZE], owner[64], genre[64];
    // A value that fills the buffer to its last place cannot be told from one that was cut, so
    // both are turned away.
    if (!ATTRgetValue(argument, "filename", file, sizeof file, CHARlower) || !file[0] ||
        strlen(file) >= sizeof file - 1)
        return false;
    ATTRgetValue(argument, "owner", owner, sizeof owner, CHARlower);
    ATTRgetValue(argument, "genre", genre, sizeof genre, CHARlower);
    char result[PATH_SIZE];
    if (OSisAbsolute(file)) {
        char priv[PATH_SIZE], pub[PATH_SIZE];
        // An absolute name is taken only from below the private or the public annotation folder;
        // owner and genre play no part in finding it.
        bool inPrivate = PATHformat(priv, PATH_ANNOTS, c->privateDir) && _SXLisInside(file, priv);
        bool inPublic = PATHformat(pub, PATH_ANNOTS, c->publicDir) && _SXLisInside(file, pub);
        if (!inPrivate && !inPublic) return false;
        snprintf(result, sizeof result, "%s", file);
    } else {
        // Only the genre "public", in any case, leads to the public folder; any other text means
        // the private one.
        bool isPublic = !_SXLcaseCompare(genre, "public");
        char dir[PATH_SIZE];
        // The path layer refuses an owner, book or file name that is no single
        // component (\, /, :, .. or $).
        if (!PATHformat(dir, isPublic ? PATH_ANNOT_SET_PUBLIC : PATH_ANNOT_SET_PRIVATE,
                        isPublic ? c->publicDir : c->privateDir, (const char *)owner, bookName ? bookName : "") ||
            !PATHformat(result, PATH_ANNOT_FILE, (const char *)dir, (const char *)file))
            return false;
    }
    // The size counts the closing zero, so a path of exactly size characters is refused too. It is
    // never handed back shortened.
    if ((int)strlen(result) >= size) return false;
    memcpy(path, result, strlen(result) + 1);
    // A note given by a relative name is editable only when its owner is exactly the current user,
    // case included. One given by an absolute name has already passed the folder test and counts
    // as editable.
    if (editable) *editable = OSisAbsolute(file) || !strcmp(owner, OSuserName());
    return true;
}

void _SXLexrefKey(char (&key)[SXL_EXREF_KEY_SIZE], const char *owner, const char *title, Eid element)
{
    // Lengths first: no owner or title can then be mistaken for another's.
    owner = owner ? owner : "";
    title = title ? title : "";
    // Owner "ann", title "a|b" and element 7 give "3:ann|3:a|b|7"; the length tells a bar inside a
    // title from the one that ends it. At most 255 bytes of each text are printed, while the
    // length counts the whole text.
    snprintf(key, sizeof key, "%zu:%.255s|%zu:%.255s|%" PRIu32, strlen(owner), owner, strlen(title), title,
             element);
}

// ---- The built-in annotation types --------------------------------------------------------

intptr_t _SXLannotCreate(_SXLBOOK *b, intptr_t data, const char *name, int16_t isPublic, Eid element,
                         char *type, char *argument, _SXLVIEW *view)
{
    if (!b || !type || !argument) return 0;
    // Emptied first, so every early return leaves a type and an argument that read as "no target".
    type[0] = argument[0] = '\0';
    if (data == 1) return 0; // a bookmark points nowhere
    if (data == 2 || data == 3) {
        SxlAnnotHost *h = view ? _SXLannotHost(view) : nullptr;
        if (!h) return 0;
        h->clearSavedLocation();
        // The link points at the element nearest the start of the selection in the given view, so
        // a link cannot be made without a view that has a host.
        Eid target = ETnearestElement(b->book, h->selectionStart());
        snprintf(type, SXL_ANNOT_BUFFER, "qor-link");
        snprintf(argument, SXL_ANNOT_BUFFER, "target=%" PRIu32, target);
        // Data 3 makes the link two-way. For an annotation at element 10 with the selection at 42,
        // the caller gets "target=42" and a second annotation is added at 42 with "target=10",
        // under the same name and access.
        if (data == 3) {
            char back[64];
            snprintf(back, sizeof back, "target=%" PRIu32, element);
            ANNOTadd(b->annotations, (int32_t)target, name, nullptr, isPublic ? 0 : 1, OStime(), "hyperlink",
                     "qor-link", back);
        }
        return 0;
    }
    // A note: an empty file of its own in the user's folder of the book.
    _SXLCONTEXT *c = b->context;
    char base[16];
    int i = 0;
    // At most 8 characters of the title are used, which with the closing zero fits well inside
    // base.
    for (const char *p = name ? name : ""; *p && i < 8; p++, i++) {
        unsigned char ch = CHARlower[(unsigned char)*p];
        // Characters that the path layer or a file system would refuse become underscores, so a
        // slash or a dot in the title cannot change the folder or the extension.
        base[i] = (CHARclasses[ch] & (4 | 8)) || ch < 32 || strchr("\\/:*?\"<>|.$", ch) ? '_' : (char)ch;
    }
    base[i] = '\0';
    if (!i) snprintf(base, sizeof base, "note");
    const char *bookName = _SXLbookName(b, element);
    char dir[PATH_SIZE], file[PATH_SIZE], path[PATH_SIZE];
    if (!PATHformat(dir, isPublic ? PATH_ANNOT_SET_PUBLIC : PATH_ANNOT_SET_PRIVATE,
                    isPublic ? c->publicDir : c->privateDir, OSuserName(), bookName ? bookName : ""))
        return 0;
    if (OSfileType(dir) != 2) OSmakeDirs(dir);
    // Numbers are tried upward from 1 until one gives a path where nothing exists yet, type 0, so
    // that a note with the same opening letters keeps its file.
    for (int n = 1; n < 10000; n++) {
        if (!PATHformat(file, PATH_NUMBERED_NAME, (const char *)base, n) ||
            !PATHformat(path, PATH_ANNOT_FILE, (const char *)dir, (const char *)file))
            return 0;
        if (OSfileType(path) == 0) break;
    }
    // The file is made before type and argument are filled in, so a failure leaves both empty and
    // no annotation points at a missing note.
    if (OStouch(path) < 0) return 0;
    snprintf(type, SXL_ANNOT_BUFFER, "qor-note");
    // The file name is stored without its folder; _SXLnotePath finds the folder again from owner
    // and genre. These attribute names must therefore match the ones it reads.
    snprintf(argument, SXL_ANNOT_BUFFER, " title=\"%.80s\" filename=\"%.64s\" owner=\"%s\" genre=\"%s\"", name ? name : "",
             file, OSuserName(), isPublic ? "public" : "private");
    // Returns 1 only when a note file was made; the bookmark and link cases return 0 even when
    // they succeed.
    return 1;
}

intptr_t _SXLannotDelete(_SXLBOOK *b, intptr_t, Eid element, int16_t, const char *argument)
{
    if (!b || !b->context) return 0;
    char path[PATH_SIZE];
    // An argument without a file name, such as the "target=42" of a link, gives no path, so
    // nothing is removed for it. A note whose file is already gone is passed over in the same way.
    if (_SXLnotePath(b->context, argument, _SXLbookName(b, element), path, sizeof path, nullptr) &&
        OSfileType(path) == 1)
        OSremove(path);
    return 0;
}

// ---- Exported book-level functions ---------------------------------------------------------

int SXLADDANNOTATION(_SXLBOOK *book, Eid element, const char *title, int16_t scope, const char *linkType,
                     const char *targetType, const char *targetValue)
{
    return _SXLaddAnnotation(book, element, 0, title, scope, linkType, targetType, targetValue);
}

int SXLCLEARANNOTATIONS(_SXLBOOK *book)
{
    if (!_SXLusable(book)) return -1;
    if (!book->annotations) return _SXLfail(SXL_STATUS_MEMORY);
    ANNOTclear(book->annotations);
    if (book->views && HASHfirst(book->views)) {
        intptr_t value;
        while (HASHnext(book->views, nullptr, &value)) {
            SxlAnnotHost *h = value ? _SXLannotHost((_SXLVIEW *)value) : nullptr;
            // Only the managers are refreshed: the views are not rebuilt and no save is called
            // from here.
            if (h && h->manager) h->manager->refresh();
        }
    }
    return 0;
}

int SXLSAVEANNOTATIONS(_SXLBOOK *book, int16_t scope, const char *path)
{
    if (!_SXLusable(book)) return -1;
    if (!book->annotations) return _SXLfail(SXL_STATUS_MEMORY);
    if (!path || !path[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    // The sign alone selects: a negative scope saves the public annotations, 0 and above the
    // private ones.
    if (ANNOTsave(book->annotations, path, scope < 0 ? SXL_MASK_PUBLIC : SXL_MASK_PRIVATE) != 0)
        return _SXLfail(SXL_STATUS_FILE); // reported by the save
    return 0;
}

int SXLLOADANNOTATIONS(_SXLBOOK *book, const char *path)
{
    if (!_SXLusable(book)) return -1;
    if (!book->annotations) return _SXLfail(SXL_STATUS_MEMORY);
    if (!path || !path[0]) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    // Unreadable, or the annotations of another book or edition.
    if (ANNOTload(book->annotations, path) != 0) return _SXLfail(SXL_STATUS_FILE);
    return 0;
}

int SXLSTARTANNOTATIONSEQUENCE(_SXLBOOK *book, Eid element)
{
    if (!_SXLusable(book)) return -1;
    if (!book->annotations) return _SXLfail(SXL_STATUS_MEMORY);
    // The set itself keeps the position that SXLNEXTANNOTATIONSEQUENCE reads on from, as that call
    // names no element. A book therefore has one sequence at a time, and starting another gives up
    // the first.
    ANNOTfirstAt(book->annotations, (int32_t)element);
    return 0;
}

namespace {
void _SXLfillInfo(SxlAnnotInfo *info, const char *title, const char *owner, int16_t access, int64_t time,
                  const char *linkType, const char *targetType, const char *targetValue)
{
    // Only the pointers are stored, so the caller receives no copies of the texts.
    info->title = title;
    info->linkType = linkType;
    info->owner = owner;
    info->targetType = targetType;
    info->targetValue = targetValue;
    info->time = (int32_t)time;
    // The flag is the reverse of the stored access, where 0 stands for public.
    info->isPublic = access == 0 ? 1 : 0;
}
} // namespace

int SXLNEXTANNOTATIONSEQUENCE(_SXLBOOK *book, SxlAnnotInfo *info)
{
    if (!_SXLusable(book)) return -1;
    if (!book->annotations) return _SXLfail(SXL_STATUS_MEMORY);
    if (!info) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    const char *title, *owner, *linkType, *targetType, *targetValue;
    int16_t access;
    int64_t time;
    // The end of the sequence arrives as the not-found status, which is what a caller's loop
    // should stop on; info is left untouched then.
    if (!ANNOTnextAt(book->annotations, &title, &owner, &access, &time, &linkType, &targetType, &targetValue))
        return _SXLfail(SXL_STATUS_NOT_FOUND); // the element has no more

    _SXLfillInfo(info, title, owner, access, time, linkType, targetType, targetValue);
    return 0;
}

int SXLGETANNOTATIONINFO(_SXLBOOK *book, SxlAnnotInfo *info, Eid element, int16_t n)
{
    if (!_SXLusable(book)) return -1;
    if (!book->annotations) return _SXLfail(SXL_STATUS_MEMORY);
    if (!info) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    const char *title, *owner, *linkType, *targetType, *targetValue;
    int16_t access;
    int64_t time;
    // Picks one annotation of the element directly by its number, with no sequence to start first.
    // When there is none, info keeps its old contents.
    if (!ANNOTgetNth(book->annotations, (int32_t)element, n, &title, &owner, &access, &time, &linkType,
                     &targetType, &targetValue))
        return _SXLfail(SXL_STATUS_NOT_FOUND);
    _SXLfillInfo(info, title, owner, access, time, linkType, targetType, targetValue);
    return 0;
}

// Kept for old callers: the manager of a view is SXLMAPANNOTWINDOW's.
int SXLCREATEANNOTATIONWINDOW(int32_t, int32_t, int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLMAPANNOTATIONWINDOW(int32_t) { return _SXLfail(SXL_STATUS_GUI); }
int SXLUNMAPANNOTATIONWINDOW(int32_t) { return _SXLfail(SXL_STATUS_GUI); }

int SXLADDBOOKCALLBACK(_SXLBOOK *book, int16_t slot, SxlBookCallback fn, intptr_t data)
{
    if (!_SXLusable(book)) return -1;
    // Slot 0 is the callback for closing and slot 1 the one for the table of contents. Each slot
    // holds one function with its data, so a second call for a slot replaces the first.
    if (slot != 0 && slot != 1) return _SXLfail(SXL_STATUS_BAD_ARGUMENT);
    if (slot == 0) {
        book->closeCallback = fn;
        book->closeData = data;
    } else {
        book->tocCallback = fn;
        book->tocData = data;
    }
    return 0;
}

int SXLREDRAWALLVIEWS(_SXLBOOK *book)
{
    if (!_SXLusable(book)) return 0; // nothing to redraw; the status says why
    if (!book->views || !HASHfirst(book->views)) return 0;
    // Collected first: a rebuild may run pending messages. A view listed
    // under more than one key is rebuilt once.
    std::vector<_SXLVIEW *> views;
    intptr_t value;
    while (HASHnext(book->views, nullptr, &value))
        if (value && std::find(views.begin(), views.end(), (_SXLVIEW *)value) == views.end())
            views.push_back((_SXLVIEW *)value);
    // Works from the collected list alone, so a view added to the book while this loop runs is not
    // rebuilt by it.
    for (_SXLVIEW *v : views) SXLREBUILDVIEW(v);
    return 0;
}
