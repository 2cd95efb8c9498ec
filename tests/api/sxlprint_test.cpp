// The printing API in-process on a recording printer: print contexts and
// their stylesheets, the control word, section printing with its cancel, the
// inline types' print functions and the sub-view stylesheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/print/sxlprintint.h"
#include "api/sxl.h"
#include "api/sxlctx.h"
#include "api/sxlview.h"
#include "bookstore/vdoc.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/prnfake.h"
#include "views/prnctx.h"

namespace {

DeviceLog *_log = nullptr;
int _devicesMade = 0;
PrintDevice *_makeDevice()
{
    _devicesMade++;
    return new RecordingDevice(_log);
}

class SxlPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _log = &log;
        _devicesMade = 0;
        _SXLsetPrintDeviceMaker(_makeDevice);
        dir = TESTscratchDir("sxlprint");
        db = TESTjoin(dir, "db");
        ASSERT_GE(OSmakeDirs(db.c_str()), 0);
        ASSERT_TRUE(BOOKTESTwrite(db, "b", "<DOC><S>first</><S>second<FIG></></><S>third</><S>fourth</><S>fifth</>"
                                           "<TAB>cell</><VEC>v</></>"));
        std::string book = TESTjoin(TESTjoin(db, "BOOKS"), "b");
        std::string styles = TESTjoin(book, "STYLES"), figures = TESTjoin(book, "FIGURES");
        ASSERT_GE(OSmakeDirs(styles.c_str()), 0);
        ASSERT_GE(OSmakeDirs(figures.c_str()), 0);
        std::string pixels(20 * 10 * 3, '\x10');
        ASSERT_TRUE(TESTwriteFile(TESTjoin(figures, "pic.ppm"), "P6\n20 10\n255\n" + pixels));
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "print.PV"),
                                  "<sheet>\n<style name=S><break-before>line</break-before></style>\n"
                                  "<style name=FIG><script>qor-raster filename=pic.ppm</script></style>\n"
                                  "<style name=TAB><script>qor-table</script></style>\n"
                                  "<style name=VEC><script>qor-vector filename=x.cgm</script></style>\n</sheet>\n"));
        ASSERT_TRUE(TESTwriteFile(TESTjoin(styles, "TABLE.V"),
                                  "<sheet>\n<style name=TAB><text-before>[table]</text-before></style>\n</sheet>\n"));
        context = SXLNEWCONTEXTSERVER(TESTsourcePath("sample/data").c_str(), TESTjoin(dir, "p").c_str(),
                                      TESTjoin(dir, "q").c_str(), 0);
        ASSERT_NE(nullptr, context);
        book_ = SXLNEWBOOK(context, db.c_str(), "b", nullptr, 0, 0);
        ASSERT_NE(nullptr, book_);
    }
    void TearDown() override
    {
        SXLDESTROYCONTEXT(context);
        _SXLsetPrintDeviceMaker(nullptr);
        SXLPRINTCONTROL(nullptr, 0);
        _log = nullptr;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const std::string &c : log.calls)
            if (c.rfind("text ", 0) == 0) out.push_back(c.substr(c.find(' ', c.find(' ', 5) + 1) + 1));
        return out;
    }
    int images() const
    {
        return (int)std::count_if(log.calls.begin(), log.calls.end(),
                                  [](const std::string &c) { return c.rfind("image", 0) == 0; });
    }
    DeviceLog log;
    std::string dir, db;
    _SXLCONTEXT *context = nullptr;
    _SXLBOOK *book_ = nullptr;
};

TEST_F(SxlPrintTest, PrintContextsNeedTheirStylesheet)
{
    BookTestReports reports;
    EXPECT_EQ(nullptr, SXLNEWPRINTCONTEXT(book_, "nosuch", 0, 0));
    EXPECT_TRUE(reports.has(SXL_ERR_NO_PRINT));
    EXPECT_EQ(SXL_STATUS_NO_SHEET, SXLGETERROR(context));
    _SXLPRINTCONTEXT *plain = SXLNEWPRINTCONTEXT(book_, nullptr, 0, 0); // the default styles
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, SXLPRINTELEMENT(plain, 2, 0));
    SXLDESTROYPRINTCONTEXT(plain);
    EXPECT_EQ(std::vector<std::string>{"first"}, texts()) << "without a stylesheet the default styles print";
    log.calls.clear();
    _SXLPRINTCONTEXT *p = SXLNEWPRINTCONTEXT(book_, "print", 0, 0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, SXLPRINTELEMENT(p, 2, 0));
    SXLDESTROYPRINTCONTEXT(p);
    EXPECT_EQ(std::vector<std::string>{"first"}, texts());
    EXPECT_EQ("endDoc", log.calls.back());
}

