// TOC buffer: the levels read at first, expansion and collapse with their
// counts and selection, line and element lookups under random opening and
// closing, the parent rule against a direct reading of it, freeing and
// copying deep trees, and the hit-count texts of real and made-up hit lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/idx.h"
#include "bookstore/idxw.h"
#include "bookstore/qry.h"
#include "bookstore/toc.h"
#include "bookstore/vdoc.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/bookstore/searchtest.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"
#include "tests/views/toctest.h"

namespace {

// Three chapters of two sections each; the second section of each has two
// subsections, each of those a paragraph with a level-4 record.
const char *kBook = "<DOC>"
                    "<CH><T>One</><SEC><T>A</><P>a</></><SEC><T>B</><SUB><T>B1</><X>x</></><SUB><T>B2</></></></>"
                    "<CH><T>Two</><SEC><T>C</><P>c</></><SEC><T>D</><SUB><T>D1</><X>x</></><SUB><T>D2</></></></>"
                    "<CH><T>Three</><SEC><T>E</><P>e</></><SEC><T>F</><SUB><T>F1</><X>x</></><SUB><T>F2</></></></>"
                    "</>";

// The 18 TOC records that go with kBook, in document order: for each chapter CH, SEC, SEC, SUB, X,
// SUB with levels 1, 2, 2, 3, 4, 3. The order matters because each pair is a tag name and a level,
// not an element id. A change to kBook's tags needs the same change here, and the line counts
// written as 3 + 6 + 6 below rest on it.
std::vector<std::pair<std::string, int>> kToc()
{
    std::vector<std::pair<std::string, int>> t;
    for (int c = 0; c < 3; c++) {
        t.push_back({"CH", 1});
        t.push_back({"SEC", 2});
        t.push_back({"SEC", 2});
        t.push_back({"SUB", 3});
        t.push_back({"X", 4});
        t.push_back({"SUB", 3});
    }
    return t;
}

// Deepest level among the lines, or 0 when the view has none, which the virtual-document case with
// levels=1 relies on. It walks with nextEntry, which makes missing entries on the way, so after a
// call the whole outline has been made.
int32_t MaxLevel(TocView &v)
{
    int32_t m = 0;
    for (TocEntry *e = v.sentinel->firstChild; e; e = TocView::nextEntry(e)) m = std::max(m, e->level);
    return m;
}

// Number of entries linked below e, without e itself. It follows firstChild and next directly and
// so makes nothing; the tests compare it with the shown count that the view keeps for itself.
int32_t Subtree(const TocEntry *e)
{
    int32_t n = 0;
    for (const TocEntry *c = e->firstChild; c; c = c->next) n += 1 + Subtree(c);
    return n;
}

// kBook has 3 chapters, 6 sections and 6 subsections down to level 3, so levels=3 gives 15 lines
// and levels=1 gives 3. No attribute, 0 and a word that is no number all come out as two levels.
// The last case roots the view at the second SEC: counting starts at its own level 2, so levels=2
// reaches level 3 and shows that section with its two SUBs.
TEST(TocBuild, TheLevelsAttributeCountsFromTheFirstLevelUnderTheRoot)
{
    TocFixture f("tocdepth");
    ASSERT_TRUE(f.book(kBook, kToc()));
    struct Case {
        const char *attrs;
        Eid root;           // 0: the book's root
        int32_t minLevel, maxLevel, lines;
    } cases[] = {
        {"levels=3", 0, 1, 3, 3 + 6 + 6},
        {"levels=1", 0, 1, 1, 3},
        {"", 0, 1, 2, 3 + 6},
        {"levels=0", 0, 1, 2, 3 + 6},
        {"levels=many", 0, 1, 2, 3 + 6},
        {"levels=2", f.find("SEC", 2), 2, 3, 1 + 2}, // a root whose first record has level 2
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attrs);
        ASSERT_TRUE(f.sheet("<style name=CH><title-tag>T</title-tag></style>", c.attrs));
        // Built afresh for each case, since the sheet just loaded sets the depth and a view
        // refuses to be attached a second time.
        TocWin w(f, c.root ? c.root : 1);
        ASSERT_NE(nullptr, w.v.sentinel);
        EXPECT_EQ(c.lines, w.v.lineCount());
        EXPECT_EQ(c.lines, w.v.sentinel->shown);
        EXPECT_EQ(c.maxLevel, MaxLevel(w.v));
        EXPECT_EQ(c.minLevel, w.v.sentinel->firstChild->level);
        // Under a smaller root the last line must still lie inside it; a view that ran on into the
        // next chapter would fail here.
        if (c.root) {
            EXPECT_TRUE(ETisInSubtree(f.bk, w.v.entryAtLine(c.lines - 1)->element, c.root));
        }
        // Attaching the book has to announce itself exactly once, not once for each level or entry
        // read.
        EXPECT_EQ(1, w.changes);
    }
}

