// Tree, attribute and element-number family of the script library.
#include "style/fntree.h"

#include <cstring>
#include <string>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "bookstore/loc.h"
#include "core/char.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "style/fnreg.h"
#include "style/tbl.h"

// Answers script questions about the element tree of the current book: relatives, lists, names,
// numbers, positions and attributes. The entry points check the argument count, write a default
// result of "0" or empty text, and fetch the book here; without a usable book that default stands.
// Element numbers taken from arguments pass a range check before the tree calls see them, and 0
// means "no element" throughout. Child numbers go through a one-entry cache that is shared between
// calls and must be reset when a book closes.
EtBook *FNcontextBook(Eid *current)
{
    EtBook *book, *second;
    void *index, *vars;
    Eid element;
    _SCRgetContextValues(&book, &second, &index, &element, &vars);
    // Set even when the book is then refused, so a caller must test the returned book first.
    if (current) *current = element;
    if (book && book->tag != ET_TAG) return nullptr;
    return book;
}

// Elements are numbered without gaps from the root, which is 1, so comparing with the root's last
// descendant is enough. A null book gives false.
bool FNisElement(EtBook *book, Eid e)
{
    return book && e >= 1 && e <= ETlastDescendant(book, 1);
}

// A text read as an element number; 0 when it is not a node of the book.
static Eid _FNelement(EtBook *book, const char *text)
{
    int32_t v = FNreadInt(text);
    return v > 0 && FNisElement(book, (Eid)v) ? (Eid)v : 0;
}

// The current element is range-checked as well, so a context without a valid one gives 0. A wrong
// explicit number also gives 0 and does not fall back to the current element.
Eid FNelementArg(EtBook *book, Eid current, int16_t argc, char **argv, int i)
{
    if (!FNhas(argc, argv, i)) return FNisElement(book, current) ? current : 0;
    return _FNelement(book, FNarg(argc, argv, i));
}

// ---- Single elements ---------------------------------------------------------

static void _FNcalsColspec(char *result, int16_t size, EtBook *book, Eid e)
{
    // Each early return below leaves this "0" as the answer.
    FNset(result, size, "0");
    if (!e) return;
    // The search may start inside a cell: unless e is itself an ENTRY, the ENTRY above it is used.
    Eid entry = STRmapCompare(CHARupper, ETgetName(book, e), "ENTRY") == 0 ? e : ETfindAncestor(book, e, "ENTRY");
    if (!entry) return;
    char column[64];
    if (!ETgetAttribute(book, entry, "COLNAME", column, sizeof column, CHARupper) || !column[0]) return;
    Eid holder = ETparent(book, entry);
    // Climbs to the first TABLE or TGROUP above the entry. Passing the root makes holder 0, which
    // ends the loop without a result.
    while (holder) {
        const char *tag = ETgetName(book, holder);
        if (!strcmp(tag, "TABLE") || !strcmp(tag, "TGROUP")) break;
        holder = ETparent(book, holder);
    }
    if (!holder) return;
    Eid found = ETfindChildByAttribute(book, holder, "COLNAME", column);
    // The entry's column name may instead name a span, so the same value is tried against SPANNAME
    // once no child has it as COLNAME.
    if (!found) found = ETfindChildByAttribute(book, holder, "SPANNAME", column);
    FNsetInt(result, size, found);
}

