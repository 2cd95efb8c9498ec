// Path templates, path variables, file search and public identifiers. The 97
// templates are one compiled-in table; the string resources 2901-2997 of the
// Windows build are generated from this table (tools/pathrc), so they agree.
#include "core/path.h"

#include <cstring>
#include <string>

#include "core/char.h"
#include "core/err.h"
#include "core/falloc.h"
#include "core/os.h"
#include "core/os_sys.h"
#include "core/str.h"

// The template table: index, name, text, and the kinds of its arguments in
// order: D a directory or path, N a name that must be one path component, P a
// file name that may hold folders, d a number. tools/pathrc reads the
// PATH_TEMPLATE lines of this file: keep one entry per line.
#define PATH_TEMPLATES(PATH_TEMPLATE) \
    PATH_TEMPLATE(0, PATH_JOIN, "%s\\%s", "DP") \
    PATH_TEMPLATE(1, PATH_BOOKS, "%s\\BOOKS", "D") \
    PATH_TEMPLATE(2, PATH_LIBIDX, "%s\\LIBIDX", "D") \
    PATH_TEMPLATE(3, PATH_BOOK, "%s\\BOOKS\\%s", "DN") \
    PATH_TEMPLATE(4, PATH_BOOK_EDIR, "%s\\BOOKS\\%s\\QOR", "DN") \
    PATH_TEMPLATE(5, PATH_TMP, "\\TMP", "") \
    PATH_TEMPLATE(6, PATH_BOOKLIST, "%s\\BOOKLIST.TXT", "D") \
    PATH_TEMPLATE(7, PATH_BOOKLIST_TMP, "%s\\BOOKLIST.TMP", "D") \
    PATH_TEMPLATE(8, PATH_BOOK_SGM, "%s\\BOOKS\\%s\\%s.SGM", "DNN") \
    PATH_TEMPLATE(9, PATH_BOOK_VDD, "%s\\BOOKS\\%s\\%s.VDD", "DNN") \
    PATH_TEMPLATE(10, PATH_BOOK_EMP, "%s\\BOOKS\\%s\\%s.EMP", "DNN") \
    PATH_TEMPLATE(11, PATH_BOOK_LOK, "%s\\BOOKS\\%s\\QOR\\%s.LOK", "DNN") \
    PATH_TEMPLATE(12, PATH_BOOK_EDR, "%s\\BOOKS\\%s\\QOR\\%s.EDR", "DNN") \
    PATH_TEMPLATE(13, PATH_BOOK_DAT, "%s\\BOOKS\\%s\\QOR\\%s.DAT", "DNN") \
    PATH_TEMPLATE(14, PATH_BOOK_TAG, "%s\\BOOKS\\%s\\QOR\\%s.TAG", "DNN") \
    PATH_TEMPLATE(15, PATH_BOOK_TDR, "%s\\BOOKS\\%s\\QOR\\%s.TDR", "DNN") \
    PATH_TEMPLATE(16, PATH_EXT_TDR, ".TDR", "") \
    PATH_TEMPLATE(17, PATH_INDEX_STP, "%s\\INDEX\\%s.STP", "DN") \
    PATH_TEMPLATE(18, PATH_INDEX_GO, "%s\\INDEX\\%s.GO", "DN") \
    PATH_TEMPLATE(19, PATH_BOOK_INDEX, "%s\\BOOKS\\%s\\INDEX", "DN") \
    PATH_TEMPLATE(20, PATH_VOCAB, "%s\\VOCAB.DAT", "D") \
    PATH_TEMPLATE(21, PATH_VOCAB_N, "%s\\VOCAB.%d", "Dd") \
    PATH_TEMPLATE(22, PATH_VOCAB_BWD, "%s\\VOCAB.BWD", "D") \
    PATH_TEMPLATE(23, PATH_VOCAB_A, "%s\\VOCAB.A", "D") \
    PATH_TEMPLATE(24, PATH_INDEX_DAT, "%s\\INDEX.DAT", "D") \
    PATH_TEMPLATE(25, PATH_INDEX_N, "%s\\INDEX.%d", "Dd") \
    PATH_TEMPLATE(26, PATH_INDEX_TMP, "%s\\INDEX.TMP", "D") \
    PATH_TEMPLATE(27, PATH_INDEX_LOG, "%s\\INDEX.LOG", "D") \
    PATH_TEMPLATE(28, PATH_AUTOSAVE, "%s\\AUTOSAVE", "D") \
    PATH_TEMPLATE(29, PATH_BACKUP, "%s\\BACKUP", "D") \
    PATH_TEMPLATE(30, PATH_DEFAULT_TV, "%s\\CONFIG\\$LOCALE\\STYLES\\DEFAULT.TV", "D") \
    PATH_TEMPLATE(31, PATH_DEFAULT_V, "%s\\CONFIG\\$LOCALE\\STYLES\\DEFAULT.V", "D") \
    PATH_TEMPLATE(32, PATH_DEFAULT_REV, "%s\\CONFIG\\$LOCALE\\STYLES\\DEFAULT.REV", "D") \
    PATH_TEMPLATE(33, PATH_DEFAULT_PV, "%s\\CONFIG\\$LOCALE\\STYLES\\DEFAULT.PV", "D") \
    PATH_TEMPLATE(34, PATH_BOOK_FIGURES, "%s\\BOOKS\\%s\\FIGURES", "DN") \
    PATH_TEMPLATE(35, PATH_BOOK_FIGURE, "%s\\BOOKS\\%s\\FIGURES\\%s", "DNP") \
    PATH_TEMPLATE(36, PATH_LOG_FILE, "%s\\%s.%d", "DNd") \
    PATH_TEMPLATE(37, PATH_BITMAP_AB, "%s\\BITMAPS\\%s.AB", "DN") \
    PATH_TEMPLATE(38, PATH_BITMAP_BMP, "%s\\BITMAPS\\%s.BMP", "DN") \
    PATH_TEMPLATE(39, PATH_FONT_MAP, "%s\\CONFIG\\$LOCALE\\FONT.MAP", "D") \
    PATH_TEMPLATE(40, PATH_ICON, "%s\\ICONS\\%s.BMP", "DN") \
    PATH_TEMPLATE(41, PATH_TEX_INPUT, "%s\\TEX\\INPUTS\\%s.TEX", "DP") \
    PATH_TEMPLATE(42, PATH_ICON_DEFAULT, "%s\\ICONS\\DEFAULT.BMP", "D") \
    PATH_TEMPLATE(43, PATH_ICONS, "%s\\ICONS", "D") \
    PATH_TEMPLATE(44, PATH_PS, "%s\\PS", "D") \
    PATH_TEMPLATE(45, PATH_HELP, "%s\\HELP\\$LOCALE", "D") \
    PATH_TEMPLATE(46, PATH_HELP_C, "%s\\HELP\\C", "D") \
    PATH_TEMPLATE(47, PATH_DTDS, "%s\\DTDS", "D") \
    PATH_TEMPLATE(48, PATH_ENTS, "%s\\ENTS", "D") \
    PATH_TEMPLATE(49, PATH_DEFAULT_NAME, "DEFAULT", "") \
    PATH_TEMPLATE(50, PATH_RGB, "%s\\CONFIG\\RGB.TXT", "D") \
    PATH_TEMPLATE(51, PATH_V20, "%s\\CONFIG\\$LOCALE\\V20.TXT", "D") \
    PATH_TEMPLATE(52, PATH_ERRORS, "%s\\CONFIG\\$LOCALE\\ERRORS.TXT", "D") \
    PATH_TEMPLATE(53, PATH_MSGS, "%s\\CONFIG\\$LOCALE\\MSGS.TXT", "D") \
    PATH_TEMPLATE(54, PATH_QUERY, "%s\\CONFIG\\$LOCALE\\QUERY.TXT", "D") \
    PATH_TEMPLATE(55, PATH_CONFIG_TXT, "%s\\CONFIG\\$LOCALE\\%s.TXT", "DN") \
    PATH_TEMPLATE(56, PATH_NOTICE, "%s\\CONFIG\\$LOCALE\\NOTICES\\%s.TXT", "DN") \
    PATH_TEMPLATE(57, PATH_CASE_MAP, "%s\\CONFIG\\$LOCALE\\%s.X", "DN") \
    PATH_TEMPLATE(58, PATH_CLASS_FILE, "%s\\CONFIG\\$LOCALE\\%s.I", "DN") \
    PATH_TEMPLATE(59, PATH_CONFIG, "%s\\config\\$LOCALE", "D") \
    PATH_TEMPLATE(60, PATH_CONFIG_RC, "%s\\CONFIG\\$LOCALE\\%s\\%s.RC", "DNN") \
    PATH_TEMPLATE(61, PATH_MAP_TXT, "MAP.TXT", "") \
    PATH_TEMPLATE(62, PATH_BOOK_STYLES, "%s\\BOOKS\\%s\\STYLES", "DN") \
    PATH_TEMPLATE(63, PATH_STYLES, "%s\\STYLES", "D") \
    PATH_TEMPLATE(64, PATH_EXT_V, ".V", "") \
    PATH_TEMPLATE(65, PATH_EXT_TV, ".TV", "") \
    PATH_TEMPLATE(66, PATH_EXT_PV, ".PV", "") \
    PATH_TEMPLATE(67, PATH_STYLESHEET, "%s\\%s", "DN") \
    PATH_TEMPLATE(68, PATH_STYLE_V, "%s\\%s.V", "DN") \
    PATH_TEMPLATE(69, PATH_STYLE_TV, "%s\\%s.TV", "DN") \
    PATH_TEMPLATE(70, PATH_STYLE_PV, "%s\\%s.PV", "DN") \
    PATH_TEMPLATE(71, PATH_PATHS, "%s\\PATHS", "D") \
    PATH_TEMPLATE(72, PATH_PATHS_2, "%s\\PATHS", "D") \
    PATH_TEMPLATE(73, PATH_NUMBERED_NAME, "%s.%d", "Pd") \
    PATH_TEMPLATE(74, PATH_ANNOTS, "%s\\ANNOTS", "D") \
    PATH_TEMPLATE(75, PATH_ANNOT_SET_PUBLIC, "%s\\ANNOTS\\%s\\%s", "DNN") \
    PATH_TEMPLATE(76, PATH_ANNOT_SET_PRIVATE, "%s\\ANNOTS\\%s\\%s", "DNN") \
    PATH_TEMPLATE(77, PATH_ANNOT_CATALOG_PUBLIC, "%s\\ANNOTS\\%s\\%s\\INDEX.CAT", "DNN") \
    PATH_TEMPLATE(78, PATH_ANNOT_CATALOG_PRIVATE, "%s\\ANNOTS\\%s\\%s\\INDEX.CAT", "DNN") \
    PATH_TEMPLATE(79, PATH_WORDS, "%s\\WORDS", "D") \
    PATH_TEMPLATE(80, PATH_WORDS_2, "%s\\WORDS", "D") \
    PATH_TEMPLATE(81, PATH_EXPORTS, "%s\\EXPORTS", "D") \
    PATH_TEMPLATE(82, PATH_FILTERS, "%s\\FILTERS", "D") \
    PATH_TEMPLATE(83, PATH_FILTERS_2, "%s\\FILTERS", "D") \
    PATH_TEMPLATE(84, PATH_ANNOT_FILE, "%s\\%s", "DN") \
    PATH_TEMPLATE(85, PATH_NAME_FOOTNOTE, "FOOTNOTE", "") \
    PATH_TEMPLATE(86, PATH_NAME_TABLE, "TABLE", "") \
    PATH_TEMPLATE(87, PATH_NAME_ANNOT, "ANNOT", "") \
    PATH_TEMPLATE(88, PATH_NAME_TOC_ANNOT, "#TOC-ANNOT", "") \
    PATH_TEMPLATE(89, PATH_NAME_ANNOT_STYLE, "#ANNOT", "") \
    PATH_TEMPLATE(90, PATH_NAME_TAGS, "#TAGS", "") \
    PATH_TEMPLATE(91, PATH_NAME_TEXT_BEFORE, "#TEXT-BEFORE", "") \
    PATH_TEMPLATE(92, PATH_NAME_TEXT_AFTER, "#TEXT-AFTER", "") \
    PATH_TEMPLATE(93, PATH_NAME_QUERY, "#QUERY", "") \
    PATH_TEMPLATE(94, PATH_NAME_HEADER, "#HEADER", "") \
    PATH_TEMPLATE(95, PATH_NAME_FOOTER, "#FOOTER", "") \
    PATH_TEMPLATE(96, PATH_INI_NAME, "sorvanix.ini", "")

