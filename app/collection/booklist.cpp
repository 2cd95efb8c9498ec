// The books of a collection from BOOKLIST.TXT or the BOOKS folder, their
// validation and edition dates, the collection option and the collection
// search through the library index.
#include "app/collection/booklist.h"

#include <cstdio>
#include <cstring>

#include "bookstore/libidx.h"
#include "bookstore/qry.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"
#include "sgml/tok.h"

namespace {

enum { KEEP_FLAGS = QRY_F_MISSING | QRY_F_COUNTED, OPTION_ENTRY_MAX = 255 };

bool _BKLisDir(const char *path) { return OSfileType(path) == 2; }
bool _BKLisFile(const char *path) { return OSfileType(path) == 1; }

// The path of a book of the database: its element directory when that is a
// directory, else its virtual-document file when that is a file (with
// validation off the virtual-document path unchecked). False when invalid.
bool _BKLbookPath(const char *database, const char *name, bool validationOff, char (&path)[PATH_SIZE])
{
    if (!validationOff) {
        if (PATHformat(path, PATH_BOOK_EDIR, database, name) && _BKLisDir(path)) return true;
    }
    if (!PATHformat(path, PATH_BOOK_VDD, database, name, name)) return false;
    return validationOff || _BKLisFile(path);
}

// BOOKLIST.TXT: every BOOK start tag is a book; a COLLECTION tag may switch
// validation off for the rest of the file.
int _BKLreadList(const char *collectionDir, const char *listPath, BklAddFn add, void *data, Err *err)
{
    Tokenizer *tok = TOKnew(BKL_NAME_SIZE, BKL_NAME_SIZE, BKL_TEXT_SIZE, 0);
    if (!tok) return BKL_STATUS_MEMORY;
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    if (!TOKopenDocument(tok, listPath)) {
        TOKdestroy(tok);
        ERRreport(err, BKL_ERR_LIST_UNREADABLE, listPath);
        return 0;
    }
    char keyword[BKL_NAME_SIZE], text[BKL_NAME_SIZE], attrs[BKL_TEXT_SIZE];
    char name[BKL_NAME_SIZE], alias[BKL_TEXT_SIZE], database[BKL_TEXT_SIZE], hide[BKL_NAME_SIZE];
    char edition[BKL_NAME_SIZE], validation[BKL_NAME_SIZE], path[PATH_SIZE];
    bool validationOff = false;
    int status = 0;
    int32_t offset;
    for (;;) {
        TokEvent ev = TOKnextEvent(tok, keyword, text, attrs, &offset);
        if (ev == TOK_END) break;
        if (ev != TOK_START_TAG && ev != TOK_EMPTY_TAG) continue;
        if (STRmapCompare(CHARlower, text, "collection") == 0) {
            if (ATTRgetValue(attrs, "validation", validation, sizeof validation, CHARlower) &&
                STRmapCompare(CHARlower, validation, "off") == 0)
                validationOff = true;
            continue;
        }
        if (STRmapCompare(CHARlower, text, "book") != 0) continue;
        ATTRgetValue(attrs, "name", name, sizeof name, CHARlower);
        ATTRgetValue(attrs, "alias", alias, sizeof alias, CHARlower);
        if (!alias[0]) snprintf(alias, sizeof alias, "%s", name);
        if (!name[0]) continue; // neither a name nor an alias to list
        if (!ATTRgetValue(attrs, "database", database, sizeof database, CHARlower) || !database[0])
            snprintf(database, sizeof database, "%s", collectionDir);
        ATTRgetValue(attrs, "hide", hide, sizeof hide, CHARlower);
        ATTRgetValue(attrs, "edition", edition, sizeof edition, CHARlower);
        bool valid = _BKLbookPath(database, name, validationOff, path);
        if (hide[0] == 't' || hide[0] == 'T') continue;
        if (!valid) {
            ERRreport(err, BKL_ERR_NOT_A_BOOK, (const char *)name);
            continue;
        }
        BklBook book = {alias, name, database, path, edition, validationOff};
        if ((status = add(data, &book)) != 0) break;
    }
    TOKdestroy(tok);
    return status;
}

int _BKLscanFolder(const char *collectionDir, BklAddFn add, void *data, Err *err)
{
    char books[PATH_SIZE], path[PATH_SIZE];
    if (!PATHformat(books, PATH_BOOKS, collectionDir)) return 0;
    OsDir *dir = OSopenDir(books);
    if (!dir) return 0;
    int status = 0;
    const char *entry;
    while ((entry = OSreadDir(dir, 0)) != nullptr) {
        char name[PATH_SIZE];
        snprintf(name, sizeof name, "%s", entry);
        if (!_BKLbookPath(collectionDir, name, false, path)) {
            ERRreport(err, BKL_ERR_NOT_A_BOOK, (const char *)name);
            continue;
        }
        BklBook book = {name, name, collectionDir, path, "", false};
        if ((status = add(data, &book)) != 0) break;
    }
    OScloseDir(dir);
    return status;
}

bool _BKLdigits(const char *text, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (text[i] < '0' || text[i] > '9') return false;
    return text[n] == '\0';
}

int _BKLnumber(const char *text, int n)
{
    int v = 0;
    for (int i = 0; i < n; i++) v = v * 10 + (text[i] - '0');
    return v;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void _BKLcivil(int64_t days, BklDate *date)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    date->year = (int16_t)(yoe + era * 400 + (m <= 2));
    date->month = (int8_t)m;
    date->day = (int8_t)d;
}

} // namespace

