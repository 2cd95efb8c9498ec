// Small text utilities: the fixed Huffman code of stored book texts (encoder and
// decoder over one tree built from a built-in frequency table), the base-64
// number writer, and the word tokenizers over the locale's character classes.
// Not a general compressor: the code never changes and is not stored.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    HUFF_ERR_OUTPUT_SMALL = 2137, // decoded text does not fit the output
    HUFF_ERR_OUTPUT_FULL = 2138,  // encoded text does not fit the output
    HUFF_ERR_TRUNCATED = 2139     // encoded input ends before its terminating NUL
};

// Decodes the Huffman text in bits[0..length-1] into out (outSize bytes). The
// number of characters written, the terminating NUL included. 0 for NULL
// input, with error 2137 when the text does not fit out, with error 2139 when
// the input ends before the NUL. Never reads past length.
int32_t HUFFdecode(const void *bits, int32_t length, char *out, int32_t outSize);
// Encodes text and its NUL into out; the number of bytes written, 0 with error
// 2138 when they do not fit below outSize.
int32_t HUFFencode(const char *text, void *out, int32_t outSize);
// Builds the tree (done on first use; the clean-up is registered with
// OSatExit). False with error 8000 when memory runs out.
bool HUFFbuildTree(void);
void HUFFfreeTree(void);
// The code of byte c (first bit in the highest position) and its length in bits;
// 0 for both when the tree cannot be built.
uint32_t HUFFcode(int32_t c, int32_t *bits);

// The base-64 digits of n ("abc...xyzABC...XYZ012...9-.", most significant
// first) in a static buffer; 0 gives "".
const char *STRtoBase64(uint32_t n);
// The inverse of STRtoBase64; -1 for a character that is not a digit or a
// value above 32 bits.
int64_t STRfromBase64(const char *digits);

// The next word of text (NULL: go on in the previous text): punctuation and
// space characters are skipped, the word is the following run of neither. The
// word is copied into word (may be NULL), cut to size - 1 characters. A pointer
// to the word's start in the text, NULL at the end (the walk is then cleared).
const char *CHARnextWord(const char *text, char *word, int32_t size);
// The number of words CHARnextWord finds in text (0 for NULL).
int32_t CHARcountWords(const char *text);
// The next token of text (NULL: go on) with the word and the punctuation
// around it copied apart: lead and trail receive the punctuation before and
// after the word, spaces removed; each copy cut to its size - 1. Punctuation
// directly before the following word is left to that word. A pointer to the
// token's start, NULL at the end.
const char *CHARsplitWord(const char *text, char *word, int32_t wordSize, char *lead, char *trail,
                          int32_t punctSize);
