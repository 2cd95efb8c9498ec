// "qor-link": following a link from an element to a place in the same or
// another book, in the same window or a new one.
#pragma once

#include <cstdint>

// The book database a link's "database" text names: the text itself when it
// is an existing directory, else the first entry of the database list (split
// at ";" and "=") whose trailing path components are the text's components
// (any case, "\" or "/"). False (out "") when none matches.
bool _SXLresolveDatabase(const char *list, const char *text, char *out, int size);

// The window letter of a "window" value: one of c, n, a, g, s; anything else a.
char _SXLlinkWindowLetter(const char *value);
// The view flags of a new view a link opens with the letter (n, g or s).
int32_t _SXLlinkViewFlags(char letter, bool otherBook, bool showToc, bool hscroll);
// True for a "showtoc" or "hscroll" value that starts with y or t.
bool _SXLlinkYes(const char *value);
