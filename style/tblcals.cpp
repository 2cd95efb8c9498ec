// The CALS and SoftQuad table models of the table module: loaders that fill
// the cached column records from COLSPEC/SPANSPEC or TBLCDEF elements, and
// the cell finders. The request interface and the cache are in tbl.cpp.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/str.h"
#include "style/tbl.h"
#include "style/tblint.h"

// Fills numbered column records from a table's column markup and finds the record of a single
// cell. A loader first counts the definitions, has a cache made for that count, then walks them
// again to set justification, width and left offset. The cell finders work on those records
// through the shared `_TBLcache`, so a loader must have run for the same table before them. A
// finder copies the column's record into the caller's `cell` and changes only the copy with the
// cell's own attributes. For CALS, column and span names share one hash table that leads to record
// numbers; SoftQuad cells are placed by number alone.
static void _TBLreportInt(const char *fmt, const char *s, int32_t a, int32_t b, bool two)
{
    // With a string the integers follow it, and `two` tells whether one or both are passed.
    // Without a string both integers are passed, whatever `two` says, so the format must take two.
    if (s && two)
        ERRreportFormat(nullptr, TBL_ERR_MARKUP, fmt, s, a, b);
    else if (s)
        ERRreportFormat(nullptr, TBL_ERR_MARKUP, fmt, s, a);
    else
        ERRreportFormat(nullptr, TBL_ERR_MARKUP, fmt, a, b);
}

// The head (THEAD or TFOOT) when it lies inside the group, else the group:
// a nested table's cell never takes an outer table's head.
Eid _TBLcalsTable(EtBook *book, Eid element)
{
    Eid group = _TBLselfOrAncestor(book, element, "TGROUP");
    if (!group) return 0;
    Eid head = _TBLselfOrAncestor(book, element, "THEAD");
    // The comparisons rely on an element inside the group having a greater number than the group.
    // With a group 40 and a THEAD 12, the head belongs to an outer table, so TFOOT is tried and
    // must pass the same test.
    if (!head || head < group) head = _TBLselfOrAncestor(book, element, "TFOOT");
    if (head && head > group) return head;
    return group;
}

// Takes the nearer of two anchors: a TBLROWS numbered above the nearest TBLBODY lies deeper, so
// its parent is the table. Without TBLROWS the TBLBODY is the answer, and 0 when both are missing.
Eid _TBLsqTable(EtBook *book, Eid element)
{
    Eid body = _TBLselfOrAncestor(book, element, "TBLBODY");
    Eid rows = _TBLselfOrAncestor(book, element, "TBLROWS");
    if (rows && (!body || rows > body)) return ETparent(book, rows);
    return body;
}

// Callers read 0 as "no such name", which works because records are numbered from 1. A missing
// attribute may be passed straight in as NULL.
static int32_t _TBLname(const char *name)
{
    return name && _TBLcache->names ? (int32_t)HASHget(_TBLcache->names, name) : 0;
}

// Gives the width in whole points, or the bare factor for a proportional width, which is also
// added to `stars` so that _TBLloadCals can scale later. "2in" gives 144, a plain "10" gives 70,
// and "3*" gives 3 and adds 3 to `stars`.
static int32_t _TBLcolwidth(EtBook *book, Eid colspec, int32_t k, double *stars)
{
    char buf[TBL_ATTR_SIZE];
    const char *v = _TBLattr(book, colspec, "COLWIDTH", buf);
    if (!v) {
        // A missing width is reported, but the column still gets 72 points, one inch, so the
        // columns after it keep a usable offset.
        _TBLreportInt("%s specification missing for column %d of table", "colwidth", k, 0, false);
        return 72;
    }
    while (*v == ' ' || *v == '\t') v++;
    // A bare "*" has no number to read and counts as "1*".
    double number = 1;
    char unit[TBL_ATTR_SIZE] = "";
    if (*v == '*')
        unit[0] = '*', unit[1] = 0;
    else {
        char *end = nullptr;
        number = strtod(v, &end);
        // Text without a leading number counts as 0, and its unit is then read from the start of
        // the text.
        if (end == v) number = 0;
        while (end && (*end == ' ' || *end == '\t')) end++;
        if (end) {
            strncpy(unit, end, sizeof unit - 1);
            unit[sizeof unit - 1] = 0;
        }
    }
    // Written as a negated range test so that NaN, which fails both comparisons, also becomes 0.
    // The bound keeps the cast below valid: even 1e7 inches are 720,000,000 points, which fits an
    // int32_t.
    if (!(number > -1e7 && number < 1e7)) number = 0;
    double w;
    // Only the first letter of the unit decides, in either case; an empty unit is the 7 points per
    // number case.
    switch (CHARupper[(unsigned char)unit[0]]) {
    case 0: w = number * 7; break;
    case 'I': w = number * 72; break;
    case 'M': w = number * 72 / 25.4; break;
    case 'P': w = number; break;
    case '*':
        *stars += number;
        w = number;
        break;
    default:
        ERRreportFormat(nullptr, TBL_ERR_MARKUP, "Unknown unit '%s'", (const char *)unit);
        w = number;
        break;
    }
    return (int32_t)w;
}

