// Virtual documents: a book made of other books, listed as SUBDOC tags in its
// .VDD file and presented as one element tree with one numbering. The element
// operations forward through this map; nothing here reads element records.
#pragma once

#include "bookstore/et.h"

// True with the entry index and local number of a virtual number; false for
// the root, numbers outside every entry and books that are not virtual.
bool VDOCfind(EtBook *book, Eid v, int32_t *entry, Eid *local);
// The same with the sub-document.
bool VDOCtoLocal(EtBook *book, Eid v, EtBook **sub, Eid *local);
// The virtual number of local element `local` of sub (which must be one of
// book's entries; false otherwise).
bool VDOCtoVirtual(EtBook *sub, Eid local, EtBook *book, Eid *v);
// The same, the entry found by its sub-document's book name (exact comparison).
bool VDOCtoVirtualByName(EtBook *book, Eid *v, const char *bookName, Eid local);
// Number of sub-documents, 0 for other books.
int32_t VDOCcount(EtBook *book);
// Fills arrays of VDOCcount entries (each may be NULL); false without a map.
bool VDOClist(EtBook *book, EtBook **subs, const char **databases, const char **names);
// 0 virtual document, 1 book opened by name, 2 sub-document.
int VDOCgetKind(EtBook *book);
