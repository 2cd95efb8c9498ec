// Fuzz target of the button bar's configurations: the master list, the
// default configurations and the button table of the resource library,
// damaged, and an INI file of any text give a configuration or a status,
// never a crash; every button then lies within the bar.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/buttonbar/barcfg.h"
#include "core/os.h"
#include "tests/app/tablefuzz.h"

namespace {

class FuzzEnv : public BarEnv {
public:
    TableFuzz *fuzz = nullptr;
    bool findTable(const char *type, const char *name, PrefSpan *out) override { return fuzz->tables.find(type, name, out); }
    const char *iniPath() override { return fuzz->ini.c_str(); }
    const char *label(uint32_t id) override { return id % 3 ? "Label" : nullptr; }
    bool hasBitmap(const char *name) override { return name[0] && name[0] != 'Z'; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TableFuzz fuzz({"BB_DEF_CONFIGS", "BTN_TABLE", "BB_DEFAULT", "BB_BOOK", "BB_COLLECTION", "BB_GRAPHIC",
                           "BB_CGM", "BB_JOURNAL", "BB_NOTE"});
    fuzz.apply(data, size);
    FuzzEnv env;
    env.fuzz = &fuzz;
    static const char *const configs[] = {"Button Bar Default", "Button Bar Book", "Button Bar Collection",
                                          "Button Bar Graphic", "Button Bar Journal", "button bar note", "Other"};
    for (const char *name : configs) {
        BarConfig cfg;
        int st = BARreadConfig(&cfg, name, &env);
        if (st == 0 && cfg.count <= 0) abort();
        if (cfg.filled < 0 || cfg.filled > BAR_POSITIONS) abort();
        for (int i = 0; i < cfg.count; i++)
            if (cfg.buttons[i].position < 0 || cfg.buttons[i].position >= BAR_POSITIONS || !cfg.buttons[i].label) abort();
        for (int p = -1; p <= cfg.filled; p++) {
            int b = BARbuttonAt(&cfg, p);
            if (b < -1 || b >= cfg.count) abort();
        }
        BARfreeConfig(&cfg);
    }
    // The lookups on a table as damaged as the rest.
    PrefSpan table, master;
    BarTableEntry e;
    if (env.findTable("BTABLE", "BTN_TABLE", &table)) {
        BARlookup(table, "search_execute", &e);
        BARlookup(table, "zzz", &e);
    }
    char tableName[64];
    int count = 0;
    if (env.findTable("BTABLE", "BB_DEF_CONFIGS", &master)) BARfindDefault(master, "Button Bar Book", tableName, &count);
    return 0;
}
