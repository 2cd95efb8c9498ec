// Shared by fuzz targets whose reader takes a set of files: the sound files
// are captured once, and each input is applied to copies of them as patches
// (a byte choosing the file, a 16-bit offset, a length and the bytes; a patch
// of length 0 cuts the file at its offset), then written back in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/testenv.h"

struct FileFuzzSet {
    std::vector<std::string> paths;
    std::vector<std::string> files;

    // Reads the sound contents of every path.
    void capture()
    {
        files.clear();
        for (auto &p : paths) files.push_back(TESTreadFile(p));
    }

    // Writes the sound files with the input's patches; fileMask bit i lets
    // patches reach file i (the others are written sound).
    void apply(const uint8_t *data, size_t size, uint32_t fileMask = 0xFFFFFFFFu) const
    {
        std::vector<std::string> out = files;
        size_t at = 0;
        while (!out.empty() && at + 4 <= size) {
            size_t file = data[at] % out.size();
            size_t offset = (size_t)data[at + 1] << 8 | data[at + 2];
            size_t length = data[at + 3];
            at += 4;
            if (length > size - at) length = size - at;
            if (file < 32 && (fileMask & (1u << file))) {
                std::string &f = out[file];
                if (length == 0) {
                    if (offset < f.size()) f.resize(offset);
                } else {
                    if (f.size() < offset + length) f.resize(offset + length);
                    memcpy(&f[offset], data + at, length);
                }
            }
            at += length;
        }
        for (size_t i = 0; i < out.size(); i++) TESTwriteFile(paths[i], out[i]);
    }
};
