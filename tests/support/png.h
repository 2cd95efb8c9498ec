// A small PNG writer for test pictures: 8-bit RGB, stored (uncompressed)
// deflate blocks. Enough for a screenshot that any image tool reads.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height pixels (0x00RRGGBB, top row first) as a PNG file;
// false when the file cannot be written or the size is 0.
bool TESTwritePng(const std::string &path, int width, int height, const uint32_t *pixels);
