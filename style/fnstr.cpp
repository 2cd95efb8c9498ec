// String family of the script library. Arguments are never changed in place:
// every transformation works on a copy in the result buffer.
#include "style/fnstr.h"

#include <cstring>

#include "core/char.h"
#include "core/str.h"
#include "style/fnreg.h"

// Serves the string functions that scripts call by name. The dispatcher at the end checks the
// argument count, empties the result and compares argument 0 with the known names; short functions
// are done in its branches and longer ones in the static helpers. The helpers add to the result
// rather than replace it, so they count on finding it empty, and most stop once it is full.
// Arguments are read without null checks, which relies on FNarg giving a string even for an absent
// one. STRIP and CHAR share the blank set below.
static const char _FNstripDefault[] = " \t\r\n\f";

// Start counts from 1: for "abcdef", 2 and 3, copying begins at s + 1 and gives "bcd". Without a
// length the rest is taken, here 6 - 2 + 1 = 5 characters.
static void _FNsubstr(char *result, int32_t size, int16_t argc, char **argv)
{
    const char *s = FNarg(argc, argv, 1);
    int32_t len = (int32_t)strlen(s);
    int32_t start = argc < 2 ? 1 : FNreadShort(FNarg(argc, argv, 2));
    if (start < 1) start = 1;
    int32_t length = argc >= 3 ? FNreadShort(FNarg(argc, argv, 3)) : len - start + 1;
    if (length < 0) length = 0;
    if (length >= 1024) length = 1023;
    // Must come before the pointer sum below, which could otherwise point beyond the terminator.
    // An empty text also ends here, since start is at least 1.
    if (start > len) return;
    FNappendN(result, size, s + start - 1, length);
}

// LEFT pads after the text and RIGHT before it: RIGHT of "7" to 3 with "0" gives "007", while
// RIGHT of "abcdef" to 2 starts at s + 4 and gives "ef".
static void _FNleftRight(char *result, int32_t size, int16_t argc, char **argv, bool left)
{
    const char *s = FNarg(argc, argv, 1);
    const char *nText = FNarg(argc, argv, 2);
    if (argc < 2 || !FNisNumberLike(nText)) {
        FNreportNotNumber(2, argv[0]);
        return;
    }
    int32_t n = FNreadShort(nText);
    if (n < 0) n = 0;
    // The limit also bounds the padding loops, which run once per missing character.
    if (n > FN_RESULT_MAX) n = FN_RESULT_MAX;
    const char *pad = FNarg(argc, argv, 3);
    int32_t len = (int32_t)strlen(s);
    // Only the first character of the pad text is used; an empty pad text means no padding.
    char padChar[2] = {pad[0], '\0'};
    if (left) {
        FNappendN(result, size, s, n);
        if (pad[0])
            for (int32_t i = len; i < n; i++) FNappend(result, size, padChar);
    } else if (len < n && pad[0]) {
        for (int32_t i = len; i < n; i++) FNappend(result, size, padChar);
        FNappend(result, size, s);
    } else if (len <= n) {
        FNappend(result, size, s);
    } else {
        FNappend(result, size, s + len - n);
    }
}

// Works in two passes: the ends are trimmed by moving begin and end, then what lies between is
// copied. With "n" and the default set, " a  b " is first cut to "a  b" and then becomes "a b".
static void _FNstrip(char *result, int32_t size, int16_t argc, char **argv)
{
    const char *s = FNarg(argc, argv, 1);
    const char *setArg = FNarg(argc, argv, 2);
    const char *set = setArg[0] ? setArg : _FNstripDefault;
    bool inSet[256] = {};
    // Bytes are read as unsigned so that those above 127 stay valid indexes into the table.
    for (const unsigned char *p = (const unsigned char *)set; *p; p++) inSet[*p] = true;
    bool leading = true, trailing = true, inner = false;
    if (argc >= 3) {
        const char *where = FNarg(argc, argv, 3);
        // A third argument replaces the default of trimming both ends. If it holds none of the
        // letters tested below, the text is copied untrimmed.
        leading = trailing = false;
        if (strpbrk(where, "nN")) {
            leading = trailing = inner = true;
        } else {
            if (strpbrk(where, "lL")) leading = true;
            if (strpbrk(where, "rR")) trailing = true;
            if (strpbrk(where, "bB")) leading = trailing = true;
        }
    }
    const unsigned char *begin = (const unsigned char *)s;
    const unsigned char *end = begin + strlen(s);
    if (leading)
        while (begin < end && inSet[*begin]) begin++;
    if (trailing)
        while (end > begin && inSet[end[-1]]) end--;
    // A run inside the text shrinks to the first character of the given set, or to a space when
    // the default set is in use, even if the run was made of tabs.
    char fill[2] = {setArg[0] ? setArg[0] : ' ', '\0'};
    const unsigned char *p = begin;
    while (p < end) {
        if (inner && inSet[*p]) {
            while (p < end && inSet[*p]) p++;
            if (result[0]) FNappend(result, size, fill);
            continue;
        }
        char c[2] = {(char)*p++, '\0'};
        if (!FNappend(result, size, c)) break;
    }
}