// A printer that refuses the document: no print context, error 2259
// reported and the status of a missing printer; the same without a printer.
TEST_F(SxlPrintTest, APrinterThatRefusesLeavesItsErrorAndStatus)
{
    log.startDocAnswer = -1;
    {
        BookTestReports reports;
        EXPECT_EQ(nullptr, SXLNEWPRINTCONTEXT(book_, "print", 0, 0));
        EXPECT_TRUE(reports.has(SXL_ERR_NO_PRINT));
        EXPECT_EQ(SXL_STATUS_NO_PRINTER, SXLGETERROR(context));
    }
    log.startDocAnswer = 1;
    _SXLsetPrintDeviceMaker([]() -> PrintDevice * { return nullptr; }); // no printer at all
    BookTestReports reports;
    EXPECT_EQ(nullptr, SXLNEWPRINTCONTEXT(book_, nullptr, 0, 0));
    EXPECT_TRUE(reports.has(SXL_ERR_NO_PRINT));
    EXPECT_EQ(SXL_STATUS_NO_PRINTER, SXLGETERROR(context));
}

// A raster graphic inside printed text is the file its graphic window
// shows: $VAR expanded, a relative name in the FIGURES folder of the
// element's own book, also inside a virtual document.
TEST_F(SxlPrintTest, RasterGraphicsPrintTheFileTheirWindowShows)
{
    std::string pixels(20 * 10 * 3, '\x10');
    ASSERT_TRUE(BOOKTESTwrite(db, "c", "<DOC><S>sub</><FIG></></>"));
    std::string cdir = TESTjoin(TESTjoin(db, "BOOKS"), "c");
    ASSERT_GE(OSmakeDirs(TESTjoin(cdir, "FIGURES/art").c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(cdir, "FIGURES/pic.ppm"), "P6\n20 10\n255\n" + pixels));
    ASSERT_TRUE(TESTwriteFile(TESTjoin(cdir, "FIGURES/art/var.ppm"), "P6\n20 10\n255\n" + pixels));
    std::string vdir = TESTjoin(TESTjoin(db, "BOOKS"), "v");
    ASSERT_GE(OSmakeDirs(TESTjoin(vdir, "STYLES").c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(vdir, "v.VDD"), "<VDOC>\n<SUBDOC name=b>\n<SUBDOC name=c>\n</VDOC>\n"));
    const char *sheets[] = {"<sheet>\n<style name=FIG><script>qor-raster filename=pic.ppm</script></style>\n</sheet>\n",
                            "<sheet>\n<style name=FIG><script>qor-raster filename=$ART\\var.ppm</script></style>\n"
                            "</sheet>\n"};
    OSsetEnvironment([](const char *name) -> const char * { return !strcmp(name, "ART") ? "art" : nullptr; });
    SXLPRINTCONTROL(nullptr, SXL_CONTROL_RASTER);
    for (const char *sheet : sheets) {
        SCOPED_TRACE(sheet);
        ASSERT_TRUE(TESTwriteFile(TESTjoin(vdir, "STYLES/print.PV"), sheet));
        _SXLBOOK *v = SXLNEWBOOK(context, db.c_str(), "v", nullptr, 0, 0);
        ASSERT_NE(nullptr, v);
        EtBook *subs[2] = {};
        ASSERT_TRUE(VDOClist(v->book, subs, nullptr, nullptr));
        Eid fig = 0;
        ASSERT_TRUE(VDOCtoVirtual(subs[1], 4, v->book, &fig)); // c's FIG
        log.calls.clear();
        BookTestReports reports;
        EXPECT_EQ(0, _SXLprintSections(v, nullptr, fig, "print", 0, _SXLdefaultPrintControl()));
        EXPECT_EQ(1, images()) << "the picture in c's FIGURES folder";
        EXPECT_FALSE(reports.has(2000));
        SXLDESTROYBOOK(v);
    }
    OSsetEnvironment(nullptr);
}

// Graphic files printed through a print context directly: a raster file
// across the page (SXLPRINTGRAPHIC, SXLPRINTGRAPHICIMAGE without the vector
// flag); a file that is no picture or not there prints nothing and fails.
TEST_F(SxlPrintTest, GraphicFilesPrintDirectly)
{
    std::string pic = TESTjoin(TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "b"), "FIGURES"), "pic.ppm");
    std::string bad = TESTjoin(dir, "bad.ppm");
    ASSERT_TRUE(TESTwriteFile(bad, "no picture"));
    _SXLPRINTCONTEXT *p = SXLNEWPRINTCONTEXT(book_, "print", 0, 0);
    ASSERT_NE(nullptr, p);
    BookTestReports reports;
    EXPECT_EQ(0, SXLPRINTGRAPHIC(p, pic.c_str()));
    EXPECT_EQ(1, images());
    EXPECT_EQ(0, SXLPRINTGRAPHICIMAGE(p, pic.c_str(), 0));
    EXPECT_EQ(2, images());
    EXPECT_EQ(-1, SXLPRINTGRAPHIC(p, bad.c_str()));
    EXPECT_EQ(-1, SXLPRINTGRAPHICIMAGE(p, TESTjoin(dir, "none.ppm").c_str(), 0));
    EXPECT_EQ(-1, SXLPRINTGRAPHICIMAGE(p, TESTjoin(dir, "none.cgm").c_str(), 1));
    EXPECT_EQ(2, images());
    EXPECT_EQ(-1, SXLPRINTGRAPHIC(nullptr, pic.c_str()));
    SXLDESTROYPRINTCONTEXT(p);
    EXPECT_EQ("endDoc", log.calls.back());
}

