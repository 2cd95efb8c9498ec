// Attribute text readers: the value of a named attribute, the n-th pair and the
// number of pairs of a text of name=value pairs (start-tag attributes and the
// lines of SGML-style configuration files). Reading only; nothing is kept.
#pragma once

#include <cstdint>

enum { ATTR_ERR_NO_EQUALS = 2131 }; // a pair without "=" (reported once per call)

// The value of the first pair whose name equals name through caseMap (NULL:
// exact comparison), unquoted and cut to size - 1 characters, in buffer; the
// buffer. NULL when no pair matches (buffer then holds "") or the text, name
// or buffer is NULL.
char *ATTRgetValue(const char *text, const char *name, char *buffer, int32_t size,
                   const unsigned char *caseMap);
// The n-th pair (from 1): its name translated through caseMap in name, its
// unquoted value in value, both cut to size - 1; the name buffer. NULL when the
// text has fewer pairs (both buffers then hold "") or a pointer is NULL.
char *ATTRgetPair(const char *text, int32_t n, char *name, char *value, int32_t size,
                  const unsigned char *caseMap);
// The number of pairs; 0 for NULL.
int32_t ATTRcount(const char *text);
