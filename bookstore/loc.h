// Location specifiers: short texts that steer from a known element down the
// tree by child position, tag name and position, or attribute value, so links
// find their targets after a book was recompiled.
#pragma once

#include "bookstore/et.h"

// The element reached from start by the steps of the specifier (keywords ID,
// REF, PATTERN, TPATH, PATH, TOKENS, BYTES, HREF; unknown ones ignored); start
// when no step moves. A step that finds nothing leaves the element as it is.
Eid ETlocate(EtBook *book, Eid start, const char *specifier);
// The first child whose attribute `name` (any attribute when NULL) has exactly
// the value (its first 63 characters); 0 when none.
Eid ETfindChildByAttribute(EtBook *book, Eid element, const char *name, const char *value);
// The n-th child whose tag name equals name without regard to case; with n <= 0
// the first child; 0 when there are fewer.
Eid ETfindNthChildByName(EtBook *book, Eid element, int16_t n, const char *name);
