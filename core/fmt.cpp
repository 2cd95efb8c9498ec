// Typed printf-style formatting; see fmt.h.
#include "core/fmt.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// One output sink: writes what fits, counts everything.
struct Sink {
    char *out;
    size_t cap;
    // Length of the whole text so far, stored or not, so it can run past cap.
    size_t len = 0;
    // When set, the text is appended here and out and cap play no part.
    std::string *str = nullptr;

    void put(const char *s, size_t n)
    {
        if (str) {
            str->append(s, n);
        } else if (out && cap) {
            // One byte is held back for the NUL: cap 8 with len 5 leaves room for 2. Testing len
            // first keeps the unsigned subtraction from wrapping once the text has outgrown the
            // buffer.
            size_t room = len < cap - 1 ? cap - 1 - len : 0;
            memcpy(out + len, s, n < room ? n : room);
        }
        len += n;
    }
    void finish()
    {
        // The NUL follows the text, or takes the last byte of the buffer when the text was cut. A
        // std::string needs none.
        if (!str && out && cap) out[len < cap - 1 ? len : cap - 1] = '\0';
    }
};

const int MAX_FIELD = 4096; // widths and precisions beyond this come only from damaged texts

// One parsed conversion. The flags are not NUL-terminated, so readers must go by nflags.
struct Conv {
    char flags[8];
    int nflags = 0;
    int width = -1;   // -1 none
    int prec = -1;    // -1 none
    int size = 0;     // 0 default, 'h', 'H' (hh), 'l', 'q' (64-bit)
    char type = 0;
};

// strchr also finds the terminating NUL, so without the first test the end of a format would pass
// as a type. 'n' is listed so that walk rejects it instead of skipping it as an unknown letter.
bool isType(char c) { return c && strchr("cdeEfgGionpsuxX", c) != nullptr; }

// Formats one conversion with the C library, which is safe once the
// argument's type is known to match.
template <class V>
void emitC(Sink &k, const Conv &cv, const char *lenmod, char type, V value)
{
    // Rebuilds the conversion, such as "%-8.3lld". With at most 7 flags and 4 digits each for
    // width and precision it stays well inside 48 bytes.
    char pattern[48];
    int n = 0;
    pattern[n++] = '%';
    for (int i = 0; i < cv.nflags; i++) pattern[n++] = cv.flags[i];
    if (cv.width >= 0) n += snprintf(pattern + n, sizeof pattern - n, "%d", cv.width);
    if (cv.prec >= 0) n += snprintf(pattern + n, sizeof pattern - n, ".%d", cv.prec);
    n += snprintf(pattern + n, sizeof pattern - n, "%s%c", lenmod, type);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    // The first call only measures, the second writes into a buffer of that size. An empty result,
    // such as "%.0d" of 0, or an error adds nothing.
    int len = snprintf(nullptr, 0, pattern, value);
    if (len <= 0) return;
    std::string buf((size_t)len + 1, '\0');
    snprintf(&buf[0], buf.size(), pattern, value);
#pragma GCC diagnostic pop
    // Passed by length because "%c" of 0 yields a NUL byte that belongs to the text.
    k.put(buf.data(), (size_t)len);
}

// A plain "%d", "%i" or "%u" (no flags, width or precision), the most
// common conversion, written without the C library.
void emitDecimal(Sink &k, bool negative, unsigned long long magnitude)
{
    // Filled from the end: 305 stores '5', '0', '3' at 23, 22, 21. A 64-bit value needs at most 20
    // digits and a sign.
    char digits[24];
    int n = (int)sizeof digits;
    // The test comes last so that 0 still yields one digit.
    do {
        digits[--n] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative) digits[--n] = '-';
    k.put(digits + n, sizeof digits - (size_t)n);
}

bool isPlain(const Conv &cv) { return cv.nflags == 0 && cv.width < 0 && cv.prec < 0; }

