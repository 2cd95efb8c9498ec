// dvitype's listing of a DVI file, read for the tests of the DVI reader and
// of the equation object.
#include "tests/graphics/dvitype.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

// Reads the number after key in text; false when key is absent.
static bool after(const std::string &text, const char *key, int64_t *value, size_t *at = nullptr)
{
    size_t k = text.find(key);
    if (k == std::string::npos) return false;
    long long v;
    if (sscanf(text.c_str() + k + strlen(key), "%lld", &v) != 1) return false;
    *value = v;
    if (at) *at = k + strlen(key);
    return true;
}

// "h:=A+D=B": the change D and the new value B.
static bool assignment(const std::string &text, const char *key, int64_t *delta, int64_t *value)
{
    // The first match counts. "h:=" also occurs inside "hh:=", so this relies on h being listed
    // before hh.
    size_t k = text.find(key);
    if (k == std::string::npos) return false;
    long long a, d, v;
    // The sign ends the first number and is read as part of the second: "h:=100-20=80" gives delta
    // -20 and value 80.
    if (sscanf(text.c_str() + k + strlen(key), "%lld%lld=%lld", &a, &d, &v) != 3) return false;
    *delta = d;
    *value = v;
    return true;
}

bool parseListing(const std::string &text, Listing &out)
{
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> blocks;
    bool body = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t digits = 0;
        while (digits < line.size() && isdigit((unsigned char)line[digits])) digits++;
        // A command line is digits, a colon and a blank, as in "42: setchar65". Digits alone
        // compare against an empty rest and do not count.
        bool command = digits > 0 && line.compare(digits, 2, ": ") == 0;
        int64_t n;
        if (command) {
            body = true;
            blocks.push_back(line.substr(digits + 2));
        } else if (body) {
            // After the first command, other lines continue the block before them, so an "h:=" on
            // a later line is still found with its command.
            if (!blocks.empty()) blocks.back() += " " + line;
        } else if (after(line, "magnification=", &n)) {
            out.mag = n;
        } else if (after(line, "maxv=", &n)) {
            out.maxv = n;
            if (!after(line, "maxh=", &out.maxh)) return false;
        } else if (line.compare(0, 5, "Font ") == 0) {
            // Font K: NAME[ scaled M]---loaded at size S DVI units, where M is
            // 1,000 times the magnification times s / d.
            int64_t number, s, m = 0;
            if (!after(line, "Font ", &number) || !after(line, "loaded at size ", &s)) return false;
            std::string head = line.substr(0, line.find("---"));
            after(head, " scaled ", &m);
            // M is mag * s / d, so d is s * mag / M, rounded by adding half of M. With mag 1000, s
            // 786432 and M 1200 this gives 655360, and the next line makes 10 * 786432 / 655360 =
            // 12 points. The magnification line must come before the fonts, since mag is used
            // here.
            int64_t d = m ? (s * out.mag + m / 2) / m : s;
            int32_t points = (int32_t)((d / 65536) * out.mag / 1000 * s / d);
            out.fontPoints[(int32_t)number] = points;
            out.maxFontSize = std::max(out.maxFontSize, points);
        }
    }
    int64_t h = 0, v = 0;
    for (const std::string &b : blocks) {
        Listed c;
        size_t n = 0;
        while (n < b.size() && b[n] >= 'a' && b[n] <= 'z') n++;
        c.op = b.substr(0, n);
        int64_t x, y;
        if (c.op == "beginning") {
            h = v = 0;
            if (!after(b, "beginning of page ", &x)) return false;
            c.count0 = (int32_t)x;
            out.lastCount0 = c.count0;
        } else if (c.op == "setchar" || c.op == "set") {
            // The code directly follows the name in "setchar65" but comes after a blank in "set1
            // 130". Both are stored as setchar, so callers compare one name.
            c.code = c.op == "setchar" ? std::stoi(b.substr(7)) : std::stoi(b.substr(b.find(' ') + 1));
            c.op = "setchar";
        } else if (c.op == "setrule" || c.op == "putrule") {
            if (!after(b, "height ", &c.height) || !after(b, "width ", &c.amount)) return false;
        } else if (c.op == "fntnum" || c.op == "fnt") {
            size_t k = b.find("current font is ");
            if (k == std::string::npos) return false;
            k += 16;
            c.fontName = b.substr(k, b.find(' ', k) - k);
            c.fontNumber = c.op == "fntnum" ? std::stoi(b.substr(6)) : std::stoi(b.substr(b.find(' ') + 1));
            c.op = "fnt";
        } else if (c.op == "pop") {
            // A pop gives the restored position itself, not a change; commands that do not move
            // carry it on.
            if (!after(b, "(h=", &h) || !after(b, ",v=", &v)) return false;
        }
        // A rule that moves h has its width replaced by that change; one without "h:=" keeps the
        // width read above.
        if (assignment(b, "h:=", &x, &y)) {
            c.amount = x;
            h = y;
        }
        if (assignment(b, "v:=", &x, &y)) {
            c.amount = x;
            v = y;
        }
        c.h = h;
        c.v = v;
        out.commands.push_back(c);
    }
    return !out.commands.empty();
}
