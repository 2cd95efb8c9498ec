// Registration of the built-in function library of the script language: the
// library is installed by its owner through SCRsetBuiltins and registered on
// each evaluator that needs it. Not the functions themselves.

#include "style/scr.h"

static void (*_registrar)(ScriptEval *eval) = nullptr;
static ScriptEval *_registeredOn = nullptr;

void _SCRaddBuiltins(ScriptEval *eval)
{
    if (_registrar && eval) _registrar(eval);
    _registeredOn = _registrar ? eval : nullptr;
}

void SCRsetBuiltins(void (*registrar)(ScriptEval *eval))
{
    _registrar = registrar;
    // An evaluator made before the library was installed gets it now.
    ScriptEval *global = SCRgetEvaluator();
    if (registrar && global && _registeredOn != global) {
        registrar(global);
        _registeredOn = global;
    }
}
