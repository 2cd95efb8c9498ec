// Built-in script function library: the registration table and the rules every
// handler shares (absent arguments, false values, number reading and writing,
// the library's fixed character classes, argument-count checks, private
// evaluation). Not the evaluator itself (scr.h) nor any family's functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "style/scr.h"

// Report numbers of the library.
enum {
    FN_ERR_UNSERVED = 2350,   // a handler called under a name it does not serve (name)
    FN_ERR_STYLE = 2351,      // FORMAT with an unknown style (style)
    FN_ERR_FILE = 2000,       // a file that cannot be opened (name); unknown unit (text)
    FN_ERR_NOT_NUMBER = 4354, // (argument position, function name)
    FN_ERR_COUNT = 4355,      // (function name, argc, minimum, maximum)
    FN_ERR_SWITCH = 4357,     // SWITCH arguments are not value/result pairs
    FN_ERR_VARIABLES = 6006,  // no variable table could be made (function name)
    FN_ERR_DEPTH = SCR_ERR_DEPTH // private evaluations nested too deep (the bound)
};

enum {
    FN_RESULT_MAX = SCR_RESULT_SIZE - 1, // characters of a result
    FN_EVAL_DEPTH = 8                    // private evaluations inside one another
};

// One entry of the registration table: a name, its handler and the argument
// counts it accepts without report 4355 (minimum -1: not checked).
struct FnEntry {
    const char *name;
    ScriptFunction handler;
    int16_t minArgs;
    int16_t maxArgs;
};

// The registration table (139 names), ended by an entry with a NULL name.
const FnEntry *FNtable(void);
// The table entry of an upper-case name; NULL when it is not a built-in.
const FnEntry *FNlookup(const char *name);
// Registers every name of the table on the evaluator with SCRaddFunction.
void FNaddBuiltins(ScriptEval *eval);
// Installs the library in the evaluator (SCRsetBuiltins(FNaddBuiltins)), so
// the program's evaluator and every later one get it. Called once at start-up.
void FNinstall(void);

// ---- Arguments -----------------------------------------------------------

// Argument i (from 1) or "" when absent (i > argc or a NULL entry).
const char *FNarg(int16_t argc, char **argv, int i);
// True when argument i is present (i <= argc) and not empty.
bool FNhas(int16_t argc, char **argv, int i);
// Checks argc against the range of argv[0] in the table; reports 4355 (name,
// argc, minimum, maximum) when outside. True when inside or not checked.
bool FNcheckCount(int16_t argc, char **argv);
// Report 4354 (position, name) and 2350 (name).
void FNreportNotNumber(int position, const char *name);
void FNreportUnserved(const char *name);

// ---- Shared value rules ------------------------------------------------------

// Every character one of ".0123456789 " (the empty text included); NULL too.
bool FNisNumberLike(const char *text);
// Absent, empty, "FALSE" through CHARupper, or number-like with the value 0.
bool FNisFalse(const char *text);
// The leading number of a text (blanks skipped; sign, digits, point, exponent);
// 0 when there is none. The same digits give the same value in every build.
double FNreadReal(const char *text);
// The leading integer (blanks, sign, digits), held to the 32-bit range.
int32_t FNreadInt(const char *text);
// FNreadInt cut to its low 16 bits as a signed number (70000 gives 4464).
int16_t FNreadShort(const char *text);
// Writes v in the general format with 6 significant digits ("%g"), without
// the C library, into out (size bytes, at least 2); out.
char *FNformatReal(double v, char *out, size_t size);
// Writes v in decimal into out (size bytes); out.
char *FNformatInt(int64_t v, char *out, size_t size);

// Library character classes, fixed and independent of the locale.
bool FNisBlank(int c);   // 9-13, 32
bool FNisLetter(int c);  // A-Z, a-z
bool FNisPunct(int c);   // 33-47, 58-64, 91-96, 123-126

// ---- Results -------------------------------------------------------------

// Copies text into result, cut to size - 1 characters; result.
char *FNset(char *result, int32_t size, const char *text);
// Appends at most n characters of text (n < 0: all) while room is left; true
// when all of them fitted.
bool FNappendN(char *result, int32_t size, const char *text, int32_t n);
bool FNappend(char *result, int32_t size, const char *text);
// "TRUE" or "FALSE".
void FNsetTruth(char *result, int32_t size, bool value);
// The number in decimal / in the general format.
void FNsetInt(char *result, int32_t size, int64_t value);
void FNsetReal(char *result, int32_t size, double value);

// ---- Private evaluation ------------------------------------------------------

// A private evaluator with the library registered; NULL when memory fails or
// private evaluations are already FN_EVAL_DEPTH deep (report FN_ERR_DEPTH with
// the bound; the caller's name is kept for the trace). Each successful FNprivateBegin needs one FNprivateEnd.
ScriptEval *FNprivateBegin(const char *caller);
void FNprivateEnd(ScriptEval *eval);
// Evaluates text into out (size bytes) with a fresh private evaluator; false
// (out empty) when none could be made.
bool FNevaluatePrivate(const char *caller, const char *text, char *out, int32_t size);
