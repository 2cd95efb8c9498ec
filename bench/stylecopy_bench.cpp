// Stylesheets of a second view: the sample full-text stylesheet parsed from
// its file against the copy the loader hands a second view of the same book
// (the copy must cost a tenth of the parse or less), and the copy alone.
#include <benchmark/benchmark.h>

#include <string>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "core/hash.h"
#include "core/path.h"
#include "style/sty.h"

namespace {

const std::string kData = std::string(SVNIX_SOURCE_ROOT) + "/sample/data";
const std::string kSheet = kData + "/STYLES/fulltext.V";
const std::string kCollection = std::string(SVNIX_BINARY_ROOT) + "/sample/data/LinuxDoc";

void BM_ParseFulltextSheet(benchmark::State &state)
{
    for (auto _ : state) {
        StyleSheet *sheet = STYload(kData.c_str(), kSheet.c_str());
        if (!sheet) {
            state.SkipWithError("fulltext.V does not load");
            break;
        }
        STYdestroy(sheet);
    }
}
BENCHMARK(BM_ParseFulltextSheet);

void BM_CopyFulltextSheet(benchmark::State &state)
{
    StyleSheet *source = STYload(kData.c_str(), kSheet.c_str());
    for (auto _ : state) STYdestroy(STYcopy(source));
    STYdestroy(source);
}
BENCHMARK(BM_CopyFulltextSheet);

// The loader for a second view: the first view of the book holds the sheet.
void BM_SecondViewSheet(benchmark::State &state)
{
    _SXLCONTEXT *ctx = SXLNEWCONTEXTSERVER(kData.c_str(), "/tmp/svnix-bench-p", "/tmp/svnix-bench-q", 0);
    _SXLBOOK *book = ctx ? SXLNEWBOOK(ctx, kCollection.c_str(), "GUIDE", nullptr, 0, 0) : nullptr;
    const char *tv = PATHtemplate(PATH_STYLE_V, nullptr);
    static _SXLVIEW view;
    view.book = book;
    view.styleSheet = book ? _SXLloadStyleSheet(book, "fulltext", tv, view.styleFile, 0) : nullptr;
    if (!view.styleSheet) state.SkipWithError("the sample book or its stylesheet does not open");
    else HASHput(book->views, "fulltext|1", (intptr_t)&view);
    for (auto _ : state) {
        if (!view.styleSheet) break;
        STYdestroy(_SXLloadStyleSheet(book, "fulltext", tv, nullptr, 0));
    }
    STYdestroy(view.styleSheet);
    view.styleSheet = nullptr;
    SXLDESTROYCONTEXT(ctx);
}
BENCHMARK(BM_SecondViewSheet);

} // namespace

BENCHMARK_MAIN();
