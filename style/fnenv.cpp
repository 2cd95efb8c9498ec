// Environment, file, query and evaluation family of the script library.
#include "style/fnenv.h"

#include <cstdio>
#include <cstring>

#include "core/char.h"
#include "core/err.h"
#include "core/fmt.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/path.h"
#include "bookstore/etnav.h"
#ifdef SVNIX_FUNC_QUERY
#include "bookstore/qry.h"
#endif
#include "core/str.h"
#include "style/fnreg.h"
#include "style/fntree.h"

// Serves the script functions that reach beyond their own arguments: variables, book names and
// paths, the full-text index, files and nested evaluation. A handler takes its arguments by number
// through FNarg, argument 0 being the name it was called under, and writes its answer as text into
// result, limited by size. Book, index and variables come from the current context at the time of
// the call, so the same arguments can answer differently in another context. Where a handler can
// leave early, result already holds its answer for that case. The query handlers build a query
// text, pass it to a runner that owns the hit list, and turn the element found into a number.
void _SCRfnEnv(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    const char *key = FNarg(argc, argv, 1);
    result[0] = '\0';
    if (!strcmp(name, "$") || !strcmp(name, "ENV")) {
        // An empty key asks for nothing and leaves the result empty.
        if (!key[0]) return;
        char upper[SCR_RESULT_SIZE];
        // The environment is searched under the upper-cased key, so "path" finds PATH.
        STRmapCopy(CHARupper, upper, key);
        const char *value = OSgetenv(upper);
        if (value) FNset(result, size, value);
    } else if (!strcmp(name, "VAR")) {
        EtBook *book, *second;
        void *index, *vars;
        Eid element;
        // One call fills five outputs; just vars is of use here.
        _SCRgetContextValues(&book, &second, &index, &element, &vars);
        // A context may carry no variable table. The key goes to the table as written, without the
        // upper-casing of the environment branch.
        if (!vars || !key[0]) return;
        const char *value = (const char *)HASHget((HashTable *)vars, key);
        if (value) FNset(result, size, value);
    } else {
        FNreportUnserved(name);
    }
}

void _SCRfnPlatform(char *result, int16_t size, int16_t argc, char **argv)
{
    // The answer is a fixed text whatever system the program runs on, so scripts that branch on it
    // take the same path everywhere.
    FNset(result, size, "DOS");
}

void _SCRfnBookName(char *result, int16_t size, int16_t argc, char **argv)
{
    // The current element is not needed, hence the null: the name is asked for element 0.
    EtBook *book = FNcontextBook(nullptr);
    const char *name = book ? ETgetBookName(book, 0) : nullptr;
    FNset(result, size, name ? name : "");
}

// Argument 1 chooses the kind of directory, argument 2 optionally an element whose database and
// book name are used in place of the current one's.
void _SCRfnDir(char *result, int16_t size, int16_t argc, char **argv)
{
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNelementArg(book, current, argc, argv, 2);
    // An element of 0 ends the call just when argument 2 was given; without that argument the
    // lookups below still run.
    if (FNhas(argc, argv, 2) && !e) return; // not an element of the book
    const char *kind = FNarg(argc, argv, 1);
    const char *db = ETgetDatabase(book, e);
    const char *name = ETgetBookName(book, e);
    // Starts empty, so an unknown kind, or a database or name that is null, ends in an empty
    // result.
    char path[PATH_SIZE] = "";
    // Kinds are told apart by their leading letters without regard to case: "figures" matches FIG.
    // No kind at all means BOOK, which needs four letters, so "BOO" matches nothing.
    if (!kind[0] || STRmapCompareN(CHARupper, kind, "BOOK", 4) == 0) {
        if (db && name) PATHformat(path, PATH_BOOK, db, name);
    } else if (STRmapCompareN(CHARupper, kind, "FIG", 3) == 0) {
        if (db && name) PATHformat(path, PATH_BOOK_FIGURES, db, name);
    } else if (STRmapCompareN(CHARupper, kind, "COL", 3) == 0) {
        FNset(path, sizeof path, db ? db : "");
    } else if (STRmapCompareN(CHARupper, kind, "DAT", 3) == 0) {
        FNset(path, sizeof path, OSdataDir());
    }
    // PATHformat is given no size, so the path is built in a buffer of PATH_SIZE and copied out
    // under the result's own limit.
    FNset(result, size, path);
}

