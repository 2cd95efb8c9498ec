// tokdump: reads an SGML file with the tokenizer and prints its events in the
// notation of ESIS output (attributes, "(" start, ")" end, "-" data, "?" PI,
// "&" data entity, "C" when no error was reported), raw with -e, or only the
// number of events of each kind with -n (for timing the tokenizer alone).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/attr.h"
#include "core/err.h"
#include "core/os.h"
#include "sgml/tok.h"
#include "tools/common/tool.h"

// Pulls events from the tokenizer one at a time until TOK_END and prints them as ESIS lines, as
// raw events or as counts. Error reports arrive separately through _onError, whose count in
// _errors decides both the final "C" line and the exit status. For ESIS, neighbouring data pieces
// gather in one string, which is written out before the next tag or entity line so that the output
// keeps document order.
static int _errors = 0;
static bool _quiet = false;
static int _ignored[64], _nIgnored = 0; // numbers that do not count as errors

// Counts before looking at _quiet, so -q hides the texts but does not change the result. A text
// starting with two spaces continues the report before it, so it is neither counted nor given the
// program's name. Numbers below 4000 are printed but not counted.
static void _onError(intptr_t, const char *module, const char *text, int number)
{
    bool context = text[0] == ' ' && text[1] == ' ';
    bool ignored = false;
    for (int i = 0; i < _nIgnored; i++) ignored = ignored || _ignored[i] == number;
    if (!context && number >= 4000 && !ignored) _errors++;
    if (_quiet) return;
    std::string line = TOOLuserPath(text);
    if (!context && line.compare(0, 2, ": ") == 0) line.erase(0, 2); // no severity label without texts
    fprintf(stderr, "%s%s\n", context ? "" : "tokdump: ", line.c_str());
}

static const char _usageText[] =
    "usage: tokdump [-e | -n] [-q] [-o option=value]... [-x kind=flag]... [-i number]...\n"
    "               [-s datadir] [-l datadir] file\n"
    "Reads an SGML file with the tokenizer and prints its events in the notation of\n"
    "ESIS output (as onsgmls writes it), with a last line \"C\" when no error was\n"
    "reported.\n"
    "  -e  raw events instead of ESIS: number [keyword] [text] [attributes]\n"
    "  -n  only count the events: one line \"N events\" and a line per event kind\n"
    "  -q  no error texts on the standard error stream\n"
    "  -o  sets a tokenizer option (ESIS defaults: 1=0 4=0 5=0)\n"
    "  -x  sets the expansion flag of an entity kind (ESIS default: NDATA 20=0)\n"
    "  -i  an error number that does not count against the final C\n"
    "  -s  data directory for the entity search (MAP.TXT)\n"
    "  -l  data directory of the error texts (default: DATA_DIR of sorvanix.ini,\n"
    "      else the build tree's sample data directory)\n"
    "Example: tokdump -n /usr/share/doc/man-db/examples/manpage.example.sgml\n"
    "Exit status: 0 no error reported, 1 errors or the file cannot be read,\n"
    "2 a wrong command line.\n";

static void _usage(void) { TOOLusage(_usageText); }

// The names of the event kinds for the counts of -n, by event number.
static const char *const _eventNames[] = {
    "none", "start tags", "end tags", "empty tags", "data", "entity references", "", "", "",
    "errors", "end", "parameter entity declarations", "entity declarations", "element declarations",
    "attribute list declarations", "notation declarations", "ignored", "comment declarations",
    "comments", "comment declaration ends", "marked sections", "marked section ends",
    "document type declarations", "declaration ends", "prolog ends", "processing instructions",
    "processing instruction ends", "application processing instructions",
    "application processing instruction ends", "NDATA entities", "NDATA ends", "SDATA entities",
    "SDATA ends"};
// The size of the name table is also the size of the counters in main, so a new event kind needs
// its name added at the index equal to its number.
enum { _EVENT_KINDS = (int)(sizeof _eventNames / sizeof _eventNames[0]) };

// Escapes data for an ESIS "-" line: RE as \n, a backslash as \\, other
// control characters in octal (\011 for a tab); RS is not data.
static void _escapeData(std::string &out, const char *text)
{
    // The bytes are read as unsigned so that those of 128 and above reach the last branch and pass
    // unchanged; as negative values they would count as control characters. Byte 127 comes out as
    // \177. The text is appended, so earlier pieces in out stay.
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (*p == 13) out += "\\n";
        else if (*p == 10) continue;
        else if (*p == '\\') out += "\\\\";
        else if (*p < 32 || *p == 127) {
            char b[16];
            snprintf(b, sizeof b, "\\%03o", *p);
            out += b;
        } else out += (char)*p;
    }
}

