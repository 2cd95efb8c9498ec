// Peer check of the book compiler and reader: real SGML documents from Debian
// packages are compiled with bookc and printed back with bookdump, and the
// result must agree with what onsgmls (OpenSP) reports for the source:
// elements, attributes and text. Native only; documents whose package is not
// installed are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testenv.h"

namespace {

std::string run(const std::string &command) { return TESTcommandOutput(command); }

bool exists(const std::string &path) { return std::ifstream(path).good(); }

// onsgmls ESIS reduced to what a book keeps: start and end tags, attributes
// with a value (their declared type dropped), data. Attribute values lose the
// SDATA brackets (a book stores an attribute's SDATA text as plain text), and
// consecutive data lines are joined (ESIS may break data where a book does not).
std::vector<std::string> normalise(const std::string &esis, bool fromOnsgmls)
{
    static const char *types[] = {"CDATA", "TOKEN", "NOTATION", "ENTITY"};
    std::vector<std::string> out;
    std::istringstream in(esis);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        char c = line[0];
        if (c != '(' && c != ')' && c != 'A' && c != '-') continue;
        if (c == 'A') {
            if (fromOnsgmls) {
                if (line.size() > 8 && line.compare(line.size() - 8, 8, " IMPLIED") == 0) continue;
                size_t blank = line.find(' ');
                size_t next = blank == std::string::npos ? blank : line.find(' ', blank + 1);
                std::string type = blank == std::string::npos ? "" : line.substr(blank + 1, next - blank - 1);
                for (const char *t : types)
                    if (type == t) line = line.substr(0, blank + 1) + (next == std::string::npos ? "" : line.substr(next + 1));
            }
            size_t at;
            while ((at = line.find("\\|")) != std::string::npos) line.erase(at, 2);
        }
        if (c == '-' && !out.empty() && out.back()[0] == '-') out.back() += line.substr(1);
        else out.push_back(line);
    }
    return out;
}

struct Document {
    const char *path;
    bool gzipped;
    const char *toc;
};

const Document kDocuments[] = {
    {"/usr/share/doc/linuxdoc-tools/guide.sgml.gz", true, "TOC=SECT:1,SECT1:2,SECT2:3"},
    {"/usr/share/doc/linuxdoc-tools/example/example.sgml.gz", true, "TOC=SECT:1,SECT1:2"},
    {"/usr/share/doc/man-db/examples/manpage.example.sgml", false, "TOC=REFSECT1:1"},
    {"/usr/share/doc/docbook/examples/docbk45.sgml", false, "TOC=CHAPTER:1"},
};

TEST(BookPeerTest, CompiledBooksPrintAsOnsgmlsParsesTheSource)
{
    ASSERT_FALSE(run("command -v onsgmls").empty()) << "onsgmls (opensp) is not installed (scripts/setup installs it)";
    std::string dir = TESTscratchDir("bookpeer");
    int compared = 0;
    for (int huffman = 0; huffman < 2; huffman++) {
        for (const Document &d : kDocuments) {
            if (!exists(d.path)) {
                ADD_FAILURE() << d.path << " is not installed (scripts/setup installs its package)";
                continue;
            }
            std::string source = d.path;
            if (d.gzipped) {
                source = dir + "/source.sgml";
                ASSERT_EQ(0, std::system(("gzip -dc '" + std::string(d.path) + "' > '" + source + "'").c_str()));
            }
            std::string book = "peer";
            std::string cmd = std::string(BOOKC_PATH) + (huffman ? " -z" : "") + " -t " + d.toc + " '" + source +
                              "' '" + dir + "' " + book + " 2>/dev/null";
            ASSERT_EQ(0, std::system(cmd.c_str())) << d.path;
            std::vector<std::string> ours = normalise(run(std::string(BOOKDUMP_PATH) + " '" + dir + "' " + book), false);
            std::vector<std::string> theirs = normalise(run("onsgmls '" + source + "' 2>/dev/null"), true);
            ASSERT_FALSE(theirs.empty()) << d.path;
            EXPECT_EQ(theirs.size(), ours.size()) << d.path;
            size_t n = std::min(theirs.size(), ours.size());
            size_t differences = 0;
            for (size_t i = 0; i < n && differences < 5; i++)
                if (theirs[i] != ours[i]) {
                    ADD_FAILURE() << d.path << " line " << i << "\n onsgmls: " << theirs[i] << "\n bookdump: " << ours[i];
                    differences++;
                }
            // The TOC directory holds an entry per TOC element of the source.
            std::string toc = run(std::string(BOOKDUMP_PATH) + " -t TOC '" + dir + "' " + book);
            std::string gi = std::string(d.toc).substr(4, std::string(d.toc).find(':') - 4);
            size_t opens = 0;
            for (const std::string &l : theirs) opens += l == "(" + gi;
            EXPECT_LE(opens, (size_t)std::count(toc.begin(), toc.end(), '\n')) << d.path;
            compared++;
        }
    }
    EXPECT_GT(compared, 0) << "no peer document installed (linuxdoc-tools, man-db, docbook)";
}

} // namespace
