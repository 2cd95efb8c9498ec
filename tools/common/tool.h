// What the command-line tools share: finding the data directory as the reader
// does, the error texts (with the C locale's texts compiled in as a fallback),
// reports printed once under the program's name with paths in the user's
// form, the usage conventions (--help, exit statuses), book folders given as
// DATABASE/BOOKS/BOOK, and progress lines shown only on a terminal.
#pragma once

#include <cstdint>
#include <string>

// Exit statuses of every tool.
enum {
    TOOL_EXIT_OK = 0,     // the work is complete and nothing was reported at error level
    TOOL_EXIT_FAILED = 1, // the work failed or an error was reported
    TOOL_EXIT_USAGE = 2   // the command line was wrong (the usage went to standard error)
};

// Starts a tool: selects the data directory (dataDir when given, else
// DATA_DIR of [svnix] in sorvanix.ini, else the sample data directory of the
// build tree, when it exists), loads its locale's error texts and character
// classes, and prints every report as "PROGRAM: text". False, with a message,
// when dataDir was given and is not a directory.
bool TOOLinit(const char *program, const char *dataDir);
// The data directory in use ("" when there is none).
const char *TOOLdataDir(void);
// The program name given to TOOLinit.
const char *TOOLprogram(void);
// Reports of error level (numbers of 4000 and above) printed so far, with the
// ones counted through TOOLerror.
int32_t TOOLerrorCount(void);

// Prints "PROGRAM: text" on standard error; TOOLerror counts it as an error.
void TOOLmessage(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void TOOLerror(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The usage conventions: TOOLusage prints the text on standard error and
// gives TOOL_EXIT_USAGE; TOOLhelp prints it on standard output and gives
// TOOL_EXIT_OK. TOOLisHelp is true for "--help", "-h" and "-?".
int TOOLusage(const char *text);
int TOOLhelp(const char *text);
bool TOOLisHelp(const char *arg);

// A path in the form the user writes it: natively the separators of the
// internal form become '/', so a path the user gave comes back as given.
std::string TOOLuserPath(const std::string &path);

// Splits a book folder DATABASE/BOOKS/BOOK (either separator, a trailing one
// allowed) into its database and book; false when the folder above the book
// is not named BOOKS.
bool TOOLsplitBookDir(const std::string &dir, std::string &database, std::string &book);

// Progress on standard error, only when it is a terminal: each call rewrites
// one line (at most a few times a second); TOOLprogressEnd clears it.
void TOOLprogress(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void TOOLprogressEnd(void);
