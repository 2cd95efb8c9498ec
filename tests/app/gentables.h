// The resource tables of the language library as the generator wrote them,
// served by name to the window logic under test; tests may add their own.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/settings/settings.h"
#include "tests/support/testenv.h"

class GenTables : public PrefResources {
public:
    std::map<std::string, std::string> tables; // name -> bytes; empty: look in the generator's folder
    bool find(const char *, const char *name, PrefSpan *out) override
    {
        auto it = tables.find(name);
        if (it == tables.end()) {
            std::string bytes = TESTreadFile(std::string(SXR_GEN_DIR) + "/tables/" + name + ".bin");
            if (bytes.empty()) return false;
            it = tables.emplace(name, bytes).first;
        }
        out->data = (const uint8_t *)it->second.data();
        out->size = it->second.size();
        return true;
    }
};