// Sets the defaults of a record that covers just itself. Width and left are left to the caller,
// and a span replaces `span` and `lastColumn` afterwards.
static void _TBLcalsRecord(TableColumn *col, Eid def, int32_t k)
{
    col->definition = def;
    col->span = 1;
    col->hrule = 'N';
    col->vrule = 'N';
    col->justify = 'L';
    col->lastColumn = k;
}

// Walks the COLSPEC and SPANSPEC children of parent into the records.
static void _TBLcalsSpecs(EtBook *book, Eid parent, bool head, double *stars)
{
    TableInfoCache *c = _TBLcache;
    char buf[TBL_ATTR_SIZE];
    // `k` is the next record to fill and `offset` the sum of the column widths so far. Both start
    // afresh for a head, so its COLSPECs replace the group's records from the first one on, unless
    // a name leads elsewhere.
    int32_t k = 1, offset = 0;
    for (Eid e = ETfirstChild(book, parent); e; e = ETnextSibling(book, e)) {
        bool colspec = _TBLisNamed(book, e, "COLSPEC");
        // The specifications must come first among the children: the first element of another name
        // ends the walk.
        if (!colspec && !_TBLisNamed(book, e, "SPANSPEC")) break;
        if (colspec) {
            const char *v = _TBLattr(book, e, "COLNUM", buf);
            int32_t colnum = v ? (int32_t)strtol(v, nullptr, 10) : 0;
            // A differing COLNUM is only reported; the record number still follows the order of
            // the elements.
            if (colnum != 0 && colnum != k)
                _TBLreportInt("COLSPEC number %d has non-matching COLNUM (%d)", nullptr, k, colnum, true);
            const char *name = _TBLattr(book, e, "COLNAME", buf);
            if (name) {
                // In the group a repeated name is reported and then leads to the later record. In
                // a head a known name is a reference instead: if "b" is the group's record 2, the
                // head's COLSPEC "b" rewrites record 2 and the next one goes to 3.
                int32_t known = _TBLname(name);
                if (!head) {
                    if (known) ERRreportFormat(nullptr, TBL_ERR_MARKUP, "Duplicate COLNAME '%s'", name);
                    HASHput(c->names, name, k);
                } else if (known)
                    k = known;
                else
                    HASHput(c->names, name, k);
            }
            if (k > c->capacity) break;
            TableColumn *col = &c->columns[k];
            _TBLcalsRecord(col, e, k);
            char j = _TBLalignment(book, e, "ALIGN");
            if (j) col->justify = j;
            col->width = _TBLcolwidth(book, e, k, stars);
            // Widths of 100, 50 and 80 give lefts of 0, 100 and 150.
            col->left = offset;
            offset += col->width;
            k++;
        } else {
            if (head) ERRreportFormat(nullptr, TBL_ERR_MARKUP, "SPANSPECs not allowed in THEAD/TFOOT");
            // _TBLloadCals does not count the SPANSPECs of a head, so this check is what keeps
            // their writes within the allocated records.
            if (k > c->capacity) break;
            TableColumn *col = &c->columns[k];
            _TBLcalsRecord(col, e, k);
            const char *name = _TBLattr(book, e, "SPANNAME", buf);
            if (name) HASHput(c->names, name, k);
            const char *st = _TBLattr(book, e, "NAMEST", buf);
            // The start name is looked up before NAMEEND is read, because both reads are given the
            // same buffer.
            int32_t s = _TBLname(st);
            const char *en = _TBLattr(book, e, "NAMEEND", buf);
            int32_t last = _TBLname(en);
            // Names of no column defined before the span give no record to read.
            if (s <= 0 || s >= k) s = 1;
            // An unknown end, or one before the start, shrinks the span to its first column.
            if (last <= 0 || last >= k || last < s) last = s;
            // True only for a span in record 1, where no column comes before it to take measures
            // from.
            if (s >= k) {
                col->width = 0;
                col->left = 0;
            } else {
                col->left = c->columns[s].left;
                // With lefts 0, 100, 150 and widths 100, 50, 80, a span from column 2 to 3 gets
                // left 100, width 150 + 80 - 100 = 130 and span 2. `offset` stays as it is, since
                // a span adds no width of its own.
                col->width = c->columns[last].left + c->columns[last].width - col->left;
                col->span = last - s + 1;
            }
            col->lastColumn = last;
            char j = _TBLalignment(book, e, "ALIGN");
            if (j) col->justify = j;
            k++;
        }
    }
}

