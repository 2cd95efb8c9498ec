// Table format information: the request interface, the program-wide cache of
// one table's column records, and the AAP and Arbor table models. The CALS
// and SoftQuad models are in tblcals.cpp.

#include "style/tbl.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/os.h"
#include "core/str.h"
#include "style/tblint.h"

// Answers text requests about the table column an element lies in, such as its width, left edge or
// rules. TBLrequest picks the table model, has that model's loader fill the single cache with one
// record per column, then has the model's cell function choose the record for the element and
// formats the wanted value. Later requests inside the same table reuse the records, and the last
// cell answered is remembered to shorten the next lookup. Leaving the table, or entering one
// nested in it, empties the cache and loads anew.
TableInfoCache *_TBLcache = nullptr;
// Kept apart from the cache pointer because TBLfree nulls that pointer; a cache allocated again
// later must not register the exit handler twice.
static bool _tblAtExit = false;

// The number of non-null arguments must match the %s marks in fmt, and b may only be given
// together with a.
void _TBLreport(const char *fmt, const char *a, const char *b)
{
    if (b)
        ERRreportFormat(nullptr, TBL_ERR_MARKUP, fmt, a, b);
    else if (a)
        ERRreportFormat(nullptr, TBL_ERR_MARKUP, fmt, a);
    else
        ERRreportFormat(nullptr, TBL_ERR_MARKUP, fmt);
}

bool _TBLisNamed(EtBook *book, Eid element, const char *name)
{
    const char *n = ETgetName(book, element);
    return n && STRmapCompare(CHARupper, n, name) == 0;
}

Eid _TBLselfOrAncestor(EtBook *book, Eid element, const char *name)
{
    return _TBLisNamed(book, element, name) ? element : ETfindAncestor(book, element, name);
}

// buf must hold TBL_ATTR_SIZE bytes, since that size is passed on whatever the caller's array is.
const char *_TBLattr(EtBook *book, Eid element, const char *name, char *buf)
{
    return ETgetAttribute(book, element, name, buf, TBL_ATTR_SIZE, CHARupper);
}

// Forgets the table but keeps the column array and its capacity for the next one. Zeroing loaded
// is what makes TBLrequest call a loader again.
void _TBLresetCache(void)
{
    if (!_TBLcache) return;
    _TBLcache->book = nullptr;
    _TBLcache->table = 0;
    _TBLcache->end = 0;
    _TBLcache->lastCell = 0;
    _TBLcache->lastColumn = 0;
    HASHdestroy(_TBLcache->names);
    _TBLcache->names = nullptr;
    _TBLcache->loaded = 0;
}

void TBLfree(void)
{
    if (!_TBLcache) return;
    _TBLresetCache();
    OSfree(_TBLcache->columns);
    OSfree(_TBLcache);
    _TBLcache = nullptr;
}

// Prepares zeroed records for count columns and leaves loaded at 0; the loader then fills them,
// and TBLrequest stores the final count. A count of zero or less is refused before anything is
// touched, so loaders may divide by count once this succeeds.
bool _TBLnewCache(EtBook *book, Eid table, int32_t count)
{
    if (count <= 0) return false;
    if (!_TBLcache) {
        _TBLcache = (TableInfoCache *)OScalloc(sizeof(TableInfoCache));
        if (!_TBLcache) {
            OSfree(_TBLcache); // balances the failed allocation (core/os.h)
            ERRreport(nullptr, TBL_ERR_MEMORY, "Table info cache");
            return false;
        }
        if (!_tblAtExit) {
            OSatExit(TBLfree);
            _tblAtExit = true;
        }
    }
    TableInfoCache *c = _TBLcache;
    // The array is reused unless it is too small or over 10 entries too large: with capacity 20, a
    // count of 10 reuses it and a count of 9 replaces it. Columns are numbered from 1, hence the
    // extra entry.
    if (!c->columns || c->capacity < count || c->capacity > count + 10) {
        TableColumn *cols = (TableColumn *)OScalloc(sizeof(TableColumn) * ((size_t)count + 1));
        if (!cols) {
            OSfree(cols); // balances the failed allocation (core/os.h)
            ERRreport(nullptr, TBL_ERR_MEMORY, "Table info cache");
            return false;
        }
        // The old array goes only after the new one is obtained, so a failed allocation leaves
        // columns and capacity in agreement.
        OSfree(c->columns);
        c->columns = cols;
        c->capacity = count;
    } else
        OSmemset(c->columns, 0, sizeof(TableColumn) * ((size_t)c->capacity + 1));
    HASHdestroy(c->names);
    c->names = nullptr;
    c->book = book;
    c->table = table;
    c->end = ETnextAfterSubtree(book, ETgetRoot(book), table);
    c->lastCell = 0;
    c->lastColumn = 0;
    c->loaded = 0;
    c->tableWidth = 0;
    OSmemset(&c->current, 0, sizeof c->current);
    return true;
}