struct _PathEntry {
    int index;
    const char *text;
    const char *kinds;
};

#define _PATH_ENTRY(n, name, text, kinds) {n, text, kinds},
static const _PathEntry _PATHtable[] = {PATH_TEMPLATES(_PATH_ENTRY)};
#undef _PATH_ENTRY
#define _PATH_CHECK(n, name, text, kinds) static_assert(n == name, "template " #n " out of order");
PATH_TEMPLATES(_PATH_CHECK)
#undef _PATH_CHECK
static_assert(sizeof _PATHtable / sizeof _PATHtable[0] == PATH_TEMPLATE_COUNT, "97 templates");

// The loaded templates: copies in one pool, as the string table gives them.
static Falloc *_PATHpool = NULL;
static const char *_PATHtexts[PATH_TEMPLATE_COUNT];
static bool _PATHloaded = false;
static Err *_PATHerr = NULL;

static void _PATHload(void);

static Err *_PATHerror(void)
{
    _PATHload();
    if (_PATHerr == NULL) _PATHerr = ERRnew("PATH");
    return _PATHerr;
}

void PATHfreeTemplates(void)
{
    FALLOCdestroy(_PATHpool);
    _PATHpool = NULL;
    for (auto &t : _PATHtexts) t = NULL;
    _PATHloaded = false;
    ERRdestroy(_PATHerr);
    _PATHerr = NULL;
}

