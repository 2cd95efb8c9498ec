// OpenSP as the peer of the annotation and journal file tests; see markpeer.h.
#include "tests/bookstore/markpeer.h"

#include <cstdlib>

#include "tests/support/testenv.h"

// Texts every SGML system can carry: no control characters but tab and line
// ends, none of the characters the default SGML declaration does not know,
// and within its literal length (LITLEN 24000, counted after the references).
bool peerCarries(const std::string &t)
{
    if (t.size() > 4000) return false;
    for (unsigned char c : t)
        if ((c < 32 && c != '\t' && c != '\r' && c != '\n') || (c >= 127 && c < 160) || c == 255) {
            return false;
        }
    return true;
}

// An ESIS value as text: "\n" is a record end (the CR we wrote), "\NNN" an
// octal character, "\\" a backslash.
std::string esisText(const std::string &v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char c = v[++i];
        if (c == 'n') out += '\r';
        else if (c == '\\') out += '\\';
        else if (c >= '0' && c <= '7') {
            int n = 0;
            for (int k = 0; k < 3 && i < v.size() && v[i] >= '0' && v[i] <= '7'; k++) n = n * 8 + (v[i++] - '0');
            i--;
            out += (char)n;
        }
    }
    return out;
}

// Runs onsgmls on the DTD and the file; the ESIS lines, or false when the
// peer is missing (the caller skips) or reports anything.
bool peerParse(const std::string &dir, const std::string &dtd, const std::string &file,
               std::vector<std::string> *esis, std::string *errors)
{
    if (std::system("command -v onsgmls >/dev/null 2>&1") != 0) return false;
    std::string doc = TESTjoin(dir, "doc.sgm"), out = TESTjoin(dir, "doc.esis"), err = TESTjoin(dir, "doc.err");
    TESTwriteFile(doc, dtd + TESTreadFile(file));
    int rc = std::system(("onsgmls '" + doc + "' >'" + out + "' 2>'" + err + "'").c_str());
    *errors = TESTreadFile(err);
    if (rc != 0) *errors += "\nexit status " + std::to_string(rc);
    std::string text = TESTreadFile(out);
    size_t at = 0, end;
    while ((end = text.find('\n', at)) != std::string::npos) {
        esis->push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

std::string peerAnnotListDtd()
{
    return "<!DOCTYPE ANNOTLIST [\n"
           "<!ELEMENT ANNOTLIST - - (LINK*)>\n"
           "<!ATTLIST ANNOTLIST name CDATA #IMPLIED owner CDATA #IMPLIED book CDATA #IMPLIED rev NUMBER #IMPLIED>\n"
           "<!ELEMENT LINK - - (SOURCE, TARGET)>\n"
           "<!ATTLIST LINK type CDATA #IMPLIED access NUMBER #IMPLIED time CDATA #IMPLIED title CDATA #IMPLIED\n"
           "  owner CDATA #IMPLIED comment CDATA #IMPLIED>\n"
           "<!ELEMENT (SOURCE|TARGET) - O EMPTY>\n"
           "<!ATTLIST (SOURCE|TARGET) value CDATA #IMPLIED type CDATA #IMPLIED handler CDATA #IMPLIED>\n"
           "]>\n";
}