int main(int argc, char **argv)
{
    OSpreinit();
    bool raw = false, countOnly = false;
    const char *file = nullptr, *dataDir = nullptr, *textDir = nullptr;
    // Options and expansion flags are only gathered here, since the tokenizer they apply to is
    // made after the whole command line has been read.
    int options[64][2];
    int nOptions = 0, kinds[64][2], nKinds = 0;
    for (int i = 1; i < argc; i++) {
        if (TOOLisHelp(argv[i])) return TOOLhelp(_usageText);
        if (!strcmp(argv[i], "-e")) raw = true;
        else if (!strcmp(argv[i], "-n")) countOnly = true;
        else if (!strcmp(argv[i], "-q")) _quiet = true;
        else if ((!strcmp(argv[i], "-o") || !strcmp(argv[i], "-x")) && i + 1 < argc) {
            int a = 0, b = 0;
            // "20=0" gives a = 20 and b = 0; text without two numbers around "=" is refused. The
            // limits keep both tables within their 64 rows.
            if (sscanf(argv[i + 1], "%d=%d", &a, &b) != 2 || nOptions >= 64 || nKinds >= 64) {
                _usage();
                return 2;
            }
            if (argv[i][1] == 'o') {
                options[nOptions][0] = a;
                options[nOptions++][1] = b;
            } else {
                kinds[nKinds][0] = a;
                kinds[nKinds++][1] = b;
            }
            i++;
        } else if (!strcmp(argv[i], "-i") && i + 1 < argc && _nIgnored < 64) _ignored[_nIgnored++] = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-s") && i + 1 < argc) dataDir = argv[++i];
        else if (!strcmp(argv[i], "-l") && i + 1 < argc) textDir = argv[++i];
        else if (argv[i][0] == '-' || file) {
            // Reached by an unknown switch, a switch without its value, a 65th -i or a second file
            // name.
            _usage();
            return 2;
        } else file = argv[i];
    }
    if (!file || (raw && countOnly)) {
        _usage();
        return 2;
    }
    // textDir, from -l, serves the error texts; dataDir, from -s, goes only to the tokenizer's
    // entity search further down.
    if (!TOOLinit("tokdump", textDir)) return 1;
    // The tokenizer names no file when the document entity cannot be opened.
    FILE *probe = OSfileType(file) == 1 ? OSfopen(file, "rb") : nullptr;
    if (!probe) {
        TOOLerror("cannot open %s: %s", file, OSfileType(file) == 2 ? "it is a directory" : "no such file");
        return 1;
    }
    OSfclose(probe);
    // Takes the place of the callback that TOOLinit installed, so it must come after that call.
    // From here on library reports count in _errors and no longer in TOOLerrorCount.
    ERRsetCallback(nullptr, _onError, 0);
    ERRsetLog(nullptr, nullptr);
    // The same three sizes are told to the tokenizer and used to allocate b1, b2 and b3 below;
    // they must stay equal, or an event could overrun its buffer.
    const int32_t keywordSize = 4096, textSize = 8192, attrSize = 32768;
    Tokenizer *tok = TOKnew(keywordSize, textSize, attrSize, 0);
    if (!tok) return 3;
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    // These defaults hold for -n as well as for ESIS output; only -e leaves them out.
    if (!raw) {
        TOKsetOption(tok, TOK_OPT_TRIM_LEAD, 0);
        TOKsetOption(tok, TOK_OPT_TRIM_TAIL, 0);
        TOKsetExpand(tok, TOKR_NDATA, 0);
    }
    // Applied after the defaults so that the user's values win: -x 20=1 turns the expansion of
    // NDATA back on. When an option is repeated, the last one is set last.
    for (int i = 0; i < nOptions; i++) TOKsetOption(tok, options[i][0], options[i][1]);
    for (int i = 0; i < nKinds; i++) TOKsetExpand(tok, kinds[i][0], kinds[i][1]);
    if (dataDir) TOKsetSearchContext(tok, dataDir, nullptr, nullptr);
    if (!TOKopenDocument(tok, file)) {
        TOKdestroy(tok);
        return 1;
    }
    char *b1 = (char *)malloc(keywordSize), *b2 = (char *)malloc(textSize), *b3 = (char *)malloc(attrSize);
    // value is as large as the attribute buffer b3, so a single value taken from it has room.
    char name[4096], value[32768];
    std::string data;
    // While inPi is set, data holds the text of a processing instruction, which is kept as it is
    // instead of being escaped.
    bool inPi = false, inSdata = false;
    int32_t offset = 0;
    int64_t counts[_EVENT_KINDS] = {0}, events = 0;
    // Writes the gathered data as one "-" line, or nothing when there is none. Data events "a" and
    // "b" followed by the end tag of P give "-ab" and then ")P".
    auto flush = [&]() {
        if (!data.empty()) printf("-%s\n", data.c_str());
        data.clear();
    };
    for (;;) {
        TokEvent ev = TOKnextEvent(tok, b1, b2, b3, &offset);
        if (countOnly) {
            // The end event is left out of the total here, while -e prints it as its last event
            // line.
            if (ev == TOK_END) break;
            // A number outside the name table still counts in the total, so the total can exceed
            // the sum of the lines per kind.
            if ((int)ev >= 0 && (int)ev < (int)_EVENT_KINDS) counts[ev]++;
            events++;
            continue;
        }
        if (raw) {
            printf("%d [%s] [%s] [%s]\n", (int)ev, b1, b2, b3);
            if (ev == TOK_END) break;
            continue;
        }
        if (ev == TOK_END) break;
        switch (ev) {
        case TOK_START_TAG:
        case TOK_EMPTY_TAG: {
            flush();
            // Pairs are numbered from 1, hence the loop up to and including n. ESIS wants
            // attributes ahead of their element: P with ID x1 prints "AID x1" and then "(P".
            int32_t n = ATTRcount(b3);
            for (int32_t i = 1; i <= n; i++) {
                if (!ATTRgetPair(b3, i, name, value, sizeof value, nullptr)) break;
                std::string v;
                _escapeData(v, value);
                printf("A%s %s\n", name, v.c_str());
            }
            printf("(%s\n", b2);
            // An empty element prints its start and end together, so the output stays balanced
            // without a separate end event.
            if (ev == TOK_EMPTY_TAG) printf(")%s\n", b2);
            break;
        }
        case TOK_END_TAG:
            flush();
            printf(")%s\n", b2);
            break;
        case TOK_DATA:
            if (inPi) data += b2;
            else _escapeData(data, b2);
            break;
        case TOK_SDATA_ENTITY:
            inSdata = true;
            // Added directly, since _escapeData would double the backslash. "a" followed by an
            // SDATA entity with the text [amp] gathers as a\|[amp]\| in one data line.
            data += "\\|";
            break;
        case TOK_SDATA_END:
            inSdata = false;
            data += "\\|";
            break;
        case TOK_ENTITY_REF:
            flush();
            printf("&%s\n", b2);
            break;
        case TOK_PI:
        case TOK_APP_PI:
            // Data from before the instruction must go out first, because the same string now
            // collects the instruction's text.
            flush();
            inPi = true;
            break;
        case TOK_PI_END:
        case TOK_APP_PI_END:
            // Printed even when the text is empty, giving a bare "?". Clearing the string keeps
            // the text out of the next data line.
            printf("?%s\n", data.c_str());
            data.clear();
            inPi = false;
            break;
        // Events without a case do not flush, so data on both sides of one joins into a single
        // line.
        default: break;
        }
    }
    (void)inSdata;
    // Writes data that no later event pushed out; with -e or -n the string is empty and nothing is
    // printed.
    flush();
    if (countOnly) {
        printf("%" PRId64 " events\n", events);
        // Kinds that did not occur get no line.
        for (int k = 0; k < _EVENT_KINDS; k++)
            if (counts[k]) printf("%" PRId64 " %s\n", counts[k], _eventNames[k]);
    }
    // Printed in all three modes, after the last event, when the reports from tokenizing have been
    // counted.
    if (_errors == 0) printf("C\n");
    TOKcloseEntities(tok);
    TOKdestroy(tok);
    free(b1);
    free(b2);
    free(b3);
    return _errors == 0 ? 0 : 1;
}