int BKLread(const char *collectionDir, BklAddFn add, void *data, Err *err)
{
    if (!collectionDir || !add) return 0;
    char listPath[PATH_SIZE];
    if (PATHformat(listPath, PATH_BOOKLIST, collectionDir) && _BKLisFile(listPath))
        return _BKLreadList(collectionDir, listPath, add, data, err);
    return _BKLscanFolder(collectionDir, add, data, err);
}

bool BKLparseEdition(const char *text, BklDate *date)
{
    if (!text || !date) return false;
    int year, at;
    if (_BKLdigits(text, 6)) {
        year = _BKLnumber(text, 2);
        year += year < 50 ? 2000 : 1900;
        at = 2;
    } else if (_BKLdigits(text, 8)) {
        year = _BKLnumber(text, 4);
        at = 4;
    } else
        return false;
    int month = _BKLnumber(text + at, 2), day = _BKLnumber(text + at + 2, 2);
    static const int8_t length[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > length[month - 1]) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    date->year = (int16_t)year;
    date->month = (int8_t)month;
    date->day = (int8_t)day;
    return true;
}

bool BKLeditionDate(const BklBook *book, BklDate *date)
{
    if (!book || !date) return false;
    bool hasAttribute = book->edition && book->edition[0];
    if (book->validationOff && hasAttribute) return BKLparseEdition(book->edition, date);
    char path[PATH_SIZE];
    int64_t t = PATHformat(path, PATH_BOOK_EDR, book->database, book->name, book->name) ? OSfileTime(path) : -1;
    if (t >= 0) {
        int64_t days = t / 86400 - (t % 86400 < 0 ? 1 : 0);
        _BKLcivil(days, date);
        return true;
    }
    return hasAttribute && BKLparseEdition(book->edition, date);
}

int BKLsplitCollections(const char *option, BklCollectionFn fn, void *data)
{
    if (!option || !fn) return 0;
    int count = 0;
    const char *p = option;
    while (*p) {
        size_t n = strcspn(p, ";");
        if (n > 0 && n <= OPTION_ENTRY_MAX) {
            char entry[OPTION_ENTRY_MAX + 1];
            memcpy(entry, p, n);
            entry[n] = '\0';
            char *eq = strchr(entry, '=');
            const char *name = entry, *directory = entry;
            if (eq) {
                *eq = '\0';
                directory = eq + 1;
            }
            if (directory[0]) {
                fn(data, name[0] ? name : directory, directory);
                count++;
            }
        }
        p += n;
        if (*p) p++;
    }
    return count;
}

