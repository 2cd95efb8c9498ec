// Differential test of the evaluator: a book made of real text (Debian's
// copyright files, over 70,000 words) is queried in the forms that the query
// language shares with SQLite FTS5, and every answer is compared with a
// brute-force scan of the source text and with FTS5 (the sqlite3 program)
// over the same paragraphs. Hand-picked queries run beside random ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bookstore/etnav.h"
#include "bookstore/idxw.h"
#include "bookstore/qry.h"
#include "tests/bookstore/booktest.h"
#include "tests/bookstore/searchtest.h"
#include "tests/support/testenv.h"

namespace {

// One question in three forms: the text for QRYrun, the text for FTS5's MATCH, and the answer
// found by scanning. The answer is worked out while the query is being built, so a Query can be
// made only after SetUp has filled ptoks.
struct Query {
    std::string ours, fts;
    std::set<int> brute; // paragraph numbers
};

// Breaks the text at every character that is not a letter or digit and lower-cases the rest, so
// "GPL-2.0" gives gpl, 2 and 0. The scan is only a fair reference while this split agrees with how
// both engines cut words.
std::vector<std::string> tokens(const std::string &s)
{
    std::vector<std::string> out;
    std::string w;
    for (char c : s) {
        if (isalnum((unsigned char)c)) w += (char)tolower((unsigned char)c);
        else if (!w.empty()) out.push_back(w), w.clear();
    }
    // A word that runs to the end of the text has no separator after it to push it out.
    if (!w.empty()) out.push_back(w);
    return out;
}

// SetUp fills paras, ptoks and pElements in step: index i is the same paragraph in all three, and
// it is also the rowid in the FTS5 table. Answers are compared as sets of these numbers, so the
// three must stay in the same order and of the same length.
class QryDiff : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system("sqlite3 -version > /dev/null 2>&1") != 0) GTEST_FAIL() << "sqlite3 is not installed (scripts/setup installs it)";
        std::vector<std::string> files = TESTcommandLines("ls /usr/share/doc/*/copyright 2>/dev/null");
        std::string text;
        size_t words = 0;
        for (auto &f : files) {
            std::ifstream in(f, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            for (char c : ss.str()) {
                // Everything but ASCII letters, digits, full stop, comma and hyphen becomes a
                // space. No quote, angle bracket or ampersand survives, so a paragraph can go
                // unescaped into both the book outline and an SQL string.
                bool keep = isalnum((unsigned char)c) && (unsigned char)c < 128;
                text += keep ? c : (c == '.' || c == ',' || c == '-' ? c : ' ');
            }
            // Keeps the last word of one file from joining the first word of the next.
            text += ' ';
            words = tokens(text).size();
            if (words > 75000) break;
        }
        if (words < 70000) GTEST_FAIL() << "not enough text under /usr/share/doc";
        // paragraphs of 100 words, kept apart by gaps of filler words so that
        // no NEAR can reach from one paragraph into the next
        std::istringstream split(text);
        std::string w, para, outline = "<BOOK>";
        int n = 0;
        std::string gap;
        for (int i = 0; i < 30; i++) gap += "qqgap ";
        while (split >> w) {
            para += w + " ";
            // n runs on over all paragraphs, and a tail of fewer than 100 pieces is dropped. The
            // pieces are split at white space, so a paragraph can hold more or fewer than 100
            // tokens: "GPL-2.0" is one piece but three tokens.
            if (++n % 100 == 0) {
                paras.push_back(para);
                outline += "<P>" + para + "</><GAP>" + gap + "</>";
                para.clear();
            }
        }
        outline += "</>";
        db = TESTscratchDir("qrydiff");
        ASSERT_TRUE(BOOKTESTwrite(db, "real", outline));
        ASSERT_TRUE(IDXWbuildBook(db.c_str(), "real"));
        ASSERT_TRUE(sb.open(db, "real"));
        // Going through the ids upwards leaves pElements sorted, which the binary search in ours()
        // depends on.
        for (Eid e = 1; e <= sb.book->elementCount; e++)
            if (ETgetKind(sb.book, e) == ET_KIND_ELEMENT && strcmp(ETgetName(sb.book, e), "P") == 0) pElements.push_back(e);
        ASSERT_EQ(paras.size(), pElements.size());
        for (auto &p : paras) ptoks.push_back(tokens(p));
        for (auto &t : ptoks)
            for (auto &x : t) freq[x]++;
    }
    std::set<int> where(const std::function<bool(const std::vector<std::string> &)> &pred)
    {
        std::set<int> s;
        for (size_t i = 0; i < ptoks.size(); i++)
            if (pred(ptoks[i])) s.insert((int)i);
        return s;
    }
    static bool has(const std::vector<std::string> &t, const std::string &w)
    {
        return std::find(t.begin(), t.end(), w) != t.end();
    }
    Query word(const std::string &w)
    {
        return {"<p> cont \"" + w + "\"", "\"" + w + "\"", where([&](auto &t) { return has(t, w); })};
    }
    Query phrase(const std::string &a, const std::string &b)
    {
        // Compares neighbouring tokens, so punctuation between them does not count: "free,
        // software" matches free software. Writing the bound as i + 1 < size avoids the wrap that
        // size - 1 would give on an empty paragraph.
        return {"<p> cont \"" + a + " " + b + "\"", "\"" + a + " " + b + "\"", where([&](auto &t) {
                    for (size_t i = 0; i + 1 < t.size(); i++)
                        if (t[i] == a && t[i + 1] == b) return true;
                    return false;
                })};
    }
    Query prefix(const std::string &p)
    {
        // rfind with position 0 can match only at the start of the word. The star goes inside the
        // quotes in our language but after them in FTS5.
        return {"<p> cont \"" + p + "*\"", "\"" + p + "\"*", where([&](auto &t) {
                    for (auto &x : t)
                        if (x.rfind(p, 0) == 0) return true;
                    return false;
                })};
    }
    Query either(const std::string &a, const std::string &b)
    {
        return {"<p> cont (\"" + a + "\" or \"" + b + "\")", "\"" + a + "\" OR \"" + b + "\"",
                where([&](auto &t) { return has(t, a) || has(t, b); })};
    }
    Query both(const std::string &a, const std::string &b)
    {
        return {"<p> cont (\"" + a + "\" and \"" + b + "\")", "\"" + a + "\" AND \"" + b + "\"",
                where([&](auto &t) { return has(t, a) && has(t, b); })};
    }
    // n is the number of words allowed between the two, as NEAR counts them, while our form counts
    // the distance and so gets n + 1. With n = 2, words at positions 3 and 6 match, since 6 - 3 -
    // 1 = 2, and the query says "within 3 words". Either order counts, but a word is not its own
    // neighbour.
    Query near(const std::string &a, const std::string &b, int n)
    {
        return {"<p> cont (\"" + a + "\" within " + std::to_string(n + 1) + " words of \"" + b + "\")",
                "NEAR(\"" + a + "\" \"" + b + "\", " + std::to_string(n) + ")", where([&](auto &t) {
                    for (size_t i = 0; i < t.size(); i++)
                        for (size_t j = 0; j < t.size(); j++)
                            if (i != j && t[i] == a && t[j] == b && (i > j ? i - j : j - i) - 1 <= (size_t)n) return true;
                    return false;
                })};
    }
    // Turns hits into paragraph numbers; several hits in one paragraph merge in the set. A hit on
    // an element that is not a paragraph becomes -1, which no scan result contains, so the
    // comparison fails instead of losing the hit.
    std::set<int> ours(const std::string &q)
    {
        int32_t f = 0;
        HitList *r = QRYrun(sb.index, q.c_str(), &f);
        std::set<int> s;
        for (auto &h : SEARCHTESThits(r)) {
            auto it = std::lower_bound(pElements.begin(), pElements.end(), (Eid)h[0]);
            if (it != pElements.end() && *it == (Eid)h[0]) s.insert((int)(it - pElements.begin()));
            else s.insert(-1);
        }
        HITfree(r);
        return s;
    }
    // Runs every query through FTS5 in one sqlite3 session.
    std::vector<std::set<int>> fts(const std::vector<Query> &qs)
    {
        std::string sql = TESTjoin(db, "q.sql"), out = TESTjoin(db, "q.out");
        std::ofstream s(sql);
        s << "CREATE VIRTUAL TABLE t USING fts5(b);\nBEGIN;\n";
        for (size_t i = 0; i < paras.size(); i++) s << "INSERT INTO t(rowid, b) VALUES(" << i << ", '" << paras[i] << "');\n";
        s << "COMMIT;\n";
        for (auto &q : qs) s << ".print ==\nSELECT rowid FROM t WHERE t MATCH '" << q.fts << "' ORDER BY rowid;\n";
        s << ".print ==\n";
        // The script must be flushed to disk before sqlite3 reads it.
        s.close();
        std::string cmd = "sqlite3 :memory: < '" + sql + "' > '" + out + "' 2>&1";
        EXPECT_EQ(0, system(cmd.c_str()));
        std::ifstream in(out);
        std::vector<std::set<int>> res;
        std::string line;
        while (std::getline(in, line)) {
            if (line == "==") res.emplace_back();
            else if (!res.empty()) res.back().insert(atoi(line.c_str()));
        }
        if (!res.empty()) res.pop_back();
        return res;
    }
    std::string db;
    SearchBook sb;
    std::vector<std::string> paras;
    std::vector<std::vector<std::string>> ptoks;
    std::vector<Eid> pElements;
    std::map<std::string, int> freq;
};

