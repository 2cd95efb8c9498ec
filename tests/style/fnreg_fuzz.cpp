// Fuzz target: random scripts evaluated with the whole library over a small
// book, with random element numbers, counts and nesting. Nothing may crash,
// over-read or run away. The file and environment functions run in a
// sandbox: every path a script names is taken to a folder of a few files in
// memory (its name kept, its folders dropped), the environment is a small
// table of its own, and the data directory with its public-identifier map is
// in the same folder.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "bookstore/et.h"
#include "core/err.h"
#include "core/os.h"
#include "style/fnreg.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/filefuzz.h"

static EtBook *_book;
static ScriptEval *_eval;
static std::string _sandbox;
static std::map<std::string, ScriptFunction> _real; // the handlers the sandbox wraps

static const char *_env(const char *name)
{
    static const std::map<std::string, std::string> table = {
        {"HOME", "/home/fuzz"}, {"PATH", "/bin"}, {"LANG", "C"}, {"EMPTY", ""}, {"LONG", std::string(300, 'x')}};
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second.c_str();
}

// The sandbox path of a script's path: its last component, only letters,
// digits, dots and underscores kept.
static std::string _inSandbox(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    std::string name;
    for (const char *p = base; *p && name.size() < 32; p++)
        if (isalnum((unsigned char)*p) || *p == '.' || *p == '_') name += *p;
    if (name.empty() || name == "." || name == "..") name = "none";
    return TESTjoin(_sandbox, name);
}

// Runs a file function with its first argument taken into the sandbox.
template <int Which>
static void _sandboxed(char *result, int16_t size, int16_t argc, char **argv)
{
    static const char *const names[] = {"FCONTENTS", "READFILE", "FILE"};
    char *args[16] = {};
    for (int i = 0; i <= argc && i < 16; i++) args[i] = argv ? argv[i] : nullptr;
    std::string path = _inSandbox(FNarg(argc, argv, 1));
    if (argc >= 1 && argc < 16) args[1] = &path[0];
    _real[names[Which]](result, size, argc, argc < 16 ? args : argv);
}

static void _setUp()
{
    ERRsetCallback(nullptr, nullptr, 0); // no listener: reports are formatted, not emitted
    ERRsetLog(nullptr, nullptr);
    std::string db = FUZZdir("fnregfuzz");
    BOOKTESTwrite(db, "f", "<#ROOT><DOC ID=d><SECT><P n=1>a b</><P>c</></><TABLE><TGROUP><COLSPEC COLNAME=x/>"
                           "<ROW><ENTRY COLNAME=x>e</></></></></></>");
    _book = ETopenBook(db.c_str(), "f", 0);
    _sandbox = FUZZdir("fnregsandbox");
    FUZZwrite(TESTjoin(_sandbox, "a.txt"), "first line\r\nsecond line\r\n");
    FUZZwrite(TESTjoin(_sandbox, "b.bin"), std::string("\x00\x01\xff\r\n\x1a", 6));
    FUZZwrite(TESTjoin(_sandbox, "empty"), "");
    OSmakeDirs(TESTjoin(_sandbox, "sub").c_str());
    OSmakeDirs(TESTjoin(_sandbox, "ENTS").c_str());
    FUZZwrite(TESTjoin(TESTjoin(_sandbox, "ENTS"), "MAP.TXT"), "-//FUZZ//DTD A//EN a.txt\r\n\"x\" b.bin\r\n");
    OSinit(_sandbox.c_str());
    OSsetEnvironment(_env);
    _eval = SCRnew();
    for (const FnEntry *e = FNtable(); e->name; e++) {
        ScriptFunction h = e->handler;
        _real[e->name] = h;
        if (!strcmp(e->name, "FCONTENTS")) h = _sandboxed<0>;
        else if (!strcmp(e->name, "READFILE")) h = _sandboxed<1>;
        else if (!strcmp(e->name, "FILE")) h = _sandboxed<2>;
        SCRaddFunction(_eval, e->name, h);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!_eval) _setUp();
    if (size < 1) return 0;
    std::string text((const char *)data + 1, size - 1);
    _SCRsetContextValues(_book, _book, nullptr, data[0] % 16, nullptr);
    char out[SCR_RESULT_SIZE];
    _SCRevaluateText(_eval, out, sizeof out, text.c_str());
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
    return 0;
}