// Returns 0 for a missing or empty attribute, so callers can tell that from an explicit left. Only
// the first letters count: "center" gives 'C', "char" gives 'R', and "justify" falls through to
// 'L'.
char _TBLalignment(EtBook *book, Eid element, const char *attr)
{
    char buf[TBL_ATTR_SIZE];
    const char *v = _TBLattr(book, element, attr, buf);
    if (!v || !v[0]) return 0;
    int c = CHARupper[(unsigned char)v[0]];
    if (c == 'L') return 'L';
    if (c == 'R') return 'R';
    if (c == 'C') return CHARupper[(unsigned char)v[1]] == 'H' ? 'R' : 'C';
    return 'L';
}

// Metric lengths and inches come out at 72 to the inch: 25.4 mm gives 25.4 * 72 / 25.4 = 72.
// Pixels count as points, and a null or unknown unit leaves the value as it is.
double _TBLtoPoints(double value, const char *unit)
{
    if (!unit) return value;
    if (STRmapCompare(CHARupper, unit, "PIXELS") == 0 || STRmapCompare(CHARupper, unit, "POINTS") == 0) return value;
    if (STRmapCompare(CHARupper, unit, "PICAS") == 0) return value * 6;
    if (STRmapCompare(CHARupper, unit, "MM") == 0) return value * 72 / 25.4;
    if (STRmapCompare(CHARupper, unit, "CM") == 0) return value * 720 / 25.4;
    if (STRmapCompare(CHARupper, unit, "INCHES") == 0) return value * 72;
    return value;
}

static void _TBLsetColumn(TableColumn *col, int32_t k, int32_t width, int32_t left)
{
    col->definition = 0;
    col->width = width;
    col->left = left;
    col->justify = 'L';
    col->hrule = 'N';
    col->vrule = 'N';
    col->span = 1;
    col->lastColumn = k;
}

static int32_t _TBLcountChildren(EtBook *book, Eid parent, const char *name)
{
    int32_t n = 0;
    for (Eid c = ETfirstChild(book, parent); c; c = ETnextSibling(book, c))
        if (_TBLisNamed(book, c, name)) n++;
    return n;
}

// ---- AAP and Arbor ---------------------------------------------------------------

static int32_t _TBLloadAap(EtBook *book, Eid element)
{
    Eid table = _TBLselfOrAncestor(book, element, "TBL");
    if (!table) {
        _TBLreport("Cannot find '%s' expected in %s table", "TBL", "AAP");
        return 0;
    }
    // TBY is optional: without it the row is looked for directly under the table. The cells of
    // that one row set the column count.
    Eid tby = ETfindByChildPath(book, table, "TBY");
    Eid row = ETfindByChildPath(book, tby ? tby : table, "ROW");
    if (!row) {
        _TBLreport("Cannot find '%s' expected in %s table", "ROW", "AAP");
        return 0;
    }
    int32_t count = _TBLcountChildren(book, row, "C");
    if (!_TBLnewCache(book, table, count)) return 0;
    _TBLcache->tableWidth = 1000;
    // Widths are shares of 1000, rounded down: three columns get 333 each, with left edges 0, 333
    // and 666.
    int32_t w = 1000 / count;
    for (int32_t k = 1; k <= count; k++) _TBLsetColumn(&_TBLcache->columns[k], k, w, w * (k - 1));
    return count;
}

