#!/usr/bin/env bash
# scripts/run in screenshot mode without a display given: it must print the
# path of a PNG of the whole private display, showing more than one colour
# and not the start-up picture, and end the reader and its Xvfb, but not the
# programs of a wineserver of the prefix that ran before it; a book that does
# not exist fails the run.
set -u
root=$1 out=$2
mkdir -p "$out"
shot="$out/shot.png"
rm -f "$shot"
fail() { echo "FAIL: $*"; exit 1; }
for tool in identify import convert Xvfb; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
# A program of the prefix that runs meanwhile (its server is someone else's).
export WINEPREFIX="$root/build/win64/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
/usr/lib/wine/wine64 ping -n 120 127.0.0.1 >/dev/null 2>&1 </dev/null &
other=$!
trap 'kill "$other" 2>/dev/null' EXIT
for _ in $(seq 100); do "$root/scripts/wineserver-running" && break; sleep 0.1; done
"$root/scripts/wineserver-running" || fail "no wineserver runs for the other program"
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
kill -0 "$other" 2>/dev/null || fail "scripts/run ended another program of the prefix"
# The start-up picture (deep blue at the top of its centred box) is gone.
blue=0
for at in 345+312 500+320 650+310; do
  px=$(convert "$shot" -crop "1x1+$at" -depth 8 txt:- | tail -1)
  case "$px" in *"(0,0,128)"*) blue=$((blue + 1)) ;; esac
done
[ $blue -lt 2 ] || fail "the screenshot shows the start-up picture"
# A book that does not exist: the box is reported and the run fails.
log=$(env -u DISPLAY "$root/scripts/run" --no-build --book NOSUCH --shot "$out/nosuch.png" 2>&1)
status=$?
echo "$log"
[ $status -ne 0 ] || fail "scripts/run --book NOSUCH ended with 0"
echo "$log" | grep -q "The book NOSUCH cannot be opened" || fail "the box of the missing book was not reported"
echo "PASS"