TEST_F(QryDiff, SharedFormsAgreeWithScanAndFts5)
{
    std::vector<std::string> common, rare, prefixes;
    for (auto &kv : freq) {
        // Words under three characters are left out, so the prefixes cut from common words further
        // down have at least three letters.
        if (kv.first.size() < 3 || isdigit((unsigned char)kv.first[0])) continue;
        if (kv.second > 300) common.push_back(kv.first);
        else if (kv.second >= 2 && kv.second <= 5) rare.push_back(kv.first);
    }
    // pick() takes a remainder by the list's size, so neither list may be empty.
    ASSERT_GT(common.size(), 10u);
    ASSERT_GT(rare.size(), 10u);
    std::vector<Query> qs = {word("software"), word("license"), word("the"), word("in"), word("not"),
                             phrase("free", "software"), phrase("general", "public"), prefix("lic"), prefix("copy"),
                             either("gpl", "bsd"), both("copyright", "warranty"), near("public", "license", 2),
                             near("software", "free", 5), word("qqnosuchword")};
    // A fixed seed repeats the same draws on each run of a build over the same text, so a failure
    // can be reproduced.
    std::mt19937 rng(12345);
    auto pick = [&](std::vector<std::string> &v) { return v[rng() % v.size()]; };
    for (int i = 0; i < 60; i++) {
        switch (i % 6) {
        // i is a multiple of 6 here, so i % 12 is 0 or 6 and the case alternates: common for i =
        // 0, rare for i = 6, common for i = 12.
        case 0: qs.push_back(word(pick(i % 12 ? rare : common))); break;
        case 1: {
            // a phrase taken from the text itself
            auto &t = ptoks[rng() % ptoks.size()];
            // k stops at size - 2, so that t[k + 1] exists.
            size_t k = rng() % (t.size() - 1);
            qs.push_back(phrase(t[k], t[k + 1]));
            break;
        }
        case 2: qs.push_back(prefix(pick(common).substr(0, 3 + rng() % 2))); break;
        case 3: qs.push_back(either(pick(rare), pick(rare))); break;
        case 4: qs.push_back(both(pick(common), pick(rare))); break;
        default: {
            std::string a = pick(common), b = pick(common);
            // Equal draws are skipped, so the total can fall below 14 + 60 = 74; the checks below
            // go by qs.size().
            if (a != b) qs.push_back(near(a, b, (int)(rng() % 8)));
            break;
        }
        }
    }
    auto f = fts(qs);
    // Must hold before f[i] is read with an index into qs.
    ASSERT_EQ(qs.size(), f.size());
    size_t answered = 0;
    for (auto &q : qs) answered += !q.brute.empty();
    EXPECT_GT(answered, qs.size() * 3 / 4); // the comparison is not one of empty sets
    for (size_t i = 0; i < qs.size(); i++) {
        // The scan is the reference for both engines, so a failure shows which of them differs.
        EXPECT_EQ(qs[i].brute, ours(qs[i].ours)) << qs[i].ours;
        EXPECT_EQ(qs[i].brute, f[i]) << qs[i].fts;
    }
}

} // namespace