// Walks the format; with dry set, only checks that every conversion fits.
bool walk(Sink &k, const char *fmt, const FmtArg *args, int nargs, bool dry, int *flags, char *badType)
{
    // Next argument to consume. A '*' takes one too, so "%*.*f" uses three: width, precision,
    // value.
    int ai = 0;
    const char *p = fmt;
    while (*p) {
        if (*p != '%') {
            const char *q = strchr(p, '%');
            if (q == nullptr) q = p + strlen(p);
            if (!dry) k.put(p, (size_t)(q - p));
            p = q;
            continue;
        }
        if (p[1] == '%') {
            if (!dry) k.put("%", 1);
            p += 2;
            continue;
        }
        Conv cv;
        const char *q = p + 1;
        while (*q && strchr("-+ 0#", *q)) {
            // Flags past the seventh are dropped, which leaves the eighth byte for the '#' that %p
            // adds.
            if (cv.nflags < 7) cv.flags[cv.nflags++] = *q;
            q++;
        }
        if (*q == '*') {
            if (ai >= nargs || (args[ai].kind != FmtArg::INT && args[ai].kind != FmtArg::UINT)) return false;
            int64_t w = args[ai].kind == FmtArg::INT ? args[ai].i : (int64_t)args[ai].u;
            ai++;
            // As in C, a negative width from an argument means left-justified: -6 becomes the flag
            // '-' and width 6.
            if (w < 0) {
                if (cv.nflags < 7) cv.flags[cv.nflags++] = '-';
                w = -w;
            }
            if (w > MAX_FIELD) return false;
            cv.width = (int)w;
            q++;
        } else if (*q >= '0' && *q <= '9') {
            long w = 0;
            while (*q >= '0' && *q <= '9') {
                // Stops adding digits once past the limit, so a long run cannot overflow: 99999
                // stops at 9999, which the check below still refuses.
                if (w <= MAX_FIELD) w = w * 10 + (*q - '0');
                q++;
            }
            if (w > MAX_FIELD) return false;
            cv.width = (int)w;
        }
        if (*q == '.') {
            q++;
            if (*q == '*') {
                if (ai >= nargs || (args[ai].kind != FmtArg::INT && args[ai].kind != FmtArg::UINT)) return false;
                int64_t pr = args[ai].kind == FmtArg::INT ? args[ai].i : (int64_t)args[ai].u;
                ai++;
                if (pr > MAX_FIELD) return false;
                // A negative precision counts as none given, as in C.
                cv.prec = pr < 0 ? -1 : (int)pr;
                q++;
            } else {
                // A '.' without digits means precision 0, so "%.s" prints nothing.
                long pr = 0;
                while (*q >= '0' && *q <= '9') {
                    if (pr <= MAX_FIELD) pr = pr * 10 + (*q - '0');
                    q++;
                }
                if (pr > MAX_FIELD) return false;
                cv.prec = (int)pr;
            }
        }
        if (*q == 'h') {
            cv.size = 'h';
            q++;
            if (*q == 'h') { cv.size = 'H'; q++; }
        } else if (*q == 'l') {
            cv.size = 'l';
            q++;
            if (*q == 'l') { cv.size = 'q'; q++; }
        } else if (*q == 'L' || *q == 'j' || *q == 'z' || *q == 't' || *q == 'q') {
            cv.size = 'q';
            q++;
        }
        cv.type = *q;
        if (!isType(cv.type)) {
            // An unknown type letter: the conversion so far counts nothing and
            // the letter is taken as ordinary text. A format that ends inside a
            // conversion stops here.
            if (flags) *flags |= FMT_UNKNOWN_TYPE;
            if (badType && !*badType) *badType = cv.type ? cv.type : '?';
            // Resumes at the letter itself, so "%5y!" gives "y!". Arguments already taken by '*'
            // stay consumed.
            p = q;
            continue;
        }
        p = q + 1;
        if (cv.type == 'n') return false;
        if (ai >= nargs) return false;
        const FmtArg &a = args[ai++];
        switch (cv.type) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c': {
            // Signedness need not match: either integer kind serves all these types, and the casts
            // below reinterpret the bits.
            if (a.kind != FmtArg::INT && a.kind != FmtArg::UINT) return false;
            if (dry) break;
            uint64_t raw = a.kind == FmtArg::INT ? (uint64_t)a.i : a.u;
            if (cv.type == 'c') {
                emitC(k, cv, "", 'c', (int)(unsigned char)raw);
                break;
            }
            bool sign = cv.type == 'd' || cv.type == 'i';
            if (sign) {
                // Cut to the size the format names, then widened again, so "ll" fits every case in
                // emitC. The unsigned value 4294967295 under "%d" prints -1.
                long long v;
                switch (cv.size) {
                case 'H': v = (int8_t)raw; break;
                case 'h': v = (int16_t)raw; break;
                case 'q': v = (int64_t)raw; break;
                default: v = (int32_t)raw; break;
                }
                // Negated as unsigned because the most negative 64-bit value has no positive
                // counterpart in long long.
                if (isPlain(cv)) emitDecimal(k, v < 0, v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v);
                else emitC(k, cv, "ll", cv.type, v);
            } else {
                // Sign bits above the named size are dropped: -1 prints as ff under "%hhx" and as
                // 4294967295 under "%u".
                unsigned long long v;
                switch (cv.size) {
                case 'H': v = (uint8_t)raw; break;
                case 'h': v = (uint16_t)raw; break;
                case 'q': v = raw; break;
                default: v = (uint32_t)raw; break;
                }
                if (cv.type == 'u' && isPlain(cv)) emitDecimal(k, false, v);
                else emitC(k, cv, "ll", cv.type, v);
            }
            break;
        }
        case 'e': case 'E': case 'f': case 'g': case 'G':
            if (a.kind != FmtArg::DBL) return false;
            if (!dry) emitC(k, cv, "", cv.type, a.d);
            break;
        case 's': {
            if (a.kind != FmtArg::STR) return false;
            if (dry) break;
            const char *s = a.s ? a.s : "";
            // Measures the whole string even when a precision is given, so the argument must be
            // NUL-terminated.
            size_t n = strlen(s);
            if (cv.prec >= 0 && (size_t)cv.prec < n) n = (size_t)cv.prec;
            size_t w = cv.width > 0 ? (size_t)cv.width : 0;
            bool left = memchr(cv.flags, '-', (size_t)cv.nflags) != nullptr;
            // "%-6.3s" of "abcdef" gives n = 3 and three spaces after "abc". Padding is spaces
            // whatever the other flags.
            std::string pad(w > n ? w - n : 0, ' ');
            if (!left) k.put(pad.data(), pad.size());
            k.put(s, n);
            if (left) k.put(pad.data(), pad.size());
            break;
        }
        case 'p': {
            if (a.kind != FmtArg::PTR && a.kind != FmtArg::STR) return false;
            if (dry) break;
            // One spelling on both builds: 0x and lower-case hex digits.
            Conv hx = cv;
            // Only '-' is kept from the caller's flags; '#' makes the C library write the 0x
            // prefix.
            hx.nflags = 0;
            for (int i = 0; i < cv.nflags; i++)
                if (cv.flags[i] == '-') hx.flags[hx.nflags++] = '-';
            hx.flags[hx.nflags++] = '#';
            uintptr_t v = (uintptr_t)(a.kind == FmtArg::PTR ? a.p : (const void *)a.s);
            // "%#x" prints zero without a prefix, so null is written as text. The precision is
            // cleared because it would cut that text short.
            if (v == 0) {
                Conv z = cv;
                z.prec = -1;
                emitC(k, z, "", 's', "0x0");
            } else {
                emitC(k, hx, "ll", 'x', (unsigned long long)v);
            }
            break;
        }
        }
    }
    return true;
}

} // namespace