static void _PATHload(void)
{
    if (_PATHloaded) return;
    // The compiled-in texts serve from the start: a copy that fails is
    // reported, and the report looks its text file up through these
    // templates, which must not load a second time.
    for (int n = 0; n < PATH_TEMPLATE_COUNT; n++) _PATHtexts[n] = _PATHtable[n].text;
    _PATHloaded = true;
    _PATHpool = FALLOCnew();
    if (_PATHpool != NULL) FALLOCsetChunkSize(_PATHpool, 1024);
    OSatExit(PATHfreeTemplates);
    for (int n = 0; n < PATH_TEMPLATE_COUNT && _PATHpool; n++) {
        const char *copy = FALLOCstrdup(_PATHpool, _PATHtable[n].text);
        if (copy) _PATHtexts[n] = copy; // without memory the compiled-in text serves as well
    }
    // A data directory without a folder for the locale falls back to "C".
    const char *data = OSdataDir();
    if (data != NULL && *data != '\0') {
        char config[PATH_SIZE];
        if (PATHformat(config, PATH_CONFIG, data) != NULL && OSfileType(config) != 2) OSsetLocale("C");
    }
}

const char *PATHtemplate(int n, int32_t *word)
{
    if (word != NULL) *word = 0;
    if (n < 0 || n >= PATH_TEMPLATE_COUNT) return "";
    _PATHload();
    return _PATHtexts[n];
}

