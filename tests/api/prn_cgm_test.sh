#!/usr/bin/env bash
# Prints a book with a CGM drawing inline (plotutils' shapes metafile) on the
# CUPS PDF queue through Wine's PostScript driver, reads the page back with
# ghostscript and poppler: the heading and the text after the drawing are
# there, and the drawing's band between them holds ink.
set -u
root=$1 exe=$2 cgm=$3 out=$4
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs pdftotext python3 lpstat; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
lpstat -d 2>/dev/null | grep -q "PDF" || fail "CUPS has no default PDF printer (scripts/test adds it)"
[ -s "$cgm" ] || fail "the metafile $cgm is missing"
rm -rf "$out"
mkdir -p "$out"
zpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
"$root/scripts/wine-run" "$exe" "$(zpath "$out")" "$(zpath "$cgm")" "$(zpath "$out/book.ps")"
status=$?
[ $status -eq 0 ] || fail "prncgm ended with $status"
[ -s "$out/book.ps" ] || fail "no PostScript written"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$out/book.pdf" "$out/book.ps" || fail "gs pdfwrite"
pdftotext -bbox "$out/book.pdf" "$out/book.html" || fail "pdftotext"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -dFirstPage=1 -dLastPage=1 -o "$out/page.pgm" "$out/book.pdf" \
  || fail "gs pgmraw"
python3 - "$out" <<'PY' || fail "drawing check"
import re, sys
out = sys.argv[1]
html = open(out + "/book.html", encoding="utf-8").read()
words = {}
for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html):
    words.setdefault(m.group(5), (float(m.group(2)), float(m.group(4))))
if "Drawing" not in words or "After" not in words:
    sys.exit("the page lacks its text: %r" % sorted(words))
top, bottom = words["Drawing"][1] + 2, words["After"][0] - 2
if bottom - top < 40:
    sys.exit("no room for the drawing between the heading and the text (%d..%d)" % (top, bottom))
data = open(out + "/page.pgm", "rb").read()
m = re.match(rb"P5\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
w, h = int(m.group(1)), int(m.group(2))
px = data[m.end():]
ink = sum(1 for y in range(int(top), min(int(bottom), h)) for v in px[y * w:(y + 1) * w] if v < 160)
if ink < 300:
    sys.exit("the drawing's band %d..%d holds %d dark pixels" % (top, bottom, ink))
print("drawing band %d..%d, %d dark pixels" % (top, bottom, ink))
PY
echo "PASS"
