// The rules behind the print and export dialogs: which export file names are
// valid, the printer line, the owner title of the print dialog without TOC and
// the Browse filter. Portable; the dialogs are DlogPrint and DlogExport.
#pragma once

#include <string>
#include <vector>

enum {
    SECT_TITLE_MAX = 40,     // an owner title this long is shown whole
    SECT_TITLE_KEEP = 37,    // a longer one keeps this many characters and "..."
    SECT_NAME_MAX = 255,     // characters of a file name's last component
    SECT_FILE_SIZE = 256     // the export file-name buffer
};
// Answers of SECTcheckExportName.
enum { SECT_NAME_OK = 0, SECT_NAME_INVALID = 1, SECT_NAME_EXISTS = 2 };

// The last component of a name: after the last backslash (or slash), else
// after the last colon, else the whole name.
const char *SECTlastComponent(const char *name);
// True when the component can name a file: 1 to 255 characters, no control
// character and none of < > : " / \ | ? *, not a device name (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, also with an extension) and not ending in a dot or blank.
bool SECTisValidComponent(const char *component);
// SECT_NAME_INVALID for a directory, a colon anywhere but after the drive
// letter of a full path, or a name whose last component is not valid; SECT_NAME_EXISTS for an existing file; else SECT_NAME_OK.
int SECTcheckExportName(const char *name);
// The printer line: the WIN.INI device text split at commas into device,
// driver and port, written with format ("%s on %s") as device and port (a
// missing one empty).
std::string SECTprinterLine(const char *format, const char *device);
// An owner title as the print dialog shows it: whole up to 40 characters,
// else its first 37 and "...".
std::string SECTownerTitle(const char *title);
// The Browse filter of a text of description and pattern pairs, each followed
// by the separator, which is the text's last character: the pieces in order.
std::vector<std::string> SECTsplitFilter(const char *text);
// The initial directory and file name of Browse from the edit's text: split
// at its last backslash; without one the whole text is the directory.
void SECTsplitBrowse(const char *text, std::string &directory, std::string &file);
