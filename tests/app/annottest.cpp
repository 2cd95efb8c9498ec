// A display context on the language library for the annotation window tests.
#include "tests/app/annottest.h"

#include "tests/support/testenv.h"

Pg *ANNOTTESTcontext(HINSTANCE *lib)
{
    Pg *g = new Pg("svnixtest", "SvnixTest", GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 0);
    *lib = LoadLibraryExA(TESTbinaryPath("resources/sxrENU.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (*lib) g->resourceInstance = *lib;
    return g;
}
