// Built-in script function library: the registration table and the rules every
// handler shares. The families live in fnstr, fnlogic, fnenv, fnword, fnunit,
// fntree and fnmarkup.
#include "style/fnreg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/char.h"
#include "core/err.h"
#include "core/str.h"
#include "style/fnenv.h"
#include "style/fnlogic.h"
#include "style/fnmarkup.h"
#include "style/fnstr.h"
#include "style/fntree.h"
#include "style/fnunit.h"
#include "style/fnword.h"

// Maps each script function name to its handler and accepted argument counts, and supplies the
// helpers that handlers use to read arguments, convert numbers and fill results. FNinstall hands
// FNaddBuiltins to the evaluator, which walks this table up to the NULL name, so that entry must
// stay last. Many names share a handler, and argv[0] carries the name used in the call.
// FNcheckCount finds that name through a sorted index built on the first lookup. Private
// evaluators get the same table, and a shared depth counter limits how many may be open at once.
static const FnEntry _FNentries[] = {
    {"@", _SCRfnAttr, 1, 2}, {"ATTR", _SCRfnAttr, 1, 2}, {"INHERITEDATTR", _SCRfnAttr, 1, 2},
    {"ATTRS", _SCRfnAttrs, 0, 1},
    {"$", _SCRfnEnv, 1, 1}, {"ENV", _SCRfnEnv, 1, 1}, {"VAR", _SCRfnEnv, 1, 1},
    {"PLATFORM", _SCRfnPlatform, -1, -1},
    {"BOOKNAME", _SCRfnBookName, -1, -1},
    {"DIR", _SCRfnDir, -1, -1},
    {"RESOLVEPUBLICID", _SCRfnResolvePublicId, -1, -1},
    {"DATE", _SCRfnDate, 0, 1},
    {"ME", _SCRfnNode, 0, 1}, {"ROOT", _SCRfnNode, 0, 1}, {"LAST", _SCRfnNode, 0, 1},
    {"FIRSTNONCHILD", _SCRfnNode, 0, 1}, {"NCHILDREN", _SCRfnNode, 0, 1},
    {"NCHILD", _SCRfnNode, 1, 2}, {"ATTRCHILD", _SCRfnNode, 2, 3},
    {"TEI", _SCRfnNode, 1, 1}, {"CALSCOLSPEC", _SCRfnNode, 1, 1}, {"TABLEINFO", _SCRfnNode, 2, 4},
    {"PARENT", _SCRfnRelative, 0, 3}, {"ANCESTOR", _SCRfnRelative, 0, 3}, {"NEAREST", _SCRfnRelative, 0, 3},
    {"CHILD", _SCRfnRelative, 0, 3}, {"TYPECHILD", _SCRfnRelative, 0, 3},
    {"LSISTER", _SCRfnRelative, 0, 3}, {"LBROTHER", _SCRfnRelative, 0, 3}, {"LSIBLING", _SCRfnRelative, 0, 3},
    {"RSISTER", _SCRfnRelative, 0, 3}, {"RBROTHER", _SCRfnRelative, 0, 3}, {"RSIBLING", _SCRfnRelative, 0, 3},
    {"CHILDREN", _SCRfnNodeList, 0, 1}, {"RSIBLINGS", _SCRfnNodeList, 0, 1}, {"SIBLINGS", _SCRfnNodeList, 0, 1},
    {"LSIBLINGS", _SCRfnNodeList, 0, 1}, {"PARENTS", _SCRfnNodeList, 0, 1}, {"ANCESTORS", _SCRfnNodeList, 0, 1},
    {"TAG", _SCRfnTag, 0, 1}, {"QTAG", _SCRfnTag, 0, 1}, {"CONTENT", _SCRfnTag, 0, 1},
    {"CNUM", _SCRfnChildNumber, 0, 1}, {"CHILDNUM", _SCRfnChildNumber, 0, 1}, {"ABSCNUM", _SCRfnChildNumber, 0, 1},
    {"GCNUM", _SCRfnGcnum, 0, 1},
    {"ISFIRST", _SCRfnPosition, 0, 1}, {"ISLAST", _SCRfnPosition, 0, 1}, {"ISABSFIRST", _SCRfnPosition, 0, 1},
    {"ISABSLAST", _SCRfnPosition, 0, 1},
    {"NOT", _SCRfnTest, 1, 1}, {"ISEMPTY", _SCRfnTest, 1, 1}, {"ISNULL", _SCRfnTest, 1, 1},
    {"ISTRUE", _SCRfnTest, 1, 1}, {"ISNUMBER", _SCRfnTest, 1, 1},
    {"AND", _SCRfnPairTest, 2, 3}, {"OR", _SCRfnPairTest, 2, 3}, {"XOR", _SCRfnPairTest, 2, 3},
    {"CONTAINS", _SCRfnPairTest, 2, 3}, {"EQ", _SCRfnPairTest, 2, 3}, {"LT", _SCRfnPairTest, 2, 3},
    {"LE", _SCRfnPairTest, 2, 3}, {"GT", _SCRfnPairTest, 2, 3}, {"GE", _SCRfnPairTest, 2, 3},
    {"NE", _SCRfnPairTest, 2, 3},
    {"IF", _SCRfnIf, 3, 3},
    {"SWITCH", _SCRfnSwitch, 5, 99},
    {"ARG", _SCRfnArg, 2, 99},
    {"LENGTH", _SCRfnString, 1, 1}, {"TOLOWER", _SCRfnString, 1, 1}, {"TOUPPER", _SCRfnString, 1, 1},
    {"REVERSE", _SCRfnString, 1, 1}, {"CHAR", _SCRfnString, 1, 1}, {"CODE", _SCRfnString, 1, 1},
    {"INDEX", _SCRfnString, 2, 2},
    {"SUBSTR", _SCRfnString, 2, 3}, {"LEFT", _SCRfnString, 2, 3}, {"RIGHT", _SCRfnString, 2, 3},
    {"TRANSLATE", _SCRfnString, 1, 3}, {"STRIP", _SCRfnString, 1, 3},
    {"CHANGE", _SCRfnString, 2, 4},
    {"JOIN", _SCRfnString, 0, 999}, {"CAT", _SCRfnString, 0, 999}, {"DJOIN", _SCRfnString, 0, 999},
    {"DCAT", _SCRfnString, 0, 999},
    {"PAGENUM", _SCRfnString, 0, 1},
    {"IGNORECASE", _SCRfnString, 1, 2},
    {"MAPCHAR", _SCRfnMap, 3, 4}, {"MAPWORD", _SCRfnMap, 3, 4}, {"PICKCHAR", _SCRfnMap, 3, 4},
    {"PICKWORD", _SCRfnMap, 3, 4}, {"COUNTCHAR", _SCRfnMap, 3, 4}, {"COUNTWORD", _SCRfnMap, 3, 4},
    {"WORDS", _SCRfnWord, 1, 2}, {"UNIQWORD", _SCRfnWord, 1, 2}, {"SORTWORD", _SCRfnWord, 1, 2},
    {"WORD", _SCRfnWord, 2, 3}, {"WORDINDEX", _SCRfnWord, 2, 3}, {"WORDNUMBER", _SCRfnWord, 2, 3},
    {"OFFSETOFWORDN", _SCRfnWord, 2, 3}, {"TOKEN", _SCRfnWord, 2, 3},
    {"GAMUT", _SCRfnWord, 3, 5},
    {"QUERY", _SCRfnQuery, 1, 999}, {"SEARCH", _SCRfnQuery, 1, 999}, {"IDMATCH", _SCRfnQuery, 1, 999},
    {"QUERYEXACT", _SCRfnQueryExact, 2, 3},
    {"FCONTENTS", _SCRfnFileContents, 1, 1},
    {"READFILE", _SCRfnReadFile, 1, 3},
    {"FILE", _SCRfnFile, 1, 1},
    {"FORMAT", _SCRfnFormat, 2, 2},
    {"ADD", _SCRfnAdd, 0, 999}, {"SUM", _SCRfnAdd, 0, 999}, {"SUB", _SCRfnSub, 0, 999},
    {"SUBT", _SCRfnSub, 0, 999}, {"MULT", _SCRfnMult, 0, 999}, {"DIV", _SCRfnDiv, 0, 999},
    {"AVG", _SCRfnAvg, 0, 999}, {"MIN", _SCRfnMin, 0, 999}, {"MAX", _SCRfnMax, 0, 999},
    {"MOD", _SCRfnMod, 2, 2},
    {"RAND", _SCRfnRand, 0, 1}, {"SRAND", _SCRfnRand, 0, 1},
    {"TOPOINTS", _SCRfnPoints, 2, 3}, {"POINTS", _SCRfnPoints, 2, 3},
    {"TRUNC", _SCRfnUnary, 1, 1}, {"INT", _SCRfnUnary, 1, 1}, {"ABS", _SCRfnUnary, 1, 1},
    {"NABS", _SCRfnUnary, 1, 1}, {"INCR", _SCRfnUnary, 1, 1}, {"DECR", _SCRfnUnary, 1, 1},
    {"LOG", _SCRfnUnary, 1, 1}, {"EXP", _SCRfnUnary, 1, 1},
    {"COMPOUND", _SCRfnFinance, 2, 2}, {"ANNUITY", _SCRfnFinance, 2, 2}, {"PAYMENT", _SCRfnFinance, 3, 4},
    {"EVAL", _SCRfnEval, 1, 1},
    {"ENTIFY", _SCRfnEntify, 1, 1},
    {"TEIGEN", _SCRfnTeigen, 0, 2},
    {"HYTIMEGEN", _SCRfnHytimegen, 0, 3},
    {nullptr, nullptr, 0, 0}};

