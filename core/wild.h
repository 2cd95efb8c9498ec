// Wildcard patterns: "*", "?", "[set]", "[^set]", "{alt,alt}" and "\" escapes,
// compiled once into a node graph and matched against whole texts (bytes,
// case-sensitive). Not file-name globbing: "/" and "." are ordinary characters.
#pragma once

#include <cstdint>

struct Falloc;
struct WildNode;

struct WildPattern {
    Falloc *pool;     // every node of the pattern
    WildNode *first;
    int32_t nodeCount;
};

// A compiled pattern, or NULL when the text is not a valid pattern (nothing is
// reported) or memory runs out (8000). Free with WILDfree.
WildPattern *WILDcompile(const char *text);
// True when the whole text matches the whole pattern; false for NULL arguments
// or when no work memory can be had.
bool WILDmatch(const WildPattern *pattern, const char *text);
// Destroys the pattern; NULL is ignored.
void WILDfree(WildPattern *pattern);
// The first "[", "{", "*" or "?" of the text (a backslash is not considered),
// NULL when there is none or the text is NULL.
const char *WILDfindMeta(const char *text);
