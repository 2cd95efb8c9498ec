// Units, number formats and dates of the script library: TOPOINTS over the
// table of 52 named units, FORMAT (letters, Roman numerals, bases) and DATE.
// Not the style cascade's own length parsing.
#pragma once

#include <cstdint>

struct FnUnit {
    const char *name; // matched exactly, case-sensitive
    float points;     // points of 1/72.27 inch per unit
};

// The unit table, ended by the entry "#END#" (not a unit).
const FnUnit *FNunits(void);
// Points per unit of a unit name; 0 when the table does not hold it.
float FNunitPoints(const char *name);

void _SCRfnPoints(char *result, int16_t size, int16_t argc, char **argv); // TOPOINTS POINTS
void _SCRfnFormat(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnDate(char *result, int16_t size, int16_t argc, char **argv);
