// Stylesheets evaluated through the program's script evaluator with the
// built-in function library installed, as the reader runs them: a sheet file
// read from disk, a compiled book, and the values STYgetStyle computes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bookstore/et.h"
#include "bookstore/etnav.h"
#include "style/fnreg.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"

namespace {

Eid nth(EtBook *b, const char *name, int n)
{
    for (Eid e = 1; e && e <= b->elementCount; e = ETnextPreorder(b, e))
        if (strcmp(ETgetName(b, e), name) == 0 && --n == 0) return e;
    return 0;
}

// Writes the stylesheet and the book of these tests into a new scratch folder;
// the sheet's path.
std::string prepare(const char *scratch, std::string *dir)
{
    FNinstall();
    *dir = TESTscratchDir(scratch);
    std::string path = TESTjoin(*dir, "book.v");
    EXPECT_TRUE(TESTwriteFile(path, "<sheet levels=3>\n"
                                    "<style name=sect>\n"
                                    "  <font-size>IF(ATTR(big),18,10)</font-size>\n"
                                    "  <text-before>TAG() ATTR(n): </text-before>\n"
                                    "</style>\n"
                                    "<style name=p>\n"
                                    "  <left-indent>IF(ISFIRST(),0,20)</left-indent>\n"
                                    "  <text-after> [TAG(PARENT())]</text-after>\n"
                                    "</style>\n"
                                    "</sheet>\n"));
    EXPECT_TRUE(BOOKTESTwrite(*dir, "b", "<#ROOT><DOC><SECT n=1 big=yes><P>a</><P>b</></><SECT n=2><P>c</></></></>"));
    return path;
}

std::string text(const ComputedStyle *s, int slot)
{
    const char *t = STYstring(s, slot);
    return t ? t : "(null)";
}

TEST(StyBuiltins, SheetValuesCallAttrIfAndTag)
{
    std::string dir, path = prepare("stybuiltin", &dir);
    BookTestReports reports;
    StyleSheet *sheet = STYload(dir.c_str(), path.c_str());
    ASSERT_NE(nullptr, sheet);
    EtBook *book = ETopenBook(dir.c_str(), "b", 0);
    ASSERT_NE(nullptr, book);

    struct {
        const char *name;
        int n;
        int fontSize, leftIndent;
        const char *before, *after;
    } cases[] = {
        {"SECT", 1, 18, 0, "SECT 1: ", "(null)"},
        {"P", 1, 18, 0, "(null)", " [SECT]"},  // the size is inherited from its SECT
        {"P", 2, 18, 20, "(null)", " [SECT]"}, // not the first: indented
        {"SECT", 2, 10, 0, "SECT 2: ", "(null)"},
        {"P", 3, 10, 0, "(null)", " [SECT]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.n));
        Eid e = nth(book, c.name, c.n);
        ASSERT_NE(0u, e);
        ComputedStyle *s = STYgetStyle(sheet, nullptr, book, e);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.fontSize, STYpoints(s, STY_FONT_SIZE));
        EXPECT_EQ(c.leftIndent, STYpoints(s, STY_LEFT_INDENT));
        EXPECT_EQ(c.before, text(s, STY_TEXT_BEFORE));
        EXPECT_EQ(c.after, text(s, STY_TEXT_AFTER));
    }
    EXPECT_TRUE(reports.numbers.empty()) << "reported " << reports.numbers[0];
    ETcloseBook(book);
    STYdestroy(sheet);
}

TEST(StyBuiltins, ExhaustedHeapLoadsNoSheetOrAWholeOne)
{
    std::string dir, path = prepare("stybuiltin_heap", &dir);
    BookTestReports reports;
    auto op = [&](int) {
        StyleSheet *sheet = STYload(dir.c_str(), path.c_str());
        EtBook *book = ETopenBook(dir.c_str(), "b", 0);
        bool ok = false;
        if (sheet && book) {
            ComputedStyle *s = STYgetStyle(sheet, nullptr, book, nth(book, "P", 1));
            ok = s && STYpoints(s, STY_FONT_SIZE) == 18 && text(s, STY_TEXT_AFTER) == " [SECT]";
        }
        ETcloseBook(book);
        STYdestroy(sheet);
        return ok;
    };
    ASSERT_TRUE(op(0)); // tables the program builds once (keyword lists, the evaluator) are made here
    FAULTeachAllocation(op);
}

} // namespace