void _SCRfnResolvePublicId(char *result, int16_t size, int16_t argc, char **argv)
{
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book) return;
    Eid e = FNelementArg(book, current, argc, argv, 3);
    if (FNhas(argc, argv, 3) && !e) return; // not an element of the book
    // An absent identifier is passed on as null, which keeps it apart from a text.
    const char *publicId = FNhas(argc, argv, 1) ? FNarg(argc, argv, 1) : nullptr;
    const char *systemId = FNhas(argc, argv, 2) ? FNarg(argc, argv, 2) : nullptr;
    char path[PATH_SIZE] = "";
    // The system identifier goes before the public one, the reverse of the script's argument
    // order. Both are plain strings, so the compiler would not notice a swap. When no file is
    // found the result stays empty.
    if (PATHfindFile(OSdataDir(), ETgetDatabase(book, e), ETgetBookName(book, e), systemId, publicId, path, false))
        FNset(result, size, path);
}

// ---- Queries -------------------------------------------------------------------

static bool _FNisNameChar(int c)
{
    // Blanks, quotes, angle brackets and the equals sign are not listed, so a name that passes
    // cannot end the tag it is placed in. Callers cast to unsigned char to keep bytes above 127
    // from turning negative.
    return FNisLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == ':';
}

bool FNbuildAttributeQuery(const char *name, const char *value, char *out, int32_t size)
{
    out[0] = '\0';
    // An empty value is accepted, unlike a null one: name ID with value "" gives <ID="">.
    if (!name || !name[0] || !value) return false;
    for (const char *p = name; *p; p++)
        if (!_FNisNameChar((unsigned char)*p)) return false;
    // The query scanner lets either quote close a quoted text; no escape exists.
    if (strpbrk(value, "\"'")) return false;
    std::string q = FMTs("<%s=\"%s\">", name, value);
    // A text that does not fit is refused, since cutting it would lose the closing quote and
    // bracket. With size 256 and the name ID, seven characters are framing, which leaves 248 for
    // the value.
    if ((int32_t)q.size() > size - 1) return false;
    FNset(out, size, q.c_str());
    return true;
}

// ---- The query runner ------------------------------------------------------------
// Both run the query on the index. _FNqueryFirstHit: false when no hit list
// came back, else the first hit's element (0 for an empty list).
// _FNqueryExact: -1 without a hit list, 0 when no hit's element has exactly
// the text p (n characters) in the second book, 1 with the first such element.

#ifdef SVNIX_FUNC_QUERY

static bool _FNqueryFirstHit(void *index, const char *query, Eid *first)
{
    *first = 0;
    int32_t flags = 0;
    HitList *list = QRYrun((Index *)index, query, &flags);
    if (!list) return false;
    HitRange range = {};
    // HITseek answers 0 when it has placed the range on a hit. With an empty list first stays 0
    // and the function still returns true.
    if (HITseek(list, &range) == 0) *first = range.firstElement;
    // The runner owns the list and releases it on both outcomes; the element number has been
    // copied out by then.
    QRYfreeResult(list);
    return true;
}

// Declared ahead because the body stands after the conditional block, where both builds compile
// it.
static bool _FNisExactText(EtBook *book, Eid element, const char *p, int32_t n);

static int _FNqueryExact(void *index, EtBook *second, const char *query, const char *p, int32_t n, Eid *accepted)
{
    *accepted = 0;
    int32_t flags = 0;
    HitList *list = QRYrun((Index *)index, query, &flags);
    if (!list) return -1;
    HitRange range = {};
    int found = 0;
    // HITseek finds the first hit and HITnext the following ones; a step other than 0 ends the
    // walk. Leaving by break still passes the release below.
    for (int32_t step = HITseek(list, &range); step == 0; step = HITnext(list, &range)) {
        if (_FNisExactText(second, range.firstElement, p, n)) {
            *accepted = range.firstElement;
            found = 1;
            break;
        }
    }
    QRYfreeResult(list);
    return found;
}

#else // built without the query evaluator: no hit list ever comes back

static bool _FNqueryFirstHit(void *index, const char *query, Eid *first)
{
    *first = 0;
    // The caller turns false into "0", the same answer as for a query without hits.
    return false;
}

static int _FNqueryExact(void *index, EtBook *second, const char *query, const char *p, int32_t n, Eid *accepted)
{
    *accepted = 0;
    // On -1 the caller keeps its preset "0", so "00" does not occur in this build.
    return -1;
}

