// What the command-line tools share (see tool.h).
#include "tools/common/tool.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/char.h"
#include "core/err.h"
#include "core/os.h"
#include "core/str.h"

namespace {

// Keeps one process-wide state for a command-line tool and sends its messages to standard error
// under the program's name. TOOLinit comes first: it sets the name, hooks the libraries' reports
// to _TOOLonReport, picks the data directory and then loads the character classes from it. Library
// reports and the tool's own messages share the error count and the progress flag in g_tool, so a
// pending progress line is erased before a report is printed.
const ErrText kBuiltinTexts[] = {
#include "tooltexts.inc"
};

// progressShown is true while an unfinished progress line stands on the terminal; progressTime is
// the OStime value at which it was last written.
struct ToolState {
    const char *program = "tool";
    std::string dataDir;
    int32_t errors = 0;
    bool progressShown = false;
    int64_t progressTime = 0;
};
ToolState g_tool;

void _TOOLprintV(const char *fmt, va_list ap)
{
    // The progress line has no newline, so without this the message would be written onto its end.
    // Flushing stdout next keeps earlier output ahead of the message when both streams go to one
    // place.
    TOOLprogressEnd();
    fflush(stdout);
    fprintf(stderr, "%s: ", g_tool.program);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
}

// Every report of the libraries: one line under the program's name. The text
// comes as "LABEL: TEXT."; without a data directory the label is empty.
void _TOOLonReport(intptr_t, const char *module, const char *text, int number)
{
    if (number >= 4000) g_tool.errors++;
    std::string line = TOOLuserPath(text);
    // With an empty label ": TEXT." becomes "TEXT."; the context test below then looks at what is
    // left. Texts shorter than two characters simply compare unequal.
    if (line.compare(0, 2, ": ") == 0) line.erase(0, 2);
    if (line.compare(0, 2, "  ") == 0) { // a context line of the report before
        TOOLprogressEnd();
        fprintf(stderr, "%s:   %s\n", g_tool.program, line.c_str() + 2);
        return;
    }
    TOOLprogressEnd();
    fflush(stdout);
    fprintf(stderr, "%s: %s\n", g_tool.program, line.c_str());
}

bool _TOOLisDir(const std::string &path) { return !path.empty() && OSfileType(path.c_str()) == 2; }

} // namespace

bool TOOLinit(const char *program, const char *dataDir)
{
    // Only the pointer is kept, so the name must outlive the tool's last message; a string literal
    // does.
    g_tool.program = program;
    ERRsetBuiltinTexts(kBuiltinTexts, (int)(sizeof kBuiltinTexts / sizeof kBuiltinTexts[0]));
    ERRsetCallback(nullptr, _TOOLonReport, 0);
    ERRsetLog(nullptr, nullptr);
    std::string dir;
    if (dataDir) {
        if (!_TOOLisDir(dataDir)) {
            TOOLerror("the data directory %s is not a directory", dataDir);
            return false;
        }
        dir = dataDir;
    } else {
        // A DATA_DIR that is unset or names no directory is passed over without a message, unlike
        // a bad dataDir argument, which fails above.
        char ini[256] = "";
        if (OSiniFile("sorvanix.ini")) OSreadProfile(OSiniFile("sorvanix.ini"), "svnix", "DATA_DIR", "", ini, sizeof ini);
        if (_TOOLisDir(ini)) dir = ini;
#ifdef SVNIX_SAMPLE_DATA
        else if (_TOOLisDir(SVNIX_SAMPLE_DATA)) dir = SVNIX_SAMPLE_DATA;
#endif
    }
    // 127 characters pass and 128 are refused, before dataDir is stored, so a failed first
    // TOOLinit leaves TOOLdataDir at "".
    if (dir.size() > 127) {
        TOOLerror("the data directory %s is too long (at most 127 characters)", dir.c_str());
        return false;
    }
    g_tool.dataDir = dir;
    OSinit(dir.empty() ? nullptr : dir.c_str());
    // The classes of the data directory's locale, as the reader loads them,
    // so compiler, index writer and query agree on words and case.
    CHARinit();
    return true;
}

const char *TOOLdataDir(void) { return g_tool.dataDir.c_str(); }
const char *TOOLprogram(void) { return g_tool.program; }
int32_t TOOLerrorCount(void) { return g_tool.errors; }

void TOOLmessage(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    _TOOLprintV(fmt, ap);
    va_end(ap);
}

void TOOLerror(const char *fmt, ...)
{
    g_tool.errors++;
    va_list ap;
    va_start(ap, fmt);
    _TOOLprintV(fmt, ap);
    va_end(ap);
}

int TOOLusage(const char *text)
{
    fflush(stdout);
    fputs(text, stderr);
    return TOOL_EXIT_USAGE;
}

int TOOLhelp(const char *text)
{
    fputs(text, stdout);
    return TOOL_EXIT_OK;
}

bool TOOLisHelp(const char *arg)
{
    return arg && (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0 || strcmp(arg, "-?") == 0);
}

std::string TOOLuserPath(const std::string &path)
{
    std::string out = path;
#ifndef _WIN32
    for (char &c : out)
        if (c == '\\') c = '/';
#endif
    return out;
}

bool TOOLsplitBookDir(const std::string &path, std::string &database, std::string &book)
{
    std::string dir = path;
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    // "data/BOOKS/GUIDE/" has lost its last slash here; the cut at 10 gives book "GUIDE" and books
    // "data/BOOKS", whose cut at 4 gives "BOOKS" and database "data". On false, book may already
    // be overwritten, but database is untouched.
    size_t a = dir.find_last_of("/\\");
    if (a == std::string::npos) return false;
    book = dir.substr(a + 1);
    std::string books = dir.substr(0, a);
    size_t b = books.find_last_of("/\\");
    std::string booksName = b == std::string::npos ? books : books.substr(b + 1);
    if (book.empty() || STRmapCompare(CHARupper, booksName.c_str(), "BOOKS") != 0) return false;
    // "BOOKS/GUIDE" gives the database "." and "/BOOKS/GUIDE" gives "/", so the result is never
    // empty for a relative or root folder.
    database = b == std::string::npos ? "." : b == 0 ? books.substr(0, 1) : books.substr(0, b);
    return true;
}

void TOOLprogress(const char *fmt, ...)
{
    if (!OSisTerminal(stderr)) return;
    int64_t now = OStime();
    // Calls within the same OStime value are dropped while a line is shown; after TOOLprogressEnd
    // the next call prints at once.
    if (g_tool.progressShown && now == g_tool.progressTime) return;
    g_tool.progressTime = now;
    char line[160];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // The carriage return goes back to the line's start and the escape erases what a longer
    // earlier line left behind.
    fprintf(stderr, "\r%s: %s\033[K", g_tool.program, line);
    fflush(stderr);
    g_tool.progressShown = true;
}

void TOOLprogressEnd(void)
{
    // Reports can call this freely: the flag is set only on a terminal, so a redirected stderr
    // gets no escape codes.
    if (!g_tool.progressShown) return;
    fputs("\r\033[K", stderr);
    fflush(stderr);
    g_tool.progressShown = false;
}
