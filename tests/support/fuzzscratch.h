// Scratch files of the fuzz targets that must pass their input through a
// file: in memory (/dev/shm, also under Wine) when it exists, named after the
// build and the working folder so that runs of other trees on the same host
// never share a file.
#pragma once
#include <cstdint>
#include <string>

#include "core/os.h"

inline std::string FUZZscratchPath(const char *name)
{
    char cwd[4096];
    uint32_t h = 2166136261u; // FNV-1a of the working folder
    if (OSgetcwd(cwd, sizeof cwd))
        for (const char *c = cwd; *c; c++) h = (h ^ (uint8_t)*c) * 16777619u;
    std::string tag = std::string(OSplatformName()) + "-" + std::to_string(h) + "-" + name;
    for (const char *dir : {"/dev/shm", "Z:\\dev\\shm"})
        if (OSfileType(dir) == 2) return std::string(dir) + "\\" + tag;
    return tag;
}
