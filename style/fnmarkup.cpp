// Markup and locator generators of the script library.
#include "style/fnmarkup.h"

#include <cstring>
#include <string>

#include "bookstore/etnav.h"
#include "bookstore/etquery.h"
#include "core/char.h"
#include "core/fmt.h"
#include "core/str.h"
#include "core/os.h"
#include "style/fnreg.h"
#include "style/fntree.h"

// Writes escaped text and element locators into the caller's result buffer, cut to its size. The
// two locator builders share one walk: they climb from an element through ETparent, put each
// level's step in front of the steps already gathered, and stop at the first element with a
// non-empty ID or on reaching element 1. They then wrap the steps in the chosen notation, anchored
// to that ID if one was found. The escaper stands apart and touches a less-than sign or ampersand
// only where it could open markup, so "a<b" changes and "a < b" does not. FNcheckCount only
// reports here; its answer is ignored and the work goes on.
void _SCRfnEntify(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const unsigned char *p = (const unsigned char *)FNarg(argc, argv, 1);
    size_t used = 0;
    for (; *p && used < (size_t)size - 1; p++) {
        unsigned char next = p[1];
        if (*p == '<' && (FNisLetter(next) || next == '!' || next == '?' || next == '/' || !next) &&
            used + 4 < (size_t)size) {
            memcpy(result + used, "&lt;", 4);
            used += 4;
        } else if (*p == '&' && (FNisLetter(next) || !next) && used + 5 < (size_t)size) {
            memcpy(result + used, "&amp;", 5);
            used += 5;
        } else {
            result[used++] = (char)*p;
        }
    }
    result[used] = '\0';
}

// The ID attribute of an element in buffer; false when it has none or it is empty.
static bool _FNid(EtBook *book, Eid e, char *buffer, int32_t size)
{
    return ETgetAttribute(book, e, "ID", buffer, size, CHARupper) && buffer[0];
}

void _SCRfnTeigen(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // Emptied before the checks, so every early return leaves an empty result.
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book || size < 4) return;
    Eid e = FNelementArg(book, current, argc, argv, 1);
    if (!e) return;
    // Only the first letter of argument 2 counts, in either case. An absent argument reads as ""
    // and falls through to the tree form.
    char style = (char)CHARupper[(unsigned char)FNarg(argc, argv, 2)[0]];
    if (style != 'T' && style != 'P') style = 'R'; // TREE
    std::string text;
    char id[SCR_RESULT_SIZE];
    bool haveId = false;
    // The walk runs from the inside out, so each step goes in front of text. Sibling number 3
    // under a parent numbered 2 gives "3/" and then "2/3/". Element 1 ends the loop before its own
    // ID is looked at.
    for (; e && e != 1; e = ETparent(book, e)) {
        if (_FNid(book, e, id, sizeof id)) {
            haveId = true;
            break;
        }
        if (style == 'P')
            text = FMTs("%d/%s", (int)ETsiblingNumber(book, e, 0), text);
        else if (style == 'T')
            text = FMTs("%s=%d/%s", ETgetName(book, e), (int)ETsiblingNumber(book, e, 1), text);
        else
            text = FMTs("(%d %s) %s", (int)ETsiblingNumber(book, e, 1), ETgetName(book, e), text);
        if (text.size() > (size_t)FN_RESULT_MAX) break; // longer than any result
    }
    if (!text.empty()) {
        // The path forms leave one slash after the innermost step; "2/3/" becomes "PATH 2/3".
        if (text.back() == '/') text.pop_back();
        text = FMTs(style == 'P' ? "PATH %s" : style == 'T' ? "TPATH %s" : "TREE %s", text);
    }
    // Comes last because the steps are relative to the element that carries the ID, as in "ID x
    // PATH 2/3". When the starting element has the ID itself, there are no steps and nothing
    // follows the ID.
    if (haveId) text = FMTs(style == 'R' ? "ID (%s) %s" : "ID %s %s", id, text);
    FNset(result, size, text.c_str());
}

// One markup style as a set of format strings. nameloc takes the base name, a list start tag and
// the target name, in that order; the argument count of treeloc depends on the row.
struct _FnHytimeMode {
    const char *name;
    const char *nameloc;
    const char *elementList;
    const char *entityList;
    const char *treeloc;
};

