// Times and dates in the WIN.INI [intl] form.
#include "winframe/pintl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/os.h"
#include "winframe/pstatus.h"

// Turns times and dates into text by the user's [intl] settings. The constructor reads the
// settings once into the object, and the formatting methods work from those stored values. The
// current time and a file's time both end in Pintl::format, which allocates the wanted texts and
// fills them through the time and date helpers. Dates that arrive as digits are reordered as text
// without passing through a calendar time. Texts returned through pointers are new blocks that
// belong to the caller.
static const char *const _pintlTimeFormats[4] = {
    "%d%s%02d %s",   // 12-hour
    "%02d%s%02d %s", // 12-hour, leading zero
    "%d%s%02d",      // 24-hour
    "%02d%s%02d",    // 24-hour, leading zero
};
static const char _pintlDateFormat[] = "%d%s%02d%s%02d";

// The profile is read as text with an empty default, so a missing or empty entry gives dflt, while
// text without a leading number gives 0.
static int _pintlInt(const char *key, int dflt)
{
    char buf[32];
    if (OSreadProfile(nullptr, "intl", key, "", buf, sizeof buf) <= 0) return dflt;
    return atoi(buf); // GetProfileInt reads the leading number
}

static void _pintlText(const char *key, const char *dflt, char *out, int size)
{
    OSreadProfile(nullptr, "intl", key, dflt, out, size);
}

Pintl::Pintl(int *status)
{
    timeKind = (int16_t)_pintlInt("iTime", 0);
    int leadingZero = _pintlInt("iTLZero", 0) ? 1 : 0;
    // Kind 1 with a leading zero picks entry 2 + 1 = 3; any other kind uses the 12-hour entries.
    // The longest format needs 14 bytes with its end mark.
    strcpy(timeFormat, _pintlTimeFormats[(timeKind == 1 ? 2 : 0) + leadingZero]);
    _pintlText("sTime", ":", timeSeparator, sizeof timeSeparator);
    int order = _pintlInt("iDate", 0);
    // An unknown order falls back to month, day, year.
    dateOrder = (int16_t)(order == PINTL_ORDER_DMY || order == PINTL_ORDER_YMD ? order : PINTL_ORDER_MDY);
    _pintlText("sDate", "/", dateSeparator, sizeof dateSeparator);
    _pintlText("s1159", "AM", morning, sizeof morning);
    _pintlText("s2359", "PM", afternoon, sizeof afternoon);
    if (status) *status = P_OK;
}

static void _pintlTime(const Pintl *p, int hour, int minute, char *out)
{
    // This test must match the one that chose timeFormat: the 24-hour formats take three arguments
    // and the 12-hour ones a fourth, the AM or PM text.
    if (p->timeKind == 1) {
        snprintf(out, PINTL_TEXT_SIZE, p->timeFormat, hour, p->timeSeparator, minute);
    } else {
        // Hour 0 prints as 12 with the morning text, 12 as 12 with the afternoon text, and 13 as
        // 1.
        int h = hour % 12;
        snprintf(out, PINTL_TEXT_SIZE, p->timeFormat, h == 0 ? 12 : h, p->timeSeparator, minute,
                 hour < 12 ? p->morning : p->afternoon);
    }
}

static void _pintlDate(const Pintl *p, int year, int month, int day, char *out)
{
    int a = month, b = day, c = year;
    if (p->dateOrder == PINTL_ORDER_DMY) a = day, b = month, c = year;
    else if (p->dateOrder == PINTL_ORDER_YMD) a = year, b = month, c = day;
    // Only the second and third fields are padded: 7 March 2004 in month order gives 3/07/04 with
    // the default separator.
    snprintf(out, PINTL_TEXT_SIZE, _pintlDateFormat, a, p->dateSeparator, b, p->dateSeparator, c);
}

// Blocks for the wanted texts; false (nothing kept) when one cannot be had.
static bool _pintlBlocks(char **timeText, char **dateText, char **t, char **d)
{
    *t = timeText ? (char *)OScalloc(PINTL_TEXT_SIZE) : nullptr;
    *d = dateText ? (char *)OScalloc(PINTL_TEXT_SIZE) : nullptr;
    if ((timeText && !*t) || (dateText && !*d)) {
        // OSfree counts every call: only the blocks that were asked for.
        if (timeText) OSfree(*t);
        if (dateText) OSfree(*d);
        return false;
    }
    return true;
}