// Most branches only set value, which is written once at the end. ROOT, CALSCOLSPEC and TABLEINFO
// produce their own text and return before that line, which would otherwise overwrite it.
void _SCRfnNode(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    FNset(result, size, "0");
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid value = 0;
    if (!strcmp(name, "ME")) {
        value = current;
    } else if (!strcmp(name, "ROOT")) {
        EtBook *b, *s;
        void *index, *vars;
        Eid el;
        // The context is read again because FNcontextBook does not pass on the variables. The
        // answer is the text of the variable ROOT, or "1" when there is no table or no such
        // variable.
        _SCRgetContextValues(&b, &s, &index, &el, &vars);
        const char *root = vars ? (const char *)HASHget((HashTable *)vars, "ROOT") : nullptr;
        FNset(result, size, root ? root : "1");
        return;
    } else if (!strcmp(name, "LAST")) {
        // Without an argument this starts from the root and so gives the last node of the book,
        // not the last one below the current element.
        Eid e = FNhas(argc, argv, 1) ? _FNelement(book, FNarg(argc, argv, 1)) : 1;
        value = e ? ETlastDescendant(book, e) : 0;
    } else if (!strcmp(name, "FIRSTNONCHILD")) {
        // An absent argument gives 0 here; the current element is not used instead.
        Eid e = FNhas(argc, argv, 1) ? _FNelement(book, FNarg(argc, argv, 1)) : 0;
        value = e ? ETnextAfterSubtree(book, 1, e) : 0;
    } else if (!strcmp(name, "NCHILDREN")) {
        Eid e = FNelementArg(book, current, argc, argv, 1);
        Eid last = e ? ETlastChild(book, e) : 0;
        // The position of the last child among all its siblings is the number of children: a last
        // child in position 4 means 4. An element without children gives 0.
        value = last ? (Eid)ETsiblingNumber(book, last, 0) : 0;
    } else if (!strcmp(name, "NCHILD")) {
        const char *nText = FNarg(argc, argv, 1);
        const char *p = nText;
        while (FNisBlank((unsigned char)*p)) p++;
        int16_t n = 0;
        // A text that begins with a letter is reported, but the lookup still runs with n at 0.
        if (FNisLetter((unsigned char)*p)) FNreportNotNumber(1, "NCHILD");
        else n = FNreadShort(nText);
        Eid e = FNelementArg(book, current, argc, argv, 2);
        value = e ? ETnthChild(book, e, n) : 0;
    } else if (!strcmp(name, "ATTRCHILD")) {
        // Both the attribute name and its value are needed; the result stays "0" without them.
        if (argc < 2) return;
        Eid e = FNelementArg(book, current, argc, argv, 3);
        value = e ? ETfindChildByAttribute(book, e, FNarg(argc, argv, 1), FNarg(argc, argv, 2)) : 0;
    } else if (!strcmp(name, "TEI")) {
        Eid start = FNhas(argc, argv, 2) ? _FNelement(book, FNarg(argc, argv, 2)) : 1;
        value = start ? ETlocate(book, start, FNarg(argc, argv, 1)) : 0;
    } else if (!strcmp(name, "CALSCOLSPEC")) {
        _FNcalsColspec(result, size, book, FNelementArg(book, current, argc, argv, 1));
        return;
    } else if (!strcmp(name, "TABLEINFO")) {
        const char *request = argc >= 2 ? FNarg(argc, argv, 2) : "width";
        int16_t n = FNreadShort(FNarg(argc, argv, 3));
        Eid e = FNelementArg(book, current, argc, argv, 4);
        if (!e) return;
        // Clears the default so that TBLrequest starts from empty text. For an invalid element the
        // "0" above is kept.
        result[0] = '\0';
        TBLrequest(result, size, FNarg(argc, argv, 1), request, n, book, e);
        return;
    } else {
        FNreportUnserved(name);
        return;
    }
    FNsetInt(result, size, value);
}

// ---- Relatives -------------------------------------------------------------------

enum { _FN_UP, _FN_SELF_UP, _FN_DOWN, _FN_LEFT, _FN_RIGHT };

// A missing type, or one that begins with "*", matches every element, while an empty type matches
// none. Other types are compared through the upper-case table.
static bool _FNmatches(EtBook *book, Eid e, const char *type)
{
    if (!type || type[0] == '*') return true;
    if (!type[0]) return false;
    return STRmapCompare(CHARupper, ETgetName(book, e), type) == 0;
}