// True when name is a single path component that no expansion can change.
static bool _PATHisComponent(const char *name)
{
    if (strpbrk(name, "\\/:$") != NULL) return false;
    return strstr(name, "..") == NULL;
}

// Appends the expansion of a literal piece of a template, its % signs doubled
// so that the filling takes them as they are.
static bool _PATHexpandPiece(std::string &out, const char *piece, size_t len)
{
    std::string src(piece, len);
    enum { WORK = 1024 };
    char work[WORK + 1];
    OSexpandPath(src.c_str(), work, WORK);
    if (strlen(work) >= WORK) return false;
    for (const char *p = work; *p;) {
        const char *sign = strchr(p, '%');
        if (sign == NULL) {
            out.append(p);
            break;
        }
        out.append(p, (size_t)(sign - p) + 1);
        out += '%';
        p = sign + 1;
    }
    return true;
}

// PATHformat; quiet reports nothing (the candidates of a quiet search).
static char *_PATHformat(char *buffer, size_t size, int n, const FmtArg *args, int nargs, bool quiet)
{
    if (buffer == NULL) return NULL;
    if (n < 0 || n >= PATH_TEMPLATE_COUNT) return (char *)"";
    _PATHload();
    const char *text = _PATHtexts[n];
    const char *kinds = _PATHtable[n].kinds;
    if (size > 0) buffer[0] = '\0';

    // The arguments must be what the template asks for.
    if ((int)strlen(kinds) != nargs) {
        if (!quiet) ERRreport(_PATHerror(), PATH_ERR_ARGUMENTS, n, text);
        return NULL;
    }
    for (int i = 0; i < nargs; i++) {
        if (kinds[i] == 'd') continue;
        if (args[i].kind != FmtArg::STR || args[i].s == NULL) {
            if (!quiet) ERRreport(_PATHerror(), PATH_ERR_ARGUMENTS, n, text);
            return NULL;
        }
        if (kinds[i] == 'N' && !_PATHisComponent(args[i].s)) {
            if (!quiet) ERRreport(_PATHerror(), PATH_ERR_NAME, args[i].s);
            return NULL;
        }
    }

    // Expand the template's own text first; the arguments are filled in after.
    std::string format;
    const char *piece = text;
    for (const char *p = strchr(text, '%'); p != NULL; p = strchr(p, '%')) {
        if (!_PATHexpandPiece(format, piece, (size_t)(p - piece))) goto tooLong;
        {
            const char *q = p + 1;
            while (*q && !strchr("diouxXeEfFgGaAcspn%", *q)) q++;
            if (*q) q++;
            format.append(p, (size_t)(q - p));
            p = piece = q;
        }
    }
    if (!_PATHexpandPiece(format, piece, strlen(piece))) goto tooLong;

    {
        // Filled in once in a buffer on the stack when it fits there (nearly
        // always), else measured and filled on the heap.
        int flags = 0;
        char local[2 * PATH_SIZE];
        std::string heap;
        size_t len = FMTformat(local, sizeof local, format.c_str(), args, nargs, &flags);
        if (flags != 0) {
            if (!quiet) ERRreport(_PATHerror(), PATH_ERR_ARGUMENTS, n, text);
            return NULL;
        }
        char *s = local;
        if (len >= sizeof local) {
            heap.assign(len + 1, '\0');
            FMTformat(heap.data(), len + 1, format.c_str(), args, nargs, &flags);
            s = heap.data();
        }
        // Fold every run of backslashes to one, in place (folding never
        // lengthens); a leading \\ (a UNC path) stays.
        bool unc = nargs > 0 && strncmp(text, "%s", 2) == 0 && args[0].kind == FmtArg::STR &&
                   strncmp(args[0].s, "\\\\", 2) == 0 && args[0].s[2] != '\\';
        const char *r = s;
        char *w = s;
        if (unc) r = w = s + 2;
        for (; *r; r++) {
            if (*r == '\\' && r[1] == '\\') continue;
            *w++ = *r;
        }
        *w = '\0';
        size_t out = (size_t)(w - s);
        if (size == 0 || out > size - 1) {
            if (!quiet) ERRreport(_PATHerror(), PATH_ERR_TOO_LONG, (int)(size ? size - 1 : 0), s);
            return NULL;
        }
        memcpy(buffer, s, out + 1);
        return buffer;
    }

tooLong:
    if (!quiet) ERRreport(_PATHerror(), PATH_ERR_TOO_LONG, (int)(size ? size - 1 : 0), text);
    return NULL;
}

