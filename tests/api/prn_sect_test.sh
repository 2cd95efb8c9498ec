#!/usr/bin/env bash
# Prints two sections selected in the TOC of GUIDE's active book window on
# the CUPS PDF queue through Wine's PostScript driver and reads the document
# back with ghostscript and poppler: both sections' headings are there, the
# headings of the sections before and after them are not.
# With "dialog" the book window's Print command and section dialog print a
# view rooted at one section; with "plain" that section prints through a
# print context made without a print stylesheet.
set -u
root=$1 exe=$2 out=$3 mode=${4:-}
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs pdftotext lpstat; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
lpstat -d 2>/dev/null | grep -q "PDF" || fail "CUPS has no default PDF printer (scripts/test adds it)"
rm -rf "$out"
mkdir -p "$out"
zpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
"$root/scripts/wine-run" "$exe" "$(zpath "$out/sections.ps")" "$(zpath "$out/headings.txt")" $mode
status=$?
[ $status -eq 0 ] || fail "prnsect ended with $status"
[ -s "$out/sections.ps" ] || fail "no PostScript written"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$out/sections.pdf" "$out/sections.ps" || fail "gs pdfwrite"
pdftotext "$out/sections.pdf" "$out/sections.txt" || fail "pdftotext"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -o "$out/sections.gs.txt" "$out/sections.pdf" || fail "gs txtwrite"
squeeze() { tr -d ' \t\r\n\f' < "$1"; }
poppler=$(squeeze "$out/sections.txt") ghost=$(squeeze "$out/sections.gs.txt")
n=0
while IFS= read -r line; do
  word=${line%% *} title=${line#* }
  key=$(printf '%s' "$title" | tr -d ' \t\r')
  [ -n "$key" ] || fail "an empty heading in the list"
  for text in "$poppler" "$ghost"; do
    case "$word:$text" in
      printed:*"$key"*) ;;
      printed:*) fail "the heading \"$title\" is missing" ;;
      skipped:*"$key"*) fail "the heading \"$title\" was printed" ;;
    esac
  done
  n=$((n + 1))
done < "$out/headings.txt"
[ $n -eq 4 ] || fail "the headings list has $n lines"
echo "PASS: $(cat "$out/headings.txt" | tr '\n' ';')"