// The virtual document v has the fixture's book b as its one subdocument, so the same 18 records
// are read through it. Each case shows one level less than the plain book: levels=3 drops the SUB
// lines and leaves 9, no attribute leaves the 3 chapters, and levels=1 leaves an attached but
// empty view.
TEST(TocBuild, AVirtualDocumentShowsOneLevelLess)
{
    TocFixture f("tocvirtual");
    ASSERT_TRUE(f.book(kBook, kToc()));
    std::string dir = TESTjoin(TESTjoin(f.dir, "BOOKS"), "v");
    OSmakeDirs(dir.c_str());
    ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "v.VDD"), "<VDOC><SUBDOC name=b></VDOC>"));
    EtBook *v = ETopenBook(f.dir.c_str(), "v", 0);
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(ET_BOOK_VIRTUAL, VDOCgetKind(v));
    struct Case {
        const char *attrs;
        int32_t maxLevel, lines;
    } cases[] = {{"levels=3", 2, 3 + 6}, {"", 1, 3}, {"levels=1", 0, 0}}; // one level less, even of one
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attrs);
        ASSERT_TRUE(f.sheet("", c.attrs));
        // The false leaves the view unattached, so that it can be given v instead of the fixture's
        // own book.
        TocWin w(f, 1, false);
        ASSERT_TRUE(w.v.setBook(v, 1, "TOC", f.sty, 0, nullptr, nullptr));
        EXPECT_EQ(c.lines, w.v.lineCount());
        EXPECT_EQ(c.maxLevel, MaxLevel(w.v));
    }
    // Closed after the loop, when each view that was attached to v has already gone out of scope.
    ETcloseBook(v);
}

