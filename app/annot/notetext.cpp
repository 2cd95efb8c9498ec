// Note texts: the line-end rule of note files, their safe save and load, and
// the title and owner texts of a note window.
#include "app/annot/notetext.h"

#include <cstdio>
#include <cstring>

#include "core/fmt.h"
#include "core/os.h"

std::string NOTETEXTtoFile(const char *text)
{
    std::string out;
    if (!text) return out;
    for (const char *p = text; *p; p++) {
        if (*p == '\r') {
            out += "\r\n";
            // Skips the LF of a pair so that it counts as one line end: "a\r\r\nb" has two, the
            // lone CR and the pair. Reading p[1] is allowed because the ending NUL is still there.
            if (p[1] == '\n') p++;
        } else if (*p == '\n') {
            out += "\r\n";
        } else {
            out += *p;
        }
    }
    return out;
}

std::string NOTETEXTfromFile(const std::string &bytes) { return NOTETEXTtoFile(bytes.c_str()); }

bool NOTETEXTsave(const char *path, const char *text)
{
    if (!path || !*path) return false;
    OsSafeFile *save = OSsafeBegin(path);
    if (!save) return false;
    std::string bytes = NOTETEXTtoFile(text);
    // An empty or null text skips the write but is still committed, which leaves an empty file in
    // place of the old one.
    if (!bytes.empty() && !OSfwrite(OSsafeStream(save), bytes.data(), bytes.size())) {
        OSsafeAbort(save);
        return false;
    }
    return OSsafeCommit(save) == 0;
}

bool NOTETEXTload(const char *path, std::string &text)
{
    if (!path || OSfileType(path) != 1) return false;
    // Binary mode keeps the C library from changing line ends, so the rule above sees the bytes as
    // stored.
    FILE *f = OSfopen(path, "rb");
    if (!f) return false;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    // fread returns 0 both at the end and on an error, so the two are told apart here, before the
    // file is closed.
    bool ok = !ferror(f);
    OSfclose(f);
    if (!ok) return false;
    // An edit holds no NUL: the text ends at the first one, as the edit would.
    bytes.resize(strlen(bytes.c_str()));
    text = NOTETEXTfromFile(bytes);
    return true;
}

std::string NOTETEXTtitle(const char *format, const char *kind, const char *noteName)
{
    std::string name = noteName ? noteName : "";
    size_t cut = name.rfind('(');
    // Only the last bracket counts and the space before it stays: "Plan (b) (3)" becomes "Plan (b)
    // ".
    if (cut != std::string::npos) name.resize(cut);
    if (!format) return name;
    return FMTs(format, kind ? kind : "", name.c_str());
}

std::string NOTETEXTowner(const char *owner, bool isPublic, const char *unknownText, const char *privateFormat,
                          const char *privateText)
{
    const char *shown = owner ? owner : "";
    // The comparison is exact, so "Unknown" is shown as it stands. A private note with the owner
    // "unknown", the texts "Nobody" and "Private" and the format "%s  (%s)" gives "Nobody
    // (Private)".
    if (!strcmp(shown, "unknown") && unknownText) shown = unknownText;
    if (isPublic || !privateFormat) return shown;
    return FMTs(privateFormat, shown, privateText ? privateText : "");
}
