// Units, number formats and dates of the script library.
#include "style/fnunit.h"

#include <cstring>
#include <ctime>

#include "core/char.h"
#include "core/err.h"
#include "core/fmt.h"
#include "core/huff.h"
#include "core/os.h"
#include "core/str.h"
#include "style/fnreg.h"

// Metric units from 1 m = 72.27 / 0.0254 points; inch units from 72.27 points.
static const FnUnit _FNunitTable[] = {
    {"point", 1.0f}, {"pt", 1.0f}, {"twip", 0.05f},
    {"m", 2845.276f}, {"meter", 2845.276f}, {"dm", 284.5276f}, {"cm", 28.45275f}, {"mm", 2.845276f},
    {"milliinch", 0.07227f}, {"pica", 12.045f}, {"inch", 72.27f}, {"thumb", 72.27f},
    {"nautical-mile", 5269450.0f}, {"microinch", 7.227e-05f}, {"barleycorn", 24.09f}, {"hand", 289.08f},
    {"foot", 867.24f}, {"cubit", 1300.86f}, {"royal-cubit", 1734.48f}, {"yard", 2601.72f},
    {"fathom", 5203.44f}, {"perch", 14309.46f}, {"pole", 14309.46f}, {"rod", 14309.46f},
    {"chain", 57237.84f}, {"furlong", 572378.4f}, {"quarter-mile", 1144757.0f}, {"mile", 4579027.0f},
    {"league", 3.205319e+07f}, {"span", 650.43f}, {"AU", 4.256912e+14f}, {"lightyear", 2.693411e+19f},
    {"parsec", 8.780521e+19f}, {"Ym", 2.845276e+27f}, {"Zm", 2.845276e+24f}, {"Em", 2.845276e+21f},
    {"Pm", 2.845276e+18f}, {"Tm", 2.845276e+15f}, {"Gm", 2.845276e+12f}, {"Mm", 2.845276e+09f},
    {"km", 2845276.0f}, {"hm", 284527.6f}, {"dam", 28452.76f}, {"micron", 0.002845276f},
    {"um", 0.002845276f}, {"nm", 2.845276e-06f}, {"angstrom", 2.845276e-07f}, {"pm", 2.845276e-09f},
    {"fm", 2.845276e-12f}, {"am", 2.845276e-15f}, {"zm", 2.845276e-18f}, {"ym", 2.845276e-21f},
    {"#END#", 0.0f}};

// Callers have no count: they must stop at the entry named "#END#".
const FnUnit *FNunits(void)
{
    return _FNunitTable;
}

// Case matters, as "mm" and "Mm" are different units. No unit in the table has 0 points, so 0 can
// stand for an unknown name.
float FNunitPoints(const char *name)
{
    if (!name) return 0.0f;
    for (const FnUnit *u = _FNunitTable; strcmp(u->name, "#END#") != 0; u++)
        if (strcmp(u->name, name) == 0) return u->points;
    return 0.0f;
}

// Converts to points and then, if a third argument is given, into that unit: 1 "inch" in "pica" is
// 72.27 / 12.045 = 6. Without a unit the value text is returned as it is.
void _SCRfnPoints(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *valueText = FNarg(argc, argv, 1);
    if (!valueText[0]) {
        FNset(result, size, "0");
        return;
    }
    if (argc < 2) {
        FNset(result, size, valueText);
        return;
    }
    double v = FNreadReal(valueText);
    const char *unit = FNarg(argc, argv, 2);
    double f = FNunitPoints(unit);
    // A unit that is not in the table may be a number giving the points per unit, so 3 with "10"
    // gives 30.
    if (f == 0) f = FNreadReal(unit);
    // After the report the value goes on unscaled.
    if (f == 0) ERRreportFormat(nullptr, FN_ERR_FILE, "Unknown measurement unit '%s'", unit);
    else v *= f;
    if (argc >= 3) {
        double to = FNunitPoints(FNarg(argc, argv, 3));
        // An unknown target unit is passed over without a report, and the result stays in points.
        if (to != 0) v /= to;
    }
    FNsetReal(result, size, v);
}

// ---- FORMAT ------------------------------------------------------------------