char *_PATHformatArgs(char *buffer, size_t size, int n, const FmtArg *args, int nargs)
{
    return _PATHformat(buffer, size, n, args, nargs, false);
}

template <class... A>
static char *_PATHquiet(bool quiet, char *buffer, int n, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    return _PATHformat(buffer, PATH_SIZE, n, v, (int)sizeof...(A), quiet);
}

// ---- Variables -------------------------------------------------------------

static bool _PATHnameChar(unsigned char c)
{
    return (CHARclasses[c] & (CHAR_UPPER | CHAR_LOWER | CHAR_DIGIT)) != 0;
}

// OSexpandPath into out (size bytes), except that a ~ after the first
// character stays as it is: short names such as PROGRA~1 are not the home
// directory. False when the expansion does not fit.
static bool _PATHexpandSystem(const char *src, char *out, size_t size)
{
    enum { WORK = 1024 };
    char work[WORK + 1];
    std::string all;
    const char *p = src;
    for (;;) {
        const char *tilde = strchr(*p == '~' && p == src ? p + 1 : p, '~');
        std::string piece(p, tilde ? (size_t)(tilde - p) : strlen(p));
        OSexpandPath(piece.c_str(), work, WORK);
        if (strlen(work) >= WORK) return false;
        all += work;
        if (tilde == NULL) break;
        all += '~';
        p = tilde + 1;
    }
    if (all.size() >= size) return false;
    memcpy(out, all.c_str(), all.size() + 1);
    return true;
}

// PATHexpandVariables; with system set, the text around the variables (not
// their values) is also expanded as OSexpandPath does (MAP.TXT values).
static char *_PATHvariables(PathResolverFn resolver, void *context, const char *text, char *output,
                            size_t size, bool system)
{
    if (output == NULL || size == 0) return output;
    size_t out = 0, room = size - 1;
    output[0] = '\0';
    if (text == NULL) return output;
    std::string pending;
    bool first = true; // the pending text begins the output
    auto flush = [&]() {
        if (pending.empty()) return;
        char expanded[PATH_SIZE];
        std::string src = first ? pending : "\x01" + pending; // only a leading ~ is the home directory
        if (_PATHexpandSystem(src.c_str(), expanded, sizeof expanded)) {
            const char *e = first ? expanded : expanded + 1;
            size_t n = strlen(e);
            if (n > room - out) n = room - out;
            memcpy(output + out, e, n);
            out += n;
        }
        pending.clear();
        first = false;
    };
    auto put = [&](char c) {
        if (system) pending += c;
        else output[out++] = c;
    };
    const char *p = text;
    while (*p != '\0' && out < room) {
        if (*p == '\\') {
            if (p[1] == '\0') break;
            put(p[1]);
            p += 2;
            continue;
        }
        if (*p != '$' && *p != '#') {
            put(*p++);
            continue;
        }
        bool hash = *p == '#';
        char name[256];
        size_t nl = 0;
        const char *q = p + 1;
        if (!hash && *q == '(') {
            for (q++; *q != '\0' && *q != ')'; q++)
                if (nl < sizeof name - 1) name[nl++] = *q;
            if (*q == ')') q++;
        } else {
            for (; *q != '\0' && _PATHnameChar((unsigned char)*q); q++)
                if (nl < sizeof name - 1) name[nl++] = *q;
        }
        name[nl] = '\0';
        p = q;
        const char *value = resolver ? resolver(context, name) : NULL;
        if (value == NULL) continue;
        if (system) flush();
        first = false;
        char cut[252];
        size_t vl = strlen(value);
        if (vl > 251) vl = 251;
        memcpy(cut, value, vl);
        cut[vl] = '\0';
        size_t need = vl + (hash ? 2 : 0);
        if (out + need > room) continue;
        if (hash) output[out++] = '(';
        memcpy(output + out, cut, vl);
        out += vl;
        if (hash) output[out++] = ')';
    }
    if (system) flush();
    output[out] = '\0';
    return output;
}

