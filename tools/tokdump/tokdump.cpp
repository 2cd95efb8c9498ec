// tokdump: reads an SGML file with the tokenizer and prints its events in the
// notation of ESIS output (attributes, "(" start, ")" end, "-" data, "?" PI,
// "&" data entity, "C" when no error was reported), or raw with -e.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/attr.h"
#include "core/err.h"
#include "core/os.h"
#include "sgml/tok.h"

static int _errors = 0;
static bool _quiet = false;
static int _ignored[64], _nIgnored = 0; // numbers that do not count as errors

static void _onError(intptr_t, const char *module, const char *text, int number)
{
    bool context = text[0] == ' ' && text[1] == ' ';
    bool ignored = false;
    for (int i = 0; i < _nIgnored; i++) ignored = ignored || _ignored[i] == number;
    if (!context && number >= 4000 && !ignored) _errors++;
    if (!_quiet) fprintf(stderr, "%s%s\n", context ? "" : "tokdump: ", text);
}

static void _usage(void)
{
    fprintf(stderr,
            "usage: tokdump [-e] [-q] [-o option=value]... [-x kind=flag]... [-i number]... [-s datadir] file\n"
            "  -e  raw events instead of ESIS\n"
            "  -q  no error texts on the standard error stream\n"
            "  -o  sets a tokenizer option (ESIS defaults: 1=0 4=0 5=0)\n"
            "  -x  sets the expansion flag of an entity kind (ESIS default: NDATA 20=0)\n"
            "  -i  an error number that does not count against the final C\n"
            "  -s  data directory for the entity search (MAP.TXT)\n");
}

// Escapes data for an ESIS "-" line: RE as \n, a backslash as \\, other
// control characters in octal (\011 for a tab); RS is not data.
static void _escapeData(std::string &out, const char *text)
{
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
    bool raw = false;
    const char *file = nullptr, *dataDir = nullptr;
    int options[64][2];
    int nOptions = 0, kinds[64][2], nKinds = 0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-e")) raw = true;
        else if (!strcmp(argv[i], "-q")) _quiet = true;
        else if ((!strcmp(argv[i], "-o") || !strcmp(argv[i], "-x")) && i + 1 < argc) {
            int a = 0, b = 0;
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
        else if (argv[i][0] == '-' || file) {
            _usage();
            return 2;
        } else file = argv[i];
    }
    if (!file) {
        _usage();
        return 2;
    }
    ERRsetCallback(nullptr, _onError, 0);
    ERRsetLog(nullptr, nullptr);
    const int32_t keywordSize = 4096, textSize = 8192, attrSize = 32768;
    Tokenizer *tok = TOKnew(keywordSize, textSize, attrSize, 0);
    if (!tok) return 3;
    TOKsetOption(tok, TOK_OPT_PATH, 0);
    if (!raw) {
        TOKsetOption(tok, TOK_OPT_TRIM_LEAD, 0);
        TOKsetOption(tok, TOK_OPT_TRIM_TAIL, 0);
        TOKsetExpand(tok, TOKR_NDATA, 0);
    }
    for (int i = 0; i < nOptions; i++) TOKsetOption(tok, options[i][0], options[i][1]);
    for (int i = 0; i < nKinds; i++) TOKsetExpand(tok, kinds[i][0], kinds[i][1]);
    if (dataDir) TOKsetSearchContext(tok, dataDir, nullptr, nullptr);
    if (!TOKopenDocument(tok, file)) {
        TOKdestroy(tok);
        return 1;
    }
    char *b1 = (char *)malloc(keywordSize), *b2 = (char *)malloc(textSize), *b3 = (char *)malloc(attrSize);
    char name[4096], value[32768];
    std::string data;
    bool inPi = false, inSdata = false;
    int32_t offset = 0;
    auto flush = [&]() {
        if (!data.empty()) printf("-%s\n", data.c_str());
        data.clear();
    };
    for (;;) {
        TokEvent ev = TOKnextEvent(tok, b1, b2, b3, &offset);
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
            int32_t n = ATTRcount(b3);
            for (int32_t i = 1; i <= n; i++) {
                if (!ATTRgetPair(b3, i, name, value, sizeof value, nullptr)) break;
                std::string v;
                _escapeData(v, value);
                printf("A%s %s\n", name, v.c_str());
            }
            printf("(%s\n", b2);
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
            flush();
            inPi = true;
            break;
        case TOK_PI_END:
        case TOK_APP_PI_END:
            printf("?%s\n", data.c_str());
            data.clear();
            inPi = false;
            break;
        default: break;
        }
    }
    (void)inSdata;
    flush();
    if (_errors == 0) printf("C\n");
    TOKcloseEntities(tok);
    TOKdestroy(tok);
    free(b1);
    free(b2);
    free(b3);
    return 0;
}
