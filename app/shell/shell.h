// The reader's program: one run from the entry arguments to shutdown over the
// SXL interface. Refuses a second instance, reads sorvanix.ini, checks the data
// directory, makes the context and the main window, runs the loop. WinMain is
// a wrapper of SHELLrun, which tests call too.
#pragma once

#include <cstdint>

#include "api/sxl.h"

// String-table ids of the start-up texts (the program's own string table).
enum {
    SHELL_STR_VERSION = 13,      // the version text the data directory must carry
    SHELL_STR_TITLE = 15,        // title of every start-up box
    SHELL_STR_NO_INI = 16,
    SHELL_STR_NO_DATA_DIR = 17,
    SHELL_STR_NO_COLLECTION = 19,
    SHELL_STR_NO_ERRORS = 20,    // format with the last path tried
    SHELL_STR_NO_MESSAGES = 21,  // format with the last path tried
    SHELL_STR_RUNNING = 23,
    SHELL_STR_NO_DDE = 24,
    SHELL_STR_BAD_DATA_DIR = 25,
    SHELL_STR_NO_CONTEXT = 28,
    SHELL_STR_WRONG_VERSION = 29,
    SHELL_STR_DAMAGED = 30,
    SHELL_STR_OLD_VERSION = 31,
    SHELL_STR_NOT_DATA = 32,
    SHELL_STR_DDE_SERVICE = 2532 // the DDE service name, "SVNIX"
};

// Runs the reader: 1 when another instance runs (after box 23), else 0.
// When SVNIX_MESSAGEBOX_LOG names a file, every message box is appended to it
// as a line "caption|text" (line ends in the text written as "\n") and answered
// with its default button. When SVNIX_READY_FILE names a file, it is created
// once the main window has been shown and painted and the DDE service
// is open. With "-open NAME" the book of that name (searched in the
// book-database list) is opened with its first view in the book-window
// layout once the main window is mapped.
int SHELLrun(HINSTANCE instance, HINSTANCE previous, const char *commandLine, int show);

// Splits a command line into words as program launch does: blanks separate,
// double quotes group, a backslash before a quote keeps the quote. Fills at
// most max words of at most size-1 characters each into words[i]; the count.
int SHELLsplitWords(const char *commandLine, char (*words)[260], int max);