// Returns the number of records, or 0 on failure. The cache is made for the head when the element
// lies in one, else for the group, because a head can redefine the columns.
int32_t _TBLloadCals(EtBook *book, Eid element)
{
    Eid group = _TBLselfOrAncestor(book, element, "TGROUP");
    if (!group) {
        _TBLreport("Cannot find '%s' expected in %s table", "TGROUP", "CALS");
        return 0;
    }
    Eid table = _TBLcalsTable(book, element);
    Eid head = table != group ? table : 0;
    int32_t count = 0;
    for (Eid e = ETfirstChild(book, group); e; e = ETnextSibling(book, e))
        if (_TBLisNamed(book, e, "COLSPEC") || _TBLisNamed(book, e, "SPANSPEC")) {
            // Spans are counted with the columns, since each takes a record of its own.
            count++;
            if (ETfirstChild(book, e)) ERRreportFormat(nullptr, TBL_ERR_MARKUP, "%s element is not EMPTY", "COLSPEC");
        }
    if (head)
        for (Eid e = ETfirstChild(book, head); e; e = ETnextSibling(book, e))
            if (_TBLisNamed(book, e, "COLSPEC")) {
                count++;
                if (ETfirstChild(book, e)) ERRreportFormat(nullptr, TBL_ERR_MARKUP, "%s element is not EMPTY", "COLSPEC");
            }
    if (!_TBLnewCache(book, table, count)) return 0;
    _TBLcache->names = HASHnew(3);
    if (!_TBLcache->names) {
        ERRreport(nullptr, TBL_ERR_MEMORY, "Table info cache");
        return 0;
    }
    double groupStars = 0, headStars = 0;
    _TBLcalsSpecs(book, group, false, &groupStars);
    if (head) _TBLcalsSpecs(book, head, true, &headStars);
    // Group and head records lie in one array and are scaled by one factor, so the larger of the
    // two star totals is used.
    double t = groupStars > headStars ? groupStars : headStars;
    TableColumn *cols = _TBLcache->columns;
    // Proportional widths are scaled to a table 1000 wide: "1*" and "3*" give a total of 4, widths
    // 250 and 750, and lefts 0 and 250.
    if (t > 0) {
        _TBLcache->tableWidth = 1000;
        for (int32_t k = 1; k <= count; k++) {
            cols[k].width = (int32_t)(cols[k].width * 1000 / t);
            cols[k].left = (int32_t)(cols[k].left * 1000 / t);
        }
    } else {
        // Summed in 64 bits, as three widths near the limit of _TBLcolwidth already exceed an
        // int32_t.
        int64_t sum = 0;
        for (int32_t k = 1; k <= count; k++) sum += cols[k].width;
        _TBLcache->tableWidth = sum > INT32_MAX ? INT32_MAX : (int32_t)sum;
    }
    return count;
}