// With annotations asked for (control bit 1, print flag 0x40) a note at a
// printed element prints the text of its file as the element starts.
TEST_F(SxlPrintTest, NotesPrintWithTheirElementWhenAskedFor)
{
    std::string user = OSuserName();
    std::string folder = TESTjoin(TESTjoin(TESTjoin(TESTjoin(dir, "p"), "ANNOTS"), user), "b");
    ASSERT_GE(OSmakeDirs(folder.c_str()), 0);
    ASSERT_TRUE(TESTwriteFile(TESTjoin(folder, "memo.1"), "remember"));
    std::string target = "title=\"memo\" filename=\"memo.1\" owner=\"" + user + "\" genre=\"private\"";
    ASSERT_EQ(0, SXLADDANNOTATION(book_, 2, "memo", 0, "note", "qor-note", target.c_str()));
    EXPECT_EQ(0, _SXLprintSections(book_, nullptr, 2, "print", 0, 0));
    EXPECT_EQ(std::vector<std::string>{"first"}, texts()) << "annotations are not asked for";
    log.calls.clear();
    EXPECT_EQ(0, _SXLprintSections(book_, nullptr, 2, "print", 0, SXL_CONTROL_ANNOTS));
    std::vector<std::string> printed = texts();
    ASSERT_EQ(2u, printed.size());
    EXPECT_EQ("remember", printed[0]);
    EXPECT_EQ("first", printed[1]);
}

TEST_F(SxlPrintTest, TheControlWordDecidesOnRasterPictures)
{
    EXPECT_EQ(0, _SXLprintSections(book_, nullptr, 1, "print", 0, _SXLdefaultPrintControl()));
    EXPECT_EQ(0, images()); // the default word 0 skips them
    log.calls.clear();
    SXLPRINTCONTROL(nullptr, SXL_CONTROL_RASTER | SXL_CONTROL_ANNOTS);
    EXPECT_EQ(0, _SXLprintSections(book_, nullptr, 1, "print", 0, _SXLdefaultPrintControl()));
    EXPECT_EQ(1, images());
}

struct FiveSections {
    int cancelAfter; // cancel once this ordinal printed (0: never)
};

bool _walkFive(void *source, _SXLPRINTCONTEXT *print, SxlSectionCallback callback, void *data)
{
    const Eid sections[] = {2, 4, 7, 9, 11}; // the five S elements
    FiveSections *f = (FiveSections *)source;
    for (int i = 0; i < 5; i++) {
        if (!callback(data, sections[i], i + 1)) return false;
        if (f->cancelAfter == i + 1) _SXLcancelPrint(print);
    }
    return callback(data, 0, 0);
}

TEST_F(SxlPrintTest, CancelLeavesTheLaterSectionsUnprinted)
{
    FiveSections all = {0};
    EXPECT_EQ(0, _SXLprintSectionsFrom(book_, _walkFive, &all, 0, "print", 0));
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third", "fourth", "fifth"}), texts());
    log.calls.clear();
    FiveSections cancelled = {3};
    EXPECT_EQ(-1, _SXLprintSectionsFrom(book_, _walkFive, &cancelled, 0, "print", 0));
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), texts());
}

TEST_F(SxlPrintTest, SectionsNeedATocAndAPrinter)
{
    EXPECT_EQ(-1, SXLPRINTSECTIONS(book_, "print", 0, 0)); // no active view with a TOC pane
    EXPECT_EQ(0, _devicesMade);                          // no job started
    log.startDocAnswer = -1;
    EXPECT_EQ(-1, _SXLprintSections(book_, nullptr, 1, "print", 0, 0));
}

TEST_F(SxlPrintTest, InlineTypesPrintTheirObjects)
{
    BookTestReports reports;
    EXPECT_EQ(0, _SXLprintSections(book_, nullptr, 13, "print", 0, 0)); // TAB
    // As the table starts, it prints in the view stylesheet named by its
    // registration data; then the print stylesheet's layout goes on.
    EXPECT_EQ((std::vector<std::string>{"[table]", "cell", "cell"}), texts());
    EXPECT_FALSE(reports.has(SXL_ERR_NO_PRINT_FN));
    EXPECT_EQ(0, _SXLprintSections(book_, nullptr, 15, "print", 0, 0)); // VEC
    EXPECT_TRUE(reports.has(SXL_ERR_NO_PRINT_FN)); // a vector graphic inline in text cannot print
}

} // namespace