// Row order matters: the first three rows are matched by name and the last is the default, reached
// by index. Row 0 has five slots in treeloc and the others seven, because they take line breaks
// around the marklist.
static const _FnHytimeMode _FNhytimeModes[] = {
    {"OMITTAG", "<nameloc id='%s.1'>%s%s</nameloc>", "<nmlist element nobnames>", "<nmlist entity nobnames>",
     "%s%s<treeloc id='%s.2' locsrc='%s.1'><marklist>%s</treeloc>"},
    {"SHORTTAG", "<nameloc id='%s.1'>%s%s</></>", "<nmlist element nobnames>", "<nmlist entity nobnames>",
     "%s%s<treeloc id='%s.2' locsrc='%s.1'>%s<marklist>%s</>%s</>"},
    {"NOFIXED", "<nameloc id='%s.1'>%s%s</nmlist></nameloc>", "<nmlist nametype='element' obnames='nobnames'>",
     "<nmlist nametype='entity' obnames='nobnames'>",
     "%s%s<treeloc id='%s.2' locsrc='%s.1'>%s<marklist>%s</marklist>%s</treeloc>"},
    {"", "<nameloc id='%s.1' hytime='nameloc'>%s%s</nmlist></nameloc>",
     "<nmlist hytime='nmlist' nametype='element' obnames='nobnames'>",
     "<nmlist hytime='nmlist' nametype='entity' obnames='nobnames'>",
     "%s%s<treeloc id='%s.2' locsrc='%s.1' hytime='treeloc'>%s<marklist hytime='marklist'>%s</marklist>%s</treeloc>"}};

void _SCRfnHytimegen(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    result[0] = '\0';
    Eid current = 0;
    EtBook *book = FNcontextBook(&current);
    if (!book || size < 4) return;
    Eid last = ETlastDescendant(book, 1);
    Eid e = current;
    if (FNhas(argc, argv, 1)) {
        // Zero, negative or non-numeric text gives 0, which ends the call with an empty result; a
        // number beyond the last element is pulled back to it.
        int32_t v = FNreadInt(FNarg(argc, argv, 1));
        e = v > 0 ? (Eid)v : 0;
    }
    if (e > last) e = last;
    if (!e) return;
    const _FnHytimeMode *mode = &_FNhytimeModes[3];
    const char *modeArg = FNarg(argc, argv, 2);
    for (int i = 0; i < 3; i++)
        if (STRmapCompare(CHARupper, modeArg, _FNhytimeModes[i].name) == 0) mode = &_FNhytimeModes[i];
    std::string base;
    // A given base name is cut to 79 characters. Otherwise it comes from the clock, so calls that
    // read the same time share their ids.
    if (FNhas(argc, argv, 3)) base.assign(FNarg(argc, argv, 3), strnlen(FNarg(argc, argv, 3), 79));
    else base = FMTs("e%lld", (long long)OStime());
    std::string marks, nameloc;
    char id[SCR_RESULT_SIZE];
    bool haveId = false;
    for (; e && e != 1; e = ETparent(book, e)) {
        if (_FNid(book, e, id, sizeof id)) {
            nameloc = FMTs(mode->nameloc, base, mode->elementList, id);
            haveId = true;
            break;
        }
        // Marks are prepended like the steps of a path, each followed by a space: "2 3 ".
        marks = FMTs("%d ", (int)ETsiblingNumber(book, e, 0)) + marks;
        if (marks.size() > (size_t)FN_RESULT_MAX) break;
    }
    // Without an ID to start from, the marks count from the top of the book, so the nameloc names
    // the book as an entity instead of an element.
    if (!haveId) {
        const char *bookName = ETgetBookName(book, 0);
        nameloc = FMTs(mode->nameloc, base, mode->entityList, bookName ? bookName : "");
    }
    std::string text;
    // No marks means the nameloc already points at the target, so no treeloc is added. The two
    // calls below must match the slot counts of their rows.
    if (marks.empty()) text = nameloc;
    else if (mode == &_FNhytimeModes[0]) text = FMTs(mode->treeloc, nameloc, "\r\n", base, base, marks);
    else text = FMTs(mode->treeloc, nameloc, "\r\n", base, base, "\r\n", marks, "\r\n");
    FNset(result, size, text.c_str());
}