// Scans from left to right and never looks again at inserted text, because p moves past each hit:
// "aaa" with "aa" changed to "b" gives "ba".
static void _FNchange(char *result, int32_t size, int16_t argc, char **argv)
{
    const char *s = FNarg(argc, argv, 1);
    const char *old = FNarg(argc, argv, 2);
    const char *repl = FNarg(argc, argv, 3);
    bool all = !FNisFalse(FNarg(argc, argv, 4));
    // An empty search text would match at p without moving it on, so it is turned away before the
    // loop.
    if (!s[0] || !old[0]) return;
    size_t oldLen = strlen(old);
    const char *p = s;
    bool done = false;
    while (*p) {
        // After the single replacement is done, the missing hit makes the next round copy the
        // whole rest and leave.
        const char *hit = done ? nullptr : strstr(p, old);
        if (!hit) {
            FNappend(result, size, p);
            break;
        }
        FNappendN(result, size, p, (int32_t)(hit - p));
        FNappend(result, size, repl);
        p = hit + oldLen;
        if (!all) done = true;
        if ((int32_t)strlen(result) >= size - 1) break;
    }
}

// Reads numbers separated by blanks and writes the low byte of each, so "65 66" gives "AB" and 321
// (0x141) gives "A". Zero, negative and unreadable numbers that come out as 0 are skipped.
static void _FNchar(char *result, int32_t size, int16_t argc, char **argv)
{
    const char *s = FNarg(argc, argv, 1);
    char piece[SCR_RESULT_SIZE];
    size_t used = 0;
    const char *p = s;
    // Both inner loops test for the terminator themselves, because strchr also finds the NUL at
    // the end of the blank set.
    while (*p) {
        while (*p && strchr(_FNstripDefault, *p)) p++;
        if (!*p) break;
        size_t n = 0;
        while (p[n] && !strchr(_FNstripDefault, p[n])) n++;
        size_t k = n < sizeof piece - 1 ? n : sizeof piece - 1;
        memcpy(piece, p, k);
        piece[k] = '\0';
        // Moves by the full word length even when the copy was cut, so the tail of a long word is
        // not read as another number.
        p += n;
        int16_t code = FNreadShort(piece);
        if (code <= 0) continue;
        if (used >= (size_t)size - 1) break;
        // A low byte of 0 ends the text there, as a NUL would.
        result[used++] = (char)(code & 0xFF);
        result[used] = '\0';
        if ((code & 0xFF) == 0) break;
    }
}

static void _FNcode(char *result, int32_t size, int16_t argc, char **argv)
{
    for (const unsigned char *p = (const unsigned char *)FNarg(argc, argv, 1); *p; p++) {
        char n[8];
        FNformatInt(*p, n, sizeof n);
        strcat(n, " ");
        // A number goes in whole or not at all; a cut one would read as a different code.
        if (strlen(result) + strlen(n) > (size_t)size - 1) break;
        FNappend(result, size, n);
    }
}

