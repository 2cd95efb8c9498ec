// INI option tables: a table of keys, types, destinations and defaults read
// from one section of an INI file in one call, with the shared collections of
// SYSCONFIG files gathered for the key COLLECTION. Not the profile reader itself
// (core/os.h OSreadProfile).
#pragma once

#include <cstdint>

enum {
    INI_INTEGER = 0, // destination int32_t
    INI_CHAR = 1,    // destination char
    INI_STRING = 2,  // destination char * (a new OSmalloc text)
    INI_LIST = 3,    // as INI_STRING (the option reader's kind for BOOK_DBASE, COLLECTION)
    INI_VALUE_MAX = 2047
};

// One entry of an option table; a NULL key ends the table.
struct IniOption {
    const char *key;
    int16_t type;    // INI_*; other values are skipped
    void *dest;
    int32_t dflt;    // integer default, or the character in its low byte; strings: 0 (NULL)
};

// Reads table from section of the INI file `iniName` located by OSiniFile.
// When the file is found every destination first receives its default, then
// each key is read: integers with the default as fallback, a character as the
// first character of the value (NUL when empty), strings as new OSmalloc
// texts the caller frees (an empty value keeps the default). The key
// "COLLECTION" also gets INIappendCollections. Without the file (or without
// memory for the reading buffer) nothing is stored. `tag` is not used.
void INIreadOptions(IniOption *table, const char *iniName, const char *section, intptr_t tag);
// Appends to *dest (a heap text or NULL) the COLLECTION value of section
// "Windows" of each INI file named, ";"-separated, by key SYSCONFIG of section
// in the INI file iniPath; values are joined with ";". 0; 2 for a NULL dest;
// 4 when memory runs out (what was appended so far is kept).
int32_t INIappendCollections(char **dest, const char *section, const char *iniPath);