#endif

// Whether an element's whole text is p through CHARupper, surrounding blanks aside.
[[maybe_unused]] static bool _FNisExactText(EtBook *book, Eid element, const char *p, int32_t n)
{
    if (!FNisElement(book, element)) return false;
    // Asks for more than n characters, to leave room for surrounding blanks and for text that runs
    // on past p.
    char *text = ETgetContentText(book, element, n + 256);
    if (!text) return false;
    const char *t = text;
    while (*t == ' ') t++;
    // With p "MAP" and n 3, "  Map  " passes, while "MAPS" matches the first three letters and
    // fails on the S below. The length test also guarantees that t + n lies inside the text before
    // the tail loop starts there.
    bool ok = STRmapCompareN(CHARupper, t, p, n) == 0 && (int32_t)strlen(t) >= n;
    if (ok)
        for (const char *r = t + n; *r; r++)
            if (!FNisBlank((unsigned char)*r)) ok = false;
    // The text belongs to this function once fetched, so it is released whether or not it matched.
    OSfree(text);
    return ok;
}

void _SCRfnQuery(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    result[0] = '\0';
    EtBook *book, *second;
    void *index, *vars;
    Eid element;
    _SCRgetContextValues(&book, &second, &index, &element, &vars);
    // Without an index the result stays empty, which a script can tell from the "0" of a query
    // that found nothing.
    if (!index) return;
    char query[256] = "";
    if (!strcmp(name, "QUERY") || !strcmp(name, "SEARCH")) {
        // The arguments form one query text, joined in order until FNappend refuses one.
        for (int i = 1; i <= argc; i++)
            if (!FNappend(query, sizeof query, FNarg(argc, argv, i))) break;
    } else if (!strcmp(name, "IDMATCH")) {
        // A single argument is matched against the attribute ID: k1 gives <ID="k1">. With two, the
        // first names the attribute: "name" and k1 give <name="k1">.
        bool built = argc >= 2 ? FNbuildAttributeQuery(FNarg(argc, argv, 1), FNarg(argc, argv, 2), query, sizeof query)
                               : FNbuildAttributeQuery("ID", FNarg(argc, argv, 1), query, sizeof query);
        // A refused name or value answers "0", like a search without hits.
        if (!built) {
            FNset(result, size, "0");
            return;
        }
    } else {
        FNreportUnserved(name);
        return;
    }
    if (!query[0]) return;
    Eid first = 0;
    // No hit list and an empty hit list look alike to the script: the first gives "0" here, the
    // second a first element of 0 below.
    if (!_FNqueryFirstHit(index, query, &first)) {
        FNset(result, size, "0");
        return;
    }
    FNsetInt(result, size, first);
}

// Searches elements of the type in argument 1 for the text in argument 2, then climbs as many
// parents as argument 3 says. The index narrows the candidates and the comparison in the second
// book decides. As text, "0" and "00" differ: the first means no usable answer, the second hits
// without an exact one.
void _SCRfnQueryExact(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // Set before the checks, because the early returns below rely on it.
    FNset(result, size, "0");
    EtBook *book, *second;
    void *index, *vars;
    Eid element;
    _SCRgetContextValues(&book, &second, &index, &element, &vars);
    if (!index || !second || argc < 2) return;
    int16_t levels = argc >= 3 ? FNreadShort(FNarg(argc, argv, 3)) : 0;
    const char *type = FNarg(argc, argv, 1);
    for (const char *p = type; *p; p++)
        if (!_FNisNameChar((unsigned char)*p)) return; // would change the query's structure
    // Quotes and blanks around the text are dropped here and after the copy: "Maps " in double
    // quotes becomes Maps, the end losing first the quote and then the blank.
    const char *text = FNarg(argc, argv, 2);
    while (*text == ' ' || *text == '"' || *text == '\'') text++;
    char p[SCR_RESULT_SIZE];
    FNset(p, sizeof p, text);
    size_t n = strlen(p);
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '"')) p[--n] = '\0';
    // Two copies are needed. In q punctuation becomes blanks for the index search, so "Go, now" is
    // sought as "Go  now"; p keeps it for the exact comparison.
    char q[SCR_RESULT_SIZE];
    strcpy(q, p);
    for (char *c = q; *c; c++)
        if (FNisPunct((unsigned char)*c)) *c = ' ';
    std::string query = FMTs("<%s> cont \"%s\"", type, q);
    if (query.size() > 255) return; // a longer quoted text would be cut by the scanner
    Eid accepted = 0;
    int found = _FNqueryExact(index, second, query.c_str(), p, (int32_t)n, &accepted);
    if (found < 0) return;
    if (found == 0) {
        FNset(result, size, "00"); // hits, none of them exact
        return;
    }
    // The climb stops early once ETparent gives 0, and the answer is then 0. Zero or negative
    // levels keep the matching element itself.
    for (int i = 0; i < levels && accepted; i++) accepted = ETparent(second, accepted);
    FNsetInt(result, size, accepted);
}

