#!/usr/bin/env bash
# Prints a three-page fixture book on the reader's default printer (the CUPS
# PDF queue that scripts/test adds, through Wine's PostScript driver) into a
# file, then reads the pages back with ghostscript and poppler: every
# paragraph once and in order, each page's number in its header, the rule
# under each heading and the picture centred on its page.
set -u
root=$1 exe=$2 out=$3
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs pdftotext pdfinfo ppmmake python3 lpstat; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
lpstat -d 2>/dev/null | grep -q "PDF" || fail "CUPS has no default PDF printer (scripts/test adds it)"
rm -rf "$out"
mkdir -p "$out"
zpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
# The picture: 100 x 60 black pixels, made by netpbm.
ppmmake rgb:00/00/00 100 60 > "$out/pic.ppm" || fail "ppmmake"
"$root/scripts/wine-run" "$exe" "$(zpath "$out")" "$(zpath "$out/pic.ppm")" "$(zpath "$out/book.ps")"
status=$?
[ $status -eq 0 ] || fail "prnprint ended with $status"
[ -s "$out/book.ps" ] || fail "no PostScript written"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$out/book.pdf" "$out/book.ps" || fail "gs pdfwrite"
pages=$(pdfinfo "$out/book.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 3 ] || fail "$pages pages, not 3"
pdftotext -layout "$out/book.pdf" "$out/book.txt" || fail "pdftotext"
python3 - "$out/book.txt" <<'PY' || fail "text check"
import sys
pages = open(sys.argv[1], encoding="latin-1").read().split("\f")
want = []
for c in range(1, 4):
    want.append("Chapter %d" % c)
    want += ["Paragraph %d.%d of the fixture." % (c, p) for p in range(1, 4)]
text = "\n".join(pages)
at = 0
for w in want:
    n = text.count(w)
    if n != 1:
        sys.exit("%r printed %d times" % (w, n))
    i = text.index(w)
    if i < at:
        sys.exit("%r out of order" % w)
    at = i
for number, page in enumerate(pages[:3], 1):
    if "Page %d" % number not in page:
        sys.exit("page %d lacks its number" % number)
    if "Chapter %d" % number not in page:
        sys.exit("page %d lacks its chapter" % number)
PY
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -o "$out/page%d.pgm" "$out/book.pdf" || fail "gs pgmraw"
python3 - "$out" <<'PY' || fail "picture check"
import sys
def load(path):
    data = open(path, "rb").read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos+1].isspace(): pos += 1
        if data[pos:pos+1] == b"#":
            while data[pos:pos+1] not in (b"\n", b""): pos += 1
            continue
        start = pos
        while not data[pos:pos+1].isspace(): pos += 1
        parts.append(data[start:pos])
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[pos+1:]
for page in (1, 2, 3):
    w, h, px = load("%s/page%d.pgm" % (sys.argv[1], page))
    rows = [px[y*w:(y+1)*w] for y in range(h)]
    # The rule under the heading: a dark run across most of the band.
    ruled = [y for y, r in enumerate(rows) if sum(1 for v in r[40:572] if v < 128) > 400]
    if not ruled:
        sys.exit("page %d has no rule" % page)
    if not 72 <= ruled[0] <= 200:
        sys.exit("page %d: rule at %d" % (page, ruled[0]))
    # The picture on page 2: 100 x 60 dark points centred across the paper
    # (at 72 dpi a point is a pixel).
    dark = [(y, [x for x, v in enumerate(r) if v < 64]) for y, r in enumerate(rows)]
    boxy = [(y, xs) for y, xs in dark if len(xs) >= 95 and y > ruled[-1] + 2]
    if page != 2:
        if boxy:
            sys.exit("page %d shows a picture" % page)
        continue
    if not 58 <= len(boxy) <= 62:
        sys.exit("the picture is %d rows high" % len(boxy))
    left = min(min(xs) for _, xs in boxy)
    right = max(max(xs) for _, xs in boxy)
    want = (w - 100) // 2 # centred across the paper (the queue's paper size)
    if abs(left - want) > 2 or abs(right - (want + 99)) > 2:
        sys.exit("the picture spans %d..%d, not centred at %d..%d" % (left, right, want, want + 99))
PY
echo "PASS"
