// Rules of the print and export dialogs: export names, the printer line, the
// owner title and the Browse filter.
#include "app/annot/sections.h"

#include <cstring>

#include "core/fmt.h"
#include "core/os.h"

namespace {

// Decides whether an export name is usable and formats or splits the short texts the print and
// export dialogs show. SECTcheckExportName leads the name checks: it looks at the colon, passes
// the last component to SECTisValidComponent, which also rules out device names, and asks the file
// system what already exists. The remaining functions stand alone and work only on their
// arguments.
int _SECTupper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// True for a device name, alone or before a dot.
bool _SECTisDevice(const char *name)
{
    size_t n = strcspn(name, ".");
    while (n > 0 && name[n - 1] == ' ') n--;
    char base[8];
    // Besides ruling out other names, this bound keeps the copy within base.
    if (n < 3 || n > 4) return false;
    for (size_t i = 0; i < n; i++) base[i] = (char)_SECTupper((unsigned char)name[i]);
    base[n] = '\0';
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL"};
    if (n == 3) {
        for (const char *d : devices)
            if (!strcmp(base, d)) return true;
        return false;
    }
    return (!strncmp(base, "COM", 3) || !strncmp(base, "LPT", 3)) && base[3] >= '1' && base[3] <= '9';
}

} // namespace

const char *SECTlastComponent(const char *name)
{
    if (!name) return "";
    const char *p = strrchr(name, '\\');
    const char *slash = strrchr(name, '/'); // the system takes both separators
    if (slash && (!p || slash > p)) p = slash;
    // A colon counts only when there is no separator: "C:file" gives "file".
    if (!p) p = strrchr(name, ':');
    return p ? p + 1 : name;
}

bool SECTisValidComponent(const char *c)
{
    size_t n = c ? strlen(c) : 0;
    if (n == 0 || n > SECT_NAME_MAX) return false;
    for (const char *p = c; *p; p++)
        if ((unsigned char)*p < 32 || strchr("<>:\"/\\|?*", *p)) return false;
    if (c[n - 1] == '.' || c[n - 1] == ' ') return false;
    return !_SECTisDevice(c);
}

int SECTcheckExportName(const char *name)
{
    if (!name || OSfileType(name) == 2) return SECT_NAME_INVALID;
    // A colon only after a drive letter that begins a full path ("C:\\").
    const char *colon = strchr(name, ':');
    // "C:\x" passes; "C:x", "ab:\x" and a second colon do not.
    if (colon && (colon != name + 1 || (colon[1] != '\\' && colon[1] != '/') || strchr(colon + 1, ':')))
        return SECT_NAME_INVALID;
    if (!SECTisValidComponent(SECTlastComponent(name))) return SECT_NAME_INVALID;
    return OSfileType(name) ? SECT_NAME_EXISTS : SECT_NAME_OK;
}

std::string SECTprinterLine(const char *format, const char *device)
{
    std::string parts[3];
    int i = 0;
    for (const char *p = device ? device : ""; *p; p++) {
        if (*p == ',') {
            // Text after a third comma is dropped, which also keeps i within parts.
            if (++i == 3) break;
        } else {
            parts[i] += *p;
        }
    }
    return FMTs(format ? format : "%s on %s", parts[0].c_str(), parts[2].c_str());
}

std::string SECTownerTitle(const char *title)
{
    std::string t = title ? title : "";
    // 41 characters become 37 and three dots, so the result stays within 40.
    if (t.size() > SECT_TITLE_MAX) t = t.substr(0, SECT_TITLE_KEEP) + "...";
    return t;
}

std::vector<std::string> SECTsplitFilter(const char *text)
{
    std::vector<std::string> pieces;
    size_t n = text ? strlen(text) : 0;
    if (!n) return pieces;
    // For "Text|*.txt|" this is the bar, giving two pieces. As the text ends with it, the last
    // piece is stored inside the loop.
    char sep = text[n - 1];
    std::string piece;
    for (size_t i = 0; i < n; i++) {
        if (text[i] == sep) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += text[i];
        }
    }
    return pieces;
}

void SECTsplitBrowse(const char *text, std::string &directory, std::string &file)
{
    std::string t = text ? text : "";
    size_t cut = t.rfind('\\');
    if (cut == std::string::npos) {
        directory = t;
        file.clear();
    } else {
        directory = t.substr(0, cut);
        file = t.substr(cut + 1);
    }
}
