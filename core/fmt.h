// Typed printf-style formatting for texts that come from data files.
// Error and message texts are read from the locale's numbered-text files and
// used as formats; the caller's arguments travel with their types, so every
// conversion is checked against the argument it would consume and a text that
// does not fit (or asks for %n) is never executed. Not a general printf: no
// wide characters, no positional arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

struct FmtArg {
    enum Kind : uint8_t { INT, UINT, DBL, STR, PTR } kind;
    union {
        int64_t i;
        uint64_t u;
        double d;
        const char *s;
        const void *p;
    };
};

template <class T>
inline FmtArg _FMTarg(const T &v)
{
    FmtArg a;
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, char *> || std::is_same_v<D, const char *>) {
        a.kind = FmtArg::STR; a.s = v;
    } else if constexpr (std::is_same_v<D, unsigned char *> || std::is_same_v<D, const unsigned char *>) {
        a.kind = FmtArg::STR; a.s = (const char *)v;
    } else if constexpr (std::is_same_v<D, std::string>) {
        a.kind = FmtArg::STR; a.s = v.c_str();
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        a.kind = FmtArg::PTR; a.p = nullptr;
    } else if constexpr (std::is_pointer_v<D>) {
        a.kind = FmtArg::PTR; a.p = (const void *)v;
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FmtArg::DBL; a.d = (double)v;
    } else if constexpr (std::is_enum_v<D>) {
        a.kind = FmtArg::INT; a.i = (int64_t)v;
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        a.kind = FmtArg::INT; a.i = (int64_t)v;
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = FmtArg::UINT; a.u = (uint64_t)v;
    } else {
        static_assert(sizeof(T) == 0, "unsupported format argument type");
    }
    return a;
}

// Result flags of FMTformat.
enum {
    FMT_MISFIT = 1,      // a conversion does not fit its argument, an argument is missing, or %n
    FMT_UNKNOWN_TYPE = 2 // a conversion ended in an unknown type letter (it was skipped)
};

// Formats `fmt` with the typed arguments into out (at most cap-1 characters and
// a NUL; out may be NULL when cap is 0) and returns the length the whole text
// has, as snprintf does. *flags (may be NULL) receives FMT_* bits; on
// FMT_MISFIT nothing is converted and the result describes the format text
// itself, copied unformatted. *badType receives the first unknown type letter.
// Integer conversions: no size letter or h/l mean 32 bits (h 16), ll/L/j/z/t 64
// bits, identical in both builds.
size_t FMTformat(char *out, size_t cap, const char *fmt, const FmtArg *args, int nargs,
                 int *flags = nullptr, char *badType = nullptr);

// The same, appending to a std::string.
std::string FMTstring(const char *fmt, const FmtArg *args, int nargs, int *flags = nullptr);

template <class... A>
inline std::string FMTs(const char *fmt, const A &...a)
{
    FmtArg v[sizeof...(A) + 1] = {_FMTarg(a)...};
    return FMTstring(fmt, v, (int)sizeof...(A));
}