const FnEntry *FNtable(void)
{
    return _FNentries;
}

// The entries in name order, for the count check every call makes.
static const FnEntry *_FNsorted[sizeof _FNentries / sizeof _FNentries[0]];
// Zero also means that the index has not been built yet.
static int32_t _FNsortedCount = 0;

// Binary search over pointers into the table, sorted on the first call. The comparison is by exact
// bytes, so a lower-case name is not found.
const FnEntry *FNlookup(const char *name)
{
    if (!name) return nullptr;
    if (_FNsortedCount == 0) {
        int32_t n = 0;
        for (const FnEntry *e = _FNentries; e->name; e++) _FNsorted[n++] = e;
        std::sort(_FNsorted, _FNsorted + n,
                  [](const FnEntry *a, const FnEntry *b) { return strcmp(a->name, b->name) < 0; });
        // Set only after the sort, since a non-zero count marks the index as ready.
        _FNsortedCount = n;
    }
    // Must order names exactly as the sort does, or the search would miss entries.
    auto before = [](const FnEntry *e, const char *key) { return strcmp(e->name, key) < 0; };
    const FnEntry *const *at = std::lower_bound(_FNsorted, _FNsorted + _FNsortedCount, name, before);
    // lower_bound gives the first name not below the key, which need not be equal: "FOO" lands on
    // "FORMAT" and is rejected, and "ZOOM" lands past the end.
    return at < _FNsorted + _FNsortedCount && strcmp((*at)->name, name) == 0 ? *at : nullptr;
}