char *PATHexpandVariables(PathResolverFn resolver, void *context, const char *text, char *output,
                          size_t size)
{
    return _PATHvariables(resolver, context, text, output, size, false);
}

const char *PATHresolveVariable(void *context, const char *name)
{
    if (name == NULL) return NULL;
    const PathContext *c = (const PathContext *)context;
    if (c != NULL) {
        if (strcmp(name, "BOOK") == 0) return c->book;
        if (strcmp(name, "BOOKDB") == 0 || strcmp(name, "COLL") == 0) return c->bookDb;
        if (strcmp(name, "DTD") == 0) return c->dtd;
        if (strcmp(name, "DATA") == 0) return c->dataDir;
        if (strcmp(name, "PLATFORM") == 0) return OSplatformName();
        if (strcmp(name, "DS") == 0) return "\\";
    }
    return OSgetenv(name);
}

// ---- MAP.TXT -----------------------------------------------------------------


static bool _PATHspace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n';
}

static const char *_PATHor(const char *s)
{
    return s ? s : "";
}

// The text of a MAP.TXT, read in one block. The last one read is kept while
// its name, size and time stand; one changed in the last seconds is not kept,
// since a second change within the same second would keep its time and size.
enum { PATH_MAP_SETTLED = 2 };
static struct {
    std::string path, text;
    int64_t size = -1, time = -1;
} _pathMap;
static std::string _pathMapFresh;

static const std::string *_PATHmapText(const char *mapPath)
{
    int64_t size;
    int64_t time = OSfileTimeAndSize(mapPath, &size);
    if (_pathMap.size >= 0 && size == _pathMap.size && time == _pathMap.time && _pathMap.path == mapPath)
        return &_pathMap.text;
    FILE *f = OSfopen(mapPath, "rb");
    if (f == NULL) return NULL;
    std::string &text = _pathMapFresh;
    text.clear();
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
    OSfclose(f);
    if (time < 0 || time > OStime() - PATH_MAP_SETTLED || OSfileType(mapPath) != 1) return &text;
    _pathMap.path = mapPath;
    _pathMap.text.swap(text);
    _pathMap.size = size;
    _pathMap.time = time;
    return &_pathMap.text;
}

