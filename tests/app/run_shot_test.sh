#!/usr/bin/env bash
# scripts/run in screenshot mode without a display given: it must print the
# path of a PNG of the whole private display, showing more than one colour,
# and end the reader and its Xvfb.
set -u
root=$1 out=$2
mkdir -p "$out"
shot="$out/shot.png"
rm -f "$shot"
fail() { echo "FAIL: $*"; exit 1; }
for tool in identify import Xvfb; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
log=$(env -u DISPLAY "$root/scripts/run" --no-build --shot "$shot" 2>&1)
status=$?
echo "$log"
[ $status -eq 0 ] || fail "scripts/run ended with $status"
[ "$(echo "$log" | tail -1)" = "$shot" ] || fail "the last line is not the screenshot's path"
[ -f "$shot" ] || fail "no screenshot"
[ "$(identify -format '%m %w %h' "$shot")" = "PNG 1024 768" ] || fail "not a PNG of the display's size"
colours=$(identify -format '%k' "$shot")
[ "$colours" -gt 1 ] || fail "the screenshot is one colour"
xvfb=$(echo "$log" | sed -n 's/.*(Xvfb process \([0-9]*\)).*/\1/p')
reader=$(echo "$log" | sed -n 's/.*reader process \([0-9]*\).*/\1/p')
[ -n "$xvfb" ] && [ -n "$reader" ] || fail "the process ids were not printed"
sleep 1
kill -0 "$xvfb" 2>/dev/null && fail "Xvfb $xvfb still runs"
kill -0 "$reader" 2>/dev/null && fail "the reader $reader still runs"
echo "PASS"