static int32_t _TBLloadArbor(EtBook *book, Eid element)
{
    Eid table = _TBLselfOrAncestor(book, element, "TABLE");
    if (!table) {
        _TBLreport("Cannot find '%s' expected in %s table", "TABLE", "ARBOR");
        return 0;
    }
    char buf[TBL_ATTR_SIZE];
    int32_t count = 0;
    const char *v = _TBLattr(book, table, "NCOLS", buf);
    if (v && v[0])
        count = (int32_t)strtol(v, nullptr, 10);
    else {
        _TBLreport("Cannot find '%s' expected in %s table", "ncols attribute", "ARBOR");
        Eid row = ETfindByChildPath(book, table, "TABLEROW");
        if (!row) {
            _TBLreport("Cannot find '%s' expected in %s table", "TABLEROW", "ARBOR");
            return 0;
        }
        count = _TBLcountChildren(book, row, "TABLECELL");
    }
    if (count > 10000) count = 10000; // a damaged NCOLS must not size a huge record
    if (!_TBLnewCache(book, table, count)) return 0;
    TableColumn *cols = _TBLcache->columns;
    const char *cwl = _TBLattr(book, table, "CWL", buf);
    int32_t set = 0;
    // Without CWL each column gets width 1, which the scaling below turns into equal shares.
    if (!cwl || !cwl[0]) {
        _TBLreport("Cannot find '%s' expected in %s table", "cwl attribute", "ARBOR");
        for (int32_t k = 1; k <= count; k++) _TBLsetColumn(&cols[k], k, 1, k - 1);
        set = count;
    } else {
        const char *p = cwl;
        int32_t left = 0;
        // CWL holds widths parted by colons. For "1:2:1" the columns get widths 1, 2, 1 and left
        // edges 0, 1, 3; the total of 4 then scales by 250 to widths 250, 500, 250 and edges 0,
        // 250, 750.
        for (int32_t k = 1; k <= count; k++) {
            if (!*p) {
                _TBLreport("Cannot find '%s' expected in %s table", "cwl attribute portion", "ARBOR");
                break;
            }
            while (*p == ' ' || *p == '\t') p++;
            double d = strtod(p, nullptr);
            // Written as a negated range so that NaN fails it too; the casts to int32_t below then
            // stay in range.
            if (!(d >= 0 && d < 1e6)) d = 0;
            const char *colon = strchr(p, ':');
            p = colon ? colon + 1 : p + strlen(p);
            _TBLsetColumn(&cols[k], k, (int32_t)d, left);
            left += (int32_t)d;
            set = k;
        }
        // Columns that CWL does not reach get no width and sit at the right edge of the last one
        // read.
        for (int32_t k = set + 1; k <= count; k++) _TBLsetColumn(&cols[k], k, 0, left);
    }
    _TBLcache->tableWidth = 1000;
    // 10000 columns of nearly 1e6 each would overflow 32 bits.
    int64_t total = 0;
    for (int32_t k = 1; k <= count; k++) total += cols[k].width;
    if (total > 0) {
        double scale = 1000.0 / (double)total;
        for (int32_t k = 1; k <= count; k++) {
            cols[k].width = (int32_t)(cols[k].width * scale);
            cols[k].left = (int32_t)(cols[k].left * scale);
        }
    } else {
        // No usable proportions: equal shares.
        int32_t w = 1000 / count;
        for (int32_t k = 1; k <= count; k++) {
            cols[k].width = w;
            cols[k].left = w * (k - 1);
        }
    }
    return count;
}

static int32_t _TBLcellSimple(EtBook *book, Eid element, TableColumn *cell, const char *name)
{
    Eid c = _TBLselfOrAncestor(book, element, name);
    if (!c) {
        _TBLreport("Cell element is not of expected type '%s'", name, nullptr);
        return 0;
    }
    int32_t col;
    // When the previous sibling was the last element answered, the column is one further on and no
    // siblings need counting. The test for a nonzero lastCell keeps a first cell, which has no
    // previous sibling, from matching an empty cache entry.
    if (_TBLcache->lastCell && _TBLcache->lastCell == ETprevSibling(book, c))
        col = _TBLcache->lastColumn + 1;
    else
        col = ETsiblingNumber(book, c, 1);
    // Cells beyond the last column share its record, so the index stays within the loaded ones.
    if (col > _TBLcache->loaded) col = _TBLcache->loaded;
    if (col < 1) col = 1;
    *cell = _TBLcache->columns[col];
    return col;
}

// The element the model's loader would take as the table of an element.
static Eid _TBLtableOf(int model, EtBook *book, Eid element)
{
    // Each case must agree with its loader; otherwise TBLrequest would see a different table each
    // time and reload on every request.
    switch (model) {
    case TBL_AAP: return _TBLselfOrAncestor(book, element, "TBL");
    case TBL_ARBOR: return _TBLselfOrAncestor(book, element, "TABLE");
    case TBL_CALS: return _TBLcalsTable(book, element);
    case TBL_SQ: return _TBLsqTable(book, element);
    }
    return 0;
}

// ---- Requests ---------------------------------------------------------------------

