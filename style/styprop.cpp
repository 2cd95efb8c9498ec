// The style property table: names, slots, kinds, scaling and defaults of the
// 31 stylesheet properties, and the keyword lists of the locale's values text.
// Not the reading of stylesheets (sty.cpp) nor the cascade (stycasc.cpp).

#include "style/sty.h"

#include <cstring>

#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "core/path.h"
#include "core/str.h"


// Answers what a stylesheet property is called, what kind it has, whether it is inherited and what
// its default is, by walking one table up to the row whose names pointer is null. Keyword lists
// are filled in on demand: a STYdescribeProperty call that asks for keywords has them read from
// the values file if they are not loaded yet, split into words and hung on the rows. The table is
// thus shared, changing state, and keyword pointers handed out die when _STYfreeKeywordLists runs.
static const char *const _nFontFamily[] = {"font-family", "font", nullptr};
static const char *const _nFontWeight[] = {"font-weight", nullptr};
static const char *const _nFontSlant[] = {"font-slant", nullptr};
static const char *const _nFontVideo[] = {"font-video", nullptr};
static const char *const _nFontSize[] = {"font-size", nullptr};
static const char *const _nCharset[] = {"character-set", "charset", nullptr};
static const char *const _nForeground[] = {"foreground", nullptr};
// The first name is the one STYdescribeProperty reports; those after it are aliases, so
// "underline" finds the same row as "score".
static const char *const _nScore[] = {"score", "line", "underline", nullptr};
static const char *const _nLeftIndent[] = {"left-indent", nullptr};
static const char *const _nRightIndent[] = {"right-indent", nullptr};
static const char *const _nFirstIndent[] = {"first-indent", nullptr};
static const char *const _nWidth[] = {"width", nullptr};
static const char *const _nVerticalOffset[] = {"vertical-offset", nullptr};
static const char *const _nLineSpacing[] = {"line-spacing", "leading", nullptr};
static const char *const _nSpaceBefore[] = {"space-before", nullptr};
static const char *const _nSpaceAfter[] = {"space-after", nullptr};
static const char *const _nJustification[] = {"justification", "justify", nullptr};
static const char *const _nIconPosition[] = {"icon-position", "marginalization", "marginalize", nullptr};
static const char *const _nHide[] = {"hide", nullptr};
static const char *const _nHrule[] = {"hrule", "hrules", "hbars", nullptr};
static const char *const _nVrule[] = {"vrule", "vrules", "vbars", "bars", nullptr};
static const char *const _nBreakBefore[] = {"break-before", "break", nullptr};
static const char *const _nBreakAfter[] = {"break-after", nullptr};
static const char *const _nTitleTag[] = {"title-tag", "title", nullptr};
static const char *const _nScript[] = {"script", nullptr};
static const char *const _nInline[] = {"inline", "display", nullptr};
static const char *const _nIconType[] = {"icon-type", "icon", nullptr};
static const char *const _nTextBefore[] = {"text-before", nullptr};
static const char *const _nTextAfter[] = {"text-after", nullptr};
static const char *const _nSelect[] = {"select", "split", nullptr};
// The table's one PROP_FLAG row: its slot field holds a flag number, which may be 0 although
// font-family has slot 0 too, because lookups test the kind along with the number.
static const char *const _nColumn[] = {"column", nullptr};