static void _FNroman(int32_t n, char *out)
{
    // The steps must run from large to small and include the pairs such as 900 and 4, so that
    // taking the largest that fits gives the usual form: 1994 becomes m, cm, xc, iv.
    static const struct {
        int32_t value;
        const char *text;
    } steps[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    out[0] = '\0';
    for (const auto &s : steps)
        while (n >= s.value) {
            strcat(out, s.text);
            n -= s.value;
        }
}

// The fallback for numbers that a letter or roman style cannot show, such as "(0)".
static void _FNparenthesised(char *out, size_t size, int32_t n)
{
    std::string s = FMTs("(%d)", n);
    FNset(out, (int32_t)size, s.c_str());
}

// The text is built in lower case in out, and the first letter of the style decides the final
// case: 3 with "roman" gives "iii" and with "Roman" gives "III". The number is read as a short,
// which bounds the digit counts below.
void _SCRfnFormat(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    const char *numberText = FNarg(argc, argv, 1);
    if (!numberText[0]) {
        FNset(result, size, "0");
        return;
    }
    if (argc < 2) {
        FNset(result, size, numberText);
        return;
    }
    int32_t n = FNreadShort(numberText);
    const char *style = FNarg(argc, argv, 2);
    char upper[SCR_RESULT_SIZE];
    STRmapCopyN(CHARupper, upper, style, sizeof upper - 1);
    upper[sizeof upper - 1] = '\0';
    char out[SCR_RESULT_SIZE] = "";
    if (!strcmp(upper, "LETTER")) {
        if (n >= 1 && n <= 260) {
            // The letter is repeated once more for each full round of the alphabet: 27 gives (27 +
            // 25) / 26 = 2 letters and so "aa", 28 gives "bb", and 260 is ten times "z".
            int repeat = (n + 25) / 26;
            for (int i = 0; i < repeat; i++) out[i] = (char)('a' + (n - 1) % 26);
            out[repeat] = '\0';
        } else {
            _FNparenthesised(out, sizeof out, n);
        }
    } else if (!strcmp(upper, "LETTER2")) {
        if (n >= 1 && n <= 702) {
            int k = 0;
            // Subtracting 1 first keeps multiples of 26 in the right round: 52 gives 51 / 26 = 1,
            // so "a", and the remainder 0 stands for "z", which makes "az". The upper limit 702 is
            // "zz".
            int first = (n - 1) / 26;
            if (first >= 1) out[k++] = (char)('a' + first - 1);
            int last = n % 26;
            out[k++] = (char)(last == 0 ? 'z' : 'a' + last - 1);
            out[k] = '\0';
        } else {
            _FNparenthesised(out, sizeof out, n);
        }
    } else if (!strcmp(upper, "ROMAN")) {
        if (n >= 1 && n <= 4500) _FNroman(n, out);
        else _FNparenthesised(out, sizeof out, n);
    } else if (!strcmp(upper, "BASE64")) {
        FNset(out, sizeof out, STRtoBase64((uint32_t)(int32_t)n));
    } else if (!strcmp(upper, "HEX") || !strcmp(upper, "BASE16") || !strcmp(upper, "OCTAL") ||
               !strcmp(upper, "BASE8")) {
        unsigned radix = (upper[0] == 'H' || !strcmp(upper, "BASE16")) ? 16 : 8;
        // Negative numbers are shown as their 16-bit pattern, so -1 is "ffff" in hex.
        uint32_t u = (uint16_t)n;
        char digits[24];
        int k = 0;
        // Digits come out lowest first and are turned round afterwards. The test at the end of the
        // loop lets 0 produce one digit.
        do {
            digits[k++] = "0123456789abcdef"[u % radix];
            u /= radix;
        } while (u);
        for (int i = 0; i < k; i++) out[i] = digits[k - 1 - i];
        out[k] = '\0';
    } else if (!strcmp(upper, "DECIMAL")) {
        FNformatInt(n, out, sizeof out);
    } else if (!strncmp(upper, "BASE", 4)) {
        // The named bases 64, 16 and 8 are matched in earlier branches, since this prefix test
        // would catch them too. BASE2 turns 5 into "101".
        int32_t r = FNreadShort(upper + 4);
        if (r >= 2 && r <= 36) {
            char digits[40];
            int k = 0;
            for (int32_t u = n; u > 0; u /= r) digits[k++] = "0123456789abcdefghijklmnopqrstuvwxyz"[u % r];
            for (int i = 0; i < k; i++) out[i] = digits[k - 1 - i];
            out[k] = '\0';
        } else {
            // A base outside 2 to 36 gives the number text in brackets, without a report.
            std::string s = FMTs("(%s)", numberText);
            FNset(out, sizeof out, s.c_str());
        }
    } else {
        // An unknown style is reported and the number text is used unchanged.
        ERRreport(nullptr, FN_ERR_STYLE, style);
        FNset(out, sizeof out, numberText);
    }
    if (style[0] >= 'A' && style[0] <= 'Z') STRmap(CHARupper, out);
    FNset(result, size, out);
}

// ---- DATE --------------------------------------------------------------------

static const char *const _FNdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char *const _FNmonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The layout name is matched without regard to case. An empty one means ISO.
void _SCRfnDate(char *result, int16_t size, int16_t argc, char **argv)
{
    FNcheckCount(argc, argv);
    int64_t now = OStime();
    struct tm t = {};
    // The fields are copied out of the returned structure. If there is none, t keeps its zeros and
    // the formatting below still has defined values.
    if (struct tm *lt = OSlocaltime(now)) t = *lt;
    const char *layoutArg = FNarg(argc, argv, 1);
    char layout[16];
    STRmapCopyN(CHARupper, layout, layoutArg, sizeof layout - 1);
    layout[sizeof layout - 1] = '\0';
    if (strlen(layoutArg) >= sizeof layout) strcpy(layout, "?"); // too long to be a layout
    int year = t.tm_year + 1900;
    std::string s;
    if (!layout[0] || !strcmp(layout, "ISO")) {
        s = FMTs("%04d-%02d-%02d", year, t.tm_mon + 1, t.tm_mday);
    } else if (!strcmp(layout, "US")) {
        s = FMTs("%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year);
    } else if (!strcmp(layout, "UK")) {
        s = FMTs("%02d/%02d/%02d", t.tm_mday, t.tm_mon + 1, t.tm_year);
    } else if (!strcmp(layout, "JULIAN")) {
        // tm_yday counts from 0, so 1 February, with 31, is written as 032.
        s = FMTs("%04d-%03d", year, t.tm_yday + 1);
    } else if (!strcmp(layout, "C")) {
        // Both values index the name arrays, so one outside the range falls back to the first
        // entry.
        int wday = t.tm_wday >= 0 && t.tm_wday < 7 ? t.tm_wday : 0;
        int mon = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
        s = FMTs("%s %s %2d %02d:%02d:%02d %d", _FNdays[wday], _FNmonths[mon], t.tm_mday, t.tm_hour, t.tm_min,
                 t.tm_sec, year);
    } else if (!strcmp(layout, "LONG")) {
        s = FMTs("%lld", (long long)now);
    } else if (!strcmp(layout, "MONTH") || !strcmp(layout, "MON")) {
        s = FMTs("%d", t.tm_mon + 1);
    } else if (!strcmp(layout, "YEAR")) {
        s = FMTs("%d", year);
    } else if (!strcmp(layout, "WDAY")) {
        // Left as struct tm has it, with Sunday as 0, while MONTH and YDAY are raised to count
        // from 1.
        s = FMTs("%d", t.tm_wday);
    } else if (!strcmp(layout, "MDAY")) {
        s = FMTs("%d", t.tm_mday);
    } else if (!strcmp(layout, "YDAY")) {
        s = FMTs("%d", t.tm_yday + 1);
    } else if (!strcmp(layout, "HOUR")) {
        s = FMTs("%d", t.tm_hour);
    } else if (!strcmp(layout, "MIN")) {
        s = FMTs("%d", t.tm_min);
    } else if (!strcmp(layout, "SEC")) {
        s = FMTs("%d", t.tm_sec);
    } else if (!strcmp(layout, "ISDST")) {
        // A negative value means that summer time is not known, and it counts as FALSE.
        s = t.tm_isdst > 0 ? "TRUE" : "FALSE";
    } else {
        // An unknown layout is reported, yet the script still receives the date in ISO form.
        FNreportNotNumber(1, "DATE");
        s = FMTs("%04d-%02d-%02d", year, t.tm_mon + 1, t.tm_mday);
    }
    FNset(result, size, s.c_str());
}