// Tries the entry's own attributes from NAMEST to COLNUM, each only while no column is found, and
// then the entries before it. A SPANNAME leads to a span record, whose left and width already
// cover all its columns.
int32_t _TBLcellCals(EtBook *book, Eid element, TableColumn *cell)
{
    TableInfoCache *c = _TBLcache;
    Eid entry = _TBLselfOrAncestor(book, element, "ENTRY");
    if (!entry) {
        _TBLreport("Cell element is not of expected type '%s'", "ENTRY", nullptr);
        return 0;
    }
    char buf[TBL_ATTR_SIZE];
    int32_t col = 0, end = 0;
    bool spans = false;
    const char *v;
    if ((v = _TBLattr(book, entry, "NAMEST", buf))) {
        spans = true;
        col = _TBLname(v);
        end = _TBLname(_TBLattr(book, entry, "NAMEEND", buf));
    }
    if (col <= 0 && (v = _TBLattr(book, entry, "SPANNAME", buf))) col = _TBLname(v);
    if (col <= 0 && (v = _TBLattr(book, entry, "COLNAME", buf))) col = _TBLname(v);
    if (col <= 0 && (v = _TBLattr(book, entry, "COLNUM", buf))) col = (int32_t)strtol(v, nullptr, 10);
    if (col <= 0) {
        int32_t steps = 0;
        // Walks back to the nearest sibling that states its position and counts the steps: if the
        // second entry back is in column 3, this one is in 3 + 2 = 5. The entries between are
        // taken as one column each.
        for (Eid p = ETprevSibling(book, entry); p; p = ETprevSibling(book, p)) {
            steps++;
            int32_t found = 0;
            // A spanning entry ends at its last column.
            if ((v = _TBLattr(book, p, "NAMEEND", buf)) && _TBLattr(book, p, "NAMEST", buf + 128))
                found = _TBLname(_TBLattr(book, p, "NAMEEND", buf));
            if (found <= 0 && (v = _TBLattr(book, p, "SPANNAME", buf))) {
                int32_t r = _TBLname(v);
                if (r > 0 && r <= c->loaded) found = c->columns[r].lastColumn;
            }
            if (found <= 0 && (v = _TBLattr(book, p, "NAMEST", buf))) found = _TBLname(v);
            if (found <= 0 && (v = _TBLattr(book, p, "COLNAME", buf))) found = _TBLname(v);
            if (found <= 0 && (v = _TBLattr(book, p, "COLNUM", buf))) found = (int32_t)strtol(v, nullptr, 10);
            if (found > 0) {
                col = found + steps;
                break;
            }
        }
        // No earlier entry states a position, so the place among the siblings serves as the
        // column.
        if (col <= 0) col = ETsiblingNumber(book, entry, 1);
    }
    if (col <= 0) {
        _TBLreport("Assertion '%s' failed", "CALS colnum", nullptr);
        col = 1;
    }
    // A number past the last record takes the last one: COLNUM 9 with 4 records reads record 4.
    if (col > c->loaded) col = c->loaded;
    *cell = c->columns[col];
    // Holds also when NAMEST was unknown and the column came from another attribute; the end must
    // then lie at or after that column.
    if (spans) {
        if (end > 0 && end <= c->loaded && end >= col)
            cell->width = c->columns[end].left + c->columns[end].width - cell->left;
        // an unknown or missing NAMEEND keeps the width of the first column
    }
    char j = _TBLalignment(book, entry, "ALIGN");
    if (j) cell->justify = j;
    return col;
}

