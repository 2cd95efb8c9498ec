// The project assert: checks what an internal routine's callers guarantee.
// On in every build but Release ones (CMake defines SVNIX_ASSERTS), so the
// test and sanitizer builds stop at the first broken guarantee; input from
// files and peers is never checked with it but with a numbered error.
#pragma once

// Writes the failed condition with its place to the standard error stream and
// ends the program (core/os.cpp).
[[noreturn]] void OSassertFailed(const char *expr, const char *file, int line);

#if defined(SVNIX_ASSERTS)
#define OS_ASSERT(cond) ((cond) ? (void)0 : OSassertFailed(#cond, __FILE__, __LINE__))
#else
#define OS_ASSERT(cond) ((void)0)
#endif
