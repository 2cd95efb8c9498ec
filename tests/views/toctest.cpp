// Helpers of the TOC view tests.
#include "tests/views/toctest.h"

#include <cstring>

#include "bookstore/etnav.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"

// Builds the fixtures behind the TOC tests: a book and stylesheet written to a scratch directory
// and loaded back, hit lists made by hand, and a view wired to recording fakes. TocWin borrows the
// fixture's book and sheet, so both must be loaded before it attaches and must outlive its use.
// The text dumps at the end walk the view's entries so that states can be compared as strings.
TocFixture::TocFixture(const std::string &name) : dir(TESTscratchDir(name)) {}

TocFixture::~TocFixture()
{
    STYdestroy(sty);
    ETcloseBook(bk);
}

bool TocFixture::book(const std::string &outline, const std::vector<std::pair<std::string, int>> &toc)
{
    ETcloseBook(bk);
    // Cleared at once, so that a failed write below leaves no pointer to the closed book.
    bk = nullptr;
    if (!BOOKTESTwrite(dir, "b", outline, false, toc)) return false;
    bk = ETopenBook(dir.c_str(), "b", 0);
    if (sty) STYflushCache(sty);
    return bk != nullptr;
}

bool TocFixture::sheet(const std::string &body, const std::string &attrs)
{
    std::string path = TESTjoin(dir, "toc.v");
    if (!TESTwriteFile(path, "<sheet" + (attrs.empty() ? "" : " " + attrs) + ">\n" + body + "\n</sheet>\n"))
        return false;
    // The former sheet goes only once the new file is written; a failed write leaves it in place.
    STYdestroy(sty);
    sty = STYload(dir.c_str(), path.c_str());
    return sty != nullptr;
}

Eid TocFixture::find(const char *name, int nth) const
{
    // The countdown runs only on a name match: in TOCTEST_BOOK, SEC with nth 3 passes Alpha and
    // Beta and returns Gamma. An nth below 1 finds nothing.
    for (Eid e = 1; e && e <= bk->elementCount; e = ETnextPreorder(bk, e))
        if (!ETisText(bk, e) && strcmp(ETgetName(bk, e), name) == 0 && --nth == 0) return e;
    return 0;
}

const char *const TOCTEST_BOOK = "<DOC><CH><T>One</><SEC><ST>Alpha</><P>a</></><SEC><ST>Beta</><P>b</></></>"
                                 "<CH><T>Two</><SEC><ST>Gamma</><P>c</></></><CH><T>Three</></></>";
const std::vector<std::pair<std::string, int>> TOCTEST_OUTLINE = {{"CH", 1}, {"SEC", 2}, {"SEC", 2},
                                                                  {"CH", 1}, {"SEC", 2}, {"CH", 1}};

HitList *TOCTESThitsOn(const std::vector<std::pair<Eid, int32_t>> &counts)
{
    int32_t total = 0;
    for (auto &c : counts) total += c.second;
    HitList *l = HITnew(nullptr);
    // The pages the new list came with are swapped for ones sized to the total.
    HITfreePages(l->pages, l->count);
    l->pages = HITnewPages(total);
    l->count = total;
    int32_t i = 0;
    for (auto &c : counts)
        for (int32_t k = 0; k < c.second; k++, i++) HITat(l->pages, i) = Hit{c.first, i, 1};
    // The index i runs on across elements: counts of 2 and 1 give 0 and 1, then 2.
    return l;
}

namespace {
void _tocClick(TocView *, intptr_t data, Eid element, int count)
{
    ((TocWin *)data)->clicks.push_back({element, count});
}
void _tocChange(TocView *, intptr_t data) { ((TocWin *)data)->changes++; }
} // namespace

TocWin::TocWin(TocFixture &f, Eid root, bool attach) : v(&surface, &host)
{
    fake.surface = &surface; // device scrolls move the highlighted rectangles
    fake.pictures = {{"D:\\BITMAPS\\plus.BMP", 9, 9}, {"D:\\BITMAPS\\minus.BMP", 9, 9}};
    v.onSize(fake.width, fake.height);
    v.setActive(true);
    if (attach) v.setBook(f.bk, root, "TOC", f.sty, (intptr_t)this, _tocClick, _tocChange);
}

std::vector<std::string> TocWin::freshPaint()
{
    surface.calls.clear();
    surface.highlighted.clear();
    paint();
    return surface.calls;
}

std::string TOCTESTgeometry(TocView &v)
{
    std::string s;
    for (TocEntry *e = v.top; e; e = TocView::nextEntry(e)) {
        char line[120];
        snprintf(line, sizeof line, "%u %d %d %d %d %d\n", (unsigned)e->element, (int)e->lineTop, (int)e->lineBottom,
                 (int)e->titleTop, (int)e->titleBottom, (int)e->baseline);
        s += line;
        // Entries past the last painted one are left out.
        if (e == v.lastPainted) break;
    }
    return s + "last visible " + std::to_string(v.lineOfEntry(v.lastVisible)) + "\n";
}

std::string TOCTESTtree(TocView &v)
{
    std::string s;
    // Level 1 stands at the margin and level 2 is indented two spaces; a view with no sentinel
    // gives an empty string.
    for (TocEntry *e = v.sentinel ? v.sentinel->firstChild : nullptr; e; e = TocView::nextEntry(e))
        s += std::string((size_t)(e->level > 0 ? e->level - 1 : 0) * 2, ' ') + std::to_string(e->level) + ":" +
             std::to_string(e->element) + "\n";
    return s;
}
