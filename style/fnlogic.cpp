// Logic, comparison and arithmetic family of the script library.
#include "style/fnlogic.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/char.h"
#include "core/str.h"
#include "style/fnreg.h"

// A double rounded to single precision; beyond its range the infinity of the
// sign (the plain conversion is undefined there). Half a unit of FLT_MAX's
// last place is 2^103.
static float _FNsingle(double v)
{
    // A value just above FLT_MAX, such as 3.4028235e38, is nearer to FLT_MAX than to the next step
    // and is held there; 1e39 becomes infinity.
    if (v > FLT_MAX) return v - FLT_MAX < 0x1p103 ? FLT_MAX : HUGE_VALF;
    if (v < -FLT_MAX) return -FLT_MAX - v < 0x1p103 ? -FLT_MAX : -HUGE_VALF;
    // A NaN fails both comparisons above and arrives here, where it converts to a NaN.
    return (float)v;
}

void _SCRfnTest(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    const char *x = FNarg(argc, argv, 1);
    if (!strcmp(name, "NOT")) FNsetTruth(result, size, FNisFalse(x));
    else if (!strcmp(name, "ISEMPTY") || !strcmp(name, "ISNULL")) FNsetTruth(result, size, !x[0]);
    else if (!strcmp(name, "ISTRUE")) FNsetTruth(result, size, !FNisFalse(x));
    else if (!strcmp(name, "ISNUMBER")) FNsetTruth(result, size, FNisNumberLike(x));
    else {
        FNreportUnserved(name);
        // An unknown name is reported and still gets a definite answer, false.
        FNsetTruth(result, size, false);
    }
}

// Decides whether a comparison may treat the text as a number. "-3" and "-.5" qualify, while "-",
// "- 3" and "--5" remain text. A null counts as a number.
bool FNisComparableNumber(const char *text)
{
    if (!text) return true;
    const char *p = text;
    while (*p == ' ') p++;
    // Without a leading minus the whole text, blanks included, is judged by FNisNumberLike.
    if (*p != '-') return FNisNumberLike(text);
    // A minus sign directly before the digits; a lone minus is text.
    const char *q = p + 1;
    bool digitFirst = (*q >= '0' && *q <= '9') || (*q == '.' && q[1] >= '0' && q[1] <= '9');
    // The rest is judged without its sign, which has been checked already.
    return digitFirst && FNisNumberLike(q);
}

