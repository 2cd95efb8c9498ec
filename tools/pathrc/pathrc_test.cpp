// The generated string table of the path templates holds the same 97 texts
// as the compiled-in table, under ids 2901-2997.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "core/path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifndef _WIN32
// Reads the lines `id, "text"` of the fragment, undoing the escapes.
std::map<int, std::string> readFragment(const char *path)
{
    std::map<int, std::string> strings;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        int id = 0;
        size_t q = line.find('"');
        if (q == std::string::npos || sscanf(line.c_str(), " %d,", &id) != 1) continue;
        std::string text;
        for (size_t i = q + 1; i < line.size() && line[i] != '"'; i++) {
            if (line[i] == '\\' && i + 1 < line.size()) i++;
            text += line[i];
        }
        strings[id] = text;
    }
    return strings;
}
#endif

TEST(PathStringTable, FragmentHoldsTheTemplates)
{
#ifdef _WIN32
    // The resources linked into this program are the generated fragment.
    for (int n = 0; n < PATH_TEMPLATE_COUNT; n++) {
        char buf[256] = "";
        int len = LoadStringA(GetModuleHandleA(nullptr), PATH_STRING_BASE + n, buf, sizeof buf);
        EXPECT_LT(0, len) << n;
        EXPECT_STREQ(PATHtemplate(n, nullptr), buf) << n;
    }
    char none[16];
    EXPECT_EQ(0, LoadStringA(GetModuleHandleA(nullptr), (int)PATH_STRING_BASE + (int)PATH_TEMPLATE_COUNT, none, sizeof none));
#else
    std::map<int, std::string> strings = readFragment(PATHRC_FILE);
    ASSERT_EQ((size_t)PATH_TEMPLATE_COUNT, strings.size());
    for (int n = 0; n < PATH_TEMPLATE_COUNT; n++) {
        ASSERT_EQ(1u, strings.count(PATH_STRING_BASE + n)) << n;
        EXPECT_EQ(PATHtemplate(n, nullptr), strings[PATH_STRING_BASE + n]) << n;
    }
#endif
}

} // namespace
