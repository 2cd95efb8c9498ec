// Linked into every test program: a test that skips fails the program unless
// tests/skips.txt lists it with its reason, so a machine that lost a peer tool
// or a fixture cannot stay green without checking anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testenv.h"

namespace {

struct Allowed {
    std::string build; // "native", "win64" or "any"
    std::string name;  // Suite.Test, or Suite.* for a whole suite
};

std::vector<Allowed> readAllowed()
{
    std::vector<Allowed> out;
    std::ifstream in(TESTsourcePath("tests/skips.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Allowed a;
        std::string reason;
        words >> a.build >> a.name >> reason;
        if (!reason.empty()) out.push_back(a); // an entry without its reason allows nothing
    }
    return out;
}

bool matches(const Allowed &a, const std::string &suite, const std::string &test)
{
    const std::string build = TESTisWin64() ? "win64" : "native";
    if (a.build != "any" && a.build != build) return false;
    if (a.name == suite + ".*") return true;
    return a.name == suite + "." + test;
}

class SkipGuard : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (!info.result()->Skipped()) return;
        static const std::vector<Allowed> allowed = readAllowed();
        for (const Allowed &a : allowed)
            if (matches(a, info.test_suite_name(), info.name())) return;
        std::fprintf(stderr, "%s.%s was skipped and tests/skips.txt does not list it\n", info.test_suite_name(),
                     info.name());
        unlisted++;
    }
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        if (unlisted == 0) return;
        std::fflush(stdout);
        std::fprintf(stderr, "%d test(s) skipped without a listed reason\n", unlisted);
        std::fflush(stderr);
        std::_Exit(1);
    }
    int unlisted = 0;
};

// Registered before main runs, so every program gets the guard without code of its own.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipGuard);
    return true;
}();

} // namespace