char *TBLrequest(char *result, int32_t size, const char *model, const char *request, int32_t n, EtBook *book,
                 Eid element)
{
    if (!result || size <= 0) return result;
    // Set first, so that the early returns and unknown requests below leave "0" as the answer.
    snprintf(result, (size_t)size, "0");
    if (!book || !element) return result;
    int m = 0;
    if (model && STRmapCompare(CHARupper, model, "AAP") == 0) m = TBL_AAP;
    else if (model && STRmapCompare(CHARupper, model, "ARBOR") == 0) m = TBL_ARBOR;
    else if (model && STRmapCompare(CHARupper, model, "CALS") == 0) m = TBL_CALS;
    else if (model && STRmapCompare(CHARupper, model, "SQ") == 0) m = TBL_SQ;
    else {
        _TBLreport("Unknown table DTD '%s'", model ? model : "", nullptr);
        // An unknown model name falls back on the model of the loaded table, or on AAP if none is
        // loaded.
        m = _TBLcache && _TBLcache->loaded > 0 ? (int)_TBLcache->model : (int)TBL_AAP;
    }
    TableInfoCache *c = _TBLcache;
    if (c && c->loaded > 0) {
        // Element numbers are compared as positions: the table covers those from its own up to,
        // but not including, end. An end of 0 means no upper limit.
        bool outside = c->book != book || element < c->table || (c->end && element >= c->end);
        // A nested table lies inside the cached one's range but has columns of its own.
        if (!outside && _TBLtableOf(c->model, book, element) != c->table) outside = true;
        if (outside) _TBLresetCache();
    }
    c = _TBLcache;
    if (c && c->loaded > 0) {
        // The cached model stays in force; the one asked for is only reported.
        if (c->model != m) _TBLreport("Can't change DTDs in mid-table", nullptr, nullptr);
    } else {
        int32_t loaded = 0;
        switch (m) {
        case TBL_AAP: loaded = _TBLloadAap(book, element); break;
        case TBL_ARBOR: loaded = _TBLloadArbor(book, element); break;
        case TBL_CALS: loaded = _TBLloadCals(book, element); break;
        case TBL_SQ: loaded = _TBLloadSoftQuad(book, element); break;
        default: _TBLreport("Bad table DTD type", nullptr, nullptr); break;
        }
        if (!_TBLcache) {
            ERRreport(nullptr, TBL_ERR_MEMORY, "loadCache");
            return result;
        }
        _TBLcache->model = (int16_t)m;
        // A loader that fails returns 0, which makes the next request try again.
        _TBLcache->loaded = loaded;
    }
    c = _TBLcache;
    if (c->loaded <= 0) return result;
    int32_t col;
    // Repeated requests for one element, say width and then justification, find its record still
    // in current.
    if (element == c->lastCell)
        col = c->lastColumn;
    else {
        switch (c->model) {
        case TBL_AAP: col = _TBLcellSimple(book, element, &c->current, "C"); break;
        case TBL_ARBOR: col = _TBLcellSimple(book, element, &c->current, "TABLECELL"); break;
        case TBL_CALS: col = _TBLcellCals(book, element, &c->current); break;
        default: col = _TBLcellSoftQuad(book, element, &c->current); break;
        }
        if (col < 0) {
            _TBLreport("Assertion '%s' failed", "colnum", nullptr);
            col = 1;
            c->current = c->columns[1];
        }
    }
    if (col == 0) return result; // not in a cell of the model: "0"
    const TableColumn &cell = c->current;
    const char *r = request ? request : "";
    if (STRmapCompare(CHARupper, r, "LEFT-INDENT") == 0) {
        // Half of n shifts the left edge, held to 0 to 144: left 333 with n 20 gives 343. The
        // result is at least 1.
        int32_t add = n / 2 < 0 ? 0 : n / 2 > 144 ? 144 : n / 2;
        int32_t v = cell.left + add;
        snprintf(result, (size_t)size, "%" PRId32, v < 1 ? 1 : v);
    } else if (STRmapCompare(CHARupper, r, "WIDTH") == 0) {
        // All of n, held to 0 to 144, comes off the width: 333 with n 20 gives 313, while 100 with
        // n 200 gives -44 and is raised to 7.
        int32_t sub = n < 0 ? 0 : n > 144 ? 144 : n;
        int32_t v = cell.width - sub;
        snprintf(result, (size_t)size, "%" PRId32, v < 7 ? 7 : v);
    } else if (STRmapCompare(CHARupper, r, "HRULE") == 0)
        snprintf(result, (size_t)size, "%c", cell.hrule ? cell.hrule : 'N');
    else if (STRmapCompare(CHARupper, r, "VRULE") == 0)
        snprintf(result, (size_t)size, "%c", cell.vrule ? cell.vrule : 'N');
    else if (STRmapCompare(CHARupper, r, "JUSTIFY") == 0 || STRmapCompare(CHARupper, r, "JUSTIFICATION") == 0)
        snprintf(result, (size_t)size, "%c", cell.justify ? cell.justify : 'L');
    else if (STRmapCompare(CHARupper, r, "SPECLOC") == 0)
        snprintf(result, (size_t)size, "%" PRIu32, (uint32_t)cell.definition);
    else if (STRmapCompare(CHARupper, r, "TABLEWIDTH") == 0)
        snprintf(result, (size_t)size, "%" PRId32, c->tableWidth);
    else
        _TBLreport("Unknown table request '%s'", r, nullptr);
    // Stored only after a column was found, so lastCell and lastColumn match the record in
    // current.
    c->lastCell = element;
    c->lastColumn = col;
    return result;
}
