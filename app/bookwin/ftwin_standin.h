// The stand-in settings store of the book window's preferences, until the
// settings store exists: the three "Book Window" items, each with a set flag.
#pragma once

#include <cstdint>

struct FtwinStandinPrefs {
    int32_t values[3]; // View Orientation, Split Bar Width, Search Visible
    bool set[3];
};
