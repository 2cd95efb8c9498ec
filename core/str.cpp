// String library: search, mapped comparison and translation, copies and
// in-place edits of NUL-terminated byte strings. No state; reentrant.
#include "core/str.h"

#include <cstring>

#include "core/os.h"

// Maps 0..127 to itself and 128..255 to -128..-1, so a mapped 0xE4 counts as -28 and sorts before
// every ASCII character.
static inline int _STRsigned(unsigned char v)
{
    return (int)(signed char)v;
}

char *STRfindAny(const char *text, const char *set)
{
    if (text == NULL || set == NULL)
        return NULL;
    const char *p = strpbrk(text, set);
    return (char *)p;
}

char *STRfind(const char *text, const char *sub)
{
    if (text == NULL || sub == NULL || *text == '\0' || *sub == '\0')
        return NULL;
    // strchr jumps to each candidate for the first character and strncmp checks the rest. strncmp
    // stops at a NUL, so a candidate near the end of text is not read past its terminator.
    size_t n = strlen(sub);
    for (const char *p = strchr(text, *sub); p != NULL; p = strchr(p + 1, *sub)) {
        if (strncmp(p, sub, n) == 0)
            return (char *)p;
    }
    return NULL;
}

char *STRfindLast(const char *text, const char *sub)
{
    if (text == NULL || sub == NULL || *text == '\0' || *sub == '\0')
        return NULL;
    size_t tn = strlen(text), n = strlen(sub);
    // Needed before the subtraction below, which is unsigned and would wrap for a sub longer than
    // text.
    if (n > tn)
        return NULL;
    // The test decrements i before the body runs, so the first position tried is tn - n and the
    // last is 0. With tn = 5 and n = 2 the body sees 3, 2, 1, 0.
    for (size_t i = tn - n + 1; i-- > 0;) {
        if (text[i] == *sub && memcmp(text + i, sub, n) == 0)
            return (char *)text + i;
    }
    return NULL;
}

// The shared walk of the word searches: map NULL compares exactly.
static char *_STRfindWord(const unsigned char *map, const char *text, const char *word,
                          const char *delims)
{
    if (text == NULL || word == NULL || *text == '\0' || *word == '\0')
        return NULL;
    // With no delimiters only a match covering the whole text can pass both tests below.
    if (delims == NULL)
        delims = "";
    size_t n = strlen(word);
    const char *p = text;
    for (;;) {
        p = map ? STRmapFind(map, p, word) : STRfind(p, word);
        if (p == NULL)
            return NULL;
        // strchr also finds the terminator of delims when asked for NUL, so NUL is kept out of
        // that call here and handled first for the character behind.
        bool before = p == text || (p[-1] != '\0' && strchr(delims, p[-1]) != NULL);
        char after = p[n];
        bool behind = after == '\0' || strchr(delims, after) != NULL;
        if (before && behind)
            return (char *)p;
        // A rejected hit advances by one character, not by n, so overlapping candidates are still
        // tried. For "at" in "cat,at" with delimiter ",", the hit at 1 fails because of the 'c'
        // before it, and the hit at 4 passes.
        p++;
    }
}

char *STRfindWord(const char *text, const char *word, const char *delims)
{
    return _STRfindWord(NULL, text, word, delims);
}

char *STRmapFindChar(const unsigned char *map, const char *text, int c)
{
    if (map == NULL || text == NULL)
        return NULL;
    // Both sides go through the map, so c may be given in either case when the map folds case. The
    // terminator ends the walk before it is looked up and is never a result.
    unsigned char m = map[(unsigned char)c];
    for (const unsigned char *p = (const unsigned char *)text; *p != '\0'; p++) {
        if (map[*p] == m)
            return (char *)p;
    }
    return NULL;
}

char *STRmapFind(const unsigned char *map, const char *text, const char *sub)
{
    if (map == NULL || text == NULL || sub == NULL || *text == '\0' || *sub == '\0')
        return NULL;
    int32_t n = (int32_t)strlen(sub);
    // Candidates come from the mapped first character, then the full length is compared. A text
    // that ends inside the candidate compares as nonzero, so a match always spans n real
    // characters.
    for (const char *p = STRmapFindChar(map, text, (unsigned char)*sub); p != NULL;
         p = STRmapFindChar(map, p + 1, (unsigned char)*sub)) {
        if (STRmapCompareN(map, p, sub, n) == 0)
            return (char *)p;
    }
    return NULL;
}

char *STRmapFindWord(const unsigned char *map, const char *text, const char *word, const char *delims)
{
    if (map == NULL)
        return NULL;
    return _STRfindWord(map, text, word, delims);
}

// The walk of STRmapCompare over at most limit characters (limit < 0: no limit).
static int _STRmapCompare(const unsigned char *map, const char *a, const char *b, int64_t limit)
{
    const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
    for (int64_t i = 0; limit < 0 || i < limit; i++, x++, y++) {
        // The ends are tested on the raw bytes before the map is used, so a length difference
        // gives 1 or -1 whatever the map holds.
        if (*x == '\0' || *y == '\0') {
            if (*x != '\0')
                return 1;
            if (*y != '\0')
                return -1;
            return 0;
        }
        if (map[*x] != map[*y])
            return _STRsigned(map[*x]) - _STRsigned(map[*y]);
    }
    return 0;
}

int STRmapCompare(const unsigned char *map, const char *a, const char *b)
{
    return _STRmapCompare(map, a, b, -1);
}

int STRmapCompareTail(const unsigned char *map, const char *a, const char *b)
{
    // Skips the surplus at the front of the longer string so that both have equal length left.
    // "photo.TXT" against ".txt" compares ".TXT" with ".txt", giving 0 under a case-folding map.
    size_t la = strlen(a), lb = strlen(b);
    if (la > lb)
        a += la - lb;
    else
        b += lb - la;
    return _STRmapCompare(map, a, b, -1);
}