// A refused attach must leave the view free for another try: the fourth call succeeds after three
// refusals, and the fifth is refused because the view then has its book. Four refusals give three
// reports, so one of the first three calls fails without a message.
TEST(TocBuild, MissingDirectoryAndAttachingTwice)
{
    TocFixture f("tocattach");
    ASSERT_TRUE(f.book(kBook, kToc()));
    ASSERT_TRUE(f.sheet(""));
    BookTestReports reports;
    TocWin w(f, 1, false);
    EXPECT_FALSE(w.v.setBook(f.bk, 1, "NOPE", f.sty, 0, nullptr, nullptr));
    EXPECT_FALSE(w.v.setBook(f.bk, 1, "TOC", nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(w.v.setBook(nullptr, 1, "TOC", f.sty, 0, nullptr, nullptr));
    EXPECT_TRUE(w.v.setBook(f.bk, 1, "TOC", f.sty, 0, nullptr, nullptr));
    EXPECT_FALSE(w.v.setBook(f.bk, 1, "TOC", f.sty, 0, nullptr, nullptr));
    EXPECT_EQ((std::vector<int>{TOC_ERR_MISSING, TOC_ERR_MISSING, TOC_ERR_TWICE}), reports.numbers);
}

// Follows three chapters that differ in what can be opened: the first has two sections, the second
// nothing, and the third a record that skips level 2. The return values of expandLine and
// collapseLine tell whether something changed, 1 or 0.
TEST(TocExpand, ChildrenOpenCloseAndInheritTheSelection)
{
    TocFixture f("tocexpand");
    // The last chapter holds only a level-3 record: it has children, none at level 2.
    ASSERT_TRUE(f.book("<DOC><CH><SEC>a</><SEC>b</></><CH>c</><CH><SUB>d</></></>",
                       {{"CH", 1}, {"SEC", 2}, {"SEC", 2}, {"CH", 1}, {"CH", 1}, {"SUB", 3}}));
    ASSERT_TRUE(f.sheet("", "levels=1"));
    TocWin w(f);
    ASSERT_EQ(3, w.v.lineCount());
    // These pointers are kept through the whole test, which works because opening and closing a
    // chapter makes and frees entries below it but leaves the chapter's own entry in place.
    TocEntry *one = w.v.entryAtLine(0), *two = w.v.entryAtLine(1), *three = w.v.entryAtLine(2);
    EXPECT_EQ(TOC_HAS_CHILDREN, one->flags & (TOC_HAS_CHILDREN | TOC_EXPANDED));
    EXPECT_EQ(0, two->flags & TOC_HAS_CHILDREN); // a subtree count of 1
    EXPECT_FALSE(TocView::entryHasChildren(two, f.bk));
    EXPECT_TRUE(TocView::entryHasChildren(one, f.bk));
    w.v.toggleEntry(two);
    EXPECT_EQ(3, w.v.lineCount());
    EXPECT_EQ(0, two->flags & TOC_EXPANDED);
    EXPECT_EQ(0, w.v.expandLine(1));

    w.v.expandEntry(three); // children all deeper: none, but expanded
    EXPECT_EQ(nullptr, three->firstChild);
    EXPECT_NE(0, three->flags & TOC_EXPANDED);
    EXPECT_EQ(3, w.v.lineCount());

    // The flag is set directly on the closed chapter, before its children exist. Expansion then
    // has to hand it down: two new lines make the count 5, and both start selected with a valid
    // blank hit text.
    one->flags |= TOC_SELECTED;
    EXPECT_EQ(1, w.v.expandLine(0));
    EXPECT_EQ(5, w.v.lineCount());
    EXPECT_EQ(2, one->shown);
    for (TocEntry *c = one->firstChild; c; c = c->next) {
        EXPECT_NE(0, c->flags & TOC_SELECTED);
        EXPECT_NE(0, c->flags & TOC_HIT_VALID);
        EXPECT_STREQ(" ", c->hitText);
    }
    // Cleared before the collapse so that the second opening shows where the selection comes from.
    // The new children take the parent's flag as it is at that moment, not the one the earlier
    // children had.
    one->flags &= (uint8_t)~TOC_SELECTED;
    EXPECT_EQ(1, w.v.collapseLine(0));
    EXPECT_EQ(3, w.v.lineCount());
    EXPECT_EQ(0, one->shown);
    // Closing drops the expanded flag but keeps the one for having children; without that the
    // entry could not be offered for opening again.
    EXPECT_EQ(TOC_HAS_CHILDREN, one->flags & (TOC_HAS_CHILDREN | TOC_EXPANDED));
    w.v.toggleEntry(one);
    for (TocEntry *c = one->firstChild; c; c = c->next) EXPECT_EQ(0, c->flags & TOC_SELECTED);
    EXPECT_EQ(0, w.v.collapseLine(1 + 2)); // the childless second chapter
    EXPECT_EQ(nullptr, w.v.entryAtLine(w.v.lineCount()));
    EXPECT_EQ(0, w.v.lineOfEntry(w.v.entryAtLine(0)));
    EXPECT_EQ(0u, w.v.elementAtLine(99));
    EXPECT_EQ(-1, w.v.levelAtLine(99));
    EXPECT_EQ(2, w.v.levelAtLine(1));
}

// After every step of random opening and closing, the lookups agree with
// each other and the counts with the tree.
TEST(TocLookup, RandomOpeningAndClosingKeepsEveryLookupConsistent)
{
    TocFixture f("tocrandom");
    std::string book = "<DOC>";
    std::vector<std::pair<std::string, int>> toc;
    for (int c = 0; c < 6; c++) {
        book += "<CH>";
        toc.push_back({"CH", 1});
        for (int s = 0; s < 3; s++) {
            book += "<SEC>";
            toc.push_back({"SEC", 2});
            for (int u = 0; u < 3; u++) {
                book += "<SUB><P>t</></>";
                toc.push_back({"SUB", 3});
                toc.push_back({"P", 4});
            }
            book += "</>";
        }
        book += "</>";
    }
    book += "</>";
    ASSERT_TRUE(f.book(book, toc));
    ASSERT_TRUE(f.sheet("", "levels=1"));
    TocWin w(f);
    // A fixed seed makes a failure at a given step come back at the same step.
    std::mt19937 rng(33);
    for (int step = 0; step < 500; step++) {
        // The modulus cannot be zero: level-1 entries have no parent line that could be closed
        // over them, so at least the 6 chapters remain.
        TocEntry *e = w.v.entryAtLine((int32_t)(rng() % (uint32_t)w.v.lineCount()));
        ASSERT_NE(nullptr, e);
        w.v.toggleEntry(e);
        ASSERT_EQ(w.v.sentinel->shown, w.v.lineCount());
        ASSERT_EQ(Subtree(w.v.sentinel), w.v.lineCount());
        int32_t line = 0;
        TocEntry *prev = nullptr;
        // One walk forward numbers the lines, and each other lookup must agree with that number:
        // line to entry, entry to line, element to entry, and the step back. For the first entry
        // the step back gives null, not the sentinel, which is why prev starts as null.
        for (TocEntry *x = w.v.sentinel->firstChild; x; x = TocView::nextEntry(x), line++) {
            ASSERT_EQ(line, w.v.lineOfEntry(x)) << "step " << step;
            ASSERT_EQ(x, w.v.entryAtLine(line));
            ASSERT_EQ(x, w.v.findEntry(x->element, nullptr));
            ASSERT_EQ(Subtree(x), x->shown);
            ASSERT_EQ(prev, w.v.previousEntry(x));
            // Tests one direction: an entry with children must be marked expanded. An expanded
            // entry without children passes, since that state is allowed when the records below
            // skip a level.
            ASSERT_EQ(x->firstChild != nullptr, (x->flags & TOC_EXPANDED) != 0 && x->firstChild != nullptr);
            prev = x;
        }
        ASSERT_EQ(line, w.v.lineCount());
        ASSERT_EQ(nullptr, w.v.entryAtLine(line));
    }
    // A lookup of an element without an entry passes the nearest one before it.
    TocEntry *before = nullptr;
    Eid text = f.find("P", 1) + 1;
    EXPECT_EQ(nullptr, w.v.findEntry(text, &before));
    EXPECT_TRUE(before && before->element < text);
    // Started at the first chapter, the iterator has to go on past that chapter's subtree to the
    // last line, so its count equals lineCount. Each iterator that was begun is ended with
    // iterEnd; a null start gives no iterator at all.
    TocIter *it = w.v.iterBegin(w.v.sentinel->firstChild);
    TocEntry *out = nullptr;
    int n = 0;
    while (w.v.iterNext(it, &out)) n++;
    w.v.iterEnd(it);
    EXPECT_EQ(w.v.lineCount(), n);
    EXPECT_EQ(nullptr, w.v.iterBegin(nullptr));
}

// The parent rule read directly: the first entry in line order one level up
// whose subtree holds the record's element.
struct RefNode {
    Eid element;
    int32_t level;
    // Borrowed pointers; the nodes are owned by the vector in RefTree and live as long as that
    // call.
    std::vector<RefNode *> children;
};

// Builds the outline from the raw records by the slow, literal rule and writes it as text to
// compare with TOCTESTtree: one line per entry, two blanks for each level past the first, then
// level:element. Element 12 at level 3 becomes four blanks and 3:12. Records deeper than depth are
// left out. The book's position in its TOC directory is moved by the call.
std::string RefTree(EtBook *bk, int32_t depth)
{
    RefNode root{0, 0, {}};
    std::vector<std::unique_ptr<RefNode>> all;
    ETopenTocDir(bk, "TOC");
    ETseekTocEntry(bk, 0);
    uint32_t index;
    Eid element;
    int32_t level, count;
    while (ETnextTocEntry(bk, &index, &element, &level, &count)) {
        if (level > depth) continue;
        RefNode *parent = &root;
        // Level-1 records go straight under the root. Deeper ones search the nodes placed so far,
        // going down into each node before its next sibling, which is line order. Setting found
        // ends the search, so the outermost or earliest match wins, and a record without a match
        // also goes under the root.
        if (level > 1) {
            RefNode *found = nullptr;
            std::function<void(RefNode *)> walk = [&](RefNode *n) {
                for (RefNode *c : n->children) {
                    if (found) return;
                    if (c->level == level - 1 && ETisInSubtree(bk, element, c->element)) found = c;
                    walk(c);
                }
            };
            walk(&root);
            if (found) parent = found;
        }
        // Each node is allocated on its own because children hold plain pointers to it. Nodes
        // stored by value would move when the vector grows and leave those pointers dangling.
        all.push_back(std::make_unique<RefNode>(RefNode{element, level, {}}));
        parent->children.push_back(all.back().get());
    }
    std::string s;
    std::function<void(RefNode *)> out = [&](RefNode *n) {
        for (RefNode *c : n->children) {
            s += std::string((size_t)(c->level - 1) * 2, ' ') + std::to_string(c->level) + ":" +
                 std::to_string(c->element) + "\n";
            out(c);
        }
    };
    out(&root);
    return s;
}

// In the second book PART and its chapters share level 1, so a section inside the first CH gets
// PART as its parent: both hold it, and PART comes first. In the third, the opening SEC and the
// SUB with text a have no entry one level up that holds them and end up at the top, though their
// levels are 2 and 3.
TEST(TocBuild, ParentsFollowTheRuleAlsoWhenRecordsNestAtTheSameLevel)
{
    struct Case {
        const char *book;
        std::vector<std::pair<std::string, int>> toc;
    } cases[] = {
        {kBook, kToc()},
        // A part and its chapters all at level 1; sections find the part first.
        {"<DOC><PART><CH><SEC>a</></><CH><SEC>b</><SEC>c</></></><CH><SEC>d</></></>",
         {{"PART", 1}, {"CH", 1}, {"SEC", 2}, {"CH", 1}, {"SEC", 2}, {"SEC", 2}, {"CH", 1}, {"SEC", 2}}},
        // Levels that skip one and records before any level-1 record.
        {"<DOC><SEC>z</><CH><SUB>a</><SEC>b</></><CH><SEC><SUB>c</></></></>",
         {{"SEC", 2}, {"CH", 1}, {"SUB", 3}, {"SEC", 2}, {"CH", 1}, {"SEC", 2}, {"SUB", 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.book);
        TocFixture f("tocparents");
        ASSERT_TRUE(f.book(c.book, c.toc));
        ASSERT_TRUE(f.sheet("", "levels=3"));
        TocWin w(f);
        EXPECT_EQ(RefTree(f.bk, 3), TOCTESTtree(w.v));
        for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e)) {
            EXPECT_EQ(Subtree(e), e->shown);
            // Entries directly under the sentinel are left out, because one that found no parent
            // keeps its own level there, such as a level-3 SUB.
            if (e->parent != w.v.sentinel) {
                EXPECT_EQ(e->parent->level, e->level - 1);
            }
        }
    }
}

// The outlines of the sample books compiled from real documents (bookc):
// every record's parent as the element tree gives it.
TEST(TocBuild, RealBooksGetTheParentsTheirElementTreeGives)
{
    std::string data = TESTsourcePath("build/native/sample/data");
    for (const char *name : {"GUIDE", "EXAMPLE", "MANPAGE"}) {
        SCOPED_TRACE(name);
        TocFixture f("tocreal");
        f.bk = ETopenBook(data.c_str(), name, 0);
        ASSERT_NE(nullptr, f.bk) << "sample books not built in " << data;
        ASSERT_TRUE(f.sheet("", "levels=4"));
        TocWin w(f);
        std::string tree = TOCTESTtree(w.v);
        EXPECT_EQ(RefTree(f.bk, 3), tree);
        // Keeps the comparison from passing on two nearly empty outlines.
        EXPECT_GT(std::count(tree.begin(), tree.end(), '\n'), 5);
        // Each parent is the first entry of the level above that holds it.
        std::vector<TocEntry *> lines;
        int nested = 0;
        for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e)) {
            TocEntry *want = w.v.sentinel;
            // Works out the parent a second time, now from the view's own entries. An element that
            // contains e comes before it in the document, so searching the lines already passed is
            // enough, and the first match in line order is the one that counts.
            for (TocEntry *p : lines)
                if (p->level == e->level - 1 && ETisInSubtree(f.bk, e->element, p->element)) {
                    want = p;
                    break;
                }
            EXPECT_EQ(want, e->parent) << "entry of element " << e->element;
            EXPECT_EQ(Subtree(e), e->shown);
            // Counts entries with a real parent. Without the check after the loop, a book whose
            // records all sat at the top would satisfy the test without trying the rule.
            nested += want != w.v.sentinel;
            lines.push_back(e);
        }
        EXPECT_GT(nested, 1);
    }
}