int32_t _TBLloadSoftQuad(EtBook *book, Eid element)
{
    Eid body = _TBLsqTable(book, element);
    if (!body) {
        _TBLreport("Cannot find '%s' expected in %s table", "TBLBODY", "SOFTQUAD");
        return 0;
    }
    Eid defs = ETfindByChildPath(book, body, "TBLCDEFS");
    if (!defs) {
        _TBLreport("Cannot find '%s' expected in %s table", "TBLCDEFS", "SOFTQUAD");
        return 0;
    }
    int32_t count = 0;
    for (Eid e = ETfirstChild(book, defs); e; e = ETnextSibling(book, e))
        if (_TBLisNamed(book, e, "TBLCDEF")) {
            count++;
            if (ETfirstChild(book, e))
                ERRreportFormat(nullptr, TBL_ERR_MARKUP, "%s element is not EMPTY as it should be", "TBLCDEF");
        }
    if (!_TBLnewCache(book, body, count)) return 0;
    TableInfoCache *c = _TBLcache;
    char buf[TBL_ATTR_SIZE], unit[TBL_ATTR_SIZE];
    const char *v = _TBLattr(book, body, "TBLWD", buf);
    // Must be set before the columns are read, since PERCENT widths are taken from it.
    c->tableWidth = v && v[0] ? (int32_t)strtol(v, nullptr, 10) : 1000;
    int32_t k = 0, offset = 0;
    for (Eid e = ETfirstChild(book, defs); e; e = ETnextSibling(book, e)) {
        if (!_TBLisNamed(book, e, "TBLCDEF")) {
            _TBLreport("Cannot find '%s' expected in %s table", "TBLCDEF", "SOFTQUAD");
            continue;
        }
        // Counts TBLCDEF elements only, as the first pass did, so `k` stays within the records the
        // cache was made for.
        k++;
        TableColumn *col = &c->columns[k];
        col->definition = e;
        // The column's own value comes first, then the one on TBLCDEFS, then left. COLWD is
        // inherited in the same way.
        char j = _TBLalignment(book, e, "HALIGN");
        if (!j) j = _TBLalignment(book, defs, "HALIGN");
        col->justify = j ? j : 'L';
        v = _TBLattr(book, e, "COLWD", buf);
        if (!v) v = _TBLattr(book, defs, "COLWD", buf);
        double w;
        if (v) {
            double number = strtod(v, nullptr);
            if (!(number > -1e7 && number < 1e7)) number = 0;
            // The unit is looked for on TBLCDEF, TBLCDEFS and then the table body, so one TBLUNITS
            // can serve the whole table.
            const char *u = _TBLattr(book, e, "TBLUNITS", unit);
            if (!u) u = _TBLattr(book, defs, "TBLUNITS", unit);
            if (!u) u = _TBLattr(book, body, "TBLUNITS", unit);
            // Without a unit the number is used as it stands. 25 PERCENT of a 1000 wide table
            // gives 250; a table width of 0 or less gives 100.
            if (!u)
                w = number;
            else if (STRmapCompare(CHARupper, u, "PERCENT") == 0)
                w = c->tableWidth > 0 ? number * c->tableWidth / 100 : 100;
            else
                w = _TBLtoPoints(number, u);
        } else {
            ERRreportFormat(nullptr, TBL_ERR_MARKUP, "%s specification missing for column %d of table, SQ default = %d points",
                            "COLWD", k, (int32_t)100);
            w = 100;
        }
        col->width = (int32_t)w;
        col->left = offset;
        offset += col->width;
        col->hrule = 'N';
        col->vrule = 'N';
        col->span = 1;
        col->lastColumn = k;
    }
    return count;
}

int32_t _TBLcellSoftQuad(EtBook *book, Eid element, TableColumn *cell)
{
    TableInfoCache *c = _TBLcache;
    Eid tc = _TBLselfOrAncestor(book, element, "TBLCELL");
    if (!tc) {
        _TBLreport("Cell element is not of expected type '%s'", "TBLCELL", nullptr);
        return 0;
    }
    char buf[TBL_ATTR_SIZE];
    int32_t col;
    // COLSTART decides when present. Otherwise, if the previous sibling is the cell answered last,
    // its cached column and span are carried on: column 2 with span 2 leads to 4. This saves the
    // walk below when cells are asked for in order.
    const char *v = _TBLattr(book, tc, "COLSTART", buf);
    if (v)
        col = (int32_t)strtol(v, nullptr, 10);
    else if (c->lastCell && c->lastCell == ETprevSibling(book, tc))
        col = c->lastColumn + (c->current.span > 0 ? c->current.span : 1);
    else {
        // Starts at 1 and adds the span of each earlier cell, a missing or non-positive one as 1:
        // cells with COLSPAN 2 and none put this one in 1 + 2 + 1 = 4.
        col = 1;
        for (Eid p = ETprevSibling(book, tc); p; p = ETprevSibling(book, p))
            if (_TBLisNamed(book, p, "TBLCELL")) {
                const char *s = _TBLattr(book, p, "COLSPAN", buf);
                int32_t n = s ? (int32_t)strtol(s, nullptr, 10) : 1;
                col += n > 0 ? n : 1;
            }
    }
    // The lower limit is applied last, so the result is at least 1 even with no records loaded;
    // index 0 is unused.
    if (col > c->loaded) col = c->loaded;
    if (col < 1) col = 1;
    *cell = c->columns[col];
    char j = _TBLalignment(book, tc, "HALIGN");
    if (j) cell->justify = j;
    // Adds the widths of the columns after the first: widths 100, 50, 80 with COLSPAN 2 from
    // column 2 give 130. Columns past the last record add nothing, though `span` keeps the number
    // asked for.
    if ((v = _TBLattr(book, tc, "COLSPAN", buf))) {
        int32_t span = (int32_t)strtol(v, nullptr, 10);
        if (span > 0) {
            cell->span = span;
            for (int32_t k = col + 1; k <= col + span - 1 && k <= c->loaded; k++) cell->width += c->columns[k].width;
        }
    }
    return col;
}
