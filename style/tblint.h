// Internal records of the table module shared by its model files (tbl.cpp,
// tblcals.cpp). Not an interface for other modules.
#pragma once

#include <cstdint>

#include "bookstore/et.h"

struct HashTable;

struct TableColumn {
    Eid definition;    // COLSPEC, SPANSPEC or TBLCDEF; 0 for AAP and Arbor
    int32_t width;
    int32_t left;      // sum of the widths before
    char justify;      // 'L', 'R', 'C'
    char hrule;        // 'N' as loaded
    char vrule;
    int32_t span;      // columns covered
    int32_t lastColumn; // the last column record it covers (itself for a column)
};

struct TableInfoCache {
    EtBook *book;
    Eid table;         // AAP TBL, Arbor TABLE, CALS THEAD/TFOOT/TGROUP, SQ TBLBODY
    Eid end;           // first element after the table's subtree (0: to the end)
    HashTable *names;  // CALS column and span names -> record number
    int16_t model;
    int32_t loaded;    // loaded column records, 0 = nothing
    int32_t capacity;
    int32_t tableWidth;
    Eid lastCell;
    int32_t lastColumn;
    TableColumn current;
    TableColumn *columns; // records 1..capacity (index 0 unused)
};

extern TableInfoCache *_TBLcache;

enum { TBL_ATTR_SIZE = 256 };

bool _TBLnewCache(EtBook *book, Eid table, int32_t count);
char _TBLalignment(EtBook *book, Eid element, const char *attr);
double _TBLtoPoints(double value, const char *unit);
bool _TBLisNamed(EtBook *book, Eid element, const char *name);
// The element itself when named so, else its nearest ancestor of that name; 0 when none.
Eid _TBLselfOrAncestor(EtBook *book, Eid element, const char *name);
// The attribute value (at most 255 characters) or NULL when missing.
const char *_TBLattr(EtBook *book, Eid element, const char *name, char *buf);
void _TBLreport(const char *fmt, const char *a, const char *b);
Eid _TBLcalsTable(EtBook *book, Eid element);
Eid _TBLsqTable(EtBook *book, Eid element);
int32_t _TBLloadCals(EtBook *book, Eid element);
int32_t _TBLcellCals(EtBook *book, Eid element, TableColumn *cell);
int32_t _TBLloadSoftQuad(EtBook *book, Eid element);
int32_t _TBLcellSoftQuad(EtBook *book, Eid element, TableColumn *cell);
