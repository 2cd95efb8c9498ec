// The TOC directory of a book: the precompiled list of the elements of a named
// table of contents (a .TDR file), read record by record with an optional
// level limit. Not the TOC window, which formats these entries.
#pragma once

#include "bookstore/et.h"

enum { TDIR_HEADER_SIZE = 28 };

// True when the named TOC directory is open (already or now); false without a
// report when the file does not exist, with 6190 when it is damaged.
bool ETopenTocDir(EtBook *book, const char *name);
// Closes the open TOC directory and forgets its name.
void ETcloseTocDir(EtBook *book);
// True with record `index` (from 0); the sequential position does not move.
// 6195 when no TOC directory is open. Outputs may be NULL.
bool ETreadTocEntry(EtBook *book, uint32_t index, Eid *element, int32_t *level, int32_t *count);
// Sets the sequential position to record `index` and the level limit to 0 (none).
bool ETseekTocEntry(EtBook *book, uint32_t index);
// The same with a level limit: later reads skip deeper records with their subtrees.
bool ETseekTocEntryLimited(EtBook *book, uint32_t index, int32_t limit);
// True with the next record within the level limit (its index, element, level
// and entry count); false at the end or (6195) without an open directory.
bool ETnextTocEntry(EtBook *book, uint32_t *index, Eid *element, int32_t *level, int32_t *count);
// The element of the innermost record of the open TOC directory that holds
// the node (the node itself or one of its ancestors): the section a reader
// finds the node in. 0 when no record holds it or no directory is open.
Eid ETtocEntryOf(EtBook *book, Eid node);
