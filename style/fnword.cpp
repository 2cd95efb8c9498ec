// Word family and per-item evaluation of the script library.
#include "style/fnword.h"

#include <cstring>

#include "core/char.h"
#include "core/err.h"
#include "core/hash.h"
#include "core/ilist.h"
#include "core/str.h"
#include "style/fnreg.h"

// Serves the word functions and the per-item loops, each chosen by the name in argument 0. A word
// is a maximal run of characters outside a delimiter set, and no word list is kept between calls:
// positions are found by scanning the text again. Offsets inside the code count from 0 with -1 for
// none, while positions handed to scripts count from 1 with 0 for none. _SCRfnMap instead binds
// one item at a time to a script variable and evaluates the expression text for it, passing the
// variable table through the shared evaluation context.
static const char _FNdelimDefault[] = " \t\r\n\f";

static bool _FNisDelim(const char *delims, char c)
{
    // strchr also finds the terminating zero, so without the test of c the end of a text would
    // count as a delimiter.
    return c && strchr(delims, c) != nullptr;
}

int32_t _SCRwordCount(const char *text, int32_t length, const char *delims)
{
    // length limits where a word may begin, not where it ends: "ab cd" with length 4 gives 2, as
    // the second word begins at offset 3. Callers pass INT32_MAX for the whole text, which the
    // zero byte ends.
    int32_t count = 0;
    for (int32_t i = 0; i < length && text[i]; i++)
        if (!_FNisDelim(delims, text[i]) && (i == 0 || _FNisDelim(delims, text[i - 1]))) count++;
    return count;
}

int32_t _SCRwordStart(const char *text, int32_t n, const char *delims)
{
    if (n == 0) return -1;
    // With three words, -1 becomes -1 + 3 + 1 = 3, the last word, and -4 becomes 0, which the next
    // test turns into "none".
    if (n < 0) n += _SCRwordCount(text, INT32_MAX, delims) + 1;
    if (n < 1) return -1;
    int32_t count = 0;
    for (int32_t i = 0; text[i]; i++)
        if (!_FNisDelim(delims, text[i]) && (i == 0 || _FNisDelim(delims, text[i - 1])))
            if (++count == n) return i;
    return -1;
}

// The delimiter set of argument i, cut to 255 characters, or the default.
static const char *_FNdelims(int16_t argc, char **argv, int i, char *buffer)
{
    // buffer needs 256 bytes and must outlive the returned pointer, which may point into it. An
    // empty argument also selects the default set, so delims[0] is never zero for the callers.
    if (argc < i) return _FNdelimDefault;
    const char *d = FNarg(argc, argv, i);
    if (!d[0]) return _FNdelimDefault;
    size_t n = strlen(d);
    if (n > 255) n = 255;
    memcpy(buffer, d, n);
    buffer[n] = '\0';
    return buffer;
}

// Appends word n of text (up to the next delimiter) to result.
static void _FNappendWord(char *result, int32_t size, const char *text, int32_t n, const char *delims)
{
    int32_t start = _SCRwordStart(text, n, delims);
    if (start < 0) return;
    int32_t end = start;
    while (text[end] && !_FNisDelim(delims, text[end])) end++;
    FNappendN(result, size, text + start, end - start);
}

// 0-based offset of word as a whole word of text through CHARupper; -1 when absent.
static int32_t _FNfindWord(const char *text, const char *word, const char *delims)
{
    if (!word[0]) return -1;
    const char *hit = STRmapFindWord(CHARupper, text, word, delims);
    return hit ? (int32_t)(hit - text) : -1;
}

// Both modes write the first delimiter after each word, the last one included. Without sort, a
// word is compared only with the one before it, ignoring case, and the first spelling stays: "a A
// b a" gives "a b a ".
static void _FNuniqSort(char *result, int32_t size, const char *text, const char *delims, bool sort)
{
    char sep[2] = {delims[0], '\0'};
    Ilist *list = sort ? ILISTnew(1, 1, nullptr, nullptr) : nullptr;
    if (sort && !list) return;
    char word[SCR_RESULT_SIZE];
    char last[SCR_RESULT_SIZE] = "";
    bool haveLast = false;
    const char *p = text;
    while (*p) {
        while (*p && _FNisDelim(delims, *p)) p++;
        if (!*p) break;
        size_t n = 0;
        while (p[n] && !_FNisDelim(delims, p[n])) n++;
        // A word over 1,023 characters is cut, but p moves on by the full length n, so the tail is
        // not taken for another word.
        size_t k = n < sizeof word - 1 ? n : sizeof word - 1;
        memcpy(word, p, k);
        word[k] = '\0';
        p += n;
        if (sort) {
            // Sorted words are written only after the whole text is read, since a later word may
            // belong in front.
            ILISTinsertSorted(list, word, nullptr);
        } else if (!haveLast || STRmapCompare(CHARupper, word, last) != 0) {
            FNappend(result, size, word);
            FNappend(result, size, sep);
            strcpy(last, word);
            haveLast = true;
        }
    }
    if (sort) {
        ILISTcursorSet(list, 1);
        const char *name = nullptr;
        while (ILISTcursorNext(list, &name, nullptr)) {
            FNappend(result, size, name);
            FNappend(result, size, sep);
        }
        ILISTdestroy(list);
    }
}