// Entries made so far, without making any (a walk of the links alone).
int32_t Made(const TocEntry *e)
{
    int32_t n = 0;
    for (const TocEntry *c = e->firstChild; c; c = c->next) n += 1 + Made(c);
    return n;
}

// A large outline keeps entries for its top level only until lines below are
// shown or looked up; every lookup, in any order on a fresh view, finds the
// line the element tree gives, and the lines made fit the counts.
TEST(TocBuild, LinesBelowTheTopAreMadeWhenReached)
{
    std::string data = TESTsourcePath("build/native/sample/data");
    for (const char *name : {"GUIDE", "EXAMPLE", "MANPAGE"}) {
        SCOPED_TRACE(name);
        TocFixture f("tocmade");
        f.bk = ETopenBook(data.c_str(), name, 0);
        ASSERT_NE(nullptr, f.bk) << "sample books not built in " << data;
        ASSERT_TRUE(f.sheet("", "levels=4"));
        std::vector<Eid> truth; // element of each line, from the parent rule read directly
        std::string ref = RefTree(f.bk, 3);
        // Cuts the element number out of each reference line, between the colon and the line end.
        // Since RefTree writes in line order, the index in truth is the line number.
        for (size_t at = 0; at < ref.size();) {
            size_t colon = ref.find(':', at), eol = ref.find('\n', at);
            truth.push_back((Eid)std::stoul(ref.substr(colon + 1, eol - colon - 1)));
            at = eol + 1;
        }
        int32_t lines = (int32_t)truth.size();
        {
            TocWin w(f);
            ASSERT_EQ(lines, w.v.lineCount());
            if (!strcmp(name, "GUIDE")) { // 36 lines, 6 of them top-level
                // lineCount has just answered with the full number, so the counts cover lines that
                // have no entry yet. For 36 lines fewer than 18 entries may exist at this point.
                EXPECT_LT(Made(w.v.sentinel), lines / 2);
            }
            // A copy makes its own lines when they are reached, and the source's stay as they were.
            int32_t made = Made(w.v.sentinel);
            // Neither making the copy nor walking it may add entries to the source, so Made is
            // taken before and compared after both. The walk makes the copy's entries up to the
            // full count while the source stays at its old one.
            TocView *copy = TocView::copyOf(nullptr, nullptr, &w.v, nullptr);
            ASSERT_NE(nullptr, copy->sentinel);
            EXPECT_EQ(made, Made(w.v.sentinel));
            int32_t line = 0;
            for (TocEntry *e = copy->sentinel->firstChild; e; e = TocView::nextEntry(e), line++) {
                ASSERT_LT(line, lines);
                EXPECT_EQ(truth[(size_t)line], e->element);
            }
            EXPECT_EQ(lines, line);
            EXPECT_EQ(lines, Made(copy->sentinel));
            EXPECT_EQ(made, Made(w.v.sentinel));
            delete copy;
        }
        struct Order {
            const char *what;
            bool backward, byElement;
        } orders[] = {{"lines forward", false, false}, {"lines backward", true, false}, {"elements", false, true}};
        for (const Order &o : orders) {
            SCOPED_TRACE(o.what);
            // A new view for each order; lines made by one order would otherwise be found ready by
            // the next.
            TocWin w(f);
            std::mt19937 rng(7);
            for (int step = 0; step < 60; step++) {
                int32_t line = (int32_t)(rng() % (uint32_t)lines);
                if (o.backward) line = lines - 1 - step % lines;
                TocEntry *e = o.byElement ? w.v.findEntry(truth[(size_t)line], nullptr) : w.v.entryAtLine(line);
                ASSERT_NE(nullptr, e) << "line " << line;
                EXPECT_EQ(truth[(size_t)line], e->element) << "line " << line;
                EXPECT_EQ(line, w.v.lineOfEntry(e));
                TocEntry *p = w.v.previousEntry(e);
                EXPECT_EQ(line ? truth[(size_t)line - 1] : 0, p ? p->element : 0) << "line " << line;
                ASSERT_EQ(lines, w.v.sentinel->shown);
            }
            int32_t line = 0;
            for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e), line++) {
                ASSERT_LT(line, lines);
                EXPECT_EQ(truth[(size_t)line], e->element);
                EXPECT_EQ(Subtree(e), e->shown);
            }
            EXPECT_EQ(lines, line);
            // The complete walk has reached each line once, so the number of entries made must
            // equal the number of lines, neither short nor doubled.
            EXPECT_EQ(lines, Made(w.v.sentinel));
        }
    }
}

