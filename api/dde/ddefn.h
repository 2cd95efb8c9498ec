// The function-call texts of the DDE command language: "name(arg, "arg")",
// optionally in square brackets, several in a row. Book topics, execute
// commands and request items are written this way.
#pragma once

#include <cstdint>

struct _SXLDDEMGR;

enum {
    SXLDDE_MAX_ARGS = 10 // an eleventh argument makes the call fail
};

// A parsed call. Invariant: name is never NULL once parsing got past the name;
// arguments[0..count-1] are their own blocks, the rest NULL.
struct _SXLDDEFUNCTION {
    char *name;
    int16_t count;
    char *arguments[SXLDDE_MAX_ARGS];
};

// Parses one call from text, in place: separators become zero bytes and
// doubled quotes collapse. *fn is always made (and must be freed, also after
// a failure) unless memory runs out; *rest (when rest is not NULL) points just
// behind what was parsed. 0, or -1 for a malformed call. The scan never passes
// the terminating zero.
int _SXLDDEparse(char *text, _SXLDDEFUNCTION **fn, char **rest);
void _SXLDDEfree(_SXLDDEFUNCTION *fn);

extern "C" {
// The exported forms; the manager is only checked for NULL (then *fn is NULL
// and the result -1).
int SXLDDEPARSEFUNCTION(_SXLDDEMGR *manager, char *text, _SXLDDEFUNCTION **fn, char **rest);
void SXLDDEFREEPARSEDFN(_SXLDDEMGR *manager, _SXLDDEFUNCTION *fn);
}