// Rows are walked in this order when defaults are built and styles applied.
StyProperty STYproperties[] = {
    {0, _nFontFamily, PROP_STRING, UNIT_NONE, 1, 0, 0, nullptr},
    {1, _nFontWeight, PROP_KEYWORD, UNIT_NONE, 1, 'm', 1, nullptr},
    {2, _nFontSlant, PROP_KEYWORD, UNIT_NONE, 1, 'r', 2, nullptr},
    {3, _nFontVideo, PROP_KEYWORD, UNIT_NONE, 1, 'r', 3, nullptr},
    {4, _nFontSize, PROP_DIMENSION, UNIT_FONT, 1, 12, 0, nullptr},
    {5, _nCharset, PROP_STRING, UNIT_NONE, 1, (intptr_t) "iso8859-1", 0, nullptr},
    {6, _nForeground, PROP_STRING, UNIT_NONE, 1, (intptr_t) "black", 0, nullptr},
    {7, _nScore, PROP_KEYWORD, UNIT_NONE, 1, 'n', 9, nullptr},
    {8, _nLeftIndent, PROP_DIMENSION, UNIT_LENGTH, 1, 0, 0, nullptr},
    {9, _nRightIndent, PROP_DIMENSION, UNIT_LENGTH, 1, 0, 0, nullptr},
    {15, _nFirstIndent, PROP_DIMENSION, UNIT_LENGTH, 1, 0, 0, nullptr},
    {10, _nWidth, PROP_DIMENSION, UNIT_LENGTH, 1, 0, 0, nullptr},
    {11, _nVerticalOffset, PROP_DIMENSION, UNIT_LENGTH, 1, 0, 0, nullptr},
    {12, _nLineSpacing, PROP_DIMENSION, UNIT_LENGTH, 1, 14, 0, nullptr},
    {16, _nSpaceBefore, PROP_DIMENSION, UNIT_LENGTH, 1, 0, 0, nullptr},
    {17, _nSpaceAfter, PROP_DIMENSION, UNIT_LENGTH, 1, 0, 0, nullptr},
    {13, _nJustification, PROP_KEYWORD, UNIT_NONE, 1, 'l', 4, nullptr},
    {18, _nIconPosition, PROP_KEYWORD, UNIT_NONE, 1, 'o', 5, nullptr},
    {14, _nHide, PROP_KEYWORD, UNIT_NONE, 1, 'o', 6, nullptr},
    {19, _nHrule, PROP_KEYWORD, UNIT_NONE, 1, 'n', 8, nullptr},
    {20, _nVrule, PROP_KEYWORD, UNIT_NONE, 1, 'n', 8, nullptr},
    {21, _nBreakBefore, PROP_KEYWORD, UNIT_NONE, 1, 'n', 7, nullptr},
    {22, _nBreakAfter, PROP_KEYWORD, UNIT_NONE, 1, 'n', 7, nullptr},
    {23, _nTitleTag, PROP_STRING, UNIT_NONE, 1, 0, 0, nullptr},
    {24, _nScript, PROP_SCRIPT, UNIT_NONE, 1, 0, 0, nullptr},
    {25, _nInline, PROP_STRING, UNIT_NONE, 1, 0, 0, nullptr},
    {26, _nIconType, PROP_STRING, UNIT_NONE, 1, 0, 0, nullptr},
    {27, _nTextBefore, PROP_STRING, UNIT_NONE, 0, 0, 0, nullptr},
    {28, _nTextAfter, PROP_STRING, UNIT_NONE, 0, 0, 0, nullptr},
    {29, _nSelect, PROP_STRING, UNIT_NONE, 1, 0, 0, nullptr},
    {0, _nColumn, PROP_FLAG, UNIT_NONE, 1, 0, 0, nullptr},
    {0, nullptr, 0, 0, 0, 0, 0, nullptr},
};

enum { _STY_LIST_MAX = 100 }; // words of one keyword list

static bool _keywordsLoaded = false;

// Returns the row index in STYproperties, not the slot, or -1 for a null or unknown name. The two
// differ because rows are not in slot order: "Leading", compared without regard to case, returns
// row 13, whose slot is 12.
int _STYfindProperty(const char *name)
{
    if (!name) return -1;
    for (int i = 0; STYproperties[i].names; i++)
        for (const char *const *n = STYproperties[i].names; *n; n++)
            if (STRmapCompare(CHARlower, *n, name) == 0) return i;
    return -1;
}

// Nulls each row's pointer after freeing its words and array, so a second call finds nothing to
// free, and lowers the flag so that the lists can be loaded again.
void _STYfreeKeywordLists(void)
{
    for (int i = 0; STYproperties[i].names; i++) {
        char **list = STYproperties[i].keywords;
        if (!list) continue;
        for (char **w = list; *w; w++) OSfree(*w);
        OSfree(list);
        STYproperties[i].keywords = nullptr;
    }
    _keywordsLoaded = false;
}

