// Element text queries: words of text nodes, the node and character of the
// n-th word of an element, sibling positions, ancestors and children by tag
// name, and runs of raw data. Words are those of CHARnextWord.
#pragma once

#include "bookstore/et.h"

// Words of a text node; -1 when the node has no text.
int32_t ETcountWords(EtBook *book, Eid node);
// The text node holding word n (from 1) of the element, the word's index in
// that node (the result) and, with offset, its character offset (mode 1: the
// offset of its last character). -1 when the element holds fewer words.
int32_t ETfindWord(EtBook *book, Eid element, int32_t n, Eid *node, int32_t *index, int32_t *offset, int mode);
// Position (from 1) among the parent's children, or among those with the same
// tag name (exact) when sameName; 0 for the root and node 0.
int32_t ETsiblingNumber(EtBook *book, Eid node, int sameName);
// Nearest proper ancestor whose tag name equals name without regard to case; 0 when none.
Eid ETfindAncestor(EtBook *book, Eid node, const char *name);
// The element reached by taking, for each comma-separated name, the first child
// of that tag name (without regard to case); 0 when a step finds none.
Eid ETfindByChildPath(EtBook *book, Eid node, const char *path);
// True when the element's children begin with other-data nodes of a non-zero
// total length: the data file, the offset of the first and the total length.
bool ETgetDataRun(EtBook *book, Eid element, BioId **file, int64_t *offset, int32_t *length);