// Short of memory while the lines of an outline are made: the counts stay
// those of the entries made, every walk ends, and nothing is lost.
TEST(TocBuild, ShortOfMemoryWhileLinesAreMadeKeepsTheCountsAndLosesNothing)
{
    std::string data = TESTsourcePath("build/native/sample/data");
    TocFixture f("tocfault");
    f.bk = ETopenBook(data.c_str(), "GUIDE", 0);
    ASSERT_NE(nullptr, f.bk) << "sample books not built in " << data;
    ASSERT_TRUE(f.sheet("", "levels=4"));
    int32_t lines = 0;
    {
        // An undisturbed view gives the full line count against which the short ones are measured.
        TocWin w(f);
        lines = w.v.lineCount();
    }
    ASSERT_GT(lines, 20);
    int refused = FAULTeachAllocation([&](int failAt) {
        OSsetAllocFailAfter(-1); // the view is attached whole; its lines below the top are made short of memory
        TocWin w(f);
        OSsetAllocFailAfter(failAt);
        if (!w.v.sentinel) return false;
        int32_t walked = 0;
        // Starting at the last line makes entries from the far end while memory runs out. The
        // bound on walked stops a damaged chain of links after lines + 1 steps instead of hanging
        // the test.
        for (TocEntry *e = w.v.entryAtLine(w.v.lineCount() - 1); e && walked <= lines; e = w.v.previousEntry(e))
            walked++;
        walked = 0;
        for (TocEntry *e = w.v.sentinel->firstChild; e && walked <= lines; e = TocView::nextEntry(e)) {
            EXPECT_EQ(Subtree(e), e->shown);
            walked++;
        }
        EXPECT_EQ(Subtree(w.v.sentinel), w.v.sentinel->shown);
        EXPECT_EQ(w.v.sentinel->shown, w.v.lineCount());
        EXPECT_EQ(walked, w.v.lineCount());
        // With no allocation refused, the walk has to see the whole outline. After a refusal fewer
        // lines are fine, but more would mean that an entry was linked twice or the walk went
        // round in a circle.
        return !OSallocsRefused() ? walked == lines : walked <= lines;
    });
    // Makes sure that failures really struck while lines were being made.
    EXPECT_GT(refused, 3);
}