// The first two arguments may come in either order, and whether the first looks like a number
// decides: ANCESTOR of 12, "SECT", 2 and of "SECT", 12, 2 both ask for the second SECT above
// element 12. The count defaults to 1.
void _SCRfnRelative(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    FNset(result, size, "0");
    int direction;
    if (!strcmp(name, "PARENT") || !strcmp(name, "ANCESTOR")) direction = _FN_UP;
    else if (!strcmp(name, "NEAREST")) direction = _FN_SELF_UP;
    else if (!strcmp(name, "CHILD") || !strcmp(name, "TYPECHILD")) direction = _FN_DOWN;
    else if (!strcmp(name, "LSISTER") || !strcmp(name, "LBROTHER") || !strcmp(name, "LSIBLING")) direction = _FN_LEFT;
    else if (!strcmp(name, "RSISTER") || !strcmp(name, "RBROTHER") || !strcmp(name, "RSIBLING")) direction = _FN_RIGHT;
    else {
        FNreportUnserved(name);
        return;
    }
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNisElement(book, current) ? current : 0;
    const char *type = nullptr;
    int32_t count = 1;
    std::string typeText;
    if (argc <= 1 && !FNhas(argc, argv, 1)) {
        // An empty call: the plain relative.
    } else {
        const char *a1 = FNarg(argc, argv, 1);
        // An empty first argument must not be taken for an element number; in a call with more
        // arguments it becomes an empty type.
        if (a1[0] && FNisNumberLike(a1)) {
            e = _FNelement(book, a1);
            if (argc >= 2) {
                const char *a2 = FNarg(argc, argv, 2);
                // An empty type is accepted here, but a real number in this place is reported and
                // the type stays unset, which matches everything.
                if (FNisNumberLike(a2) && a2[0]) FNreportNotNumber(2, name);
                else type = a2;
            }
        } else {
            type = a1;
            if (argc >= 2) {
                const char *a2 = FNarg(argc, argv, 2);
                // An empty element argument keeps the current element, and so does one that is not
                // a number, after a report.
                if (FNisNumberLike(a2)) e = a2[0] ? _FNelement(book, a2) : e;
                else FNreportNotNumber(2, name);
            }
        }
        if (argc >= 3) {
            const char *a3 = FNarg(argc, argv, 3);
            if (FNisNumberLike(a3)) count = FNreadShort(a3);
            else FNreportNotNumber(3, name);
        }
    }
    if (type) typeText = type;
    const char *t = type ? typeText.c_str() : nullptr;
    if (!e) return;
    bool anyType = !t || t[0] == '*';
    switch (direction) {
    case _FN_SELF_UP:
        // The starting element itself uses up one count if it matches. NEAREST "SECT" asked on a
        // SECT brings count to 0, so the climb below does not run and the element is its own
        // answer.
        if (count > 0 && _FNmatches(book, e, t)) count--;
        [[fallthrough]];
    case _FN_UP:
        // One ancestor is taken per count, so a count of 2 with any type gives the grandparent.
        // Running out of ancestors leaves e at 0.
        for (; count > 0 && e; count--) e = anyType ? ETparent(book, e) : ETfindAncestor(book, e, t);
        break;
    case _FN_DOWN: {
        Eid child = ETfirstChild(book, e);
        // A count of zero or less gives the first child whatever its type.
        if (count <= 0) {
            e = child;
            break;
        }
        // The count drops only on a match, because the type is tested first. If the children run
        // out, child is 0 and so is the answer.
        for (; child; child = ETnextSibling(book, child))
            if (_FNmatches(book, child, t) && --count <= 0) break;
        e = child;
        break;
    }
    case _FN_LEFT:
    case _FN_RIGHT:
        // Every round moves one sibling, but only matching ones use up the count. A count of zero
        // or less returns the starting element itself.
        while (count > 0 && e) {
            e = direction == _FN_LEFT ? ETprevSibling(book, e) : ETnextSibling(book, e);
            if (e && _FNmatches(book, e, t)) count--;
        }
        break;
    }
    FNsetInt(result, size, e);
}

// ---- Lists -------------------------------------------------------------------------

// Appends "e " when it fits whole; false when the result is full.
static bool _FNappendElement(char *result, int32_t size, Eid e)
{
    char n[16];
    FNformatInt(e, n, sizeof n);
    strcat(n, " ");
    // A cut number would name another element, such as 12 for 1234, so the list ends after the
    // last number that fits whole.
    if (strlen(result) + strlen(n) > (size_t)size - 1) return false;
    FNappend(result, size, n);
    return true;
}

