// Shared by fuzz targets whose readers take files. FUZZdir gives a folder
// held in memory behind the OS layer (OSsetMemoryFolder), so a reader runs
// unchanged without a system call per file; FUZZwrite and FUZZread reach it
// through the OS layer. FileFuzzSet: the sound files are captured once, and
// each input is applied to copies of them as patches (a byte choosing the
// file, a 16-bit offset, a length and the bytes; a patch of length 0 cuts the
// file at its offset), then written back in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/os.h"
#include "tests/support/testenv.h"

// A new empty folder for a fuzz target's files (made again on each call with
// the same name): in memory where the system allows it, else a scratch
// folder on the disk (the win64 build).
inline std::string FUZZdir(const std::string &name)
{
    static int memory = -1; // unknown, 0 on the disk, 1 in memory
    static std::string root;
    if (memory < 0) {
        root = "/svnix-memory-" + std::to_string((long long)OSprocessId()) + "-" + std::to_string((long long)OStime());
        memory = OSsetMemoryFolder(root.c_str()) ? 1 : 0;
    }
    if (!memory) return TESTscratchDir(name);
    std::string dir = root + "/" + name;
    OsDir *d = OSopenDir(dir.c_str());
    const char *e;
    while ((e = OSreadDir(d, 0))) OSremove((dir + "/" + e).c_str());
    OScloseDir(d);
    OSmakeDirs(dir.c_str());
    return dir;
}

// The clock of OStime, standing still and moved on a minute by each call
// (the first one puts it in place). Readers keep a file's text only once it
// has stood unchanged for some seconds, and a target writes its files for
// each input: ticking between the writes and the reads lets them keep the
// text, and the files of each input carry a time of their own, so nothing
// kept from the last input is taken for this one.
inline void FUZZtick()
{
    static int64_t now = 0;
    if (now == 0) {
        now = OStime();
        OSsetClock([]() -> int64_t { return now; });
    }
    now += 60;
}

// A file of the fuzz target in a folder FUZZdir made once for such files.
inline std::string FUZZfile(const std::string &name)
{
    static const std::string dir = FUZZdir("files");
    return TESTjoin(dir, name);
}

// Appends the paths of every file below a folder, through the OS layer.
inline void FUZZlistFiles(const std::string &dir, std::vector<std::string> *out)
{
    OsDir *d = OSopenDir(dir.c_str());
    const char *e;
    std::vector<std::string> names;
    while ((e = OSreadDir(d, 0))) names.push_back(e);
    OScloseDir(d);
    for (auto &n : names) {
        std::string path = TESTjoin(dir, n);
        if (OSfileType(path.c_str()) == 2) FUZZlistFiles(path, out);
        else out->push_back(path);
    }
}

// Writes bytes to a file through the OS layer; true on success.
inline bool FUZZwrite(const std::string &path, const std::string &bytes)
{
    FILE *f = OSfopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || OSfwrite(f, bytes.data(), bytes.size());
    return OSfclose(f) == 0 && ok;
}

// Reads a whole file through the OS layer; empty when it cannot be read.
inline std::string FUZZread(const std::string &path)
{
    int64_t size = OSfileSize(path.c_str());
    FILE *f = size > 0 && OSfileType(path.c_str()) == 1 ? OSfopen(path.c_str(), "rb") : nullptr;
    if (!f) return std::string();
    std::string bytes((size_t)size, '\0');
    if (!OSfread(f, &bytes[0], bytes.size())) bytes.clear();
    OSfclose(f);
    return bytes;
}

struct FileFuzzSet {
    std::vector<std::string> paths;
    std::vector<std::string> files;

    // Reads the sound contents of every path.
    void capture()
    {
        files.clear();
        for (auto &p : paths) files.push_back(FUZZread(p));
    }

    // Writes the sound files with the input's patches; fileMask bit i lets
    // patches reach file i (the others are written sound).
    void apply(const uint8_t *data, size_t size, uint32_t fileMask = 0xFFFFFFFFu) const
    {
        std::vector<std::string> out = patched(data, size, fileMask);
        for (size_t i = 0; i < out.size(); i++) FUZZwrite(paths[i], out[i]);
    }

    // The sound files with the input's patches, not written.
    std::vector<std::string> patched(const uint8_t *data, size_t size, uint32_t fileMask = 0xFFFFFFFFu) const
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
        return out;
    }
};