// One chain of 250 nested entries followed by a single entry at level 1 gives 251 lines. The chain
// tries copying and freeing at depth, and the last entry shows that both come back up to the top
// and go on.
TEST(TocTree, DeepTreesAreFreedAndCopiedWhole)
{
    const int depth = 250; // the deepest level a TOC record holds is 255
    std::string book = "<DOC>";
    std::vector<std::pair<std::string, int>> toc;
    for (int i = 1; i <= depth; i++) {
        book += "<S>";
        toc.push_back({"S", i});
    }
    book += "x";
    for (int i = 1; i <= depth; i++) book += "</>";
    book += "<S>tail</></>";
    toc.push_back({"S", 1});
    TocFixture f("tocdeep");
    ASSERT_TRUE(f.book(book, toc));
    ASSERT_TRUE(f.sheet("", "levels=9999"));
    TocWin w(f);
    ASSERT_EQ(depth + 1, w.v.lineCount());
    TocEntry *deepest = w.v.entryAtLine(depth - 1);
    ASSERT_NE(nullptr, deepest);
    EXPECT_EQ(depth, deepest->level);
    EXPECT_EQ(depth - 1, w.v.lineOfEntry(deepest));
    // Give every field a value of its own, then copy.
    int32_t k = 0;
    // Neighbouring fields and neighbouring lines get different numbers, so a field that is skipped
    // or swapped by the copy shows up. Odd lines are marked selected and even ones hit-valid; the
    // remainder keeps the number within the four digits that fit the text.
    for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e), k++) {
        e->baseline = k, e->titleTop = k + 1, e->titleBottom = k + 2, e->lineTop = k + 3, e->lineBottom = k + 4;
        e->titleX = k + 5;
        snprintf(e->hitText, sizeof e->hitText, "%d", k % 10000);
        e->flags |= (uint8_t)(k % 2 ? TOC_SELECTED : TOC_HIT_VALID);
    }
    TocEntry copy = {};
    ASSERT_TRUE(TocView::copyTree(&copy, w.v.sentinel));
    EXPECT_EQ(w.v.sentinel->shown, copy.shown);
    TocEntry *a = w.v.sentinel->firstChild, *b = copy.firstChild;
    for (; a && b; a = TocView::nextEntry(a), b = TocView::nextEntry(b)) {
        ASSERT_NE(a, b);
        ASSERT_EQ(a->element, b->element);
        ASSERT_EQ(a->record, b->record);
        ASSERT_EQ(a->level, b->level);
        ASSERT_EQ(a->flags, b->flags);
        ASSERT_EQ(a->shown, b->shown);
        ASSERT_STREQ(a->hitText, b->hitText);
        ASSERT_EQ((std::vector<int32_t>{a->baseline, a->titleTop, a->titleBottom, a->lineTop, a->lineBottom,
                                        a->titleX}),
                  (std::vector<int32_t>{b->baseline, b->titleTop, b->titleBottom, b->lineTop, b->lineBottom,
                                        b->titleX}));
        // The two trees have different roots, so parents at the top are compared by being the root
        // and those below by their element.
        ASSERT_EQ(a->parent == w.v.sentinel, b->parent == &copy);
        if (a->parent != w.v.sentinel) {
            ASSERT_EQ(a->parent->element, b->parent->element);
        }
    }
    // The loop stops when either tree ends; both pointers being null shows that the trees have the
    // same length.
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(nullptr, b);
    // The copy is freed the same way (leak checks see both).
    TocView holder(nullptr, nullptr);
    // The copied root is a local variable, while a view's sentinel is allocated, so the root's
    // contents move into a sentinel that the holder can free.
    holder.sentinel = (TocEntry *)OScalloc(sizeof(TocEntry));
    *holder.sentinel = copy;
    // Only the top-level entries point at the root itself. They still hold the address of the
    // local copy and have to be turned to the new sentinel before the holder uses the tree.
    for (TocEntry *c = holder.sentinel->firstChild; c; c = c->next) c->parent = holder.sentinel;
    // Frees the 249 entries below the first one. The sentinel's count has to follow, from 251 down
    // to 2.
    w.v.freeChildren(w.v.entryAtLine(0));
    EXPECT_EQ(2, w.v.sentinel->shown);
    EXPECT_EQ(0, w.v.entryAtLine(0)->shown);
}

