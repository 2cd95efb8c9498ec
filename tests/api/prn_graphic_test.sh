#!/usr/bin/env bash
# Prints a raster picture through its graphic frame's Print command on the
# CUPS PDF queue (Wine's PostScript driver), renders the pages with
# ghostscript and reads the picture back: its field and band are on the
# page, in proportion and in place, and the rest of the page is white.
set -u
root=$1 exe=$2 out=$3
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs python3 lpstat; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
lpstat -d 2>/dev/null | grep -q "PDF" || fail "CUPS has no default PDF printer (scripts/test adds it)"
rm -rf "$out"
mkdir -p "$out"
# 60 x 40: red, with a blue band over rows 10..19.
python3 - "$out/picture.ppm" <<'PY'
import sys
w, h = 60, 40
rows = [(b"\x00\x00\xff" if 10 <= y < 20 else b"\xff\x00\x00") * w for y in range(h)]
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows))
PY
zpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
"$root/scripts/wine-run" "$exe" "$(zpath "$root/sample/data")" "$(zpath "$out/picture.ppm")" "$(zpath "$out/graphic.ps")"
status=$?
[ $status -eq 0 ] || fail "prngraphic ended with $status"
[ -s "$out/graphic.ps" ] || fail "no PostScript written"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$out/graphic.pdf" "$out/graphic.ps" || fail "gs pdfwrite"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r50 -dFirstPage=1 -dLastPage=1 -o "$out/page.ppm" "$out/graphic.pdf" \
  || fail "gs ppmraw"
python3 - "$out/page.ppm" <<'PY' || fail "picture check"
import sys
data = open(sys.argv[1], "rb").read()
# The header's fields "P6", width, height and maximum, comment lines apart.
lines, at = [], 0
while len(lines) < 4:
    end = data.index(b"\n", at)
    line = data[at:end]
    at = end + 1
    if not line.startswith(b"#"): lines += line.split()
w, h = int(lines[1]), int(lines[2])
px = data[at:]
# The picture's pixels: those not paper-white; nearly all the field's red or
# the band's blue, the band a quarter of the picture, in its second quarter
# of rows.
from collections import Counter
ink = [(i // 3 // w, tuple(px[i:i + 3])) for i in range(0, w * h * 3, 3) if px[i:i + 3] != b"\xff\xff\xff"]
colours = Counter(c for _, c in ink).most_common(2)
print("page %dx%d, %d picture pixels, main colours %r" % (w, h, len(ink), colours))
if len(colours) < 2: sys.exit("the picture is not on the page")
(field, nfield), (band, nband) = colours
near = lambda c, want: all(abs(a - b) < 40 for a, b in zip(c, want))
if not near(field, (255, 0, 0)) or not near(band, (0, 0, 255)):
    sys.exit("the picture's colours are %r and %r, not red and blue" % (field, band))
if nfield + nband < 0.9 * len(ink): sys.exit("the picture is not two plain colours")
if not 2.2 < nfield / nband < 3.8: sys.exit("the band is out of proportion: %d field, %d band" % (nfield, nband))
rows = sorted({y for y, _ in ink})
top, bottom = rows[0], rows[-1] + 1
band_rows = sorted({y for y, c in ink if c == band})
at = (band_rows[0] - top) / (bottom - top)
if not 0.2 < at < 0.3: sys.exit("the band starts at %.2f of the picture, not at a quarter" % at)
PY
echo "PASS"