// Lists are in document order, except that PARENTS and ANCESTORS run from the nearest outwards.
// SIBLINGS includes the element itself; LSIBLINGS stops just before it.
void _SCRfnNodeList(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNelementArg(book, current, argc, argv, 1);
    if (!e) return;
    if (!strcmp(name, "CHILDREN")) {
        for (Eid c = ETfirstChild(book, e); c; c = ETnextSibling(book, c))
            if (!_FNappendElement(result, size, c)) break;
    } else if (!strcmp(name, "RSIBLINGS")) {
        for (Eid c = ETnextSibling(book, e); c; c = ETnextSibling(book, c))
            if (!_FNappendElement(result, size, c)) break;
    } else if (!strcmp(name, "SIBLINGS") || !strcmp(name, "LSIBLINGS")) {
        Eid parent = ETparent(book, e);
        if (!parent) return; // the root has no siblings
        bool left = name[0] == 'L';
        for (Eid c = ETfirstChild(book, parent); c; c = ETnextSibling(book, c)) {
            if (left && c == e) break;
            if (!_FNappendElement(result, size, c)) break;
        }
    } else if (!strcmp(name, "PARENTS") || !strcmp(name, "ANCESTORS")) {
        for (Eid c = ETparent(book, e); c; c = ETparent(book, c))
            if (!_FNappendElement(result, size, c)) break;
    } else {
        FNreportUnserved(name);
    }
}

// ---- Names, numbers and positions ---------------------------------------------------

void _SCRfnTag(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNelementArg(book, current, argc, argv, 1);
    if (!e) return;
    if (!strcmp(name, "TAG")) {
        FNset(result, size, ETgetName(book, e));
    } else if (!strcmp(name, "QTAG")) {
        FNset(result, size, ETgetContext(book, e));
    } else if (!strcmp(name, "CONTENT")) {
        // The returned text is owned here and must be freed after the copy. A null return leaves
        // the result empty.
        char *text = ETgetContentText(book, e, size);
        if (text) {
            FNset(result, size, text);
            OSfree(text);
        }
    } else {
        FNreportUnserved(name);
    }
}

// The one-entry child-number cache. A closed book's address may come back for
// another book, so the entry also keeps the book's name and element count.
static struct {
    EtBook *book;
    uint32_t elementCount;
    // Holds at most 63 characters of the name, and the comparison in _FNcacheHolds is limited to
    // the same length, so a longer name still matches its shortened copy.
    char bookName[64];
    Eid element;
    // The position of element among its siblings of the same name, as CNUM gives it.
    int32_t number;
    // True while the clean-up is registered, which keeps it from being registered again on each
    // store.
    bool atExit;
} _FNchildCache = {nullptr, 0, "", 0, 0, false};

// Leaves atExit alone: the registration still stands after a book closes, and clearing the flag
// here would lead to a second one.
void FNresetChildNumberCache(void)
{
    _FNchildCache.book = nullptr;
    _FNchildCache.elementCount = 0;
    _FNchildCache.bookName[0] = '\0';
    _FNchildCache.element = 0;
    _FNchildCache.number = 0;
}

// The clean-up of the at-exit registry: the next use registers it again.
static void _FNcacheAtExit(void)
{
    FNresetChildNumberCache();
    _FNchildCache.atExit = false;
}

// The address is compared first, then the element count and the name. The book must not be null,
// as its fields are read once the address matches.
static bool _FNcacheHolds(EtBook *book)
{
    return _FNchildCache.book == book && _FNchildCache.elementCount == book->elementCount &&
           strncmp(_FNchildCache.bookName, book->bookName ? book->bookName : "",
                   sizeof _FNchildCache.bookName - 1) == 0;
}

static void _FNcacheStore(EtBook *book, Eid e, int32_t number)
{
    if (!_FNchildCache.atExit) {
        OSatExit(_FNcacheAtExit);
        _FNchildCache.atExit = true;
    }
    _FNchildCache.book = book;
    _FNchildCache.elementCount = book->elementCount;
    FNset(_FNchildCache.bookName, sizeof _FNchildCache.bookName, book->bookName ? book->bookName : "");
    _FNchildCache.element = e;
    _FNchildCache.number = number;
}