// A list of n hits on one element (no index: an element holds only its own hits).
HitList *HitsOn(Eid element, int32_t n)
{
    HitList *l = HITnew(nullptr);
    HITfreePages(l->pages, l->count);
    l->pages = HITnewPages(n);
    l->count = n;
    for (int32_t i = 0; i < n; i++) HITat(l->pages, i) = Hit{element, i, 1};
    return l;
}

// In log mode each tenfold step adds two: 1, 10, 100 and 1000 hits read 1, 3, 5 and 7. Mark mode
// shows a bar for any hits, and log wins when both are set. Plain counts have room for five
// characters: 12345 fits, while 123456 becomes x2345, its first five digits with an x over the
// leading one.
TEST(TocHits, CountTextsInEveryMode)
{
    struct Case {
        int32_t hits;
        uint32_t mode;
        const char *text;
    } cases[] = {
        {0, 0, " "},      {0, TOC_HIT_LOG, " "}, {0, TOC_HIT_MARK, " "},  {1, TOC_HIT_LOG, "1"},
        {10, TOC_HIT_LOG, "3"}, {100, TOC_HIT_LOG, "5"}, {1000, TOC_HIT_LOG, "7"}, {3, TOC_HIT_MARK, "|"},
        {42, 0, "42"},    {12345, 0, "12345"},   {123456, 0, "x2345"},   {123456, TOC_HIT_MARK | TOC_HIT_LOG, "12"},
    };
    for (const Case &c : cases) {
        // No hits is passed as a null list, which has to give a single blank as well.
        HitList *l = c.hits ? HitsOn(7, c.hits) : nullptr;
        char text[8];
        memset(text, 'Q', sizeof text);
        TocView::hitCountText(l, 7, c.mode, text);
        EXPECT_STREQ(c.text, text) << c.hits << " hits, mode " << c.mode;
        // The rest of the field must be cleared too, not just ended: for 42 the bytes 2 to 5 are
        // zero in place of the Q they were filled with.
        for (size_t i = strlen(text); i < TOC_HIT_CHARS + 1; i++) EXPECT_EQ(0, text[i]);
        EXPECT_EQ('Q', text[6]); // never beyond the five characters and the terminator
        HITfree(l);
    }
    HitList *before = HitsOn(3, 4);
    char text[8];
    TocView::hitCountText(before, 7, 0, text); // every hit lies before the element
    EXPECT_STREQ(" ", text);
    HITfree(before);
}

