// The independent check of the formatter on real books: the sample books and
// documents that Debian installs (two HTML pages and a DocBook reference
// page), laid out whole with the sample stylesheet. The text of the runs, in
// order, must be bookdump's text of the same elements (white space
// collapsed, SDATA entities replaced through the sample entity table, hidden
// elements left out, generated texts added), and a run may start a new line
// only where the source allows one (a line break of an element, a verbatim
// line end, a blank where a long line wraps).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "core/char.h"
#include "core/os.h"
#include "style/fnreg.h"
#include "tests/support/testenv.h"
#include "tests/views/fmttest.h"
#include "tests/views/tvfake.h"

namespace {

const int32_t kRight = 700;  // the band's right edge
const int32_t kIndents = 40; // the most the sample stylesheet indents from the right

// The sample entity table read here on its own: name "text" lines.
std::map<std::string, std::string> EntityTable()
{
    std::map<std::string, std::string> t;
    FILE *f = fopen(TESTsourcePath("sample/data/ENTS/SDATA.TXT").c_str(), "rb");
    if (!f) return t;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        char name[128];
        int used = 0;
        if (sscanf(line, "%127s %n", name, &used) < 1 || line[used] != '"') continue;
        std::string text;
        for (const char *p = line + used + 1; *p && *p != '"'; p++) {
            if (*p == '\\' && p[1] == 'x') {
                text += (char)strtol(std::string(p + 2, 2).c_str(), nullptr, 16);
                p += 3;
            } else if (*p == '\\') {
                text += *++p;
            } else
                text += *p;
        }
        t[name] = text;
    }
    fclose(f);
    return t;
}

std::string Lower(std::string s)
{
    for (char &c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// White space runs become one blank; none at either end.
std::string Collapse(const std::string &s)
{
    std::string r;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v') {
            blank = true;
            continue;
        }
        if (blank && !r.empty()) r += ' ';
        blank = false;
        r += c;
    }
    return r;
}

class BookCheck {
public:
    BookCheck(EtBook *bk, StyleSheet *sty) : bk(bk), sty(sty), entities(EntityTable()) {}