int STRmapCompareN(const unsigned char *map, const char *a, const char *b, int32_t n)
{
    // Must come first, because the shared walk takes a negative limit as no limit.
    if (n <= 0)
        return 0;
    return _STRmapCompare(map, a, b, n);
}

char *STRmap(const unsigned char *map, char *text)
{
    if (text == NULL)
        return NULL;
    // The byte is tested before it is replaced, so a map that turns a character into NUL shortens
    // the string but does not stop the walk.
    for (unsigned char *p = (unsigned char *)text; *p != '\0'; p++)
        *p = map[*p];
    return text;
}

char *STRmapN(const unsigned char *map, char *text, int32_t n)
{
    if (text == NULL)
        return NULL;
    unsigned char *p = (unsigned char *)text;
    // A zero or negative n leaves the text unchanged.
    for (int32_t i = 0; i < n && *p != '\0'; i++, p++)
        *p = map[*p];
    return text;
}

char *STRmapCopy(const unsigned char *map, char *dst, const char *src)
{
    // Needs strlen(src) + 1 bytes at dst. Each byte is read before its slot is written, so dst may
    // equal src.
    unsigned char *d = (unsigned char *)dst;
    for (const unsigned char *s = (const unsigned char *)src; *s != '\0'; s++)
        *d++ = map[*s];
    *d = '\0';
    return dst;
}

char *STRmapCopyN(const unsigned char *map, char *dst, const char *src, int32_t n)
{
    unsigned char *d = (unsigned char *)dst;
    const unsigned char *s = (const unsigned char *)src;
    // For "abc", n = 3 writes three characters and no NUL, while n = 4 also writes the NUL. With n
    // of 0 or less dst is untouched.
    for (int32_t i = 0; i < n; i++) {
        if (*s == '\0') {
            *d = '\0';
            return dst;
        }
        *d++ = map[*s++];
    }
    return dst;
}

char *STRmapAppend(const unsigned char *map, char *dst, const char *src)
{
    // The copy starts on the old terminator of dst, which must therefore already hold a terminated
    // string.
    STRmapCopy(map, dst + strlen(dst), src);
    return dst;
}

char *STRmapDup(const unsigned char *map, const char *text)
{
    if (text == NULL)
        return NULL;
    size_t n = strlen(text);
    char *copy = (char *)OSmalloc(n + 1);
    if (copy == NULL) {
        OSfree(copy); // balances the failed allocation (core/os.h)
        return NULL;
    }
    // Translation is byte for byte, so the block of n + 1 bytes fits both branches.
    if (map != NULL)
        STRmapCopy(map, copy, text);
    else
        memcpy(copy, text, n + 1);
    return copy;
}

char *STRdup(const char *text)
{
    return STRmapDup(NULL, text);
}

char *STRappendChar(char *text, int c)
{
    // Needs room for strlen(text) + 2 bytes. The old terminator is overwritten, so a new one
    // follows it.
    size_t n = strlen(text);
    text[n] = (char)c;
    text[n + 1] = '\0';
    return text;
}

char *STRprependChar(char *text, int c)
{
    size_t n = strlen(text);
    // Moves the terminator along with the text, and must precede the write to text[0], which would
    // destroy the first character.
    memmove(text + 1, text, n + 1);
    text[0] = (char)c;
    return text;
}

char *STRprepend(char *dst, const char *src)
{
    size_t n = strlen(dst), m = strlen(src);
    // Opens a gap of m bytes by moving dst with its terminator. src is then copied without its own
    // NUL, which would cut the result short.
    memmove(dst + m, dst, n + 1);
    memmove(dst, src, m);
    return dst;
}

char *STRreverse(char *text)
{
    if (text == NULL)
        return NULL;
    size_t n = strlen(text);
    // The part still to swap is text[i] up to but not including text[j]. Keeping j one past the
    // end avoids an unsigned wrap for an empty string, and a middle character stays put.
    for (size_t i = 0, j = n; i + 1 < j; i++, j--) {
        char t = text[i];
        text[i] = text[j - 1];
        text[j - 1] = t;
    }
    return text;
}

char *STRreplace(char *dst, const char *src, const char *replacement, const char *pattern,
                 int32_t first, int32_t last)
{
    if (dst == NULL || src == NULL || pattern == NULL || *src == '\0' || *pattern == '\0')
        return NULL;
    if (replacement == NULL)
        replacement = "";
    size_t pn = strlen(pattern), rn = strlen(replacement);
    // d writes while s reads. When the replacement is no longer than the pattern, d never passes
    // s, so dst may be src itself; memmove allows that overlap.
    char *d = dst;
    int32_t counter = 0;
    const char *s = src;
    for (const char *hit = STRfind(s, pattern); hit != NULL; hit = STRfind(s, pattern)) {
        memmove(d, s, (size_t)(hit - s));
        d += hit - s;
        // Counts before the range test, so the first hit is number 1. Replacing "a" by "bb" in
        // "a-a-a" with first = last = 2 gives "a-bb-a".
        counter++;
        if (first <= counter && (last < 0 || counter <= last)) {
            memmove(d, replacement, rn);
            d += rn;
        } else {
            memmove(d, pattern, pn);
            d += pn;
        }
        // Continues behind the hit in the source, so inserted text is not searched again and "aaa"
        // holds "aa" once.
        s = hit + pn;
    }
    // Copies what follows the last hit, or the whole source when there was none, with the
    // terminator.
    size_t rest = strlen(s);
    memmove(d, s, rest + 1);
    return dst;
}
