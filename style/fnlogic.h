// Logic, comparison and arithmetic family of the script library: truth tests,
// two-argument tests and comparisons, IF, SWITCH, ARG, single-precision
// arithmetic, the library's own pseudo-random generator and three financial
// formulas. Not units or number formats (fnunit.h).
#pragma once

#include <cstdint>

void _SCRfnTest(char *result, int16_t size, int16_t argc, char **argv);     // NOT ISEMPTY ISNULL ISTRUE ISNUMBER
void _SCRfnPairTest(char *result, int16_t size, int16_t argc, char **argv); // AND OR XOR CONTAINS EQ NE LT LE GT GE
void _SCRfnIf(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnSwitch(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnArg(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnAdd(char *result, int16_t size, int16_t argc, char **argv);      // ADD SUM
void _SCRfnSub(char *result, int16_t size, int16_t argc, char **argv);      // SUB SUBT
void _SCRfnMult(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnDiv(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnAvg(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnMin(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnMax(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnMod(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnRand(char *result, int16_t size, int16_t argc, char **argv);     // RAND SRAND
void _SCRfnUnary(char *result, int16_t size, int16_t argc, char **argv);    // TRUNC INT ABS NABS INCR DECR LOG EXP
void _SCRfnFinance(char *result, int16_t size, int16_t argc, char **argv);  // COMPOUND ANNUITY PAYMENT

// The generator's next raw value, 0 to 32767, and its seeding (SRAND).
int32_t FNrandomNext(void);
void FNrandomSeed(uint16_t seed);
// True when the text is a number for comparisons: a number-like text, or one
// whose first non-blank character is a minus sign followed by a number-like rest.
bool FNisComparableNumber(const char *text);
