// dvitype's listing of a DVI file, read into its commands with dvitype's h
// and v after each, and the fonts with their sizes in whole points.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Listed {
    std::string op;         // dvitype's name of the command, digits removed
    int64_t amount = 0;     // a movement's amount, a character's width, a rule's width
    int64_t height = 0;     // a rule's height
    int32_t code = 0;       // a character's code
    std::string fontName;   // font selection
    int32_t fontNumber = 0;
    int64_t h = 0, v = 0;   // dvitype's h and v after the command
    int32_t count0 = 0;     // beginning of page
};

struct Listing {
    std::vector<Listed> commands;
    std::map<int32_t, int32_t> fontPoints; // font number -> whole points at the magnification
    int64_t maxv = 0, maxh = 0;
    int32_t lastCount0 = 0;
    int32_t maxFontSize = 0;
    int64_t mag = 1000;
};

// Reads the listing text of dvitype at output level 4; false when it is not one.
bool parseListing(const std::string &text, Listing &out);