// Either pointer may be NULL when that text is not wanted. On a memory error neither output is
// touched.
int Pintl::format(int64_t t, char **timeText, char **dateText) const
{
    char *tt, *dt;
    if (!_pintlBlocks(timeText, dateText, &tt, &dt)) return P_ERR_MEMORY;
    struct tm *lt = OSlocaltime(t);
    // When the conversion fails, the texts are built from zeroed fields instead of reading through
    // a null pointer.
    struct tm local = lt ? *lt : tm{};
    if (tt) _pintlTime(this, local.tm_hour, local.tm_min, tt);
    // tm_year counts from 1900, so 2004 is 104 and gives 4; tm_mon starts at 0.
    if (dt) _pintlDate(this, local.tm_year % 100, local.tm_mon + 1, local.tm_mday, dt);
    if (timeText) *timeText = tt;
    if (dateText) *dateText = dt;
    return P_OK;
}

int Pintl::formatNow(char **timeText, char **dateText) const
{
    return format(OStime(), timeText, dateText);
}

int Pintl::formatFileTime(const char *path, char **timeText, char **dateText) const
{
    // A null path takes the same route as a file without a time: any negative value ends in
    // P_ERR_NO_FILE.
    int64_t t = path ? OSfileTime(path) : -1;
    if (t < 0) return P_ERR_NO_FILE;
    return format(t, timeText, dateText);
}

// Takes yymmdd or yyyymmdd; dateText must not be NULL here, and it is set only on success.
int Pintl::formatDateText(const char *digits, char **dateText) const
{
    if (!digits || !*digits) return P_ERR_ARGUMENT;
    size_t len = strlen(digits);
    if (len != 6 && len != 8) return P_ERR_DATE_TEXT;
    const char *s = digits + (len == 8 ? 2 : 0); // the century is skipped
    char year[3] = {s[0], s[1], 0}, month[3] = {s[2], s[3], 0}, day[3] = {s[4], s[5], 0};
    // atol gives 0 for 00 and for text that does not start with a number. The year is not tested,
    // since 00 is a usual value there.
    if (atol(month) == 0 || atol(day) == 0) return P_ERR_DATE_TEXT;
    const char *a = month, *b = day, *c = year;
    if (dateOrder == PINTL_ORDER_DMY) a = day, b = month, c = year;
    else if (dateOrder == PINTL_ORDER_YMD) a = year, b = month, c = day;
    char *out = (char *)OScalloc(PINTL_TEXT_SIZE);
    if (!out) return P_ERR_MEMORY;
    // The pieces are joined as text, so leading zeros stay in every field: 20040307 in month order
    // gives 03/07/04.
    snprintf(out, PINTL_TEXT_SIZE, "%s%s%s%s%s", a, dateSeparator, b, dateSeparator, c);
    *dateText = out;
    return P_OK;
}

// Fills every number with 99, so that the sample has two digits in each field. Another kind
// returns an error and leaves the buffer alone.
int Pintl::columnSample(int kind, char *buffer, int size) const
{
    char text[PINTL_TEXT_SIZE];
    if (kind == PINTL_KIND_TIME) {
        // The format is used directly because _pintlTime would reduce hour 99 to 3 on a 12-hour
        // clock and lose a digit.
        if (timeKind == 1) snprintf(text, sizeof text, timeFormat, 99, timeSeparator, 99);
        else snprintf(text, sizeof text, timeFormat, 99, timeSeparator, 99, afternoon);
    } else if (kind == PINTL_KIND_DATE) {
        snprintf(text, sizeof text, _pintlDateFormat, 99, dateSeparator, 99, dateSeparator, 99);
    } else {
        return P_ERR_ARGUMENT;
    }
    // A text longer than the buffer is cut to fit, and the result is still P_OK.
    snprintf(buffer, (size_t)size, "%s", text);
    return P_OK;
}