int BKLsearch(const char *collectionDir, const char *query, const char *inside, BklSearch *search, int *box)
{
    int dummyBox;
    if (!box) box = &dummyBox;
    *box = 0;
    memset(search, 0, sizeof *search);
    char dir[PATH_SIZE];
    if (!collectionDir || !PATHformat(dir, PATH_LIBIDX, collectionDir) || !_BKLisDir(dir))
        return BKL_STATUS_NO_INDEX;
    search->lib = LIBIDXopen(dir, 0, 0);
    if (!search->lib) return BKL_STATUS_NO_INDEX;
    char text[LIBIDX_QUERY_MAX + 1];
    bool element = inside && inside[0];
    int n = element ? snprintf(text, sizeof text, "%s inside <%s>", query ? query : "", inside)
                    : snprintf(text, sizeof text, "%s", query ? query : "");
    int32_t flags = 0;
    int32_t reports = ERRerrorReports();
    if (n >= 0 && n < (int)sizeof text)
        search->result = LIBIDXsearch(search->lib, text, element ? LIBIDX_ELEMS : LIBIDX_FREQS, &flags);
    else
        flags = QRY_F_SYNTAX;
    if (!search->result || (flags & (QRY_F_MISSING | QRY_F_SYNTAX | QRY_F_NOMEM | QRY_F_EMPTY))) {
        if (!search->result && !flags) *box = BKL_BOX_NO_MATCH;
        else if (flags & QRY_F_MISSING) *box = BKL_BOX_WORDS_MISSING;
        else if (flags & QRY_F_SYNTAX) *box = BKL_BOX_SYNTAX;
        else if (flags & QRY_F_NOMEM) *box = BKL_BOX_NO_MEMORY;
        else *box = BKL_BOX_NO_MATCH;
        // A search that failed with reports of its own has said what went
        // wrong: it is not also answered as one that found nothing.
        if (*box == BKL_BOX_NO_MATCH && ERRerrorReports() != reports) *box = 0;
        BKLendSearch(search);
        return BKL_STATUS_NO_RESULT;
    }
    search->flags = flags & KEEP_FLAGS;
    search->perBook = (flags & QRY_F_COUNTED) != 0;
    if (search->perBook && (search->words = LIBIDXopenWords(search->lib)) &&
        !(search->wordCounts = LIBIDXwordCounts(search->words, text, nullptr))) {
        LIBIDXcloseWords(search->words);
        search->words = nullptr;
    }
    return 0;
}

char *BKLhitText(BklSearch *search, const char *database, const char *name, char *text)
{
    int32_t count = 0;
    int32_t answer = search && search->result
                         ? LIBIDXbookHitCount(search->lib, search->result, 0, name, &count)
                         : 0;
    int32_t b = answer == 1 && count > 0 && search->wordCounts ? LIBIDXwordBookNamed(search->lib, search->words, name) : -1;
    if (b >= 0) count = search->wordCounts[b];
    else if (answer == 1 && search->perBook && count > 0 && !LIBIDXsearchBook(search->result, database, name, &count))
        answer = 0;
    if (answer == 1)
        snprintf(text, 16, "%ld", (long)count);
    else if (answer == 2)
        snprintf(text, 16, "0");
    else
        snprintf(text, 16, "-");
    return text;
}

void BKLendSearch(BklSearch *search)
{
    if (!search) return;
    OSrelease(search->wordCounts);
    LIBIDXcloseWords(search->words);
    LIBIDXfreeResult(search->result);
    LIBIDXclose(search->lib);
    search->wordCounts = nullptr;
    search->words = nullptr;
    search->result = nullptr;
    search->lib = nullptr;
}

int BKLinsideNames(const char *collectionDir, Ilist *names)
{
    char dir[PATH_SIZE];
    if (!collectionDir || !PATHformat(dir, PATH_LIBIDX, collectionDir) || !_BKLisDir(dir))
        return BKL_STATUS_NO_INDEX;
    LibIdx *lib = LIBIDXopen(dir, 0, 0);
    if (!lib) return BKL_STATUS_NO_INDEX;
    LIBIDXlistElementNames(lib, names);
    LIBIDXclose(lib);
    return 0;
}

char *BKLbookQuery(const char *collectionDir, const char *query, const char *inside, const char *name, char *out)
{
    out[0] = '\0';
    if (!query) return out;
    char dir[PATH_SIZE];
    if (!collectionDir || !PATHformat(dir, PATH_LIBIDX, collectionDir) || !_BKLisDir(dir)) {
        snprintf(out, BKL_QUERY_SIZE, "%s", query);
        return out;
    }
    LibIdx *lib = LIBIDXopen(dir, 0, 0);
    if (!lib) return out;
    char expanded[LIBIDX_EXPAND_MAX + 8];
    if (inside && inside[0] && LIBIDXexpandQuery(lib, inside, query, name, expanded))
        snprintf(out, BKL_QUERY_SIZE, "%s", expanded);
    else
        snprintf(out, BKL_QUERY_SIZE, "%s", query);
    LIBIDXclose(lib);
    return out;
}

char *BKLdateDigits(const BklDate *date, char *out)
{
    unsigned y = (unsigned)date->year % 10000u, m = (unsigned)date->month % 100u, d = (unsigned)date->day % 100u;
    snprintf(out, 16, "%04u%02u%02u", y, m, d);
    return out;
}