// ---- Files -----------------------------------------------------------------------

// Reads at most count bytes into buffer (count + 1 bytes) and ends the text at
// the first zero byte.
static void _FNreadBytes(FILE *f, char *buffer, int32_t count)
{
    size_t n = count > 0 ? fread(buffer, 1, (size_t)count, f) : 0; // fewer when the file ends first
    // Ends the text after the bytes actually read: 10 bytes from a short file put the zero at
    // buffer[10], even if count was 100.
    buffer[n] = '\0';
}

void _SCRfnFileContents(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    result[0] = '\0';
    const char *file = FNarg(argc, argv, 1);
    // An empty name is not opened and takes the same error path as a file that cannot be opened.
    // Binary mode keeps line ends as they are stored.
    FILE *f = file[0] ? OSfopen(file, "rb") : nullptr;
    if (!f) {
        ERRreport(nullptr, FN_ERR_FILE, file);
        return;
    }
    // One byte of result is held back for the closing zero.
    _FNreadBytes(f, result, size - 1);
    OSfclose(f);
}

// The number of arguments chooses the mode: one reads from the start until result is full, two
// read a line at an offset, three read a number of bytes at an offset.
void _SCRfnReadFile(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    result[0] = '\0';
    const char *file = FNarg(argc, argv, 1);
    FILE *f = file[0] ? OSfopen(file, "rb") : nullptr;
    if (!f) {
        ERRreport(nullptr, FN_ERR_FILE, file);
        return;
    }
    if (argc < 2) {
        _FNreadBytes(f, result, size - 1);
        OSfclose(f);
        return;
    }
    int32_t offset = 0;
    const char *offsetText = FNarg(argc, argv, 2);
    if (FNisNumberLike(offsetText)) offset = FNreadInt(offsetText);
    else FNreportNotNumber(2, "READFILE"); // read from the start
    // Minus one stands for "no length given" and selects line reading below. A third argument that
    // is not a number is reported and leaves it so.
    int32_t length = -1;
    if (argc >= 3) {
        const char *lengthText = FNarg(argc, argv, 3);
        if (FNisNumberLike(lengthText)) {
            length = FNreadShort(lengthText);
            // A negative length counts by its size: -20 reads 20 bytes. This also keeps it from
            // being taken for the -1 marker.
            if (length < 0) length = -length;
            // With a result of 256 bytes, a length of 300 is held at 255 to leave room for the
            // closing zero.
            if (length > size - 1) length = size - 1;
        } else {
            FNreportNotNumber(3, "READFILE");
        }
    }
    // The offset counts from the start of the file. If the seek fails the result stays empty, and
    // the file is closed all the same.
    if (OSfseek(f, offset, 0) >= 0) {
        if (length < 0) {
            // A failed read may have left something in the buffer, so the text is emptied again.
            if (OSreadLine(f, result, size) < 0) result[0] = '\0';
        } else {
            _FNreadBytes(f, result, length);
        }
    }
    OSfclose(f);
}

void _SCRfnFile(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *path = FNarg(argc, argv, 1);
    if (!path[0]) {
        FNset(result, size, "ERROR");
        return;
    }
    // Codes outside 0 to 2 share the answer ERROR with an empty path.
    switch (OSfileType(path)) {
    case 0: FNset(result, size, "NONE"); break;
    case 1: FNset(result, size, "FILE"); break;
    case 2: FNset(result, size, "DIR"); break;
    default: FNset(result, size, "ERROR"); break;
    }
}

void _SCRfnEval(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // The argument's text is itself evaluated, and the callee writes the outcome straight into
    // result.
    FNevaluatePrivate("EVAL", FNarg(argc, argv, 1), result, size);
}