void _SCRfnWord(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    const char *text = FNarg(argc, argv, 1);
    char buffer[256];
    result[0] = '\0';
    if (!strcmp(name, "WORDS")) {
        FNsetInt(result, size, _SCRwordCount(text, INT32_MAX, _FNdelims(argc, argv, 2, buffer)));
    } else if (!strcmp(name, "WORD")) {
        _FNappendWord(result, size, text, FNreadShort(FNarg(argc, argv, 2)), _FNdelims(argc, argv, 3, buffer));
    } else if (!strcmp(name, "TOKEN")) {
        // TOKEN takes the delimiters before the word number, the reverse of WORD.
        _FNappendWord(result, size, text, FNreadShort(FNarg(argc, argv, 3)), _FNdelims(argc, argv, 2, buffer));
    } else if (!strcmp(name, "WORDINDEX") || !strcmp(name, "WORDNUMBER")) {
        const char *delims = _FNdelims(argc, argv, 3, buffer);
        int32_t at = _FNfindWord(text, FNarg(argc, argv, 2), delims);
        int32_t v = at < 0 ? 0 : name[4] == 'I' ? at + 1 : _SCRwordCount(text, at + 1, delims);
        FNsetInt(result, size, v);
    } else if (!strcmp(name, "OFFSETOFWORDN")) {
        int32_t at = _SCRwordStart(text, FNreadShort(FNarg(argc, argv, 2)), _FNdelims(argc, argv, 3, buffer));
        FNsetInt(result, size, at + 1);
    } else if (!strcmp(name, "GAMUT")) {
        const char *delims = _FNdelims(argc, argv, 5, buffer);
        const char *list = FNarg(argc, argv, 2);
        int32_t at = _FNfindWord(list, text, delims);
        // The position k of text in the first list picks the word at the same position of argument
        // 3. Argument 4 is used only when the first list lacks text; if argument 3 has fewer than
        // k words, the result stays empty.
        int32_t k = at < 0 ? 0 : _SCRwordCount(list, at + 1, delims);
        if (k == 0) {
            if (argc >= 4) FNset(result, size, FNarg(argc, argv, 4));
        } else {
            _FNappendWord(result, size, FNarg(argc, argv, 3), k, delims);
        }
    } else if (!strcmp(name, "UNIQWORD") || !strcmp(name, "SORTWORD")) {
        _FNuniqSort(result, size, text, _FNdelims(argc, argv, 2, buffer), name[0] == 'S');
    } else {
        FNreportUnserved(name);
    }
}

// ---- Per-item evaluation -------------------------------------------------------

void _SCRfnMap(char *result, int16_t size, int16_t argc, char **argv)
{
    result[0] = '\0';
    const char *name = FNarg(argc, argv, 0);
    if (!FNcheckCount(argc, argv) && argc < 3) return;
    bool words = strstr(name, "WORD") != nullptr;
    enum { MAP, PICK, COUNT } mode;
    if (!strncmp(name, "MAP", 3)) mode = MAP;
    else if (!strncmp(name, "PICK", 4)) mode = PICK;
    else if (!strncmp(name, "COUNT", 5)) mode = COUNT;
    else {
        FNreportUnserved(name);
        return;
    }
    const char *text = FNarg(argc, argv, 1);
    const char *variable = FNarg(argc, argv, 2);
    const char *expression = FNarg(argc, argv, 3);
    char buffer[256];
    const char *delims = _FNdelims(argc, argv, 4, buffer);

    EtBook *book, *second;
    void *index, *vars;
    Eid element;
    _SCRgetContextValues(&book, &second, &index, &element, &vars);
    // The expression reaches the variable through the context's table, so a temporary table is
    // installed there when the context has none.
    HashTable *table = (HashTable *)vars;
    bool ownTable = false;
    if (!table) {
        table = HASHnew(3);
        if (!table) {
            ERRreport(nullptr, FN_ERR_VARIABLES, name);
            return;
        }
        ownTable = true;
        _SCRsetContextValues(book, second, index, element, table);
    }
    ScriptEval *eval = FNprivateBegin(name);
    char item[SCR_RESULT_SIZE];
    item[0] = '\0';
    if (eval) {
        // The table gets the address of item once; each round rewrites the buffer behind it. The
        // entry must be cleared before this function returns, because item lives on its stack.
        HASHput(table, variable, (intptr_t)item);
        int32_t room = FN_RESULT_MAX;
        int64_t count = 0;
        char out[SCR_RESULT_SIZE];
        const char *p = text;
        while (*p) {
            const char *start = p;
            // In character mode each character is an item, blanks included, and delims plays no
            // part.
            size_t n = 1;
            if (words) {
                while (*p && _FNisDelim(delims, *p)) p++;
                if (!*p) break;
                start = p;
                n = 0;
                while (p[n] && !_FNisDelim(delims, p[n])) n++;
            }
            size_t k = n < sizeof item - 1 ? n : sizeof item - 1;
            memcpy(item, start, k);
            item[k] = '\0';
            p = start + n;
            // _SCRevaluateText leaves out untouched for a size of 0, so the size is kept at 1 or
            // more; a size of 1 yields an empty string.
            _SCRevaluateText(eval, out, room > 0 ? room : 1, expression);
            bool truth = !FNisFalse(out);
            if (mode == MAP) {
                FNappend(result, size, out);
                room -= (int32_t)strlen(out);
            } else if (mode == PICK) {
                if (truth && (!words || room > 0)) FNappendN(result, size, item, words ? room : -1);
                if (words) room -= (int32_t)k;
            } else if (truth) {
                count++;
            }
            if (room <= 0 && mode == MAP) break;
        }
        if (mode == COUNT) FNsetInt(result, size, count);
        HASHclearValue(table, variable);
        FNprivateEnd(eval);
    }
    if (ownTable) {
        EtBook *b2, *s2;
        void *i2, *v2;
        Eid e2;
        // The context is read again so that only its variables change. The table has to leave the
        // context before it is destroyed, or later evaluations would follow a dangling pointer.
        _SCRgetContextValues(&b2, &s2, &i2, &e2, &v2);
        _SCRsetContextValues(b2, s2, i2, e2, nullptr);
        HASHdestroy(table);
    }
}