char *PATHmapLookup(const char *dataDir, const char *bookDb, const char *book, const char *key,
                    char *result)
{
    if (result == NULL || key == NULL || *key == '\0') return NULL;
    char mapPath[PATH_SIZE];
    if (PATHfindMapFile(dataDir, bookDb, book, NULL, mapPath) == NULL) return NULL;
    const std::string *map = _PATHmapText(mapPath);
    if (map == NULL) return NULL;
    int32_t keyLen = (int32_t)strlen(key);
    char line[PATH_SIZE];
    char value[PATH_SIZE];
    bool found = false;
    const char *text = map->data();
    size_t pos = 0, end = map->size();
    while (pos < end) {
        // A line is looked at only where it begins with the key; it is cut to
        // PATH_SIZE-1 characters as a line read into the buffer would be.
        size_t start = pos;
        const char *nl = (const char *)memchr(text + pos, '\n', end - pos);
        size_t lineEnd = nl ? (size_t)(nl - text) : end;
        const char *cr = (const char *)memchr(text + pos, '\r', lineEnd - pos);
        pos = cr ? (size_t)(cr - text) : lineEnd;
        size_t len = pos - start;
        if (pos < end && text[pos++] == '\r' && pos < end && text[pos] == '\n') pos++;
        if (len > PATH_SIZE - 1) len = PATH_SIZE - 1;
        const char *seg = text + start;
        if ((size_t)keyLen > len || seg[0] == '#' || STRmapCompareN(CHARlower, seg, key, keyLen) != 0) continue;
        memcpy(line, seg, len);
        line[len] = '\0';
        // The key is a whole word: a longer word that begins with it is another key.
        const char *v = line + keyLen;
        if (*v != '\0' && !_PATHspace(*v)) continue;
        while (_PATHspace(*v)) v++;
        size_t vl = strlen(v);
        while (vl > 0 && _PATHspace(v[vl - 1])) vl--;
        memcpy(value, v, vl);
        value[vl] = '\0';
        found = true;
        break;
    }
    if (!found) return NULL;
    PathContext context = {NULL, _PATHor(book), _PATHor(bookDb), _PATHor(dataDir)};
    // The values of variables (a data directory such as C:\\PROGRA~1\\DATA) are
    // taken as they are; only the value's own text is expanded.
    _PATHvariables(PATHresolveVariable, &context, value, result, PATH_SIZE, true);
    return result;
}

// ---- Searches ----------------------------------------------------------------

// Tests a candidate; a rejected one is reported when asked.
static bool _PATHaccept(const char *candidate, int type, bool report)
{
    if (candidate == NULL || *candidate == '\0') return false;
    if (OSfileType(candidate) == type) return true;
    if (report) ERRreport(_PATHerror(), PATH_ERR_REJECTED, candidate);
    return false;
}

// Joins dir with name into result and tests it.
static bool _PATHtryJoin(const char *dir, const char *name, char *result, int type, bool report)
{
    if (dir == NULL || name == NULL || *name == '\0') return false;
    if (_PATHquiet(!report, result, PATH_JOIN, dir, name) == NULL) return false;
    return _PATHaccept(result, type, report);
}

char *PATHfind(const char *dataDir, const char *bookDb, const char *book, const char *fileName,
               const char *key, char *result, int type, bool report)
{
    if (result == NULL) return NULL;
    dataDir = _PATHor(dataDir);
    bookDb = _PATHor(bookDb);
    book = _PATHor(book);
    // The file name is expanded once, as it is given; the folders it is then
    // joined to are taken as they are.
    char name[PATH_SIZE] = "";
    if (fileName != NULL && *fileName != '\0' && !_PATHexpandSystem(fileName, name, sizeof name)) {
        if (report) ERRreport(_PATHerror(), PATH_ERR_TOO_LONG, PATH_SIZE - 1, fileName);
        result[0] = '\0';
        return NULL;
    }
    char value[PATH_SIZE] = "";
    if (key != NULL && *key != '\0' && PATHmapLookup(dataDir, bookDb, book, key, value) == NULL) value[0] = '\0';

    if (name[0] != '\0') {
        strcpy(result, name);
        if (_PATHaccept(result, type, report)) return result;
    }
    if (value[0] != '\0' && OSisAbsolute(value)) {
        strcpy(result, value);
        if (_PATHaccept(result, type, report)) return result;
    }

    char dirs[4][PATH_SIZE];
    const char *home = OSgetenv("HOME");
    size_t hl = strlen(_PATHor(home));
    bool haveDir[4] = {hl < PATH_SIZE, false, false, false};
    if (haveDir[0]) strcpy(dirs[0], _PATHor(home));
    haveDir[1] = _PATHquiet(!report, dirs[1], PATH_BOOK, bookDb, book) != NULL;
    haveDir[2] = _PATHquiet(!report, dirs[2], PATH_ENTS, bookDb) != NULL;
    haveDir[3] = _PATHquiet(!report, dirs[3], PATH_ENTS, dataDir) != NULL;
    for (int i = 0; i < 4; i++) {
        if (!haveDir[i]) continue;
        // A quiet search skips a folder it has tried already, and one that is
        // not there (unless a memory folder, which may lie below a folder the
        // disk does not have, is set): nothing below either can be found.
        if (!report) {
            bool tried = false;
            for (int j = 0; j < i && !tried; j++) tried = haveDir[j] && strcmp(dirs[j], dirs[i]) == 0;
            if (tried || (OSfileType(dirs[i]) != 2 && !_OSmemActive())) continue;
        }
        if (_PATHtryJoin(dirs[i], name, result, type, report)) return result;
        if (_PATHtryJoin(dirs[i], value, result, type, report)) return result;
    }
    if (value[0] != '\0') {
        strcpy(result, value);
        if (_PATHaccept(result, type, report)) return result;
    }
    result[0] = '\0';
    return NULL;
}

