// String family of the script library: measuring, searching, cutting and
// padding, case, translation, stripping, replacement, joining, character codes,
// the page-number character and case-blind patterns. Not word lists (fnword.h).
#pragma once

#include <cstdint>

enum { FN_PAGE_NUMBER_CHAR = 17 }; // replaced by the page number in headers and footers

// LENGTH, INDEX, SUBSTR, LEFT, RIGHT, TOLOWER, TOUPPER, TRANSLATE, REVERSE,
// STRIP, CHANGE, JOIN, CAT, DJOIN, DCAT, CHAR, CODE, PAGENUM, IGNORECASE.
void _SCRfnString(char *result, int16_t size, int16_t argc, char **argv);
