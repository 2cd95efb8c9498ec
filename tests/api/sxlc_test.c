/* A C11 program that uses the SXL interface through its public headers and
 * the import library of sxl.dll, as an embedding C program does:
 *   sxlc_test DATADIR DATABASE SCRATCH
 * It makes a server context on the data directory, opens the book GUIDE of
 * the database, reads its name back, finds it again, sets the print control
 * word, and asks for a print context with a stylesheet the book does not
 * have: refused, with the numbered error at the error callback and the
 * status of SXLGETERROR. Unix paths are given as Wine sees them (drive Z:).
 * Exits 0 when everything held, 1 with the first check that did not. */
#ifdef _WIN32
#include <windows.h> /* the interface's HWND and HINSTANCE agree with the system's */
#endif

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "api/print/sxlprint.h"
#include "api/sxl.h"

enum { PATH_MAX_TEXT = 1024, ERR_NO_PRINT = 2259, STATUS_NO_SHEET = 10 };

static int errorsSeen = 0;
static intptr_t lastError = 0;

static intptr_t errorSeen(_SXLCONTEXT *context, intptr_t data, intptr_t text, intptr_t number, intptr_t c,
                          intptr_t d)
{
    (void)context, (void)data, (void)text, (void)c, (void)d;
    errorsSeen++;
    lastError = number;
    return 0;
}

/* A Unix path as a Windows path of drive Z:. */
static const char *systemPath(const char *path, char *out)
{
    size_t n = strlen(path);
    if (n + 3 > PATH_MAX_TEXT) return NULL;
    out[0] = 0;
    if (path[0] == '/') strcpy(out, "Z:");
    strcat(out, path);
    for (char *p = out; *p; p++)
        if (*p == '/') *p = '\\';
    return out;
}

static int check(int holds, const char *what)
{
    if (!holds) fprintf(stderr, "sxlc_test: %s\n", what);
    return holds;
}

int main(int argc, char **argv)
{
    char data[PATH_MAX_TEXT], database[PATH_MAX_TEXT], scratch[PATH_MAX_TEXT];
    char priv[PATH_MAX_TEXT + 16], pub[PATH_MAX_TEXT + 16];
    if (argc != 4 || !systemPath(argv[1], data) || !systemPath(argv[2], database) ||
        !systemPath(argv[3], scratch)) {
        fprintf(stderr, "usage: sxlc_test DATADIR DATABASE SCRATCH\n");
        return 2;
    }
    snprintf(priv, sizeof priv, "%s\\private", scratch);
    snprintf(pub, sizeof pub, "%s\\public", scratch);
    _SXLCONTEXT *context = SXLNEWCONTEXTSERVER(data, priv, pub, 0);
    if (!check(context != NULL, "no server context")) return 1;
    const char *version = SXLINQVERSION(context);
    int ok = check(version && version[0], "no version text");
    ok = ok && check(SXLSETERRCALLBACK(context, errorSeen, 7) == 0, "the error callback was refused");
    _SXLBOOK *book = ok ? SXLNEWBOOK(context, database, "GUIDE", NULL, 0, 0) : NULL;
    ok = ok && check(book != NULL, "GUIDE does not open (sample books not built)");
    ok = ok && check(strcmp(SXLINQBOOKNAME(book), "GUIDE") == 0, "the book's name is not GUIDE");
    ok = ok && check(SXLGETBOOK(context, database, "GUIDE") == book, "the open book is not found again");
    ok = ok && check(SXLINQCONTEXT(book) == context, "the book's context is another");
    ok = ok && check(SXLPRINTCONTROL(NULL, SXL_CONTROL_RASTER) == 0, "the print control word was refused");
    if (ok) {
        errorsSeen = 0;
        _SXLPRINTCONTEXT *print = SXLNEWPRINTCONTEXT(book, "no-such-sheet", 0, 0);
        ok = check(print == NULL, "a print context without its stylesheet was made");
        ok = ok && check(errorsSeen > 0 && lastError == ERR_NO_PRINT, "error 2259 did not reach the callback");
        ok = ok && check(SXLGETERROR(context) == STATUS_NO_SHEET, "SXLGETERROR does not give the status 10");
        if (print) SXLDESTROYPRINTCONTEXT(print);
    }
    SXLPRINTCONTROL(NULL, 0);
    if (book) SXLDESTROYBOOK(book);
    SXLDESTROYCONTEXT(context);
    if (ok) printf("sxlc_test: the C program used sxl.dll\n");
    return ok ? 0 : 1;
}