char *PATHfindFile(const char *dataDir, const char *bookDb, const char *book, const char *fileName,
                   const char *key, char *result, bool report)
{
    return PATHfind(dataDir, bookDb, book, fileName, key, result, 1, report);
}

char *PATHfindMapFile(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                      char *result)
{
    return PATHfind(dataDir, bookDb, book, PATHtemplate(PATH_MAP_TXT, NULL), NULL, result, 1, false);
}

char *PATHfindByPublicId(const char *dataDir, const char *bookDb, const char *book, const char *sysName,
                         const char *publicId, const char *defaultName, char *result)
{
    if (result == NULL) return NULL;
    char dir[PATH_SIZE];
    if (defaultName != NULL && *defaultName != '\0' &&
        _PATHquiet(true, dir, PATH_BOOK, _PATHor(bookDb), _PATHor(book)) != NULL &&
        _PATHtryJoin(dir, defaultName, result, 1, false))
        return result;
    return PATHfind(dataDir, bookDb, book, sysName, publicId, result, 1, false);
}

// The book name followed by an extension, for the default file names.
static void _PATHbookFile(char *out, const char *book, const char *ext)
{
    book = _PATHor(book);
    size_t n = strlen(book);
    if (n > PATH_SIZE - 1 - strlen(ext)) n = PATH_SIZE - 1 - strlen(ext);
    memcpy(out, book, n);
    strcpy(out + n, ext);
}

char *PATHfindDtd(const char *dataDir, const char *bookDb, const char *book, const char *sysId,
                  const char *publicId, const char *unused, char *result)
{
    char dflt[PATH_SIZE];
    _PATHbookFile(dflt, book, ".dtd");
    if (sysId == NULL || *sysId == '\0') sysId = dflt;
    if (publicId == NULL || *publicId == '\0') publicId = "-//QOR/GENERIC DTD//EN";
    return PATHfindByPublicId(dataDir, bookDb, book, sysId, publicId, dflt, result);
}

char *PATHfindCtl(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                  char *result)
{
    char dflt[PATH_SIZE];
    _PATHbookFile(dflt, book, ".ctl");
    return PATHfindByPublicId(dataDir, bookDb, book, dflt, "-//QOR//GENERIC CTL//EN", dflt, result);
}

char *PATHfindQrs(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                  char *result)
{
    char dflt[PATH_SIZE];
    _PATHbookFile(dflt, book, ".qrs");
    return PATHfindByPublicId(dataDir, bookDb, book, dflt, "-//QOR//GENERIC QRS//EN", dflt, result);
}

// The text between the next pair of double quotes from *p into out; false when
// there is no opening quote or no closing one.
static bool _PATHquoted(const char **p, char *out)
{
    const char *open = strchr(*p, '"');
    if (open == NULL) return false;
    const char *close = strchr(open + 1, '"');
    if (close == NULL) return false;
    memcpy(out, open + 1, (size_t)(close - open - 1));
    out[close - open - 1] = '\0';
    *p = close + 1;
    return true;
}

char *PATHfindStyles(const char *dataDir, const char *bookDb, const char *book, const char *unused,
                     char *result, int32_t *how)
{
    int32_t dummy;
    if (how == NULL) how = &dummy;
    *how = 0;
    if (result == NULL) return NULL;
    result[0] = '\0';
    if (_PATHquiet(true, result, PATH_BOOK_STYLES, _PATHor(bookDb), _PATHor(book)) == NULL) return NULL;
    if (OSfileType(result) == 2) {
        *how = 1;
        return result;
    }
    char publicId[PATH_SIZE] = "", systemId[PATH_SIZE] = "";
    if (OSfileType(result) != 1 && strlen(result) + 4 < PATH_SIZE) strcat(result, ".ent");
    if (OSfileType(result) == 1) {
        FILE *f = OSfopen(result, "rb");
        if (f != NULL) {
            char line[PATH_SIZE];
            if (OSreadLineDropRest(f, line, PATH_SIZE) >= 0) {
                const char *p = line;
                if (_PATHquoted(&p, publicId)) _PATHquoted(&p, systemId);
            }
            OSfclose(f);
        }
        *how = 2;
    }
    if (publicId[0] == '\0') {
        strcpy(publicId, "-//QOR//GENERIC STYLES//EN");
        *how = 3;
    }
    char *found = PATHfind(dataDir, bookDb, book, systemId, publicId, result, 2, false);
    *how = found ? 4 : 0;
    return found;
}
