// Word family of the script library: counting, picking and finding words of a
// text by a delimiter set, GAMUT, UNIQWORD, SORTWORD; and the mapping group that
// evaluates an expression once per character or word with a script variable
// set to the item. Not full-text words (core/huff.h).
#pragma once

#include <cstdint>

// WORDS WORD TOKEN WORDINDEX WORDNUMBER OFFSETOFWORDN GAMUT UNIQWORD SORTWORD
void _SCRfnWord(char *result, int16_t size, int16_t argc, char **argv);
// MAPCHAR MAPWORD PICKCHAR PICKWORD COUNTCHAR COUNTWORD
void _SCRfnMap(char *result, int16_t size, int16_t argc, char **argv);

// Words (maximal runs of characters not in delims) that begin within the first
// length characters of text.
int32_t _SCRwordCount(const char *text, int32_t length, const char *delims);
// 0-based offset of word n (from 1; negative from the end); -1 when none.
int32_t _SCRwordStart(const char *text, int32_t n, const char *delims);
