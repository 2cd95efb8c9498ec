// Note texts: how a note's text is written to its file and read back, and the
// title and header texts of a note window. Not the window, and not where a
// note's file lives (the annotation API's note-path rule).
#pragma once

#include <cstdint>
#include <string>

// The file bytes of an edit text: the text as it is, with every line end
// (CR LF, a lone CR or a lone LF) written as CR LF. Nothing is dropped.
std::string NOTETEXTtoFile(const char *text);
// The edit text of file bytes: lines of any length, every line end turned
// into CR LF (a CR LF written by NOTETEXTtoFile reads back as itself).
std::string NOTETEXTfromFile(const std::string &bytes);

// Writes the text to path through a safe save (temporary file, every write
// checked, then renamed over the old file). True when written; false when the
// file cannot be made or a write failed, and then the old file is whole.
bool NOTETEXTsave(const char *path, const char *text);
// Reads an existing plain file into text (NOTETEXTfromFile). False for a
// missing path, a directory or a file that cannot be read (text untouched).
bool NOTETEXTload(const char *path, std::string &text);

// The window title of a note: format ("%s: %s") with kind ("Note") and the
// note name cut before its last "(" (a name without one whole).
std::string NOTETEXTtitle(const char *format, const char *kind, const char *noteName);
// The owner value of the header: the owner, "unknown" shown as unknownText;
// a private note's as privateFormat ("%s  (%s)") with privateText.
std::string NOTETEXTowner(const char *owner, bool isPublic, const char *unknownText, const char *privateFormat,
                          const char *privateText);