    // bookdump's ESIS of the book, turned into the text the view must show.
    bool expected(const std::string &esis, std::string *out, std::string *why)
    {
        Eid next = 1;
        struct Frame {
            Eid e;
            bool hidden;      // nothing of it shows
            bool childrenOff; // its content does not show
            bool textOff;     // its text nodes do not show
        };
        std::vector<Frame> stack;
        size_t at = 0;
        while (at < esis.size()) {
            size_t end = esis.find('\n', at);
            if (end == std::string::npos) end = esis.size();
            std::string line = esis.substr(at, end - at);
            at = end + 1;
            if (line.empty()) continue;
            bool hiddenHere = !stack.empty() && (stack.back().hidden || stack.back().childrenOff);
            if (line[0] == '(') {
                // The next element node in document order (SDATA references are data here).
                do next = ETnextPreorder(bk, next);
                while (next && (ETisText(bk, next) || ETgetKind(bk, next) == ET_KIND_SDATA));
                if (!next || line.substr(1) != ETgetName(bk, next)) {
                    *why = "element " + line.substr(1) + " does not match the book's " +
                           (next ? ETgetName(bk, next) : "end");
                    return false;
                }
                ComputedStyle *s = STYgetStyle(sty, nullptr, bk, next);
                char h = s ? STYkeyword(s, STY_HIDE) : 'a';
                Frame f = {next, hiddenHere || h == 'a', h == 'c', h == 't'};
                if (!f.hidden && breaks(next, true)) *out += '\n';
                if (!f.hidden) *out += Boundary(next, STY_TEXT_BEFORE);
                stack.push_back(f);
            } else if (line[0] == ')') {
                if (stack.empty()) return *why = "an end without a start", false;
                Frame f = stack.back();
                stack.pop_back();
                if (!f.hidden) *out += Boundary(f.e, STY_TEXT_AFTER);
                if (!f.hidden && breaks(f.e, false)) *out += '\n';
            } else if (line[0] == '-') {
                if (hiddenHere) continue;
                bool textOff = !stack.empty() && stack.back().textOff;
                for (size_t i = 1; i < line.size(); i++) {
                    char c = line[i];
                    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
                        size_t close = line.find("\\|", i + 2);
                        if (close == std::string::npos) return *why = "an open SDATA", false;
                        *out += Entity(line.substr(i + 2, close - i - 2));
                        i = close + 1;
                    } else if (textOff)
                        continue;
                    else if (c == '\\' && i + 1 < line.size() && line[i + 1] == 'n')
                        *out += '\n', i++;
                    else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '\\')
                        *out += '\\', i++;
                    else if (c == '\\' && i + 3 < line.size() && isdigit((unsigned char)line[i + 1]))
                        *out += (char)strtol(line.substr(i + 1, 3).c_str(), nullptr, 8), i += 3; // \ooo
                    else
                        *out += c;
                }
            }
        }
        return true;
    }

    // The element breaks the line before or after itself (verbatim text breaks at its own line ends).
    bool breaks(Eid e, bool before)
    {
        ComputedStyle *s = STYgetStyle(sty, nullptr, bk, e);
        if (!s || ETisText(bk, e)) return false;
        char k = STYkeyword(s, before ? STY_BREAK_BEFORE : STY_BREAK_AFTER);
        int32_t sp = STYdevice(s, before ? STY_SPACE_BEFORE : STY_SPACE_AFTER);
        return k == 'l' || k == 't' || k == 'p' || k == 's' || sp > 0;
    }

    std::string Boundary(Eid e, int slot)
    {
        ComputedStyle *s = STYgetStyle(sty, nullptr, bk, e);
        const char *t = s ? STYstring(s, slot) : nullptr;
        return t ? t : "";
    }

    std::string Entity(const std::string &stored)
    {
        std::string inner = stored;
        if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') inner = inner.substr(1, inner.size() - 2);
        while (!inner.empty() && inner.back() == ' ') inner.pop_back();
        while (!inner.empty() && inner.front() == ' ') inner.erase(0, 1);
        auto f = entities.find(inner);
        if (f != entities.end()) return f->second;
        for (const auto &kv : entities)
            if (Lower(kv.first) == Lower(inner)) return kv.second;
        return inner;
    }

    // Between the runs a and b lies a blank or a line break of an element.
    bool blankOrBreak(const HookCall &a, const HookCall &b)
    {
        if (b.offset > 0 || (!a.text.empty() && a.text.back() == ' ') || (!b.text.empty() && b.text[0] == ' '))
            return true;
        // The blank that ended a's line was taken by the wrap.
        const char *t = a.value == 0 && ETisText(bk, a.element) ? ETgetText(bk, a.element) : nullptr;
        size_t after = (size_t)a.offset + a.text.size();
        if (t && after < strlen(t) && isspace((unsigned char)t[after])) return true;
        return elementBreak(a, b);
    }

    // A run starting a new line: allowed at a line break of an element on
    // the way from the previous run's element or to this one's, at a
    // verbatim line end, and where a line wraps at a blank.
    bool lineBreakAllowed(const HookCall &a, const HookCall &b, int32_t right)
    {
        if (blankOrBreak(a, b)) return true;
        // A word made of several runs goes to the next line when its next
        // part does not fit behind the previous one.
        std::string word = b.text.substr(0, b.text.find(' '));
        // (The band's right edge less the stylesheet's right indents.)
        if (a.x + FakeMetrics::widthOf(a.text) + FakeMetrics::widthOf(word) > right - kIndents) return true;
        for (Eid e : {a.element, b.element}) {
            ComputedStyle *s = STYgetStyle(sty, nullptr, bk, e);
            if (s && STYkeyword(s, STY_JUSTIFICATION) == 'v') return true; // verbatim lines end where written
        }
        return a.element == b.element; // wraps inside one text
    }

    // An element on the way from a's element up to the common ancestor
    // breaks the line after itself, or one on the way down to b's before.
    bool elementBreak(const HookCall &a, const HookCall &b)
    {
        std::vector<Eid> up;
        for (Eid e = a.element; e; e = ETparent(bk, e)) up.push_back(e);
        Eid common = 0;
        for (Eid e = b.element; e && !common; e = ETparent(bk, e)) {
            for (Eid u : up)
                if (u == e) common = e;
            if (!common && breaks(e, true)) return true;
        }
        for (Eid e = a.element; e && e != common; e = ETparent(bk, e))
            if (breaks(e, false)) return true;
        return false;
    }

    EtBook *bk;
    StyleSheet *sty;
    std::map<std::string, std::string> entities;
};


std::string Run(const std::string &command) { return TESTcommandOutput(command); }

void Check(const std::string &db, const std::string &name)
{
    SCOPED_TRACE(name);
    FmtFixture f("fmtbook" + name);
    f.bk = ETopenBook(db.c_str(), name.c_str(), 0);
    ASSERT_NE(nullptr, f.bk) << name << " is not in " << db;
    std::string styles = TESTsourcePath("sample/data/STYLES");
    f.sty = STYload(styles.c_str(), (styles + "/fulltext.V").c_str());
    ASSERT_NE(nullptr, f.sty);
    std::string esis = Run(std::string(VIEWS_BOOKDUMP) + " '" + db + "/BOOKS/" + name + "'");
    ASSERT_FALSE(esis.empty()) << "bookdump printed nothing";
    BookCheck check(f.bk, f.sty);
    std::string expected, why;
    ASSERT_TRUE(check.expected(esis, &expected, &why)) << why;

    FmtLay l(f, 0x1FF);
    l.run(1, STAGE_START, FMT_NO_BOTTOM, 0x3FFFFFFF, kRight);
    std::vector<HookCall> runs = l.rec.of("run");
    std::string shown;
    // A line that wraps at a blank or breaks at an element shows a blank as
    // the line's end; a word whose next run did not fit behind its first
    // (a word made of several runs: "\" and "item" of "\item") goes on
    // on the next line without one.
    for (size_t k = 0; k < runs.size(); k++) {
        if (k > 0 && runs[k].y != runs[k - 1].y && check.blankOrBreak(runs[k - 1], runs[k])) shown += ' ';
        shown += runs[k].text;
    }
    std::string want = Collapse(expected), got = Collapse(shown);
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) i++;
    EXPECT_TRUE(i == want.size() && i == got.size())
        << "first difference at character " << i << " of " << want.size() << ":\n  source: ..."
        << want.substr(i > 60 ? i - 60 : 0, 120) << "\n  shown:  ..." << got.substr(i > 60 ? i - 60 : 0, 120);
    int wrong = 0;
    for (size_t k = 1; k < runs.size() && wrong < 5; k++)
        if (runs[k].y != runs[k - 1].y && !check.lineBreakAllowed(runs[k - 1], runs[k], kRight)) {
            ADD_FAILURE() << "a new line between \"" << runs[k - 1].text << "\" ("
                          << ETgetName(f.bk, ETparent(f.bk, runs[k - 1].element)) << ", x " << runs[k - 1].x
                          << ") and \"" << runs[k].text << "\" (" << ETgetName(f.bk, ETparent(f.bk, runs[k].element))
                          << ", x " << runs[k].x << ") width " << FakeMetrics::widthOf(runs[k - 1].text);
            wrong++;
        }
}

class FmtBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        FNinstall();
        OSinit(TESTsourcePath("sample/data").c_str());
    }
};

TEST_F(FmtBook, SampleBooksShowTheirTextAsBookdumpPrintsIt)
{
    for (const char *name : {"GUIDE", "EXAMPLE", "MANPAGE"}) Check(TESTsourcePath("build/native/sample/data"), name);
}

TEST_F(FmtBook, DebianDocumentsShowTheirTextAsBookdumpPrintsIt)
{
    std::string db = TESTscratchDir("fmtbookdeb");
    struct {
        const char *name, *source, *options;
    } docs[] = {{"USERS", "/usr/share/doc/base-passwd/users-and-groups.html", ""},
                {"KPSE", "/usr/share/doc/texlive-doc/kpathsea/kpathsea.html", "-k -e utf-8"},
                {"REFPAGE", "/usr/share/doc/man-db/examples/manpage.example.sgml", ""}};
    for (const auto &d : docs) {
        ASSERT_TRUE(OSfileType(d.source) == 1) << d.source << " is not installed (scripts/setup installs it)";
        std::string cmd = std::string(VIEWS_BOOKC) + " " + d.options + " '" + d.source + "' '" + db + "' " + d.name +
                          " >/dev/null 2>&1";
        (void)system(cmd.c_str());
        Check(db, d.name);
    }
}

// A paragraph of GUIDE selected whole and copied as text reads as bookdump
// prints it: its words in order, with no line feed before its first.
TEST_F(FmtBook, ACopiedParagraphOfGuideIsBookdumpsText)
{
    std::string db = TESTsourcePath("build/native/sample/data");
    EtBook *bk = ETopenBook(db.c_str(), "GUIDE", 0);
    ASSERT_NE(nullptr, bk);
    std::string styles = TESTsourcePath("sample/data/STYLES");
    StyleSheet *sty = STYload(styles.c_str(), (styles + "/fulltext.V").c_str());
    ASSERT_NE(nullptr, sty);
    std::string esis = ::Run(std::string(VIEWS_BOOKDUMP) + " '" + db + "/BOOKS/GUIDE'");
    BookCheck check(bk, sty);
    std::string expected, why;
    ASSERT_TRUE(check.expected(esis, &expected, &why)) << why;
    std::string source = Collapse(expected);
    {
        TvTestView w(bk, sty, 0, 700, 560);
        Eid section = FMTTESTsection(bk, "Introduction");
        ASSERT_NE(0u, section);
        // The section's first paragraph and the first and last text inside it.
        Eid para = 0;
        for (Eid e = section; e && ETisInSubtree(bk, e, section); e = ETnextPreorder(bk, e))
            if (!ETisText(bk, e) && !strcmp(ETgetName(bk, e), "P")) {
                para = e;
                break;
            }
        ASSERT_NE(0u, para);
        Eid first = 0, last = 0;
        for (Eid e = para; e && ETisInSubtree(bk, e, para); e = ETnextPreorder(bk, e))
            if (ETisText(bk, e)) {
                if (!first) first = e;
                last = e;
            }
        ASSERT_NE(0u, first);
        w.v->goToElement(para, true);
        ASSERT_EQ(1, w.v->setSelection(first, 0, last, (int32_t)strlen(ETgetText(bk, last)) - 1));
        w.v->copy(2);
        std::string copied = w.host.clipboard;
        ASSERT_FALSE(copied.empty());
        EXPECT_NE('\r', copied[0]) << copied.substr(0, 40);
        EXPECT_NE('\n', copied[0]) << copied.substr(0, 40);
        std::string words = Collapse(copied);
        EXPECT_GT(words.size(), 40u);
        EXPECT_NE(std::string::npos, source.find(words)) << "copied: " << words;
    }
    STYdestroy(sty);
    ETcloseBook(bk);
}

} // namespace
