#!/usr/bin/env bash
# Prints the section selected in a TOC view of GUIDE through the interface on
# the CUPS PDF queue (Wine's PostScript driver), reads the pages back with
# ghostscript and poppler: the selected section's title and text are there,
# the title of the section before it (not selected) is not.
set -u
root=$1 exe=$2 db=$3 out=$4
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs pdftotext python3 lpstat; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
lpstat -d 2>/dev/null | grep -q "PDF" || fail "CUPS has no default PDF printer (scripts/test adds it)"
[ -d "$db/BOOKS/GUIDE" ] || fail "the sample book GUIDE is missing under $db"
rm -rf "$out"
mkdir -p "$out"
zpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
"$root/scripts/wine-run" "$exe" "$(zpath "$root/sample/data")" "$(zpath "$db")" "$(zpath "$out/toc.ps")" "$(zpath "$out/titles.txt")"
status=$?
[ $status -eq 0 ] || fail "prntocview ended with $status"
[ -s "$out/toc.ps" ] || fail "no PostScript written"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$out/toc.pdf" "$out/toc.ps" || fail "gs pdfwrite"
pdftotext "$out/toc.pdf" "$out/toc.txt" || fail "pdftotext"
python3 - "$out/toc.txt" "$out/titles.txt" <<'PY' || fail "text check"
import sys
squeeze = lambda s: " ".join(s.split())
text = squeeze(open(sys.argv[1], encoding="latin-1").read())
titles = dict(l.rstrip("\n").split(" ", 1) for l in open(sys.argv[2], encoding="latin-1") if " " in l)
printed, absent = squeeze(titles.get("printed", "")), squeeze(titles.get("absent", ""))
if not printed or not absent:
    sys.exit("the program gave no titles: %r" % titles)
if printed not in text:
    sys.exit("the selected section %r is not on the pages: %r" % (printed, text[:300]))
if len(text) < 10 * len(printed):
    sys.exit("only %r was printed of the section %r" % (text, printed))
if absent in text:
    sys.exit("the section %r was printed without being selected" % absent)
print("printed %r (%d characters of text), not %r" % (printed, len(text), absent))
PY
echo "PASS"