TEST(TocHits, EntriesCountTheHitsOfARealQuery)
{
    TocFixture f("tochitsreal");
    ASSERT_TRUE(BOOKTESTwrite(f.dir, "q",
                              "<DOC><CH><SEC>fox fox dog</><SEC>dog</></><CH><SEC>fox</></><CH>cat</></>", false,
                              {{"CH", 1}, {"SEC", 2}, {"SEC", 2}, {"CH", 1}, {"SEC", 2}, {"CH", 1}}));
    ASSERT_TRUE(IDXWbuildBook(f.dir.c_str(), "q"));
    SearchBook sb;
    ASSERT_TRUE(sb.open(f.dir, "q"));
    ASSERT_TRUE(f.sheet(""));
    int32_t flags = 0;
    HitList *hits = QRYrun(sb.index, "fox", &flags);
    ASSERT_NE(nullptr, hits);
    TocWin w(f, 1, false);
    ASSERT_TRUE(w.v.setBook(sb.book, 1, "TOC", f.sty, 0, nullptr, nullptr));
    w.paint();
    w.v.showHitCounts(hits, 0);
    std::vector<std::string> texts;
    for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e)) {
        int32_t n = HITcountInElement(hits, e->element);
        EXPECT_STREQ(n > 0 ? std::to_string(n).c_str() : " ", e->hitText);
        EXPECT_NE(0, e->flags & TOC_HIT_VALID);
        texts.push_back(e->hitText);
    }
    // A chapter counts the hits of its sections. The first has two fox in its first section and
    // none in the second, giving 2, 2 and blank; the second chapter and its section give 1 and 1,
    // and the last chapter is blank.
    EXPECT_EQ((std::vector<std::string>{"2", "2", " ", "1", "1", " "}), texts);
    w.v.showHitCounts(nullptr, 0); // no list blanks every count
    for (TocEntry *e = w.v.sentinel->firstChild; e; e = TocView::nextEntry(e)) EXPECT_STREQ(" ", e->hitText);
    HITfree(hits);
}

// At the default depth of two levels the chapters start open and the sections closed. An open
// entry stands for its title alone, a closed one for its whole element, because the lines of an
// open entry can be selected by themselves.
TEST(TocSelection, SelectedSectionsAreWalkedInLineOrder)
{
    TocFixture f("tocselwalk");
    ASSERT_TRUE(f.book(kBook, kToc()));
    ASSERT_TRUE(f.sheet("<style name=CH><title-tag>T</title-tag></style><style name=SEC><title-tag>#</title-tag></style>"));
    TocWin w(f);
    EXPECT_FALSE(w.v.hasSelection());
    EXPECT_FALSE(w.v.forEachSelected(nullptr, nullptr));
    w.v.setSelected(f.find("CH", 1), true);     // expanded: its title
    w.v.setSelected(f.find("SEC", 2), true);    // not expanded: itself
    w.v.setSelected(f.find("CH", 2), true);
    w.v.setSelected(f.find("CH", 2), false);
    w.v.collapseEntry(w.v.findEntry(f.find("CH", 3), nullptr));
    w.v.setSelected(f.find("CH", 3), true);     // collapsed: itself
    w.v.setSelected(f.find("SUB", 1), true);    // no entry: nothing
    EXPECT_TRUE(w.v.hasSelection());
    std::vector<std::pair<Eid, int32_t>> seen;
    // Has no captures, so it can be passed as a plain function pointer; the list to fill comes
    // through the data argument. The numbers passed run from 1, and a last call with 0 and 0 marks
    // the end.
    auto cb = [](void *d, Eid e, int32_t n) {
        ((std::vector<std::pair<Eid, int32_t>> *)d)->push_back({e, n});
        return true;
    };
    EXPECT_TRUE(w.v.forEachSelected(cb, &seen));
    EXPECT_EQ((std::vector<std::pair<Eid, int32_t>>{
                  {f.find("T", 1), 1}, {f.find("SEC", 2), 2}, {f.find("CH", 3), 3}, {0, 0}}),
              seen);
    // A generated title of an expanded entry is skipped.
    w.v.expandEntry(w.v.findEntry(f.find("SEC", 2), nullptr));
    // The callback appends, so the earlier walk's results must go before positions 0 and 1 are
    // read again.
    seen.clear();
    EXPECT_TRUE(w.v.forEachSelected(cb, &seen));
    EXPECT_EQ(f.find("T", 1), seen[0].first);
    EXPECT_EQ(f.find("SUB", 1), seen[1].first); // the children inherited the selection
    auto stop = [](void *, Eid, int32_t) { return false; };
    // A callback that returns false ends the walk, and the walk passes that on as its own result.
    EXPECT_FALSE(w.v.forEachSelected(stop, nullptr));
}

} // namespace