void FNaddBuiltins(ScriptEval *eval)
{
    if (!eval) return;
    for (const FnEntry *e = _FNentries; e->name; e++) SCRaddFunction(eval, e->name, e->handler);
}

void FNinstall(void)
{
    SCRsetBuiltins(FNaddBuiltins);
}

// ---- Arguments -------------------------------------------------------------

const char *FNarg(int16_t argc, char **argv, int i)
{
    // argc leaves out the name in argv[0], so i == argc is the last argument and index 0 is valid.
    // Returning "" lets callers read the first character without a NULL test.
    if (!argv || i < 0 || i > argc || !argv[i]) return "";
    return argv[i];
}

bool FNhas(int16_t argc, char **argv, int i)
{
    // An argument passed as empty text counts as absent, so handlers apply the same default to
    // both.
    return FNarg(argc, argv, i)[0] != '\0';
}

bool FNcheckCount(int16_t argc, char **argv)
{
    const char *name = FNarg(argc, argv, 0);
    const FnEntry *e = FNlookup(name);
    // Unknown names and entries with a negative minimum pass unchecked. ENTIFY called with two
    // arguments is reported with 2, 1 and 1.
    if (!e || e->minArgs < 0) return true;
    if (argc >= e->minArgs && argc <= e->maxArgs) return true;
    ERRreport(nullptr, FN_ERR_COUNT, name, (int)argc, (int)e->minArgs, (int)e->maxArgs);
    return false;
}

