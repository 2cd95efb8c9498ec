#!/usr/bin/env python3
"""Runs the error-text checker on small made-up trees: each case is a module
source and an ERRORS.TXT, with the problems the checker must (or must not) list."""

import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "errtexts",
                       "check_errtexts.py")

HEADER = '''#pragma once
enum { MOD_ERR_OPEN = 2500, MOD_ERR_SIZE = 4500, MOD_ERR_BIG = MOD_ERR_SIZE + 1 };
'''

LABELS = "3 Warning\n4 Error\n5 Serious error\n6 Fatal error\n"

CASES = [
    # (name, source of core/mod.cpp, ERRORS.TXT lines, expected substrings, forbidden substrings, exit)
    ("fitting texts pass",
     '''#include "core/mod.h"
void f(const char *path, int32_t n, int64_t off) {
    ERRreport(nullptr, MOD_ERR_OPEN, path);
    ERRreport(nullptr, MOD_ERR_SIZE, n, "buffer");
    ERRreport(nullptr, MOD_ERR_BIG, off);
    ERRreport(nullptr, 2501, (int)n, path ? path : "");
    ERRreportFormat(nullptr, 2999, "no entry needed %d", n);
}''',
     "2500 Cannot open %s\n4500 %d characters do not fit the %s\n4501 Offset %lld\n2501 %*s\n",
     ["fit all 4 reports"], ["problem"], 0),
    ("a missing text and a wrong count",
     '''#include "core/mod.h"
void f(const char *path) {
    ERRreport(nullptr, MOD_ERR_OPEN, path, 3);
    ERRreport(nullptr, 2600);
}''',
     "2500 Cannot open %s\n",
     ["core/mod.cpp:3: C/ERRORS.TXT text of 2500 takes 1 argument(s), the call passes 2",
      "core/mod.cpp:4: C/ERRORS.TXT has no text for 2600", "core/mod.cpp:4: ENU/ERRORS.TXT has no text for 2600"],
     [], 1),
    ("kinds: a number for %s, a text for %d, 64 bits for %d, NULL for %s",
     '''#include "core/mod.h"
struct Rec { char name[16]; int32_t count; };
void f(Rec *r, int64_t off, char buf[8]) {
    ERRreport(nullptr, 2500, r->count);
    ERRreport(nullptr, 4500, buf, "x");
    ERRreport(nullptr, 4501, off);
    ERRreport(nullptr, 2502, nullptr);
    ERRreport(nullptr, 2503, r->name);
}''',
     "2500 Cannot open %s\n4500 %d characters do not fit the %s\n4501 Offset %d\n2502 %s\n2503 %s\n",
     ["core/mod.cpp:4: C/ERRORS.TXT text of 2500: conversion 1 takes a text, the call passes a number",
      "core/mod.cpp:5: C/ERRORS.TXT text of 4500: conversion 1 takes a number of 32 bits, the call passes a text",
      "core/mod.cpp:6: C/ERRORS.TXT text of 4501: conversion 1 takes a number of 32 bits, the call passes a 64-bit",
      "core/mod.cpp:7: C/ERRORS.TXT text of 2502: conversion 1 takes a text, the call passes a pointer"],
     ["core/mod.cpp:8"], 1),
    ("a forwarding reporter and an unresolved number",
     '''#include "core/mod.h"
template <class... A>
static void _say(int where, int number, const A &...a) { ERRreport(nullptr, number, a...); }
void f(int k) {
    _say(1, 2500, "a.txt");
    _say(2, 2700, 5, 6);
    ERRreport(nullptr, 6100 + k);
}''',
     "2500 Cannot open %s\n2700 Only %d\n",
     ["core/mod.cpp:6: C/ERRORS.TXT text of 2700 takes 1 argument(s), the call passes 2",
      "warning: core/mod.cpp:7: number '6100 + k' not resolved"],
     ["core/mod.cpp:5", "core/mod.cpp:3"], 1),
    ("a reporter in a header serves its includers only; expressions keep their kinds",
     {"core/rep.h": '''#pragma once
template <class... A>
inline void _REPsay(const char *where, int number, const A &...a) { ERRreport(nullptr, number, a...); }
''',
      "core/mod.cpp": '''#include "core/rep.h"
void f(const char *text, const char *p, std::string name, int64_t big) {
    _REPsay("here", 2500, p > text ? p - 1 : p, name.c_str());
    _REPsay("here", 2501, name, (int32_t)(big > 9 ? 9 : big), big + 1);
}''',
      "core/other.cpp": '''static void _REPsay(int a, int b) { }
void g() { _REPsay(1, 2); }'''},
     "2500 Near %s in %s\n2501 %s %d %lld\n",
     ["fit all 2 reports"], ["problem", "other.cpp"], 0),
    ("file grammar: continuation, a second text, a %n, a full stop",
     '''void f(const char *s) {
    ERRreport(nullptr, 2500, s, s);
    ERRreport(nullptr, 2501, s);
    ERRreport(nullptr, 2502, 1);
}''',
     "2500 First %s \\\n  then %s\n2500 Again %s\n2501 Counted %n\n2502 Ends in a stop %d.\n",
     ["number 2500 given twice", "C/ERRORS.TXT text of 2501: %n is never formatted",
      "text of 2502 ends in a full stop"],
     ["text of 2500 takes"], 1),
]


def run_case(case):
    name, source, texts, expected, forbidden, status = case
    with tempfile.TemporaryDirectory() as repo:
        os.makedirs(os.path.join(repo, "core"))
        with open(os.path.join(repo, "core", "mod.h"), "w") as f:
            f.write(HEADER)
        files = source if isinstance(source, dict) else {"core/mod.cpp": source}
        for rel, text in files.items():
            with open(os.path.join(repo, rel), "w") as f:
                f.write(text + "\n")
        os.makedirs(os.path.join(repo, "core", "tests"))
        with open(os.path.join(repo, "core", "tests", "skipped.cpp"), "w") as f:
            f.write("void g() { ERRreport(nullptr, 9999); }\n")
        for loc in ("C", "ENU"):
            d = os.path.join(repo, "sample", "data", "config", loc)
            os.makedirs(d)
            with open(os.path.join(d, "ERRORS.TXT"), "w") as f:
                f.write("# texts\n" + LABELS + texts)
            with open(os.path.join(d, "MSGS.TXT"), "w") as f:
                f.write("# messages\n")
        r = subprocess.run([sys.executable, CHECKER, repo], capture_output=True, text=True)
    out = r.stdout + r.stderr
    bad = []
    if r.returncode != status:
        bad.append("exit %d, expected %d" % (r.returncode, status))
    bad += ["missing: " + e for e in expected if e not in out]
    bad += ["unexpected: " + e for e in forbidden if e in out]
    bad += ["tests/ folder scanned"] if "9999" in out else []
    if bad:
        print("FAIL %s\n  %s\n--- output ---\n%s" % (name, "\n  ".join(bad), out))
        return False
    print("ok   %s" % name)
    return True


def main():
    ok = sum(run_case(c) for c in CASES)
    print("%d passed, %d failed" % (ok, len(CASES) - ok))
    return 0 if ok == len(CASES) else 1


if __name__ == "__main__":
    sys.exit(main())
