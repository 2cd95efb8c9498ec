// Selection of the text view over the recording surface: clicks and drags
// select characters with only the changes repainted (the highlighted pixels
// always equal the selection's), words, selections set from outside with
// 32-bit offsets, the selected text in the four copy formats as the
// clipboard receives it, the copy limit, and the copied-location record.
#include "views/tview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "tests/bookstore/booktest.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"

namespace {

const char *kSheet = "<style name=P><break-before>line</break-before><space-before>4</space-before></style>"
                     "<style name=V><break-before>line</break-before><justification>verbatim</justification></style>"
                     "<style name=E><text-before>[</text-before><text-after>]</text-after></style>";

struct Sel : ::testing::Test {
    void Open(const std::string &outline, const std::string &name = "b")
    {
        ASSERT_TRUE(f.book(outline, name));
        ASSERT_TRUE(f.sheet(kSheet));
        w.reset(new TvTestView(f.bk, f.sty));
        w->paint();
    }
    // Press and release (or drag) at a character of a text node.
    void At(int kind, Eid text, int32_t offset, int32_t detail, int32_t keys = 0)
    {
        int32_t x, y;
        ASSERT_TRUE(TVTESTpointAt(*w->v, text, offset, &x, &y)) << text << ":" << offset;
        w->event(kind, x, y, detail, TV_BUTTON_LEFT, keys);
    }
    std::vector<int32_t> Ends()
    {
        Eid se = 0, ee = 0;
        int32_t so = 0, eo = 0;
        if (!w->v->getSelection(&se, &so, &ee, &eo)) return {};
        return {(int32_t)se, so, (int32_t)ee, eo};
    }
    void ExpectParity(const std::string &where)
    {
        EXPECT_EQ(TVTESTselectionPixels(*w->v), TVTESTpixels(w->surface.highlighted)) << where;
    }
    std::string Copy(int kind)
    {
        w->host.clipboard.clear();
        w->v->copy(kind);
        return w->host.clipboard;
    }
    FmtFixture f{"tvsel"};
    std::unique_ptr<TvTestView> w;
};

const char *kTwo = "<DOC><P>alpha beta, gamma</><P>second para here</></>";

TEST_F(Sel, ClickAndReleaseSelectOneCharacter)
{
    Open(kTwo);
    Eid t = f.textNode(1);
    At(TV_EVENT_BUTTON, t, 3, 1);
    At(TV_EVENT_BUTTON, t, 3, -1);
    EXPECT_EQ((std::vector<int32_t>{(int32_t)t, 3, (int32_t)t, 3}), Ends());
    EXPECT_EQ(TV_CLICK_TEXT_UP, w->v->clickState);
    EXPECT_FALSE(w->surface.highlighted.empty());
    ExpectParity("one character");
    std::string text;
    ASSERT_TRUE(w->v->copySelectionText(false, false, &text));
    EXPECT_EQ("h", text);
}

TEST_F(Sel, DragsRepaintOnlyTheDifferenceAndSwapPastTheAnchor)
{
    Open(kTwo);
    Eid t1 = f.textNode(1), t2 = f.textNode(2);
    At(TV_EVENT_BUTTON, t2, 5, 1);
    ExpectParity("press");
    struct {
        Eid text;
        int32_t offset;
    } moves[] = {{t2, 9}, {t2, 12}, {t2, 7}, {t2, 2}, {t1, 4}, {t1, 14}, {t2, 1}, {t2, 5}, {t2, 15}};
    for (const auto &m : moves) {
        At(TV_EVENT_BUTTON, m.text, m.offset, 0);
        ExpectParity("drag to " + std::to_string(m.text) + ":" + std::to_string(m.offset));
    }
    // Back before the anchor: the ends swap and the anchor character stays selected.
    At(TV_EVENT_BUTTON, t1, 6, 0);
    ExpectParity("back past the anchor");
    At(TV_EVENT_BUTTON, t1, 6, -1);
    EXPECT_EQ((std::vector<int32_t>{(int32_t)t1, 6, (int32_t)t2, 5}), Ends());
    EXPECT_TRUE(w->v->selection.flags & TV_SEL_START_MOVES);
    ExpectParity("released");
    // A click on empty space clears it, and nothing stays highlighted.
    w->event(TV_EVENT_BUTTON, 2, 2, 1);
    EXPECT_TRUE(Ends().empty());
    EXPECT_TRUE(TVTESTpixels(w->surface.highlighted).empty());
    EXPECT_EQ(TV_CLICK_IDLE, w->v->clickState);
}

TEST_F(Sel, ShiftClickExtendsAPresentSelection)
{
    Open(kTwo);
    Eid t1 = f.textNode(1), t2 = f.textNode(2);
    At(TV_EVENT_BUTTON, t1, 6, 1);
    At(TV_EVENT_BUTTON, t1, 9, 0);
    At(TV_EVENT_BUTTON, t1, 9, -1);
    At(TV_EVENT_BUTTON, t2, 3, 1, TV_KEY_SHIFT);
    At(TV_EVENT_BUTTON, t2, 3, -1);
    EXPECT_EQ((std::vector<int32_t>{(int32_t)t1, 6, (int32_t)t2, 3}), Ends());
    At(TV_EVENT_BUTTON, t1, 2, 1, TV_KEY_SHIFT);
    At(TV_EVENT_BUTTON, t1, 2, -1);
    EXPECT_EQ((std::vector<int32_t>{(int32_t)t1, 2, (int32_t)t2, 3}), Ends());
    ExpectParity("shift clicks");
}

TEST_F(Sel, SetSelectionKeepsThirtyTwoBitOffsets)
{
    std::string text(2000, 'a');
    text += "Z" + std::string(40, 'b');
    Open("<DOC><P>" + text + "</></>");
    Eid t = f.textNode(1);
    // Offsets above 32,767 stay what they are: 65,534 is not the icon offset
    // -2, 65,535 not the whole-subtree -1, 70,000 not 4,464.
    for (int32_t offset : {32768, 65534, 65535, 70000}) {
        EXPECT_EQ(1, w->v->setSelection(t, offset, t, offset));
        EXPECT_EQ((std::vector<int32_t>{(int32_t)t, offset, (int32_t)t, offset}), Ends());
        EXPECT_EQ(4, w->v->selectionKind()) << offset;
    }
    w->v->setSelection(t, 2000, t, 2000);
    std::string copied;
    ASSERT_TRUE(w->v->copySelectionText(false, false, &copied));
    EXPECT_EQ("Z", copied);
    // Element 0 only clears.
    w->v->setSelection(0, 5, 0, 5);
    EXPECT_TRUE(Ends().empty());
}

TEST_F(Sel, WordsByDoubleClick)
{
    Open(kTwo);
    Eid t1 = f.textNode(1), t2 = f.textNode(2);
    struct {
        Eid text;
        int32_t offset;
        int32_t start, end;
    } cases[] = {
        {t1, 5, 5, 5},    // the space alone
        {t1, 2, 0, 4},    // the first word from offset 0
        {t1, 10, 10, 10}, // the comma
        {t1, 8, 6, 9},    // "beta" up to the comma
        {t1, 16, 12, 16}, // the last word to the end
    };
    for (const auto &c : cases) {
        At(TV_EVENT_BUTTON, c.text, c.offset, 1);
        At(TV_EVENT_BUTTON, c.text, c.offset, -1);
        At(TV_EVENT_DOUBLE, c.text, c.offset, 0);
        At(TV_EVENT_BUTTON, c.text, c.offset, -1);
        EXPECT_EQ((std::vector<int32_t>{(int32_t)c.text, c.start, (int32_t)c.text, c.end}), Ends()) << c.offset;
        ExpectParity("word at " + std::to_string(c.offset));
    }
    // Shift extends by words both ways.
    At(TV_EVENT_DOUBLE, t1, 8, 0);
    At(TV_EVENT_BUTTON, t1, 8, -1);
    At(TV_EVENT_DOUBLE, t2, 8, 0, TV_KEY_SHIFT);
    At(TV_EVENT_BUTTON, t2, 8, -1);
    EXPECT_EQ((std::vector<int32_t>{(int32_t)t1, 6, (int32_t)t2, 10}), Ends());
    ExpectParity("shift forward");
    At(TV_EVENT_DOUBLE, t1, 1, 0, TV_KEY_SHIFT);
    At(TV_EVENT_BUTTON, t1, 1, -1);
    EXPECT_EQ((std::vector<int32_t>{(int32_t)t1, 0, (int32_t)t2, 10}), Ends());
    ExpectParity("shift backward");
}

TEST_F(Sel, CopyFormatsAsTheClipboardReceivesThem)
{
    Open("<DOC><P>alpha beta, gamma</><P>see <E>inner</> done</><V>line one\nline two</></>");
    Eid t1 = f.textNode(1), inner = f.textNode(3), done = f.textNode(4), v = f.textNode(5);
    struct {
        Eid se;
        int32_t so;
        Eid ee;
        int32_t eo;
        int kind;
        const char *expected;
    } cases[] = {
        // Starting at offset 0 of a first child takes the parent's start tag
        // (a copy never starts with a blank line); ending on the last
        // character closes the parent.
        {t1, 0, t1, 16, 1, "<P>alpha beta, gamma</P>"},
        {t1, 6, t1, 16, 1, "beta, gamma</P>"},
        {t1, 6, t1, 9, 1, "beta"},
        {t1, 0, t1, 16, 0, "alpha beta, gamma"},
        {t1, 0, t1, 16, 2, "alpha beta, gamma"},
        {t1, 0, t1, 16, 3, "<P>alpha beta, gamma</P>"},
        // Blank lines between blocks; the generated text of E.
        {t1, 12, done, 4, 2, "gamma\r\n\r\nsee [inner] done"},
        {t1, 12, done, 4, 3, "gamma</P>\r\n\r\n<P>see \r\n<E>[\r\ninner\r\n]\r\n</E> done</P>"},
        {t1, 12, done, 4, 0, "gamma see inner done"},
        {inner, 0, inner, 4, 3, "<E>[\r\ninner</E>"},
        // Verbatim lines keep CR LF.
        {v, 0, v, 16, 2, "line one\r\nline two"},
        {v, 5, v, 12, 0, "one\r\nline"},
    };
    for (const auto &c : cases) {
        w->v->setSelection(c.se, c.so, c.ee, c.eo);
        EXPECT_EQ(c.expected, Copy(c.kind)) << c.se << ":" << c.so << " - " << c.ee << ":" << c.eo << " kind " << c.kind;
    }
    EXPECT_TRUE(w->host.errors.empty());
}

TEST_F(Sel, AWrappedParagraphComesOutAsOneLine)
{
    std::string text;
    for (int i = 0; i < 30; i++) text += std::string(i ? " " : "") + "word" + std::to_string(i);
    Open("<DOC><P>" + text + "</></>");
    Eid t = f.textNode(1);
    int lines = 0, lastTop = -1;
    for (const DisplayBox &b : TVTESTboxes(*w->v, false))
        if (b.element == t && b.lineTop != lastTop) lines++, lastTop = b.lineTop;
    ASSERT_GE(lines, 3);
    w->v->setSelection(t, 0, t, (int32_t)text.size() - 1);
    EXPECT_EQ(text, Copy(2));
    EXPECT_EQ(text, Copy(0));
}

TEST_F(Sel, TheCopyLimitWarnsOnceAndKeepsTheCrossingPiece)
{
    // With tags: "<P>" + 2041 + "</P>" three times is 6144; the fourth text
    // brings the walk to exactly 8192 (2045 characters) or past it (2046).
    for (int32_t last : {2045, 2046}) {
        std::string outline = "<DOC>", expected;
        for (int i = 0; i < 4; i++) {
            std::string text((size_t)(i < 3 ? 2041 : last), (char)('a' + i));
            outline += "<P>" + text + "</>";
            expected += "<P>" + text + "</P>";
        }
        outline += "<P>more</></>";
        Open(outline);
        w->v->setSelection(f.textNode(1), 0, f.textNode(4), last - 1);
        std::string copied = Copy(1);
        EXPECT_TRUE(copied == expected) << copied.size() << " of " << expected.size();
        if (last == 2045) {
            EXPECT_TRUE(w->host.errors.empty());
        } else {
            ASSERT_EQ(1u, w->host.errors.size());
            EXPECT_EQ(TV_ERR_COPY_LIMIT, w->host.errors[0].first);
            EXPECT_EQ(8192, w->host.errors[0].second);
        }
        // Past the limit in the middle of the walk: the walk stops after the crossing piece.
        w->host.errors.clear();
        w->v->setSelection(f.textNode(1), 0, f.textNode(5), 3);
        copied = Copy(1);
        // The walk stopped after the text of the fourth (2046) or its end tag
        // (2045); the end tag of the selection's last text follows as always.
        EXPECT_TRUE(copied == expected + (last == 2045 ? "</P>" : "")) << copied.size();
        EXPECT_EQ(1u, w->host.errors.size());
    }
}

TEST_F(Sel, CopiedLocationRoundTripsForItsBookAndRootOnly)
{
    Open(kTwo, "my book with blanks");
    Eid t1 = f.textNode(1), t2 = f.textNode(2);
    int changes = 0;
    bool lastSaved = false;
    TvOwnerCallbacks cb = {};
    cb.selectionChanged = [](TextView *, void *d, bool, bool, bool, bool, bool saved) {
        auto *p = (std::pair<int *, bool *> *)d;
        (*p->first)++, *p->second = saved;
    };
    std::pair<int *, bool *> data(&changes, &lastSaved);
    w->v->setOwnerCallbacks(cb, &data);
    EXPECT_FALSE(w->v->getSavedLocation(nullptr, nullptr, nullptr, nullptr));
    w->v->copy(4); // nothing without a selection
    EXPECT_TRUE(w->host.named.empty());
    w->v->setSelection(t1, 3, t2, 70000);
    w->v->copy(4);
    EXPECT_TRUE(lastSaved);
    ASSERT_EQ(1u, w->host.named.count("SGML_LOC"));
    std::string record = w->host.named["SGML_LOC"];
    EXPECT_EQ(std::string("my book with blanks 1 ") + std::to_string(t1) + " 3 " + std::to_string(t2) + " 70000",
              record.c_str());
    EXPECT_EQ('\0', record.back()); // the stored length counts the zero
    Eid se = 0, ee = 0;
    int32_t so = 0, eo = 0;
    ASSERT_TRUE(w->v->getSavedLocation(&se, &so, &ee, &eo));
    EXPECT_EQ((std::vector<int32_t>{(int32_t)t1, 3, (int32_t)t2, 70000}),
              (std::vector<int32_t>{(int32_t)se, so, (int32_t)ee, eo}));
    // Another book's record, another root's or a damaged one is not offered.
    const char *others[] = {"my book 1 2 3 4 5", "my book with blanks 2 2 3 4 5", "my book with blanks 1 2 3 4",
                            "1 2 3 4 5", "my book with blanks 1 2 x 4 5", "my book with blanks 1 2 3 4 99999999999"};
    for (const char *o : others) {
        w->host.named["SGML_LOC"] = std::string(o) + '\0';
        EXPECT_FALSE(w->v->getSavedLocation(&se, &so, &ee, &eo)) << o;
    }
    w->host.named["SGML_LOC"] = record;
    int before = changes;
    w->v->clearSavedLocation();
    EXPECT_TRUE(w->host.named.empty());
    EXPECT_EQ(before + 1, changes);
    EXPECT_FALSE(lastSaved);
}

#ifdef VIEWS_BOOKC
// SGML copies of whole elements of real documents, each made the document
// element of its document type, parse without error with OpenSP.
TEST_F(Sel, TaggedCopiesOfWholeElementsParseWithOnsgmls)
{
    ASSERT_EQ(0, std::system("command -v onsgmls >/dev/null")) << "onsgmls (opensp) is not installed";
    struct {
        const char *path;
        bool gzipped;
        const char *element;
        const char *publicId;
    } documents[] = {
        {"/usr/share/doc/man-db/examples/manpage.example.sgml", false, "REFSECT1", "-//OASIS//DTD DocBook V4.1//EN"},
        {"/usr/share/doc/linuxdoc-tools/guide.sgml.gz", true, "SECT", "-//LinuxDoc//DTD LinuxDoc 96//EN"},
    };
    int parsed = 0;
    for (const auto &d : documents) {
        std::string source = d.path;
        if (d.gzipped) {
            source = f.dir + "/source.sgml";
            ASSERT_EQ(0, std::system(("gzip -dc '" + std::string(d.path) + "' > '" + source + "'").c_str())) << d.path;
        }
        std::string cmd = std::string(VIEWS_BOOKC) + " '" + source + "' '" + f.dir + "' real 2>/dev/null";
        ASSERT_EQ(0, std::system(cmd.c_str())) << d.path;
        ETcloseBook(f.bk);
        f.bk = ETopenBook(f.dir.c_str(), "real", 0);
        ASSERT_TRUE(f.bk) << d.path;
        ASSERT_TRUE(f.sheet(kSheet));
        w.reset(new TvTestView(f.bk, f.sty));
        w->paint();
        int taken = 0;
        for (int nth = 1; taken < 4; nth++) {
            Eid e = f.find(d.element, nth);
            if (!e) break;
            // Attribute values are stored as the book has them (not always
            // literals), so elements with attributes are left out.
            bool attributes = false;
            for (Eid x = e; x <= ETlastDescendant(f.bk, e); x++) {
                const char *a = (ETgetKind(f.bk, x) & ET_KIND_ELEMENT) ? ETgetAttributes(f.bk, x) : nullptr;
                attributes = attributes || (a && *a);
            }
            if (attributes) continue;
            w->host.errors.clear();
            w->v->setSelection(e, TV_SEL_SUBTREE, e, TV_SEL_SUBTREE);
            std::string copied = Copy(1);
            ASSERT_FALSE(copied.empty());
            if (!w->host.errors.empty()) continue; // longer than the copy limit
            taken++;
            std::string file = f.dir + "/copy.sgml", errors = f.dir + "/copy.err";
            FILE *out = fopen(file.c_str(), "wb");
            ASSERT_TRUE(out);
            fprintf(out, "<!DOCTYPE %s PUBLIC \"%s\">\n%s\n", d.element, d.publicId, copied.c_str());
            fclose(out);
            int rc = std::system(("onsgmls -s '" + file + "' 2> '" + errors + "'").c_str());
            std::ifstream in(errors);
            std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(0, rc) << d.element << " " << nth << ": " << messages.substr(0, 600) << "\n"
                             << copied.substr(0, 400);
            EXPECT_EQ("", messages.substr(0, 600)) << d.element << " " << nth;
            parsed++;
        }
    }
    EXPECT_GE(parsed, 4);
}
#endif

} // namespace