void FNreportNotNumber(int position, const char *name)
{
    ERRreport(nullptr, FN_ERR_NOT_NUMBER, position, name ? name : "");
}

void FNreportUnserved(const char *name)
{
    ERRreport(nullptr, FN_ERR_UNSERVED, name ? name : "");
}

// ---- Character classes -------------------------------------------------------

bool FNisBlank(int c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool FNisLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool FNisPunct(int c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// ---- Values ------------------------------------------------------------------

bool FNisNumberLike(const char *text)
{
    // Tests the characters, not the syntax: "1.2.3" and a lone space pass, while "-5" and "1e3"
    // fail.
    if (!text) return true;
    for (const char *p = text; *p; p++)
        if (*p != '.' && *p != ' ' && (*p < '0' || *p > '9')) return false;
    return true;
}

bool FNisFalse(const char *text)
{
    // The number-like test comes before the value, so words that read as 0 are not false. "0.00"
    // and a single space are false; "-0" is not, because of its minus sign.
    if (!text || !*text) return true;
    if (STRmapCompare(CHARupper, text, "FALSE") == 0) return true;
    return FNisNumberLike(text) && FNreadReal(text) == 0.0;
}

// Powers of ten that doubles hold exactly.
static const double _FNexactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Gathers the digits as one integer plus a decimal exponent and scales once at the end. "12.50"
// becomes 1250 with exponent -2, then 1250 / 100 = 12.5. Text after the number is ignored.
double FNreadReal(const char *text)
{
    if (!text) return 0.0;
    const unsigned char *p = (const unsigned char *)text;
    while (FNisBlank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t digits = 0;
    int32_t kept = 0, exponent = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; p++) {
        any = true;
        // Nineteen significant digits always fit in 64 bits. Later integer digits are dropped but
        // still raise the exponent, which keeps the magnitude right.
        if (kept < 19) {
            // Leading zeros do not use up the nineteen places.
            if (digits || *p != '0') kept++;
            digits = digits * 10 + (*p - '0');
        } else {
            exponent++;
        }
    }
    if (*p == '.') {
        for (p++; *p >= '0' && *p <= '9'; p++) {
            any = true;
            if (kept < 19) {
                if (digits || *p != '0') kept++;
                digits = digits * 10 + (*p - '0');
                // Lowered for leading zeros too: "0.005" gives digits 5 and exponent -3. Fraction
                // digits past the limit change nothing, so they need no adjustment.
                exponent--;
            }
        }
    }
    // A lone sign or point has no digits and reads as 0.
    if (!any) return 0.0;
    if (*p == 'e' || *p == 'E') {
        // Looks ahead with a second pointer, so an "e" without digits after it is no exponent:
        // "2em" reads as 2.
        const unsigned char *q = p + 1;
        bool eNegative = false;
        if (*q == '+' || *q == '-') eNegative = *q++ == '-';
        if (*q >= '0' && *q <= '9') {
            // The value stops growing once it reaches 100000, which keeps a very long exponent
            // from overflowing the integer.
            int32_t e = 0;
            for (; *q >= '0' && *q <= '9'; q++)
                if (e < 100000) e = e * 10 + (*q - '0');
            exponent += eNegative ? -e : e;
        }
    }
    double value;
    if (digits == 0) {
        // Zero needs no scaling; with a minus sign it still returns negative zero.
        value = 0.0;
    } else if (digits < (1ull << 53) && exponent >= -22 && exponent <= 22) {
        // Both operands exact: one correctly rounded operation.
        value = exponent < 0 ? (double)digits / _FNexactPowers[-exponent] : (double)digits * _FNexactPowers[exponent];
    } else {
        // Taken when the digits or the power of ten are not exact in a double. The wider type,
        // where the platform has one, reduces the rounding error.
        long double v = (long double)digits;
        long double scale = 1.0L, base = 10.0L;
        int32_t e = exponent < 0 ? -exponent : exponent;
        // With at most nineteen digits, an exponent this large is already infinity or zero as a
        // double, so the cap changes no result and bounds the loop at 13 rounds.
        if (e > 5000) e = 5000;
        // Builds the power by repeated squaring: 23 is 16 + 4 + 2 + 1, so scale takes in those
        // four powers of ten.
        while (e) {
            if (e & 1) scale *= base;
            base *= base;
            e >>= 1;
        }
        v = exponent < 0 ? v / scale : v * scale;
        value = (double)v;
    }
    return negative ? -value : value;
}

int32_t FNreadInt(const char *text)
{
    if (!text) return 0;
    const unsigned char *p = (const unsigned char *)text;
    while (FNisBlank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Digits stop being added once v exceeds INT32_MAX, so the 64-bit value cannot overflow and
    // the later tests can clamp it. "3000000000" gives INT32_MAX, "12.9" gives 12, and text
    // without leading digits gives 0.
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

int16_t FNreadShort(const char *text)
{
    // The clamp to 32 bits comes first and the cut second, so "40000" gives -25536 and
    // "3000000000" gives -1.
    return (int16_t)(uint16_t)((uint32_t)FNreadInt(text) & 0xFFFFu);
}

char *FNformatInt(int64_t v, char *out, size_t size)
{
    // Room for the longest value, INT64_MIN with its sign, which takes 20 characters.
    char digits[24];
    int n = 0;
    // Negated as unsigned because INT64_MIN has no positive counterpart in int64_t.
    uint64_t u = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
    // Produces digits from the right, and runs once even for 0 so that it prints "0". The copy
    // below reverses them; a short buffer keeps the leading characters.
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) digits[n++] = '-';
    size_t k = 0;
    while (n > 0 && k + 1 < size) out[k++] = digits[--n];
    if (size) out[k] = '\0';
    return out;
}

// The exact decimal digits of a finite positive double (no leading zeros) and
// the power of ten of the first digit: value = 0.d1d2... * 10^(point).
static int _FNexactDigits(double v, char *digits, int room, int *point)
{
    // Turns v into an odd integer times a power of two, then into a decimal integer N with v = N /
    // 10^shift. For 12.5 that is 25 * 2^-1, so N = 25 * 5 = 125 with shift 1, and point = 3 - 1 =
    // 2.
    int e2 = 0;
    double f = std::frexp(v, &e2);
    uint64_t mantissa = (uint64_t)std::ldexp(f, 53);
    e2 -= 53;
    // Removing factors of two keeps N short and saves multiplications; an exact integer may end up
    // needing no division at all.
    while (mantissa && !(mantissa & 1)) {
        mantissa >>= 1;
        e2++;
    }
    // Big number in base 10^9, least significant limb first.
    uint32_t limbs[130];
    int count = 0;
    while (mantissa) {
        limbs[count++] = (uint32_t)(mantissa % 1000000000u);
        mantissa /= 1000000000u;
    }
    int shift = 0; // value = N / 10^shift
    // Multiplies the whole number in place. A limb is below 10^9 and m fits in 32 bits, so product
    // plus carry fits in 64 bits. The 130 limbs hold 1170 digits, more than the roughly 767 that
    // the smallest doubles need.
    auto multiply = [&](uint32_t m) {
        uint64_t carry = 0;
        for (int i = 0; i < count; i++) {
            uint64_t t = (uint64_t)limbs[i] * m + carry;
            limbs[i] = (uint32_t)(t % 1000000000u);
            carry = t / 1000000000u;
        }
        while (carry && count < 130) {
            limbs[count++] = (uint32_t)(carry % 1000000000u);
            carry /= 1000000000u;
        }
    };
    if (e2 > 0) {
        // The power of two is applied in chunks of at most 2^29, each of which fits the 32-bit
        // multiplier.
        for (int k = e2; k > 0; k -= 29) multiply(1u << (k < 29 ? k : 29));
    } else if (e2 < 0) {
        shift = -e2; // m * 2^-k = m * 5^k / 10^k
        // Thirteen is the largest step possible here: 5^13 is 1220703125, while 5^14 no longer
        // fits in 32 bits.
        for (int k = shift; k > 0; k -= 13) {
            uint32_t m = 1;
            for (int i = 0; i < (k < 13 ? k : 13); i++) m *= 5;
            multiply(m);
        }
    }
    char text[130 * 9 + 1];
    int n = 0;
    for (int i = count - 1; i >= 0; i--) {
        char limb[10];
        // Every limb stands for nine digits, so its inner zeros must be written out; only zeros
        // before the first non-zero digit of the number are skipped.
        for (int j = 8; j >= 0; j--) {
            limb[j] = (char)('0' + limbs[i] % 10);
            limbs[i] /= 10;
        }
        for (int j = 0; j < 9; j++)
            if (n || limb[j] != '0') text[n++] = limb[j];
    }
    *point = n - shift;
    int k = n < room ? n : room;
    memcpy(digits, text, (size_t)k);
    // Anything past the kept digits that is not zero makes a tie impossible.
    bool rest = false;
    for (int i = k; i < n; i++)
        if (text[i] != '0') rest = true;
    // The marker goes just after the kept digits, so the caller's array needs room + 1 characters.
    // '1' means that something non-zero was cut off.
    digits[k] = rest ? '1' : '\0';
    return k;
}

// Rounds the exact decimal digits to six places, ties to even, then picks plain or exponent
// notation by the rounded size.
char *FNformatReal(double v, char *out, size_t size)
{
    char text[64];
    int len = 0;
    if (std::isnan(v)) {
        strcpy(text, "nan");
    } else if (std::isinf(v)) {
        strcpy(text, v < 0 ? "-inf" : "inf");
    } else if (v == 0.0) {
        // Negative zero keeps its sign in the text.
        strcpy(text, std::signbit(v) ? "-0" : "0");
    } else {
        if (v < 0) text[len++] = '-';
        char digits[16];
        int point = 0;
        // Seven digits plus a marker: digit 7 decides, the marker breaks ties.
        int n = _FNexactDigits(std::fabs(v), digits, 7, &point);
        char sticky = digits[n];
        char d[8];
        // Short values such as 0.5 yield fewer than seven digits and are padded with zeros.
        for (int i = 0; i < 7; i++) d[i] = i < n ? digits[i] : '0';
        // An exact tie rounds towards an even sixth digit: 1000005 gives 1e+06, but 1000015 gives
        // 1.00002e+06. With the marker set, the value lies above the tie and rounds up.
        bool up = d[6] > '5' || (d[6] == '5' && (sticky == '1' || ((d[5] - '0') & 1)));
        if (up) {
            // Nines roll over to zeros. If all six do, the number gains a place: 999999.5 becomes
            // 1 followed by zeros, with point raised from 6 to 7.
            int i = 5;
            while (i >= 0 && d[i] == '9') d[i--] = '0';
            if (i >= 0) {
                d[i]++;
            } else {
                memmove(d + 1, d, 5);
                d[0] = '1';
                point++;
            }
        }
        // Taken after rounding, since a carry can move the value into exponent notation, as with
        // 999999.5.
        int x = point - 1; // decimal exponent of the first digit
        int last = 5;
        // Plain notation covers exponents -4 to 5: 0.0001 stays as it is and 0.00001 becomes
        // 1e-05.
        if (x < -4 || x >= 6) {
            while (last > 0 && d[last] == '0') last--;
            text[len++] = d[0];
            if (last > 0) {
                text[len++] = '.';
                for (int i = 1; i <= last; i++) text[len++] = d[i];
            }
            text[len++] = 'e';
            text[len++] = x < 0 ? '-' : '+';
            int ax = x < 0 ? -x : x;
            // The exponent has at least two digits, with a third only from 100 on.
            if (ax >= 100) text[len++] = (char)('0' + ax / 100);
            text[len++] = (char)('0' + ax / 10 % 10);
            text[len++] = (char)('0' + ax % 10);
        } else if (x >= 0) {
            // Integer digits are written before any trimming, so 1200 keeps its zeros; only zeros
            // after the point are dropped.
            for (int i = 0; i <= x; i++) text[len++] = d[i];
            while (last > x && d[last] == '0') last--;
            if (last > x) {
                text[len++] = '.';
                for (int i = x + 1; i <= last; i++) text[len++] = d[i];
            }
        } else {
            while (last > 0 && d[last] == '0') last--;
            text[len++] = '0';
            text[len++] = '.';
            // For 0.0001, x is -4, so three zeros come before the first digit.
            for (int i = 0; i < -x - 1; i++) text[len++] = '0';
            for (int i = 0; i <= last; i++) text[len++] = d[i];
        }
        text[len] = '\0';
    }
    return FNset(out, (int32_t)size, text);
}

// ---- Results -------------------------------------------------------------------

char *FNset(char *result, int32_t size, const char *text)
{
    // The result is emptied before the copy, so text must not point into result.
    if (!result || size <= 0) return result;
    result[0] = '\0';
    FNappend(result, size, text);
    return result;
}

bool FNappendN(char *result, int32_t size, const char *text, int32_t n)
{
    if (!result || size <= 0 || !text) return true;
    // Needs a terminated string in result, since appending starts at its end.
    size_t used = strlen(result);
    size_t want = strlen(text);
    if (n >= 0 && (size_t)n < want) want = (size_t)n;
    // Leaves one byte for the terminator. With size 6, "abc" plus "def" has room for 2, stores
    // "abcde" and returns false.
    size_t room = (size_t)size - 1 > used ? (size_t)size - 1 - used : 0;
    size_t k = want < room ? want : room;
    memcpy(result + used, text, k);
    result[used + k] = '\0';
    return k == want;
}

bool FNappend(char *result, int32_t size, const char *text)
{
    return FNappendN(result, size, text, -1);
}

void FNsetTruth(char *result, int32_t size, bool value)
{
    FNset(result, size, value ? "TRUE" : "FALSE");
}

void FNsetInt(char *result, int32_t size, int64_t value)
{
    char text[24];
    FNset(result, size, FNformatInt(value, text, sizeof text));
}

void FNsetReal(char *result, int32_t size, double value)
{
    char text[64];
    FNset(result, size, FNformatReal(value, text, sizeof text));
}

// ---- Private evaluation --------------------------------------------------------

static int32_t _FNprivateDepth = 0;

// The caller owns the evaluator and must give it back through FNprivateEnd. A NULL return has not
// raised the depth, so it needs no matching call.
ScriptEval *FNprivateBegin(const char *caller)
{
    // Stops text that keeps starting further private evaluations from recursing without limit; the
    // ninth one inside the others is refused.
    if (_FNprivateDepth >= FN_EVAL_DEPTH) {
        ERRreport(nullptr, FN_ERR_DEPTH, (int32_t)FN_EVAL_DEPTH);
        return nullptr;
    }
    ScriptEval *eval = SCRnew();
    if (!eval) return nullptr;
    // Registered directly, so it does not depend on FNinstall having run.
    FNaddBuiltins(eval);
    _FNprivateDepth++;
    return eval;
}

void FNprivateEnd(ScriptEval *eval)
{
    // NULL leaves the counter alone, matching a begin that failed before counting.
    if (!eval) return;
    SCRdestroy(eval);
    _FNprivateDepth--;
}

bool FNevaluatePrivate(const char *caller, const char *text, char *out, int32_t size)
{
    // Emptied first so that a refused evaluation leaves no old text behind.
    if (out && size > 0) out[0] = '\0';
    ScriptEval *eval = FNprivateBegin(caller);
    if (!eval) return false;
    _SCRevaluateText(eval, out, size, text ? text : "");
    FNprivateEnd(eval);
    // True says that an evaluator could be made, not that the text evaluated without errors.
    return true;
}
