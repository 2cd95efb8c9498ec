// Fuzz target of FONT.MAP: any map gives aliases or none, never a crash or a
// read past a buffer; every alias a map made resolves to a family name of
// bounded length with a weight and slant letter, and fonts are still made.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err.h"
#include "tests/support/filefuzz.h"
#include "winframe/fonts.h"

namespace {

class Host : public PfontHost {
public:
    intptr_t next = 100;
    intptr_t createFont(const PlogFont &) override { return ++next; }
    void deleteFont(intptr_t) override {}
    bool measure(intptr_t h, PtextMetric *m) override
    {
        *m = PtextMetric{};
        m->height = 12;
        return h != 0;
    }
    int32_t textWidth(intptr_t, const char *, int32_t length) override { return 6 * length; }
    int mappingMode() override { return 1; }
    double unitsPerPoint() override { return 1.0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ERRsetCallback(nullptr, nullptr, 0);
    ERRsetLog(nullptr, nullptr);
    static const std::string path = FUZZfile("FONT.MAP");
    std::string text((const char *)data, size);
    if (!FUZZwrite(path, text)) return 0;
    Host host;
    Pfonts fonts(&host, false, nullptr);
    fonts.readFontMap(path.c_str());
    // Aliases the seeds name, and a name taken from the input.
    std::string own;
    for (size_t i = 0; i < size && own.size() < 12; i++)
        if (isalpha(data[i])) own += (char)tolower(data[i]);
    for (const char *name : {"times", "times new roman", "helvetica", "courier", "cmr7", "*", "", own.c_str()}) {
        const char *family = name;
        char weight = 0, slant = 0;
        if (fonts.resolveAlias(&family, &weight, &slant) && (!family || strlen(family) > 255)) abort();
        PfontRequest r = {&fonts, 10, slant ? slant : 'r', weight ? weight : 'm', "ansi", name};
        fonts.getFont(r);
    }
    return 0;
}
