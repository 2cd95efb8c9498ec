// Times and dates in the user's WIN.INI [intl] form: the status line's clock,
// the annotation and journal lists and the export and print dialogs use it.
// Reads the settings once, at construction.
#pragma once

#include <cstdint>
#ifdef _WIN32
#include <windows.h>
#endif

enum {
    PINTL_TEXT_SIZE = 24, // every formatted text is a block of this size
    PINTL_KIND_TIME = 1,
    PINTL_KIND_DATE = 2,
    PINTL_ORDER_MDY = 0,
    PINTL_ORDER_DMY = 1,
    PINTL_ORDER_YMD = 2
};

class Pintl {
public:
    int16_t timeKind = 0;            // 1: 24-hour clock, else 12-hour (iTime)
    char timeFormat[24] = "";        // chosen from iTime and iTLZero
    char timeSeparator[2] = ":";     // sTime
    int16_t dateOrder = 0;           // PINTL_ORDER_* (iDate; other values as 0)
    char dateSeparator[2] = "/";     // sDate
    char morning[5] = "AM";          // s1159
    char afternoon[5] = "PM";        // s2359

    // Reads [intl] of WIN.INI; *status 0.
    explicit Pintl(int *status);
    virtual ~Pintl() = default;

    // The time and date texts of t (seconds since 1970, local time); each
    // wanted text is a new 24-byte block (OSfree). 0, or 4 when a block
    // cannot be had (then neither text is returned).
    int format(int64_t t, char **timeText, char **dateText) const;
    // The same for the current time (OStime).
    int formatNow(char **timeText, char **dateText) const;
    // The same for a file's modification time; 3 when the file does not exist.
    int formatFileTime(const char *path, char **timeText, char **dateText) const;
    // A date of digits (YYMMDD or YYYYMMDD) in the user's order and separator,
    // the fields keeping their leading zeros. 0; 2 for an empty text; 140 for
    // a text of another length or whose month or day reads as 0; 4 out of memory.
    int formatDateText(const char *digits, char **dateText) const;
    // A sample with 99 in every number, as wide as any time (kind 1) or date
    // (kind 2) text; 0, or 2 for another kind.
    int columnSample(int kind, char *buffer, int size) const;
#ifdef _WIN32
    // The width of the column sample in the font (PtextWidth); 0, 2 for
    // another kind, or PtextWidth's status.
    int columnWidth(int kind, HFONT font, int32_t *width) const;
#endif
};
