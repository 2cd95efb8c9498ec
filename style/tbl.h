// Table format information: column positions, widths, justification and
// rules of the cell that holds an element, for the AAP, Arbor, CALS and
// SoftQuad table models, from one program-wide cache. Not table drawing.
#pragma once

#include <cstdint>

#include "bookstore/et.h"

enum { TBL_AAP = 1, TBL_ARBOR = 2, TBL_CALS = 3, TBL_SQ = 4 };

// Reports of the table readers (arguments in brackets).
enum {
    TBL_ERR_MARKUP = 2000, // a table's markup or measures the model does not allow [formatted text]
    TBL_ERR_MEMORY = 6006  // out of memory [what for]
};

// Answers a request ("LEFT-INDENT", "WIDTH", "HRULE", "VRULE", "JUSTIFY",
// "SPECLOC", "TABLEWIDTH") of model ("AAP", "ARBOR", "CALS", "SQ") with n for
// the cell holding element, as text in result (size bytes); "0" when nothing
// can be answered. The result buffer.
char *TBLrequest(char *result, int32_t size, const char *model, const char *request, int32_t n, EtBook *book,
                 Eid element);
// Forgets the cached table (the record is kept until TBLfree).
void _TBLresetCache(void);
// Frees the cache record.
void TBLfree(void);
