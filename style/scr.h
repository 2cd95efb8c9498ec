// Expression evaluator of the script language: texts with embedded calls
// NAME(arg,...) whose functions come from a registry by upper-cased name. Not
// the built-in function library (handed in through SCRsetBuiltins).
#pragma once

#include <cstdint>

#include "bookstore/et.h"

struct HashTable;
struct ScriptEval;

enum {
    SCR_RESULT_SIZE = 1024,   // result buffer of a function and of an evaluation
    SCR_NAME_MAX = 80,        // names of this length or more cannot be registered
    SCR_MAX_DEPTH = 16        // nested evaluations (a function evaluating text)
};

enum {
    SCR_ERR_NAME = 2352,      // a name too long; an argument collected across a call
    SCR_ERR_DUPLICATE = 2353, // a name registered twice
    SCR_ERR_PAREN = 2354,     // ")" with no open function
    SCR_ERR_DEPTH = 2355,     // evaluations nested more than SCR_MAX_DEPTH deep
    SCR_ERR_QUOTE = 4356,     // the text ends inside a quote
    SCR_ERR_MEMORY = 6500     // no memory for an argument vector
};

// A script function: (result buffer, result size 1,024, argc, argv). argv[0]
// is the upper-cased name, argv[1..argc] the arguments, then NULLs (at least
// four entries). The result is the text left in the buffer.
typedef void (*ScriptFunction)(char *result, int16_t size, int16_t argc, char **argv);
// Called instead of every registered function when installed.
typedef void (*ScriptCallHook)(intptr_t data, const char *name, int16_t argc, char **argv, char *result,
                               int16_t size);

struct ScriptEval {
    HashTable *functions;     // upper-cased name -> ScriptFunction
    unsigned char classes[256]; // bit 1: name characters
    ScriptCallHook hook;
    intptr_t hookData;
    const char *currentName;  // during a call
    int16_t traceLevel;
    int32_t scanPosition;     // index of the last ")" handled, or the length
    char *token;              // SCR_RESULT_SIZE bytes
    int32_t depth;            // evaluations of this evaluator in progress
};

// A new evaluator with no functions; NULL when memory fails.
ScriptEval *SCRnew(void);
// Frees an evaluator; NULL is ignored.
void SCRdestroy(ScriptEval *eval);
// Registers fn under the upper-cased name: 1; 0 for NULL arguments, after 2352
// for a name of 80 characters or more, after 2353 for a name already there.
int SCRaddFunction(ScriptEval *eval, const char *name, ScriptFunction fn);
// The handler of a name (any case), NULL when none.
ScriptFunction SCRfindFunction(ScriptEval *eval, const char *name);
// The program's evaluator, made on first use with the built-ins registered.
ScriptEval *SCRgetEvaluator(void);
// Evaluates text for an element; the value in a static 1,024-byte buffer that
// the next evaluation overwrites. May be called from inside a script function
// (the outer evaluation and its context are kept).
const char *SCRevaluate(EtBook *book, void *index, void *variables, Eid element, const char *text);
const char *SCRevaluateInContext(EtBook *book, EtBook *second, void *index, void *variables, Eid element,
                                 const char *text);
// Installs the call hook in the program's evaluator.
void SCRsetCallHook(ScriptCallHook hook, intptr_t data);
// Sets the evaluation context (second book NULL) until the next evaluation ends.
void SCRsetContext(EtBook *book, void *index, Eid element, void *variables);
// The context of the evaluation in progress; outs may be NULL.
void SCRgetCurrentValues(EtBook **book, void **index, Eid *element, void **variables);

// Evaluates text with an evaluator into out (cut to size - 1); out.
char *_SCRevaluateText(ScriptEval *eval, char *out, int32_t size, const char *text);
void _SCRsetContextValues(EtBook *book, EtBook *second, void *index, Eid element, void *variables);
void _SCRgetContextValues(EtBook **book, EtBook **second, void **index, Eid *element, void **variables);
void _SCRsetTraceLevel(ScriptEval *eval, int16_t level);
// Registers the built-in function library on an evaluator: calls the
// registrar installed with SCRsetBuiltins (nothing when none is installed).
void _SCRaddBuiltins(ScriptEval *eval);
// Installs the function that registers the built-in library (the function
// library sits above this module, so it is handed in rather than linked).
// When the program's evaluator already exists, the registrar runs on it at once.
void SCRsetBuiltins(void (*registrar)(ScriptEval *eval));
