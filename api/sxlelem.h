// Element access of the SXL interface: an attribute's value in an attribute
// text, and the first element whose start tag gives an attribute a value
// (through the book's full-text index). Not the element scripts (api/sxllook.cpp).
#pragma once

#include <cstdint>

#include "api/sxl.h"

struct Index;

enum { SXL_ERR_NO_FULLTEXT = 4255 }; // a lookup on a book without a full-text index (what)

// The first element, in document order, of the index (a book's, or a set's
// with its sub-documents' elements in the virtual numbering) whose start tag
// gives the attribute the value; 0 when none or the query cannot run. The
// name and value are query terms as they stand: no text of theirs is read as
// query language.
Eid _SXLfindElementByAttribute(Index *index, const char *name, const char *value);