// ABSCNUM counts all siblings and bypasses the cache; CNUM and CHILDNUM count those of the same
// name. A script that walks siblings in order avoids recounting: with a PARA cached as 4, a PARA
// directly after it is 5.
void _SCRfnChildNumber(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNelementArg(book, current, argc, argv, 1);
    if (!e) return;
    if (!strcmp(name, "ABSCNUM")) {
        FNsetInt(result, size, ETsiblingNumber(book, e, 0));
        return;
    }
    if (strcmp(name, "CNUM") && strcmp(name, "CHILDNUM")) {
        FNreportUnserved(name);
        return;
    }
    int32_t number;
    bool cached = _FNcacheHolds(book);
    if (cached && _FNchildCache.element == e) {
        number = _FNchildCache.number;
    } else {
        Eid prev = ETprevSibling(book, e);
        bool follows = false;
        if (cached && prev && prev == _FNchildCache.element) {
            // The name is copied before ETgetName is called again, so the comparison does not
            // depend on the first pointer staying valid.
            std::string prevName = ETgetName(book, prev);
            follows = prevName == ETgetName(book, e);
        }
        // Adding 1 is right only when the sibling directly before has the same name; otherwise the
        // number is counted afresh.
        number = follows ? _FNchildCache.number + 1 : ETsiblingNumber(book, e, 1);
    }
    _FNcacheStore(book, e, number);
    FNsetInt(result, size, number);
}

void _SCRfnGcnum(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNelementArg(book, current, argc, argv, 1);
    if (e) FNsetInt(result, size, ETgetGcnum(book, e));
}

void _SCRfnPosition(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNelementArg(book, current, argc, argv, 1);
    if (!e) return;
    if (!strcmp(name, "ISABSFIRST")) {
        FNsetTruth(result, size, ETprevSibling(book, e) == 0);
    } else if (!strcmp(name, "ISABSLAST")) {
        FNsetTruth(result, size, ETnextSibling(book, e) == 0);
    } else if (!strcmp(name, "ISFIRST") || !strcmp(name, "ISLAST")) {
        bool first = name[2] == 'F';
        // First and last are judged by context path, not by place alone: in TITLE, PARA, PARA the
        // first PARA is ISFIRST but not ISABSFIRST. The path is kept as a copy because the loop
        // asks for those of the siblings.
        std::string context = ETgetContext(book, e);
        bool alone = true;
        for (Eid s = first ? ETprevSibling(book, e) : ETnextSibling(book, e); s;
             s = first ? ETprevSibling(book, s) : ETnextSibling(book, s)) {
            if (context == ETgetContext(book, s)) {
                alone = false;
                break;
            }
        }
        FNsetTruth(result, size, alone);
    } else {
        FNreportUnserved(name);
    }
}

// ---- Attributes -------------------------------------------------------------------------

void _SCRfnAttr(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *fname = FNarg(argc, argv, 0);
    FNset(result, size, "0");
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    // From here on a failure gives empty text; "0" is left only for a missing book.
    result[0] = '\0';
    Eid e;
    int nameArgs;
    if (argc >= 2) {
        // With two or more arguments the last is the element and all before it are pieces of the
        // attribute name: "LA", "BEL", 12 asks for LABEL on element 12. A single argument is the
        // name, looked up on the current element.
        e = _FNelement(book, FNarg(argc, argv, argc));
        nameArgs = argc - 1;
    } else {
        e = FNisElement(book, current) ? current : 0;
        nameArgs = 1;
    }
    char attr[256] = "";
    for (int i = 1; i <= nameArgs; i++) {
        // Leading spaces are dropped from every piece, but trailing ones only from the joined
        // name, so "A " and "B" give "A B".
        const char *piece = FNarg(argc, argv, i);
        while (*piece == ' ') piece++;
        FNappend(attr, sizeof attr, piece);
    }
    size_t n = strlen(attr);
    while (n > 0 && attr[n - 1] == ' ') attr[--n] = '\0';
    if (!e || !attr[0]) return;
    bool inherited = !strcmp(fname, "INHERITEDATTR");
    if (!inherited && strcmp(fname, "ATTR") && strcmp(fname, "@")) {
        FNreportUnserved(fname);
        return;
    }
    // INHERITEDATTR climbs until an ancestor has a non-empty value. For the other names the step
    // sets e to 0, so the loop runs once.
    for (; e; e = inherited ? ETparent(book, e) : 0) {
        if (ETgetAttribute(book, e, attr, result, size, CHARupper) && result[0]) return;
        // Clears whatever a failed lookup may have left, so that it cannot show as the answer.
        result[0] = '\0';
    }
}

void _SCRfnAttrs(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    FNset(result, size, "0");
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    result[0] = '\0';
    Eid e = FNelementArg(book, current, argc, argv, 1);
    const char *attrs = e ? ETgetAttributes(book, e) : nullptr;
    if (attrs) FNset(result, size, attrs);
}
