// Status numbers of the window layer. Window classes, dialogs, catalogs and
// the context report nothing through the error system; they return (or store
// in an out status) one of these small numbers.
#pragma once

enum {
    P_OK = 0,
    P_ERR_ARGUMENT = 2,   // a bad or missing argument
    P_ERR_NO_FILE = 3,    // a file that does not exist
    P_ERR_MEMORY = 4,     // memory ran out
    P_ERR_NO_CONTROL = 20, // no control window
    P_ERR_NOT_WINDOW = 40, // not a window
    P_ERR_NO_STRING = 100, // an id of a string range has no string
    P_ERR_DATE_TEXT = 140  // a date text that is not 6 or 8 digits or has month or day 0
};
