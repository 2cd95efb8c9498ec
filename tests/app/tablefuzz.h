// Shared by the fuzz targets of the resource library's tables: the sound
// tables the generator wrote, each input's patches applied to copies of them
// (FileFuzzSet's patch form: a byte choosing the table, a 16-bit offset, a
// length and the bytes), and the rest of the input after a "\n\n" taken as
// the INI file the readers look values up in.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/app/gentables.h"
#include "tests/support/filefuzz.h"

struct TableFuzz {
    GenTables tables;
    std::vector<std::string> names;
    std::vector<std::string> sound;
    std::string ini; // the INI file, in a folder made the Windows directory

    explicit TableFuzz(const std::vector<std::string> &tableNames) : names(tableNames)
    {
        PrefSpan s;
        for (auto &n : names) sound.push_back(tables.find("", n.c_str(), &s) ? std::string((const char *)s.data, s.size) : "");
        std::string dir = FUZZdir("tables");
        OSsetWindowsDir(dir.c_str());
        ini = TESTjoin(dir, "sorvanix.ini");
    }

    // Applies an input: the patched tables in place of the sound ones, and
    // the INI file written (OSiniFile's cache dropped so it is found anew).
    void apply(const uint8_t *data, size_t size)
    {
        const uint8_t *split = nullptr;
        for (size_t i = 0; i + 1 < size; i++)
            if (data[i] == '\n' && data[i + 1] == '\n') {
                split = data + i;
                break;
            }
        size_t patchBytes = split ? (size_t)(split - data) : size;
        FileFuzzSet set;
        set.files = sound;
        std::vector<std::string> out = set.patched(data, patchBytes);
        for (size_t i = 0; i < names.size(); i++) tables.tables[names[i]] = out[i];
        FUZZwrite(ini, split ? std::string((const char *)split + 2, size - patchBytes - 2) : std::string());
    }
};
