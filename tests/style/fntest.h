// Helpers of the script library tests: calling a built-in by name with
// argument texts, and the case tables every family test walks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style/fnreg.h"
#include "tests/bookstore/booktest.h"

// Calls the built-in `name` as the evaluator does: argv[0] the name, then the
// arguments, then NULLs up to at least four entries; the result text.
inline std::string FNTESTcall(const char *name, const std::vector<std::string> &args)
{
    const FnEntry *e = FNlookup(name);
    if (!e) return "<not registered>";
    std::vector<std::string> copies(args);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(name));
    for (auto &a : copies) argv.push_back(a.data());
    while (argv.size() < 4 || argv.size() < copies.size() + 2) argv.push_back(nullptr);
    char result[SCR_RESULT_SIZE];
    memset(result, 'X', sizeof result);
    result[0] = '\0';
    e->handler(result, SCR_RESULT_SIZE, (int16_t)copies.size(), argv.data());
    // The arguments are never changed in place.
    for (size_t i = 0; i < args.size(); i++) EXPECT_EQ(copies[i], args[i]) << name << " changed argument " << i + 1;
    EXPECT_LT(strlen(result), (size_t)SCR_RESULT_SIZE);
    return result;
}

// Formatted reports (ERRreportFormat) reach the callback with the number 0.
enum { FNTEST_FORMATTED = -1 };

// One case: a call, its expected result, and a report it must make (0: none;
// FNTEST_FORMATTED: a formatted report).
struct FnCase {
    const char *name;
    std::vector<std::string> args;
    std::string expected;
    int report;
};

inline void FNTESTrun(const std::vector<FnCase> &cases)
{
    for (const FnCase &c : cases) {
        BookTestReports reports;
        std::string got = FNTESTcall(c.name, c.args);
        std::string shown = c.name;
        shown += "(";
        for (size_t i = 0; i < c.args.size(); i++) shown += (i ? "," : "") + c.args[i];
        shown += ")";
        EXPECT_EQ(got, c.expected) << shown;
        if (c.report)
            EXPECT_TRUE(reports.has(c.report == FNTEST_FORMATTED ? 0 : c.report))
                << shown << " should report " << c.report;
        else EXPECT_TRUE(reports.numbers.empty()) << shown << " reported " << reports.numbers[0];
    }
}
