// SDATA entity texts: what the views draw for an SDATA entity reference of a
// book, from the entity table of the data directory (key SDATA of MAP.TXT,
// else SDATA.TXT in the ENTS folders). Not the entity manager of the parser.
#pragma once

#include <cstdint>

#include "bookstore/et.h"

enum {
    FMTENT_TEXT_MAX = 64 // longest replacement text kept; a table line that does not
                         // read as a name and a quoted text is passed over
};

// The replacement text of an SDATA reference (a node of kind ET_KIND_SDATA),
// in code page 1252: the table's text for the entity's name (compared exactly,
// then without regard to case, then the name inside the "[name ]" text that the
// public entity sets give); the stored text with its brackets and blanks
// removed when the table has no entry. NULL for other nodes and for an entity
// whose name and text are both empty. The text lives until the next call.
const char *FMTENTtext(EtBook *book, Eid element);
// The table's text for one entity name, or NULL (used by the tests and tools).
const char *FMTENTlookup(const char *dataDir, const char *name);
// Forgets the loaded tables (tests that change the data directory).
void FMTENTreset(void);