// Splits a line of the values text at ";" into a new word list (empty pieces skipped).
static char **_STYsplitKeywords(const char *text)
{
    // The extra zeroed entry keeps the list null-terminated even with all 100 words filled; the
    // loop in _STYfreeKeywordLists stops at that null.
    char **list = (char **)OScalloc(sizeof(char *) * (_STY_LIST_MAX + 1));
    if (list == nullptr) {
        OSfree(list); // balances the failed allocation (core/os.h)
        return nullptr;
    }
    int n = 0;
    const char *p = text;
    // For "a;;b" the middle piece has length 0 and is skipped, and the last, with no ";" after it,
    // runs to the end of the text. Blanks around words are kept, and words past the limit are
    // dropped.
    while (*p && n < _STY_LIST_MAX) {
        const char *end = strchr(p, ';');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (len > 0) {
            char *w = (char *)OSmalloc(len + 1);
            if (!w) {
                OSfree(w); // balances the failed allocation (core/os.h)
                break;
            }
            OSmemcpy(w, p, len);
            w[len] = 0;
            list[n++] = w;
        }
        if (!end) break;
        p = end + 1;
    }
    return list;
}

void _STYloadKeywordLists(const char *dataDir)
{
    if (_keywordsLoaded || !dataDir) return;
    char path[256];
    // Returning before the flag is set leaves a later call free to try again, perhaps with another
    // directory.
    if (!PATHformat(path, PATH_CONFIG_TXT, dataDir, "values")) return;
    // Set before the reading, so a values file that yields no text is not tried again on every
    // call.
    _keywordsLoaded = true;
    OSatExit(_STYfreeKeywordLists);
    for (int i = 0; STYproperties[i].names; i++) {
        int n = STYproperties[i].keywordList;
        if (n <= 0) continue;
        const char *text = nullptr;
        ERRfileText(nullptr, path, "", n, &text);
        // Each row gets its own copy even where two share a list number, as hrule and vrule do
        // with 8; one shared array would be freed twice.
        STYproperties[i].keywords = _STYsplitKeywords(text ? text : "");
    }
}

// Every output pointer may be null, and none is written when the result is false. Name and
// keywords still belong to the table. The default's meaning depends on the row: slot 4 gives the
// number 12, slot 7 the character 'n', slot 5 a pointer to "iso8859-1" cast to an integer.
bool STYdescribeProperty(int slot, const char *dataDir, const char **name, int *kind, bool *inherited,
                         intptr_t *defaultValue, char *const **keywords)
{
    if (slot < 0 || slot >= STY_SLOTS) return false;
    if (keywords) _STYloadKeywordLists(dataDir ? dataDir : OSdataDir());
    for (int i = 0; STYproperties[i].names; i++) {
        const StyProperty &p = STYproperties[i];
        if (p.kind == PROP_FLAG || p.slot != slot) continue;
        if (name) *name = p.names[0];
        if (kind) *kind = p.kind;
        // Inheritance follows from the slot number alone, so moving a property to another slot can
        // change whether it is inherited.
        if (inherited) *inherited = slot < STY_INHERITED_SLOTS;
        if (defaultValue) *defaultValue = p.defaultValue;
        if (keywords) *keywords = p.keywords;
        return true;
    }
    return false;
}

// Matches bit against the slot field of PROP_FLAG rows only, so flag 0 finds "column" and not
// font-family.
bool STYdescribeFlag(int bit, const char **name, bool *inherited, intptr_t *defaultValue)
{
    for (int i = 0; STYproperties[i].names; i++) {
        const StyProperty &p = STYproperties[i];
        if (p.kind != PROP_FLAG || p.slot != bit) continue;
        if (name) *name = p.names[0];
        if (inherited) *inherited = bit == STY_FLAG_COLUMN;
        if (defaultValue) *defaultValue = p.defaultValue;
        return true;
    }
    return false;
}