// Runs walk twice: a dry pass that checks every conversion, then the one that writes. A misfit
// late in the format is thus found before any output, and the raw format is copied instead.
static size_t _FMTrun(Sink &k, const char *fmt, const FmtArg *args, int nargs, int *flags, char *badType)
{
    if (flags) *flags = 0;
    if (badType) *badType = 0;
    if (!fmt) fmt = "";
    Sink dry{nullptr, 0};
    // Collected locally since flags may be NULL. On a misfit it can also carry an unknown type met
    // earlier in the format.
    int f = 0;
    if (!walk(dry, fmt, args, nargs, true, &f, badType)) {
        if (flags) *flags = f | FMT_MISFIT;
        k.put(fmt, strlen(fmt));
        k.finish();
        return k.len;
    }
    // Same format and arguments as the dry pass, so it cannot fail here, and the flags are already
    // known.
    walk(k, fmt, args, nargs, false, nullptr, nullptr);
    if (flags) *flags = f;
    k.finish();
    return k.len;
}

// A result of cap or more means the text was cut.
size_t FMTformat(char *out, size_t cap, const char *fmt, const FmtArg *args, int nargs, int *flags, char *badType)
{
    Sink k{out, cap};
    return _FMTrun(k, fmt, args, nargs, flags, badType);
}

std::string FMTstring(const char *fmt, const FmtArg *args, int nargs, int *flags)
{
    std::string s;
    Sink k{nullptr, 0};
    k.str = &s;
    _FMTrun(k, fmt, args, nargs, flags, nullptr);
    return s;
}
