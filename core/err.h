// Numbered error and message system. Reports carry a number whose text comes
// from the locale's ERRORS.TXT (messages from MSGS.TXT), a severity from the
// number, and the name of the reporting module; they go to one program-wide
// callback and a log stream. The texts are data: they are formatted with the
// caller's typed arguments and never executed when they do not fit them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/fmt.h"

struct Err;
// Extra context for a report: may write a NUL-terminated text into buf (size chars).
typedef void (*ErrContextCallback)(Err *err, intptr_t data, int number, char *buf, int size);
// The program-wide report sink: (context value, module name, report text, number).
typedef void (*ErrCallback)(intptr_t context, const char *module, const char *text, int number);

struct Err {
    char *name; // in the handle's own block
    ErrContextCallback contextCallback;
    intptr_t contextData;
};

enum {
    ERR_TEXT_MAX = 255,    // a looked-up text
    ERR_REPORT_MAX = 1023, // a formatted report
    ERR_CONTEXT_MAX = 1021 // a context text
};

// Reports several modules share (arguments in brackets).
enum {
    ERR_TEXT_MISFIT = 6000, // a numbered text does not fit its report's arguments
    ERR_NO_MEMORY = 8000    // out of memory [what was being made]
};

// A new Err holding a copy of the module name; NULL or "" writes a warning and
// gives the empty name. NULL when memory runs out.
Err *ERRnew(const char *module);
void ERRdestroy(Err *err);
void ERRsetContext(Err *err, ErrContextCallback cb, intptr_t data);
// Installs the program-wide callback (NULL: none).
void ERRsetCallback(Err *unused, ErrCallback cb, intptr_t context);
// Makes the stream the log (NULL: no log).
void ERRsetLog(Err *unused, FILE *stream);
// Selects the numbered-text files; NULL selects CONFIG\$LOCALE\ERRORS.TXT
// (MSGS.TXT) of the data directory. Paths of more than 255 characters are refused.
void ERRsetErrorsFile(const char *path);
void ERRsetMessagesFile(const char *path);
// Gives back the numbered-text files kept in memory with the numbers looked
// up in them; the next look-up reads its file again.
void ERRforgetTextFiles(void);

// Compiled-in texts for numbers the errors file does not hold (or when there
// is none): count entries, used until the next call (NULL: none). The table
// is not copied and must outlive its use.
struct ErrText {
    int number;
    const char *text;
};
void ERRsetBuiltinTexts(const ErrText *table, int count);

// Texts of numbers. The out text points into one shared buffer that the next
// lookup overwrites; the out group (may be NULL) is number / 1000 * 1000.
// Fallbacks: the compiled-in error texts, then "Error Number %d" and "Message %d".
const char *ERRerrorText(Err *unused, int number, const char **text, int *group);
const char *ERRmessageText(Err *unused, int number, const char **text, int *group);
// The same lookup in any numbered-text file, with its fallback format (one %d).
const char *ERRfileText(Err *unused, const char *path, const char *fallback, int number, const char **text);

void _ERRreportArgs(Err *err, int number, const FmtArg *args, int nargs);
void _ERRreportFormatArgs(Err *err, int number, const char *fmt, const FmtArg *args, int nargs);
int _ERRformatLengthArgs(const char *fmt, const FmtArg *args, int nargs);
void _ERRprintArgs(bool line, const char *fmt, const FmtArg *args, int nargs);

// Reports the error-text file's text for the number, formatted with the arguments.
template <class... A>
inline void ERRreport(Err *err, int number, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    _ERRreportArgs(err, number, v, (int)sizeof...(A));
}

// Reports a text formatted from the given format; the number sets the severity.
template <class... A>
inline void ERRreportFormat(Err *err, int number, const char *fmt, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    _ERRreportFormatArgs(err, number, fmt, v, (int)sizeof...(A));
}

// The number of characters the formatted text will have.
template <class... A>
inline int ERRformatLength(const char *fmt, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    return _ERRformatLengthArgs(fmt, v, (int)sizeof...(A));
}

// Writes to the standard error stream, bypassing reports (ERRprintLine adds CR LF).
template <class... A>
inline void ERRprint(const char *fmt, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    _ERRprintArgs(false, fmt, v, (int)sizeof...(A));
}
template <class... A>
inline void ERRprintLine(const char *fmt, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    _ERRprintArgs(true, fmt, v, (int)sizeof...(A));
}

// Report numbers come in severity bands of ERR_SEVERITY_BAND; numbers from
// ERR_SEVERITY_FATAL up have the highest severity; the group of a number is
// its thousand (ERR_GROUP_SIZE).
enum { ERR_SEVERITY_BAND = 2000, ERR_SEVERITY_FATAL = 8000, ERR_GROUP_SIZE = 1000 };
// Severity index of a report number: min(n, 8000) / 2000 (0 for negative numbers).
int ERRseverity(int number);
// How many numbered reports of error level (4000 and above) were made so
// far, listened to or not: a caller compares two counts to learn whether an
// operation reported a failure of its own.
int32_t ERRerrorReports(void);
