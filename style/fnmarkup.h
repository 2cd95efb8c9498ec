// Markup and locator generators of the script library: ENTIFY (text made safe
// for SGML), TEIGEN (a location specifier of an element) and HYTIMEGEN (HyTime
// nameloc and treeloc markup). Not the resolution of specifiers (loc.h).
#pragma once

#include <cstdint>

void _SCRfnEntify(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnTeigen(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnHytimegen(char *result, int16_t size, int16_t argc, char **argv);