// Compares a with b: numerically when both are numbers (the difference held in
// single precision), else byte for byte (exact) or through CHARupper.
static int _FNcompare(const char *a, const char *b, bool exact)
{
    // One side that is not a number makes the whole comparison textual. As numbers 10 is greater
    // than 9; as text "10" would come before "9".
    if (FNisComparableNumber(a) && FNisComparableNumber(b)) {
        // The subtraction is done first and then rounded, so a difference too small for a float,
        // such as 1e-50, becomes 0 and the two count as equal.
        float d = _FNsingle(FNreadReal(a) - FNreadReal(b));
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    if (exact) {
        int c = strcmp(a, b); // unsigned bytes; a prefix is the smaller
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return STRmapCompare(CHARupper, a, b);
}

void _SCRfnPairTest(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    const char *a = FNarg(argc, argv, 1);
    const char *b = FNarg(argc, argv, 2);
    // Argument 3 affects CONTAINS and the textual comparisons; numbers and the truth functions
    // ignore it.
    bool exact = !FNisFalse(FNarg(argc, argv, 3));
    // Stays false for an unknown name, and for CONTAINS with an empty second argument, which
    // strstr would otherwise find in any text.
    bool value = false;
    if (!strcmp(name, "AND")) value = !FNisFalse(a) && !FNisFalse(b);
    else if (!strcmp(name, "OR")) value = !FNisFalse(a) || !FNisFalse(b);
    else if (!strcmp(name, "XOR")) value = !FNisFalse(a) != !FNisFalse(b);
    else if (!strcmp(name, "CONTAINS"))
        value = b[0] && (exact ? strstr(a, b) != nullptr : STRmapFind(CHARupper, a, b) != nullptr);
    else if (!strcmp(name, "EQ")) value = _FNcompare(a, b, exact) == 0;
    else if (!strcmp(name, "NE")) value = _FNcompare(a, b, exact) != 0;
    else if (!strcmp(name, "LT")) value = _FNcompare(a, b, exact) < 0;
    else if (!strcmp(name, "LE")) value = _FNcompare(a, b, exact) <= 0;
    else if (!strcmp(name, "GT")) value = _FNcompare(a, b, exact) > 0;
    else if (!strcmp(name, "GE")) value = _FNcompare(a, b, exact) >= 0;
    else FNreportUnserved(name);
    FNsetTruth(result, size, value);
}

void _SCRfnIf(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // The condition merely selects an argument number, 3 when false and 2 otherwise; the chosen
    // text is copied unchanged.
    FNset(result, size, FNarg(argc, argv, FNisFalse(FNarg(argc, argv, 1)) ? 3 : 2));
}

// Argument 1 is compared with the cases at 2, 4, 6 and so on, and the argument after the first
// match is the answer. A default may close the list, announced by a marker just before it.
void _SCRfnSwitch(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    result[0] = '\0';
    int lastCase; // the last argument that may hold a case
    const char *deflt = nullptr;
    // Up to four arguments no marker is looked for, so a short call has one case at 2 and its
    // answer at 3.
    if (argc <= 4) {
        lastCase = argc - 1;
    } else {
        const char *marker = FNarg(argc, argv, argc - 1);
        // An empty text in the last place but one is a marker too. With seven arguments, 2 to 5
        // are two pairs, 6 is the marker and 7 the default, so lastCase is 5.
        if (!marker[0] || STRmapCompare(CHARupper, marker, "DEFAULT") == 0) {
            deflt = FNarg(argc, argv, argc);
            lastCase = argc - 2;
            // value, pairs, marker, default: an odd count.
            if (argc % 2 == 0) ERRreport(nullptr, FN_ERR_SWITCH);
        } else {
            // value and pairs without a default: an odd count is well formed.
            lastCase = argc - 1;
            // The report does not end the call; the pairs are still searched.
            if (argc % 2 == 0) ERRreport(nullptr, FN_ERR_SWITCH);
        }
    }
    const char *value = FNarg(argc, argv, 1);
    for (int i = 2; i <= lastCase; i += 2) {
        // The comparison is textual and disregards case, so "a" matches "A" but "1" does not match
        // "1.0". With duplicate cases the earlier one wins.
        if (STRmapCompare(CHARupper, value, FNarg(argc, argv, i)) == 0) {
            FNset(result, size, FNarg(argc, argv, i + 1));
            return;
        }
    }
    // Without a marker deflt is still null, and the result stays empty.
    if (deflt) FNset(result, size, deflt);
}

void _SCRfnArg(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // The selector is argument 1, so k values remain, and value n is argument n + 1.
    int32_t k = argc - 1;
    int32_t n = FNreadShort(FNarg(argc, argv, 1));
    // Negative numbers count from the end: with three values -1 becomes 3 and -3 becomes 1, while
    // -4 becomes 0 and is out of range.
    if (n < 0) n += k + 1;
    if (n >= 1 && n <= k) {
        FNset(result, size, FNarg(argc, argv, n + 1));
        return;
    }
    // A selector of 0 or out of range falls back to the first value that is not false, or to an
    // empty result if there is none.
    for (int i = 2; i <= argc; i++) {
        if (!FNisFalse(FNarg(argc, argv, i))) {
            FNset(result, size, FNarg(argc, argv, i));
            return;
        }
    }
    result[0] = '\0';
}

// ---- Arithmetic (single-precision accumulators) ------------------------------


static float _FNread(int16_t argc, char **argv, int i)
{
    return _FNsingle(FNreadReal(FNarg(argc, argv, i)));
}

void _SCRfnAdd(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    float acc = 0;
    // The sum is rounded to single precision after each step, so the order matters: 16777216 + 1 +
    // 1 stays 16777216, while 1 + 1 + 16777216 gives 16777218. No arguments give 0.
    for (int i = 1; i <= argc; i++) acc = _FNsingle(acc + FNreadReal(FNarg(argc, argv, i)));
    FNsetReal(result, size, acc);
}

void _SCRfnSub(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // The first argument is the starting value, so a lone argument comes back with its sign
    // unchanged.
    float acc = _FNread(argc, argv, 1);
    for (int i = 2; i <= argc; i++) acc = _FNsingle(acc - FNreadReal(FNarg(argc, argv, i)));
    FNsetReal(result, size, acc);
}

void _SCRfnMult(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    float acc = 1;
    // Once the product is 0 the loop stops, so a later infinite factor cannot turn it into a NaN.
    // No arguments give 1.
    for (int i = 1; i <= argc && acc != 0; i++) acc = _FNsingle(acc * FNreadReal(FNarg(argc, argv, i)));
    FNsetReal(result, size, acc);
}

void _SCRfnDiv(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // Without a first argument the dividend is 1, which makes a following 4 give 0.25.
    float acc = FNhas(argc, argv, 1) ? _FNread(argc, argv, 1) : 1.0f;
    for (int i = 2; i <= argc && acc != 0; i++) {
        double d = FNreadReal(FNarg(argc, argv, i));
        // A divisor of 0 is passed over: 12, 0, 4 gives 3.
        if (d != 0) acc = _FNsingle(acc / d);
    }
    FNsetReal(result, size, acc);
}

void _SCRfnAvg(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    // Keeps the division below from meeting a count of 0.
    if (!FNhas(argc, argv, 1) || argc < 1) {
        FNsetReal(result, size, 0.0);
        return;
    }
    float acc = 0;
    for (int i = 1; i <= argc; i++) acc = _FNsingle(acc + FNreadReal(FNarg(argc, argv, i)));
    // The divisor is the number of arguments, empty ones included.
    FNsetReal(result, size, _FNsingle(acc / argc));
}

static void _FNminMax(char *result, int16_t size, int16_t argc, char **argv, bool max)
{
    FNcheckCount(argc, argv);
    float acc = _FNread(argc, argv, 1);
    for (int i = 2; i <= argc; i++) {
        float v = _FNread(argc, argv, i);
        // The strict comparison keeps the earlier of two equal values, and a NaN among the later
        // arguments is not taken over.
        if (max ? v > acc : v < acc) acc = v;
    }
    FNsetReal(result, size, acc);
}

void _SCRfnMin(char *result, int16_t size, int16_t argc, char **argv)
{
    _FNminMax(result, size, argc, argv, false);
}

void _SCRfnMax(char *result, int16_t size, int16_t argc, char **argv)
{
    _FNminMax(result, size, argc, argv, true);
}

// Works on whole numbers. The remainder takes the sign of the first argument, so -7 and 3 give -1;
// a second argument of 0 gives 0 instead of a division error.
void _SCRfnMod(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    int32_t a = FNreadInt(FNarg(argc, argv, 1));
    int32_t b = FNreadInt(FNarg(argc, argv, 2));
    // b of -1 leaves no remainder; INT32_MIN % -1 would trap.
    FNsetInt(result, size, (b == 0 || b == -1) ? 0 : a % b);
}

// ---- Pseudo-random numbers ---------------------------------------------------

static uint32_t _FNrandomState = 1;

int32_t FNrandomNext(void)
{
    // Unsigned arithmetic wraps modulo 2^32 by definition, which this step depends on; in a signed
    // type the overflow would be undefined.
    _FNrandomState = _FNrandomState * 1103515245u + 12345u;
    // Bits 16 to 30 are taken because the low bits of such a generator repeat quickly. From state
    // 1 the first number is 16838; the range is 0 to 32767.
    return (int32_t)((_FNrandomState >> 16) & 0x7FFF);
}

void FNrandomSeed(uint16_t seed)
{
    // The state is shared by later calls, so the same seed brings back the same sequence.
    _FNrandomState = seed;
}

void _SCRfnRand(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    if (!strcmp(name, "RAND")) {
        // The quarter lies between 0 and 8191, so a larger limit does not widen the range. From
        // state 1 the first value is 4209, and a limit of 10 makes it 9.
        int64_t r = FNrandomNext() / 4;
        int32_t n = FNreadInt(FNarg(argc, argv, 1));
        // A limit of 0 leaves the number as it is, and a negative one counts by its size. The
        // 64-bit type is needed because INT32_MIN has no positive 32-bit counterpart.
        if (n != 0) r %= n < 0 ? -(int64_t)n : (int64_t)n;
        FNsetInt(result, size, r);
    } else if (!strcmp(name, "SRAND")) {
        int32_t seed = FNreadInt(FNarg(argc, argv, 1));
        if (seed == 0) seed = 1;
        // The low 16 bits go into the generator while the answer shows the whole seed: 65537 seeds
        // with 1 and answers 65537.
        FNrandomSeed((uint16_t)(seed & 0xFFFF));
        FNsetInt(result, size, seed);
    } else {
        FNreportUnserved(name);
        FNset(result, size, "0");
    }
}

// ---- One-argument functions and formulas -------------------------------------

void _SCRfnUnary(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    const char *xText = FNarg(argc, argv, 1);
    // Tested before the name, so even EXP of an empty argument answers 0.0 and not 1.
    if (!xText[0]) {
        FNset(result, size, "0.0");
        return;
    }
    double x = FNreadReal(xText);
    // These two leave early to write a whole number. The fraction is dropped toward zero: -2.7
    // gives -2.
    if (!strcmp(name, "TRUNC") || !strcmp(name, "INT")) {
        // Outside the 32-bit range the value is held at its ends.
        int32_t v = x >= 2147483647.0 ? INT32_MAX : x <= -2147483648.0 ? INT32_MIN : std::isnan(x) ? 0 : (int32_t)x;
        FNsetInt(result, size, v);
        return;
    }
    if (!strcmp(name, "ABS")) {
        if (x < 0) x = -x;
    } else if (!strcmp(name, "NABS")) {
        if (x > 0) x = -x;
    } else if (!strcmp(name, "INCR")) {
        x += 1;
    } else if (!strcmp(name, "DECR")) {
        x -= 1;
    } else if (!strcmp(name, "LOG")) {
        // The logarithm has no real value at 0 or below; there x is handed back as it came.
        if (x > 0) x = std::log(x);
    } else if (!strcmp(name, "EXP")) {
        x = std::exp(x);
    } else {
        FNreportUnserved(name);
    }
    // Written from the double, without the rounding to single precision that the accumulators
    // above go through.
    FNsetReal(result, size, x);
}

void _SCRfnFinance(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *name = FNarg(argc, argv, 0);
    if (!strcmp(name, "COMPOUND")) {
        double r = FNreadReal(FNarg(argc, argv, 1));
        int16_t n = FNreadShort(FNarg(argc, argv, 2));
        // The rate is a fraction, not a percentage: 0.1 over 2 periods gives 1.21.
        FNsetReal(result, size, std::pow(1 + r, n));
    } else if (!strcmp(name, "ANNUITY")) {
        double r = FNreadReal(FNarg(argc, argv, 1));
        int16_t n = FNreadShort(FNarg(argc, argv, 2));
        if (r == 0) {
            FNsetInt(result, size, n); // the limit of the formula as the rate goes to 0
            return;
        }
        // For a rate of 0.1 and 2 periods h is about 0.8264, and (1 - h) / r about 1.7355, the
        // present value of two payments of 1.
        float h = _FNsingle(std::pow(1 + r, -(double)n));
        FNsetReal(result, size, _FNsingle((1 - h) / r));
    } else if (!strcmp(name, "PAYMENT")) {
        if (argc < 3) {
            FNset(result, size, "0");
            return;
        }
        double p = FNreadReal(FNarg(argc, argv, 1));
        double a = FNreadReal(FNarg(argc, argv, 2));
        int16_t y = FNreadShort(FNarg(argc, argv, 3));
        // Argument 4 is the number of payments in a year, twelve unless given. Values below 1 are
        // turned away before they can become a divisor.
        int16_t m = argc >= 4 ? FNreadShort(FNarg(argc, argv, 4)) : 12;
        if (m < 1) {
            FNset(result, size, "0");
            return;
        }
        // Turns a yearly percentage into a fraction for one period: 6 with 12 payments gives
        // 0.005.
        float i = _FNsingle(a / m / 100);
        int16_t n = (int16_t)(uint16_t)((uint32_t)(y * m) & 0xFFFFu);
        // A rate that rounds to 0 in single precision also comes here, since the formula below
        // would divide 0 by 0.
        if (i == 0) {
            FNsetReal(result, size, n ? p / n : 0.0); // no interest: equal parts
            return;
        }
        // A loan of 1000 at 12 percent over one year has i 0.01 and n 12, so h is about 0.8874, v
        // about 11.255 and the payment about 88.85.
        float h = _FNsingle(std::pow(1 + (double)i, -(double)n));
        float v = _FNsingle((1 - h) / i);
        // With n at 0, h is 1 and v is 0; the answer is then 0 and no division takes place.
        FNsetReal(result, size, v != 0 ? p / v : 0.0);
    } else {
        FNreportUnserved(name);
    }
}
