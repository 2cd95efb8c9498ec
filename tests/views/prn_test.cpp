// Printing on a recording device of 300 dpi Letter paper: the job's band,
// lines, images, pages and spooler failures; the print context's page
// breaks, moved elements, headers and footers and inline objects over small
// books and stylesheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/os.h"
#include "core/path.h"
#include "graphics/img.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/fmttest.h"
#include "tests/views/prnfake.h"
#include "views/prnctx.h"
#include "views/prnjob.h"

namespace {

// Keeps the recorded order, so the tests can compare whole sequences. rfind with position 0 can
// match at the start of the string alone, so "page" picks page starts and leaves out "endPage".
std::vector<std::string> _only(const DeviceLog &log, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &c : log.calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

TEST(PrnDevice, DeviceValuesNeedThreeFields)
{
    // Each row gives a device value, the expected answer and the three strings expected in the
    // buffers. A value with too few fields still delivers what it has: "a,b" answers false but
    // fills device and driver and leaves port empty.
    struct {
        const char *value;
        bool ok;
        const char *device, *driver, *port;
    } rows[] = {
        {"PDF,wineps.drv,CUPS:PDF", true, "PDF", "wineps.drv", "CUPS:PDF"},
        {",,a,,b,,c,d", true, "a", "b", "c"}, // runs of commas are one separator
        {"a,b", false, "a", "b", ""},
        {",,,", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const auto &r : rows) {
        // The buffers are fresh and uninitialised for each row, so the string comparisons also
        // check that every buffer is terminated when the split answers false. One size is passed
        // for all three, so they must be equally large.
        char device[16], driver[16], port[16];
        EXPECT_EQ(r.ok, PRNsplitDevice(r.value, device, driver, port, sizeof device)) << r.value;
        EXPECT_STREQ(r.device, device);
        EXPECT_STREQ(r.driver, driver);
        EXPECT_STREQ(r.port, port);
    }
    // The size counts the terminating zero: in 4 bytes "longname" is cut to "lon". A cut field is
    // still a field, so the answer stays true.
    char cut[4], b[4], c[4];
    EXPECT_TRUE(PRNsplitDevice("longname,x,y", cut, b, c, sizeof cut));
    EXPECT_STREQ("lon", cut);
#ifndef _WIN32
    EXPECT_EQ(nullptr, PRNnew()); // no printer without a window system
#endif
}

// Gives each test a fresh job on a recording device. The device holds a bare pointer to log, and
// destroying the job can still add entries; TearDown runs before the fixture's members go, so log
// is still there.
struct JobTest : ::testing::Test {
    DeviceLog log;
    PrintJob *job = nullptr;
    std::vector<int32_t> pages; // numbers the page callback saw
    void SetUp() override
    {
        job = PRNnewOnDevice(new RecordingDevice(&log));
        ASSERT_NE(nullptr, job);
        PRNsetPageCallback(job, &JobTest::_page, this);
    }
    void TearDown() override
    {
        // A test that destroys the job itself must set job to null, or it would be destroyed a
        // second time here.
        if (job) PRNdestroy(job);
    }
    // The job passes the fixture back through data. The number goes both into pages, for the
    // numbering alone, and into log.calls, where its order against endPage and endDoc can be
    // checked. The test's own hook runs last, so what it draws is logged after the callback entry.
    static void _page(PrintJob *j, void *data, int32_t number)
    {
        JobTest *t = (JobTest *)data;
        t->pages.push_back(number);
        t->log.calls.push_back("callback " + std::to_string(number));
        if (t->inCallback) t->inCallback(j);
    }
    // A plain function pointer: a test can assign a lambda without captures, and whatever the
    // lambda needs must come from the job it is given.
    void (*inCallback)(PrintJob *) = nullptr;
};

// All values are in points. The device reports 2550 x 3300 pixels at 300 dpi, and 2550 * 72 / 300
// = 612, 3300 * 72 / 300 = 792. The band leaves 40 points at the left and right and 72 at the top
// and bottom; the header at 24 and the footer at 744 lie outside it.
TEST_F(JobTest, LetterPaperAndItsBand)
{
    EXPECT_EQ(612, job->pageWidth);
    EXPECT_EQ(792, job->pageHeight);
    EXPECT_EQ(40, PRNbandLeft(job));
    EXPECT_EQ(572, PRNbandRight(job));
    EXPECT_EQ(72, PRNbandTop(job));
    EXPECT_EQ(720, PRNbandBottom(job));
    int32_t header, footer;
    PRNheaderFooterY(job, &header, &footer);
    EXPECT_EQ(24, header);
    EXPECT_EQ(744, footer);
}

TEST_F(JobTest, TextKeepsToTheBandExceptInThePageCallback)
{
    ASSERT_TRUE(PRNstartDoc(job));
    // One point outside and one exactly on each edge: 72 and 720 are kept, 71 and 721 are dropped,
    // so both edges belong to the band.
    for (int32_t y : {71, 72, 720, 721}) PRNdrawText(job, "x", 1, 100, y);
    EXPECT_EQ((std::vector<std::string>{"text 100 72 x", "text 100 720 x"}), _only(log, "text"));
    // The page callback draws headers and footers, so the band must not apply while it runs; y =
    // 24 would be dropped in an ordinary call. PRNnewPage triggers the callback for the page it
    // ends.
    inCallback = [](PrintJob *j) { PRNdrawText(j, "h", 1, 100, 24); };
    PRNnewPage(job);
    EXPECT_EQ("text 100 24 h", _only(log, "text").back());
}

TEST_F(JobTest, LinesKeepToTheBand)
{
    // Vertical lines are clipped to 72..720 and vanish when nothing is left between the edges. A
    // slanted line is not clipped, because moving one end to the edge would change its slope.
    PRNdrawLine(job, 50, 700, 50, 800);  // vertical: cut at the bottom edge
    PRNdrawLine(job, 60, 10, 60, 100);   // vertical: starts at the top edge
    PRNdrawLine(job, 70, 730, 70, 800);  // both below
    PRNdrawLine(job, 80, 700, 90, 730);  // slanted with an end outside: dropped
    PRNdrawLine(job, 80, 100, 200, 100); // horizontal inside
    EXPECT_EQ((std::vector<std::string>{"line 50 700 50 720", "line 60 72 60 100", "line 80 100 200 100"}),
              _only(log, "line"));
    log.calls.clear();
    // The capability is read at each drawing call, so clearing it on the live job is enough to
    // suppress a line that was drawn just before.
    job->caps.canDrawLines = false;
    PRNdrawLine(job, 80, 100, 200, 100);
    EXPECT_TRUE(_only(log, "line").empty());
}

TEST_F(JobTest, ImagesScaleMoveToANewPageAndShrink)
{
    ImageBuffer *image = nullptr; // the device records only the rectangle
    struct {
        // y is where the picture's space begins, max the width limit (0 for none), w and h the
        // size asked for. The result is the y below the picture: its printed height plus 18 points
        // above and 18 below.
        int32_t y, max, w, h;
        int32_t result;
        const char *rect; // the recorded image rectangle
        bool newPage;
    } rows[] = {
        {100, 150, 300, 200, 100 + 100 + 36, "image 231 118 150 100", false}, // narrowed, proportions kept
        {500, 0, 100, 200, 72 + 200 + 36, "image 256 90 100 200", true},      // moves to a new page
        {300, 0, 100, 400, 300 + 383 + 36, "image 258 318 95 383", false},    // shrinks in place
        {40, 0, 100, 100, 72, nullptr, false},                               // above the band: nothing
    };
    for (const auto &r : rows) {
        log.calls.clear();
        EXPECT_EQ(r.result, PRNdrawImage(job, r.y, r.max, image, r.w, r.h)) << r.y;
        std::vector<std::string> images = _only(log, "image");
        if (r.rect) {
            ASSERT_EQ(1u, images.size()) << r.y;
            EXPECT_EQ(r.rect, images[0]);
        } else {
            EXPECT_TRUE(images.empty());
        }
        // The log is emptied for every row, so an endPage entry can come from this picture alone.
        EXPECT_EQ(r.newPage, !_only(log, "endPage").empty()) << r.y;
    }
    // Without bitmap support the answer is 0 and not a y position, so a caller can tell it from a
    // picture that was placed.
    job->caps.canBitBlt = false;
    log.calls.clear();
    EXPECT_EQ(0, PRNdrawImage(job, 100, 0, image, 10, 10));
    EXPECT_TRUE(_only(log, "image").empty());
}

// The callback runs when a page ends, not when it starts. PRNnewPage ends page 1, PRNnewSheet ends
// page 2 and restarts the count, the next PRNnewPage ends the new page 1, and PRNdestroy ends the
// new page 2. That gives 1, 2, 1, 2.
TEST_F(JobTest, PageNumbersRestartOnANewSheetAndTheLastPageGetsItsCallback)
{
    ASSERT_TRUE(PRNstartDoc(job));
    PRNdrawText(job, "a", 1, 100, 100); // starts page 1
    PRNnewPage(job);
    PRNnewSheet(job);
    PRNnewPage(job);
    // Destroyed here and not in TearDown, so that the closing calls are in the log when the test
    // reads it.
    EXPECT_TRUE(PRNdestroy(job));
    job = nullptr;
    EXPECT_EQ((std::vector<int32_t>{1, 2, 1, 2}), pages);
    // The last page: its callback, then the page's end, then the document's.
    std::vector<std::string> tail(log.calls.end() - 3, log.calls.end());
    EXPECT_EQ((std::vector<std::string>{"callback 2", "endPage", "endDoc"}), tail);
    EXPECT_EQ("startDoc Sorvanix", log.calls[0]);
}

TEST(PrnJob, SpoolerFailuresEndTheJobAndAreReported)
{
    // Zero counts as a failure just like the negative answers. After it the log holds nothing but
    // the startDoc call: no page, no text and no endDoc.
    for (int answer : {-1, 0, -3}) {
        DeviceLog log;
        log.startDocAnswer = answer;
        BookTestReports reports;
        PrintJob *job = PRNnewOnDevice(new RecordingDevice(&log));
        EXPECT_FALSE(PRNstartDoc(job)) << answer;
        EXPECT_TRUE(reports.has(PRN_ERR_FAILED));
        PRNdrawText(job, "x", 1, 100, 100); // nothing more reaches the printer
        EXPECT_FALSE(PRNdestroy(job));
        EXPECT_EQ((std::vector<std::string>{"startDoc Sorvanix"}), log.calls) << answer;
    }
    DeviceLog log;
    // Here the document starts well and the failure comes at the first page end. The failure is
    // remembered, so the later PRNdestroy answers false and does not send endDoc.
    log.endPageAnswer = -1;
    BookTestReports reports;
    PrintJob *job = PRNnewOnDevice(new RecordingDevice(&log));
    ASSERT_TRUE(PRNstartDoc(job));
    PRNdrawText(job, "x", 1, 100, 100);
    PRNnewPage(job);
    EXPECT_FALSE(PRNdestroy(job)); // a failed page is no printed job
    EXPECT_TRUE(reports.has(PRN_ERR_FAILED));
    EXPECT_EQ(0, std::count(log.calls.begin(), log.calls.end(), std::string("endDoc")));
}

// ---- The print context ------------------------------------------------------

struct Printed {
    DeviceLog log;
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        // An entry reads "text X Y string". The search from index 5, where X begins, finds the
        // space after X, the next search the one after Y, and the rest is the string. In "text 100
        // 72 a b" these are indexes 8 and 11, so "a b" comes out with its own space intact.
        for (const std::string &c : _only(log, "text ")) out.push_back(c.substr(c.find(' ', c.find(' ', 5) + 1) + 1));
        return out;
    }
    // The page (from 1) of each text call.
    std::map<std::string, std::vector<int>> pagesOf() const
    {
        std::map<std::string, std::vector<int>> out;
        int page = 0;
        for (const std::string &c : log.calls) {
            // The comparison is with the whole entry, so "endPage" is not counted. Text logged
            // before the first page start would get page 0, and a string drawn several times gets
            // one number for each drawing.
            if (c == "page") page++;
            if (c.rfind("text ", 0) == 0) out[c.substr(c.find(' ', c.find(' ', 5) + 1) + 1)].push_back(page);
        }
        return out;
    }
};

// Prints the whole book of the fixture onto the recording device.
void _printBook(FmtFixture &f, Printed &out)
{
    // The context is local to this helper and is destroyed on return, before the caller reads out.
    // The function returns void because ASSERT_TRUE needs that; a failed one leaves this helper,
    // not the test that called it.
    PrintContext context(new RecordingDevice(&out.log));
    ASSERT_TRUE(context.setBook(f.bk, f.sty));
    ASSERT_TRUE(context.startDocument());
    context.printElement(1);
    EXPECT_TRUE(context.finish());
}

TEST(PrnContext, WithoutAPrinterNothingStarts)
{
    // The cast gives the null pointer the device type, so the constructor that takes a device is
    // chosen. The calls below must cope with a null job and answer false, with the page measures
    // left at 0.
    PrintContext context((PrintDevice *)nullptr);
    EXPECT_EQ(nullptr, context.job);
    EXPECT_FALSE(context.startDocument());
    EXPECT_EQ(0, context.pageTop);
    EXPECT_EQ(0, context.penY);
    EXPECT_FALSE(context.printText(0, nullptr, "x"));
    EXPECT_FALSE(context.printGraphic("x.ppm", nullptr, 4));
}

TEST(PrnContext, AnElementPastTheBottomContinuesOnTheNextPageOnce)
{
    // Forty-line paragraphs at 12 points: each page takes 54 lines.
    std::string outline = "<DOC>";
    for (int p = 0; p < 4; p++) {
        outline += "<P>";
        for (int l = 0; l < 40; l++) outline += "p" + std::to_string(p) + "l" + std::to_string(l) + "\n";
        outline += "</>";
    }
    // The 160 lines fill the pages as 54 + 54 + 52, with 648 points of band / 12 = 54 lines a
    // page. The page edges fall inside the second and the third paragraph, so both must be split
    // and continued.
    outline += "</>";
    FmtFixture f("prnmove");
    ASSERT_TRUE(f.book(outline));
    ASSERT_TRUE(f.sheet("<style name=P><justification>verbatim</justification><line-spacing>12</line-spacing>"
                        "<break-before>line</break-before></style>"));
    Printed out;
    {
        PrintContext context(new RecordingDevice(&out.log));
        std::vector<Eid> started;
        // The callback is a plain function, so the vector travels through the data pointer and
        // must live as long as the context may report elements.
        context.setProgressCallback([](void *d, Eid e) { ((std::vector<Eid> *)d)->push_back(e); }, &started);
        ASSERT_TRUE(context.setBook(f.bk, f.sty));
        ASSERT_TRUE(context.startDocument());
        EXPECT_TRUE(context.printElement(1));
        EXPECT_FALSE(started.empty());
        EXPECT_TRUE(context.finish());
    }
    // Every line once, in order, and the 160 lines on three pages.
    std::vector<std::string> texts = out.texts();
    // Must be fatal: the loop below indexes texts up to 159. A line repeated or lost at a page
    // edge shows up here as a wrong count.
    ASSERT_EQ(160u, texts.size());
    for (int p = 0, i = 0; p < 4; p++)
        for (int l = 0; l < 40; l++, i++) ASSERT_EQ("p" + std::to_string(p) + "l" + std::to_string(l), texts[i]);
    EXPECT_EQ(3, std::count(out.log.calls.begin(), out.log.calls.end(), std::string("page")));
    auto pages = out.pagesOf();
    EXPECT_EQ(std::vector<int>{1}, pages["p0l0"]);
    EXPECT_EQ(std::vector<int>{2}, pages["p1l39"]);
    EXPECT_EQ(std::vector<int>{3}, pages["p3l39"]);
}

TEST(PrnContext, HeadersAndFootersNumberThePagesAndTakeTheRootsLook)
{
    FmtFixture f("prnheader");
    ASSERT_TRUE(f.book("<DOC><CH><T>One</><P>a</></><CH><T>Two</><P>b</></></>"));
    // &#17; prints as the number of the page. The two header styles differ in text and in size, so
    // the test can tell which element supplied which: the text comes from P, the size 8 from DOC.
    ASSERT_TRUE(f.sheet("<style name=CH><break-before>page</break-before></style>"
                        "<style name=T><break-before>line</break-before></style>"
                        "<style name=P><break-before>line</break-before></style>"
                        "<style name='DOC,#HEADER'><text-before>Book page &#17;</text-before>"
                        "<font-size>8</font-size></style>"
                        "<style name='P,#HEADER'><text-before>Chapter page &#17;</text-before>"
                        "<font-size>20</font-size></style>"
                        "<style name='P,#FOOTER'><text-before>- &#17; -</text-before></style>"));
    Printed out;
    _printBook(f, out);
    std::vector<std::string> texts = out.texts();
    auto has = [&](const std::string &t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    // The first CH also asks for a page break, yet its paragraph is on page 1, so a break at the
    // very start of the document adds no empty page.
    EXPECT_TRUE(has("Chapter page 1")) << ::testing::PrintToString(out.log.calls);
    // The text of the last element started, in the root's look.
    EXPECT_EQ(8, out.log.pointsOf["Chapter page 1"]);
    EXPECT_TRUE(has("- 1 -"));
    EXPECT_TRUE(has("Chapter page 2"));
}

TEST(PrnContext, InlineFilesStayInTheBooksFigureFolder)
{
    FmtFixture f("prninline");
    ASSERT_TRUE(f.book("<DOC><P>x</></>"));
    ASSERT_TRUE(f.sheet(""));
    DeviceLog log;
    PrintContext context(new RecordingDevice(&log));
    ASSERT_TRUE(context.setBook(f.bk, f.sty));
    char path[PATH_SIZE];
    BookTestReports reports;
    // Three ways out of the figure folder: a network share, a path that starts by climbing, and
    // one that goes down one folder and then up two. Each must be refused and reported, hence the
    // count of 3.
    EXPECT_FALSE(context.inlineFileName(path, "filename='\\\\host\\share\\x.ppm'", 2));
    EXPECT_FALSE(context.inlineFileName(path, "filename='..\\..\\x.ppm'", 2));
    EXPECT_FALSE(context.inlineFileName(path, "filename='figs/../../x.ppm'", 2));
    EXPECT_EQ(3, std::count(reports.numbers.begin(), reports.numbers.end(), (int)PRNCTX_ERR_FILE));
    // Arguments without a filename are refused as well. This stands after the count, so the count
    // covers the three refused paths alone.
    EXPECT_FALSE(context.inlineFileName(path, "title=x", 2));
    ASSERT_TRUE(context.inlineFileName(path, "filename=pic.ppm", 2));
    EXPECT_NE(std::string::npos, std::string(path).find("pic.ppm"));
    EXPECT_NE(std::string::npos, std::string(path).find("b")); // the book's figure folder
#ifdef _WIN32
    const char *absolute = "C:\\pics\\x.ppm";
#else
    const char *absolute = "/pics/x.ppm";
#endif
    // An absolute path in the stylesheet is taken unchanged, without the figure folder in front;
    // the test spells it in the form of the platform.
    ASSERT_TRUE(context.inlineFileName(path, (std::string("filename='") + absolute + "'").c_str(), 2));
    EXPECT_STREQ(absolute, path);
}

TEST(PrnContext, RasterPicturesPrintCentredAndOnlyWhenAsked)
{
    FmtFixture f("prnraster");
    std::string ppm = TESTjoin(f.dir, "pic.ppm");
    // Three bytes for each of the 60 x 40 pixels, as the P6 header written below promises.
    std::string pixels(60 * 40 * 3, '\x80');
    ASSERT_TRUE(TESTwriteFile(ppm, "P6\n60 40\n255\n" + pixels));
    ASSERT_TRUE(f.book("<DOC><P>before</><FIG></><P>after</></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"
                        "<style name=FIG><inline>raster filename='" + ppm + "'</inline>"
                        "<break-before>line</break-before></style>"));
    for (bool raster : {true, false}) {
        DeviceLog log;
        {
            PrintContext context(new RecordingDevice(&log));
            // The setting governs pictures met while an element is laid out. The direct
            // printGraphic call below prints in both rounds, so the log holds two images with the
            // setting on and one with it off.
            context.setPrintRaster(raster);
            ASSERT_TRUE(context.setBook(f.bk, f.sty));
            ASSERT_TRUE(context.startDocument());
            context.printElement(1);
            EXPECT_TRUE(context.printGraphic(ppm.c_str(), nullptr, PRNCTX_GRAPHIC_RASTER));
            EXPECT_FALSE(context.printGraphic(ppm.c_str(), nullptr, 4));
        }
        std::vector<std::string> images = _only(log, "image");
        // The inline one (when asked) and the stand-alone one, both centred.
        ASSERT_EQ(raster ? 2u : 1u, images.size());
        for (const std::string &i : images) EXPECT_EQ(0u, i.find("image 276 ")) << i; // (612 - 60) / 2
        EXPECT_EQ(2u, _only(log, "text").size());
    }
}

} // namespace

namespace {

TEST(PrnContext, AVeryLongElementPrintsEveryLineOnceOverItsPages)
{
    // One verbatim element of 300 pages: every page re-enters the layout of
    // the element from one page higher.
    const int pages = 300, perPage = 54;
    std::string text;
    for (int l = 0; l < pages * perPage; l++) text += "l" + std::to_string(l) + "\n";
    FmtFixture f("prnlong");
    ASSERT_TRUE(f.book("<DOC><V>" + text + "</></>"));
    ASSERT_TRUE(f.sheet("<style name=V><justification>verbatim</justification><line-spacing>12</line-spacing>"
                        "<break-before>line</break-before></style>"
                        "<style name='DOC,#FOOTER'><text-before>&#17;</text-before></style>"
                        "<style name='V,#FOOTER'><text-before>&#17;</text-before></style>"));
    Printed out;
    _printBook(f, out);
    std::vector<std::string> texts = out.texts();
    std::vector<std::string> lines, footers;
    // Body lines begin with the letter l and footers with a digit, so the first character is
    // enough to separate them.
    for (const std::string &t : texts) (t[0] == 'l' ? lines : footers).push_back(t);
    ASSERT_EQ((size_t)pages * perPage, lines.size());
    for (int l = 0; l < pages * perPage; l++) ASSERT_EQ("l" + std::to_string(l), lines[(size_t)l]);
    ASSERT_EQ((size_t)pages, footers.size());
    for (int p = 0; p < pages; p++) ASSERT_EQ(std::to_string(p + 1), footers[(size_t)p]);
}

TEST(PrnContext, EquationsPrintOnTheLineAndOnANewPageWhenTheyDoNotFit)
{
    FmtFixture f("prneqn");
    std::string dvi = TESTsourcePath("tests/graphics/data/dvi/formula.dvi");
    ASSERT_TRUE(f.book("<DOC><P>before</><E></></>"));
    ASSERT_TRUE(f.sheet("<style name=P><break-before>line</break-before></style>"
                        "<style name=E><break-before>line</break-before><font-size>12</font-size>"
                        "<inline>equation filename='" + dvi + "'</inline></style>"));
    DeviceLog log;
    BookTestReports reports;
    {
        PrintContext context(new RecordingDevice(&log));
        ASSERT_TRUE(context.setBook(f.bk, f.sty));
        ASSERT_TRUE(context.startDocument());
        context.printElement(1);
        // An equation is drawn as a series of text calls, so its size is counted in these. The
        // same picture is printed again below, and the later totals build on this number.
        size_t glyphs = _only(log, "text").size() - 1; // less "before"
        EXPECT_GT(glyphs, 3u);
        EXPECT_EQ(0u, _only(log, "endPage").size());
        // Every glyph lies below the paragraph, within the band.
        for (const std::string &t : _only(log, "text")) {
            int x = 0, y = 0;
            ASSERT_EQ(2, sscanf(t.c_str(), "text %d %d", &x, &y)) << t;
            EXPECT_GE(y, context.pageTop) << t;
            EXPECT_LE(y, context.pageBottom) << t;
        }
        // A measuring call moves the pen copies and prints nothing.
        int32_t x = 40, y = 200, bottom = 200;
        std::string args = "filename='" + dvi + "'";
        // Layout calls this form to learn the space needed. x and bottom must grow, since the
        // formatter places what follows by them, while the count of text calls stays as it was.
        EXPECT_TRUE(context.printEquation(args.c_str(), 0, 500, &x, &y, &bottom, FMT_MEASURE));
        EXPECT_GT(x, 40);
        EXPECT_GT(bottom, 200);
        EXPECT_EQ(glyphs + 1, _only(log, "text").size());
        // Too near the bottom: the next page, from its top.
        context.penY = context.pageBottom - 2;
        EXPECT_TRUE(context.printGraphic(dvi.c_str(), nullptr, PRNCTX_GRAPHIC_EQUATION));
        EXPECT_EQ(1u, _only(log, "endPage").size());
        // Two points above the bottom is too little room, so a page ends first. The pen then stays
        // at the top of the new page and is not moved below the equation.
        EXPECT_EQ(context.pageTop, context.penY);
        EXPECT_EQ(2 * glyphs + 1, _only(log, "text").size());
        // A missing file or data run prints nothing.
        EXPECT_FALSE(context.printGraphic("missing.dvi", nullptr, PRNCTX_GRAPHIC_EQUATION));
        EXPECT_TRUE(reports.has(PRNCTX_ERR_FILE));
        // x was moved by the measuring call, so it is set back to show that a refused call leaves
        // it alone.
        x = 40, y = 200;
        EXPECT_FALSE(context.printEquation("target=2", 2, 500, &x, &y, &bottom, 0));
        EXPECT_EQ(40, x);
    }
}

// A vector picture of a fixed height in points, recording its prints.
struct FakeVector : PrintVector {
    static int32_t height;
    static std::vector<std::string> calls;
    int32_t load(const char *path) override
    {
        calls.push_back(std::string("load ") + path);
        return std::string(path).find("bad") == std::string::npos ? 0 : -1;
    }
    int32_t print(PrintJob *job, int32_t x, int32_t y, int32_t width, int32_t *h) override
    {
        // A null job marks a measuring call. The height is logged as the caller passed it, before
        // it is overwritten with the picture's own, so the log shows the room that was offered.
        calls.push_back(std::string(job ? "print " : "measure ") + std::to_string(x) + " " + std::to_string(y) +
                        " " + std::to_string(width) + " " + std::to_string(*h));
        *h = height;
        return 0;
    }
    static PrintVector *make(PrintContext *, void *) { return new FakeVector; }
};
int32_t FakeVector::height = 100;
std::vector<std::string> FakeVector::calls;

TEST(PrnContext, VectorPicturesMoveToANewPageAndAreCutToIt)
{
    FmtFixture f("prnvector");
    ASSERT_TRUE(f.book("<DOC><P>x</></>"));
    ASSERT_TRUE(f.sheet(""));
    // Declared before the context, so it is destroyed after it; closing the job can still write to
    // the log.
    DeviceLog log;
    BookTestReports reports;
    PrintContext context(new RecordingDevice(&log));
    ASSERT_TRUE(context.setBook(f.bk, f.sty));
    ASSERT_TRUE(context.startDocument());
    EXPECT_FALSE(context.printGraphic("/figs/a.cgm", nullptr, PRNCTX_GRAPHIC_VECTOR)); // no maker: nothing
    EXPECT_TRUE(reports.has(PRNCTX_ERR_FILE));
    context.setVectorMaker(FakeVector::make);
    int32_t band = context.pageBottom - context.pageTop;
    struct {
        int32_t y, height;
        bool newPage;
        int32_t printedAt, printedHeight;
    } rows[] = {
        {200, 100, false, 200, 100},                                     // fits
        {680, 100, true, 72, 100},                                       // the next page
        {680, 0, false, 680, 720 - 680},                                 // no height: the rest of the page
        {300, 2 * 648, true, 72, 648},                                   // taller than a page: cut
    };
    ASSERT_EQ(648, band);
    for (const auto &r : rows) {
        FakeVector::calls.clear();
        FakeVector::height = r.height;
        // The log is not emptied between the rows, so page starts are compared with the count
        // taken just before the print.
        size_t pages = _only(log, "page").size();
        context.penY = r.y;
        EXPECT_TRUE(context.printGraphic("/figs/a.cgm", nullptr, PRNCTX_GRAPHIC_VECTOR)) << r.y;
        // Each print loads the file, measures with the full band of 532 x 648 whatever the pen
        // position, then prints with the room really available.
        ASSERT_EQ(3u, FakeVector::calls.size());
        EXPECT_EQ("measure 40 " + std::to_string(r.y) + " 532 648", FakeVector::calls[1]);
        EXPECT_EQ("print 40 " + std::to_string(r.printedAt) + " 532 " + std::to_string(r.printedHeight),
                  FakeVector::calls[2]);
        EXPECT_EQ(pages + (r.newPage ? 1 : 0), _only(log, "page").size()) << r.y;
        // The pen moves by the height the picture reports and not by the printed one. The cut
        // picture leaves it at 72 + 1296 = 1368, far below the band.
        EXPECT_EQ(r.printedAt + r.height, context.penY) << r.y;
    }
    // A measuring call prints nothing and breaks no page; a bad file prints nothing.
    FakeVector::calls.clear();
    FakeVector::height = 100;
    int32_t x = 40, y = 690, bottom = 690;
    EXPECT_TRUE(context.printVector(nullptr, "filename='/figs/a.cgm'", 0, 532, &x, &y, &bottom, FMT_MEASURE));
    EXPECT_EQ(2u, FakeVector::calls.size());
    // The picture would reach 690 + 100 = 790, but the reported bottom stops at the page's 720.
    // The two logged calls are the load and the measuring, with no print.
    EXPECT_EQ(720, bottom);
    EXPECT_FALSE(context.printGraphic("/figs/bad.cgm", nullptr, PRNCTX_GRAPHIC_VECTOR));
}

} // namespace
