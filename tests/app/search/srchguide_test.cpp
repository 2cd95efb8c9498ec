// Queries typed into a search controller and run on the sample book GUIDE
// through the interface give the hits that tools/bookquery prints for the
// same book and query (native: the sample books are built by the native tree).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/sxl.h"
#include "api/sxlquery.h"
#include "app/search/srchctl.h"
#include "bookstore/hit.h"
#include "tests/bookstore/searchtest.h"
#include "tests/support/testenv.h"

namespace {

struct GuideRun {
    _SXLBOOK *book = nullptr;
    std::vector<std::string> hits; // "element word length" as bookquery prints them
    int calls = 0;
};

int _runOnBook(const char *text, intptr_t data, int action, const char *)
{
    GuideRun *r = (GuideRun *)data;
    r->calls++;
    if (action != SRCH_FIND) return 0;
    _SXLQUERY *q = SXLNEWQUERY(r->book, text, 0);
    r->hits.clear();
    for (auto &h : q ? SEARCHTESThits(q->hits) : std::vector<std::vector<int64_t>>{})
        r->hits.push_back(std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]));
    SXLDESTROYQUERY(q);
    return 0;
}

std::vector<std::string> _bookquery(const std::string &book, const std::string &query)
{
    std::string tool = TESTbinaryPath("tools/bookquery/bookquery");
    std::vector<std::string> lines;
    for (const std::string &s : TESTcommandLines("'" + tool + "' '" + book + "' '" + query + "'"))
        if (s.find(" hits") == std::string::npos) lines.push_back(s);
    return lines;
}

} // namespace

TEST(SrchGuideTest, TypedQueriesGiveTheHitsOfBookquery)
{
    std::string data = TESTbinaryPath("sample/data"), dir = TESTscratchDir("srchguide");
    _SXLCONTEXT *ctx = SXLNEWCONTEXTSERVER(data.c_str(), TESTjoin(dir, "p").c_str(), TESTjoin(dir, "q").c_str(), 0);
    ASSERT_NE(nullptr, ctx);
    GuideRun run;
    run.book = SXLNEWBOOK(ctx, data.c_str(), "GUIDE", nullptr, 0, 0);
    ASSERT_NE(nullptr, run.book) << "the sample book GUIDE is built by the native tree";
    int st = -1;
    SearchCtl ctl(&st, ctx, nullptr, nullptr);
    ASSERT_EQ(0, st);
    ctl.setCallback(_runOnBook, (intptr_t)&run);
    for (const char *q : {"section", "book", "the", "section or book", "reader"}) {
        SCOPED_TRACE(q);
        ctl.run(q, SRCH_FIND, nullptr);
        std::vector<std::string> peer = _bookquery(TESTjoin(TESTjoin(data, "BOOKS"), "GUIDE"), q);
        EXPECT_EQ(peer, run.hits);
    }
    EXPECT_EQ(5, run.calls);
    EXPECT_GT(run.hits.size() + _bookquery(TESTjoin(TESTjoin(data, "BOOKS"), "GUIDE"), "the").size(), 100u);
    SXLDESTROYCONTEXT(ctx);
}
