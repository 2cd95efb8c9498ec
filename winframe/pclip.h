// The text rules of the clipboard: what a window puts on it and how a text
// taken from it is copied. No clipboard calls here.
#pragma once

#include <cstddef>
#include <cstdint>

// The number of characters of text that go to the clipboard for a count:
// 0 for NULL, an empty text or a count of 0 or less; a count at or above the
// text's length becomes the length.
int32_t PclipCount(const char *text, int32_t count);
// Copies count characters of text into out (count + 1 bytes), a line feed
// that does not follow a carriage return becoming a space; out ends in NUL.
void PclipCopyOut(char *out, const char *text, int32_t count);
// A new zero-filled block (OSfree) of blockSize + 1 bytes holding the text of
// a clipboard block of blockSize bytes up to its first NUL (a block without
// one is taken whole); *length its strlen. NULL (length 0) when memory runs out.
char *PclipCopyIn(const char *block, size_t blockSize, int32_t *length);
