// The SXL context of the window tests: made from Windows with its main
// window created and mapped (book windows show inside the mapped frame).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "api/sxl.h"
#include "api/sxlctx.h"
#include "tests/support/testenv.h"
#include "tests/support/winharness.h"

// The context over the data directory with its two scratch directories
// "p" and "q" in scratch; NULL when it cannot be made. Without a main
// frame when the window could not be made in time.
inline _SXLCONTEXT *APIWINnewContext(const std::string &data, const std::string &scratch)
{
    _SXLCONTEXT *ctx = nullptr;
    TWINmake([&] {
        if (!ctx)
            ctx = SXLNEWCONTEXTFROMWINDOWS(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, data.c_str(),
                                           TESTjoin(scratch, "p").c_str(), TESTjoin(scratch, "q").c_str(), 0);
        if (ctx && !ctx->mainFrame && SXLCREATEMAINWINDOW(ctx, nullptr, nullptr, "", nullptr, 0) == 0)
            SXLMAPMAINWINDOW(ctx);
        return ctx && ctx->mainFrame ? ctx->mainFrame->window() : nullptr;
    });
    return ctx;
}

// A window test's suite: one context made from Windows with its main window
// for all the suite's tests, over the sample data and a scratch folder named
// by the test class's `scratchName`.
template <class T> class ApiWinSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new std::string(TESTscratchDir(T::scratchName));
        if (!ctx) ctx = APIWINnewContext(TESTsourcePath("sample/data"), *dir);
    }
    static void TearDownTestSuite()
    {
        SXLDESTROYCONTEXT(ctx);
        ctx = nullptr;
        delete dir;
        dir = nullptr;
    }
    static inline _SXLCONTEXT *ctx = nullptr;
    static inline std::string *dir = nullptr;
};
