// String library: searching from either end, whole-word search, comparison and
// translation through 256-byte maps (case maps of core/char.h), duplication,
// insertion at the front, reversal and numbered replacement. Plain NUL-terminated
// byte strings; the copying routines rely on the caller for room.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Search (results point into the searched text; NULL when not found) ----

// The first character of text that is in set; NULL for a NULL text or set.
char *STRfindAny(const char *text, const char *set);
// The first occurrence of sub in text; NULL when either is NULL or empty.
char *STRfind(const char *text, const char *sub);
// The last occurrence of sub in text; NULL when either is NULL or empty.
char *STRfindLast(const char *text, const char *sub);
// The first occurrence of word that begins the text or follows a character of
// delims, and ends the text or is followed by one; NULL when the text or word
// is NULL or empty.
char *STRfindWord(const char *text, const char *word, const char *delims);
// The first character of text whose mapped value equals that of c; NULL when
// none (or for a NULL map or text).
char *STRmapFindChar(const unsigned char *map, const char *text, int c);
// The first position where sub matches text through the map; NULL when an
// argument is NULL or empty.
char *STRmapFind(const unsigned char *map, const char *text, const char *sub);
// STRfindWord with the word matched through the map (delimiters unmapped).
char *STRmapFindWord(const unsigned char *map, const char *text, const char *word, const char *delims);

// ---- Comparison (negative, 0, positive) ------------------------------------

// At the first position whose mapped characters differ: the difference of the
// mapped values taken as signed 8-bit numbers; when one string ends first, 1 if
// a is longer, -1 if b is longer; 0 when equal through the map.
int STRmapCompare(const unsigned char *map, const char *a, const char *b);
// STRmapCompare of the last n characters of a and b, n the length of the
// shorter: 0 when one ends with the other through the map.
int STRmapCompareTail(const unsigned char *map, const char *a, const char *b);
// STRmapCompare limited to n characters (0 after n matching characters).
int STRmapCompareN(const unsigned char *map, const char *a, const char *b, int32_t n);

// ---- Translation and copies ------------------------------------------------

// The text translated in place (at most n characters for STRmapN); the text.
char *STRmap(const unsigned char *map, char *text);
char *STRmapN(const unsigned char *map, char *text, int32_t n);
// dst holding src translated and NUL-terminated; dst.
char *STRmapCopy(const unsigned char *map, char *dst, const char *src);
// Copies translated characters until src ends (a NUL is then written) or n
// characters have been written (no NUL then); dst.
char *STRmapCopyN(const unsigned char *map, char *dst, const char *src, int32_t n);
// dst with the translated src appended; dst.
char *STRmapAppend(const unsigned char *map, char *dst, const char *src);
// A new OSmalloc block holding text translated through map (a plain copy for a
// NULL map); NULL for a NULL text or when memory is short. Free with OSfree.
char *STRmapDup(const unsigned char *map, const char *text);
// A new OSmalloc copy of text; NULL for a NULL text or when memory is short.
char *STRdup(const char *text);

// ---- Editing in place (the caller provides room) ---------------------------

// The text with c appended (inserted at its start); the text.
char *STRappendChar(char *text, int c);
char *STRprependChar(char *text, int c);
// dst with src inserted at its start; dst.
char *STRprepend(char *dst, const char *src);
// The text reversed in place; NULL gives NULL.
char *STRreverse(char *text);
// dst holding src with occurrences number first..last (counted from 1, left to
// right, without overlap; last < 0: no upper bound) of pattern replaced by
// replacement, the others kept. NULL when dst, src or pattern is NULL, or src or
// pattern is empty. A NULL replacement counts as empty.
char *STRreplace(char *dst, const char *src, const char *replacement, const char *pattern,
                 int32_t first, int32_t last);