// Turns each letter into a two-way set and puts a backslash before the characters of the second
// argument: "a.b" with "." gives "[aA]\.[bB]".
static void _FNignoreCase(char *result, int32_t size, int16_t argc, char **argv)
{
    const char *special = FNarg(argc, argv, 2);
    size_t used = 0;
    for (const unsigned char *p = (const unsigned char *)FNarg(argc, argv, 1); *p && used < (size_t)size - 1; p++) {
        // The room test keeps the four characters together. A letter that no longer fits as a
        // group falls through to the later branches.
        if ((CHARclasses[*p] & (CHAR_UPPER | CHAR_LOWER)) && used + 5 < (size_t)size) {
            result[used++] = '[';
            result[used++] = (char)CHARlower[*p];
            result[used++] = (char)CHARupper[*p];
            result[used++] = ']';
        } else if (special[0] && strchr(special, *p) && used + 2 < (size_t)size) {
            result[used++] = '\\';
            result[used++] = (char)*p;
        } else {
            result[used++] = (char)*p;
        }
    }
    result[used] = '\0';
}

void _SCRfnString(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    const char *s = FNarg(argc, argv, 1);
    // Needed before the branches, since most of them only append.
    result[0] = '\0';
    if (!strcmp(name, "LENGTH")) {
        FNsetInt(result, size, (int64_t)strlen(s));
    } else if (!strcmp(name, "INDEX")) {
        const char *t = FNarg(argc, argv, 2);
        // The pointer distance plus 1 gives a position from 1, with 0 for not found: "apt" in
        // "Chapter" is at 3. An empty search text counts as not found.
        const char *hit = t[0] ? STRmapFind(CHARupper, s, t) : nullptr;
        FNsetInt(result, size, hit ? hit - s + 1 : 0);
    } else if (!strcmp(name, "SUBSTR")) {
        _FNsubstr(result, size, argc, argv);
    } else if (!strcmp(name, "LEFT") || !strcmp(name, "RIGHT")) {
        _FNleftRight(result, size, argc, argv, name[0] == 'L');
    } else if (!strcmp(name, "TOLOWER") || !strcmp(name, "TOUPPER") ||
               (!strcmp(name, "TRANSLATE") && argc < 2)) {
        // TRANSLATE with no tables joins this branch and turns the text to upper case.
        FNset(result, size, s);
        STRmap(!strcmp(name, "TOLOWER") ? CHARlower : CHARupper, result);
    } else if (!strcmp(name, "TRANSLATE")) {
        unsigned char map[256];
        for (int i = 0; i < 256; i++) map[i] = (unsigned char)i;
        const unsigned char *from = (const unsigned char *)FNarg(argc, argv, 2);
        const unsigned char *to = (const unsigned char *)FNarg(argc, argv, 3);
        // Pairs stop at the shorter table, so no byte is ever mapped to NUL and the text keeps its
        // length. Unpaired bytes stay as they are, and a repeated one takes its last partner.
        // "banana" with "an" and "xy" gives "bxyxyx".
        for (int i = 0; from[i] && to[i]; i++) map[from[i]] = to[i];
        FNset(result, size, s);
        STRmap(map, result);
    } else if (!strcmp(name, "REVERSE")) {
        FNset(result, size, s);
        STRreverse(result);
    } else if (!strcmp(name, "STRIP")) {
        _FNstrip(result, size, argc, argv);
    } else if (!strcmp(name, "CHANGE")) {
        _FNchange(result, size, argc, argv);
    } else if (!strcmp(name, "JOIN") || !strcmp(name, "CAT")) {
        for (int i = 1; i <= argc; i++)
            if (!FNappend(result, size, FNarg(argc, argv, i))) break;
    } else if (!strcmp(name, "DJOIN") || !strcmp(name, "DCAT")) {
        const char *delimiter = s;
        for (int i = 2; i <= argc; i++) {
            // The delimiter goes before every item but the first, so empty items still get theirs.
            if (i > 2 && !FNappend(result, size, delimiter)) break;
            if (!FNappend(result, size, FNarg(argc, argv, i))) break;
        }
    } else if (!strcmp(name, "CHAR")) {
        _FNchar(result, size, argc, argv);
    } else if (!strcmp(name, "CODE")) {
        _FNcode(result, size, argc, argv);
    } else if (!strcmp(name, "PAGENUM")) {
        result[0] = (char)FN_PAGE_NUMBER_CHAR;
        result[1] = '\0';
    } else if (!strcmp(name, "IGNORECASE")) {
        _FNignoreCase(result, size, argc, argv);
    } else {
        FNreportUnserved(name);
    }
}
