// Helpers of the book store tests (see booktest.h).
#include "tests/bookstore/booktest.h"

#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "core/os.h"
#include "tests/support/testenv.h"

// Writes small books to disk through the ETW writer, damages chosen bytes of their files and notes
// the numbers of errors reported meanwhile. A test builds a book from an outline, finds one of its
// files, patches it with big-endian fields and opens it under a recorder. The error callback
// reaches the recorder through this one pointer, so a newer recorder takes over from an older one,
// and the end of either stops the recording.
static BookTestReports *_active;

static void _record(intptr_t, const char *, const char *, int n)
{
    if (_active) _active->numbers.push_back(n);
}

BookTestReports::BookTestReports()
{
    // The pointer is set before the callback goes in, and the destructor removes the callback
    // first, so no report can reach a recorder that is gone.
    _active = this;
    ERRsetCallback(nullptr, _record, 0);
    ERRsetLog(nullptr, nullptr);
}

BookTestReports::~BookTestReports()
{
    ERRsetCallback(nullptr, nullptr, 0);
    _active = nullptr;
}

bool BookTestReports::has(int number) const
{
    for (int n : numbers)
        if (n == number) return true;
    return false;
}

bool BOOKTESTwrite(const std::string &db, const std::string &name, const std::string &outline, bool huffman,
                   const std::vector<std::pair<std::string, int>> &toc, const std::string &tocName)
{
    EtWriter *w = ETWnew(db.c_str(), name.c_str(), huffman);
    if (!w) return false;
    std::vector<Eid> tocElements;
    std::vector<int32_t> tocLevels;
    size_t at = 0, nextToc = 0;
    bool ok = true;
    while (at < outline.size() && ok) {
        // This check must come before the one for a plain opening bracket, which would read the
        // end mark as an empty element without a name.
        if (outline.compare(at, 3, "</>") == 0) {
            ok = ETWendElement(w);
            at += 3;
        } else if (outline[at] == '<') {
            size_t end = outline.find('>', at);
            std::string tag = outline.substr(at + 1, end - at - 1);
            bool empty = !tag.empty() && tag.back() == '/';
            if (empty) tag.pop_back();
            size_t blank = tag.find(' ');
            std::string elem = tag.substr(0, blank);
            std::string attrs = blank == std::string::npos ? "" : tag.substr(blank + 1);
            Eid e = ETWstartElement(w, elem.c_str(), attrs.c_str(), empty);
            ok = e != 0;
            // Only the next pending entry is compared: with entries SEC, P, a P found before the
            // first SEC gets no TOC entry.
            if (nextToc < toc.size() && toc[nextToc].first == elem) {
                tocElements.push_back(e);
                tocLevels.push_back(toc[nextToc].second);
                nextToc++;
            }
            at = end + 1;
        } else if (outline[at] == '&') {
            size_t end = outline.find(';', at);
            std::string ent = outline.substr(at + 1, end - at - 1);
            ok = ETWsdata(w, ent.c_str(), ("[" + ent + "]").c_str()) != 0;
            at = end + 1;
        } else {
            size_t end = outline.find_first_of("<&", at);
            if (end == std::string::npos) end = outline.size();
            ok = ETWtext(w, outline.data() + at, end - at);
            at = end;
        }
    }
    ok = ok && ETWfinish(w);
    if (ok && !tocElements.empty())
        ok = ETWwriteToc(w, tocName.c_str(), tocElements.data(), tocLevels.data(), (uint32_t)tocElements.size(), 0);
    ETWfree(w);
    return ok;
}

std::string BOOKTESTfile(const std::string &db, const std::string &name, const std::string &ext)
{
    std::string dir = TESTjoin(TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), name), "QOR"), "");
    // A TOC name is already a whole file name, so TOC.TDR is used as it stands, while EDR becomes
    // memo.EDR for book memo.
    if (ext.size() > 4 && ext.substr(ext.size() - 4) == ".TDR") return dir + ext;
    return dir + name + "." + ext;
}

bool BOOKTESTpatch(const std::string &path, size_t offset, const std::string &bytes)
{
    std::string data = TESTreadFile(path);
    // A patch that ends past the file first lengthens it with zero bytes.
    if (data.size() < offset + bytes.size()) data.resize(offset + bytes.size());
    memcpy(&data[offset], bytes.data(), bytes.size());
    return TESTwriteFile(path, data);
}

std::string BOOKTESTbe32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++) s[i] = (char)(v >> (24 - 8 * i));
    return s;
}

std::string BOOKTESTbe16(uint16_t v)
{
    std::string s(2, '\0');
    s[0] = (char)(v >> 8), s[1] = (char)v;
    return s;
}
