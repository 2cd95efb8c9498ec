// Location specifiers: keyword and value tokens applied left to right, each
// step moving from the current element to one of its children.
#include "bookstore/loc.h"

#include <cstdlib>
#include <cstring>

#include "bookstore/etnav.h"
#include "core/attr.h"
#include "core/char.h"
#include "core/str.h"

// Resolves a specifier by moving a cursor element from child to child. ETlocate cuts the text into
// keyword and value pairs with _LOCtoken, copies them into its own buffers, splits the value at
// slashes and hands each step to ETnthChild or to one of the two child searches. These return 0
// when nothing fits, which lets the walk keep its place and go on with the next step.
enum { _LOC_TOKEN = 256, _LOC_VALUE = 64 };

// The next blank-delimited token, cut to 255 characters; false at the end.
static bool _LOCtoken(const char **at, char *token)
{
    const char *p = *at;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    if (!*p) {
        *at = p;
        return false;
    }
    int32_t n = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
        // An overlong token is still consumed to its end, so its tail is dropped and not read as
        // the next token.
        if (n < _LOC_TOKEN - 1) token[n++] = *p;
        p++;
    }
    token[n] = '\0';
    *at = p;
    return true;
}

// A decimal step number, held to the 16-bit range of child positions.
static int16_t _LOCnumber(const char *text)
{
    // Text without leading digits gives 0, so a TPATH step with no number asks
    // ETfindNthChildByName for place 0, which means the first child.
    long v = strtol(text, nullptr, 10);
    // Limited before the cast, which would otherwise wrap: 40000 becomes 32767 and not -25536.
    if (v > INT16_MAX) v = INT16_MAX;
    if (v < INT16_MIN) v = INT16_MIN;
    return (int16_t)v;
}

// Values are compared as read into a 64-byte buffer: their first 63 characters.
static bool _LOCsameValue(const char *stored, const char *wanted)
{
    // A wanted value of 63 characters or more matches on the first 63 alone, since the stored text
    // was cut there on reading; a shorter one must also have the same length.
    return strncmp(stored, wanted, _LOC_VALUE - 1) == 0 &&
           (strlen(wanted) >= _LOC_VALUE - 1 ? strlen(stored) >= _LOC_VALUE - 1 : strlen(stored) == strlen(wanted));
}

Eid ETfindChildByAttribute(EtBook *book, Eid element, const char *name, const char *value)
{
    if (!value) return 0;
    char buf[_LOC_VALUE], pname[_LOC_VALUE];
    for (Eid c = ETfirstChild(book, element); c; c = ETnextSibling(book, c)) {
        if (name) {
            if (ETgetAttribute(book, c, name, buf, sizeof buf, CHARupper) && _LOCsameValue(buf, value)) return c;
            continue;
        }
        int32_t n = ETcountAttributes(book, c);
        for (int32_t i = 1; i <= n; i++)
            if (ETgetAttributePair(book, c, i, pname, buf, sizeof buf, CHARupper) && _LOCsameValue(buf, value))
                return c;
    }
    return 0;
}

Eid ETfindNthChildByName(EtBook *book, Eid element, int16_t n, const char *name)
{
    Eid c = ETfirstChild(book, element);
    if (n <= 0 || !name) return c;
    int32_t count = 0;
    for (; c; c = ETnextSibling(book, c))
        if (STRmapCompare(CHARupper, ETgetName(book, c), name) == 0 && ++count == n) return c;
    return 0;
}

Eid ETlocate(EtBook *book, Eid start, const char *specifier)
{
    Eid cur = start;
    if (!specifier) return cur;
    char keyword[_LOC_TOKEN], value[_LOC_TOKEN];
    const char *at = specifier;
    while (_LOCtoken(&at, keyword)) {
        if (!_LOCtoken(&at, value)) value[0] = '\0';
        bool tpath = STRmapCompare(CHARupper, keyword, "TPATH") == 0;
        bool href = STRmapCompare(CHARupper, keyword, "HREF") == 0;
        bool path = STRmapCompare(CHARupper, keyword, "PATH") == 0;
        if (STRmapCompare(CHARupper, keyword, "REF") == 0) {
            Eid c = ETfindChildByAttribute(book, cur, nullptr, value);
            if (c) cur = c;
        } else if (tpath || href || path) {
            for (char *step = value; *step;) {
                // Cutting in place works because value is a local copy. For TPATH SEC=2/P=1 the
                // first pass moves to the second SEC child, the next to that child's first P.
                char *slash = strchr(step, '/');
                char *next = slash ? slash + 1 : step + strlen(step);
                if (slash) *slash = '\0';
                Eid c = 0;
                if (path) {
                    c = ETnthChild(book, cur, _LOCnumber(step));
                } else {
                    char *eq = strchr(step, '=');
                    const char *rhs = eq ? eq + 1 : "";
                    if (eq) *eq = '\0';
                    STRmap(CHARupper, step);
                    if (tpath) c = ETfindNthChildByName(book, cur, _LOCnumber(rhs), step);
                    else c = ETfindChildByAttribute(book, cur, step, rhs);
                }
                if (c) cur = c;
                step = next;
            }
        }
    }
    return cur;
}
