// Unreachable blocks now, through LeakSanitizer when the tests are built with
// it (a failed allocation still counts in OSblockCount, so the sanitizer is
// the judge of leaks under failing allocations); 0 otherwise.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
inline int _leaksNow() { return __lsan_do_recoverable_leak_check(); }
#else
inline int _leaksNow() { return 0; }
#endif
