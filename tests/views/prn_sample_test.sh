#!/usr/bin/env bash
# Prints GUIDE's "Introduction", "Special Characters" and "Further
# Information" with the sample print stylesheet on the CUPS PDF queue
# (through Wine's PostScript driver) and reads the text back with pdftotext.
# It must be the sections' text as bookdump prints it, with each SDATA
# entity replaced through the sample entity table and each link's name (or
# address) in line; no character lost or added (blanks and soft hyphens aside,
# which a PDF's text does not keep reliably). Code prints in a monospace face, text in a
# serif one (pdffonts).
set -u
root=$1 exe=$2 bookdump=$3 out=$4
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs pdftotext pdffonts python3 lpstat; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
lpstat -d 2>/dev/null | grep -q "PDF" || fail "CUPS has no default PDF printer (scripts/test adds it)"
book="$root/build/native/sample/data/LinuxDoc/BOOKS/GUIDE"
[ -d "$book" ] || fail "GUIDE is not built ($book)"
rm -rf "$out"
mkdir -p "$out"
zpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
titles=("Introduction" "Special Characters" "Further Information")
"$root/scripts/wine-run" "$exe" "$(zpath "$out/sections.ps")" "${titles[@]}"
status=$?
[ $status -eq 0 ] || fail "prnsample ended with $status"
[ -s "$out/sections.ps" ] || fail "no PostScript written"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$out/sections.pdf" "$out/sections.ps" || fail "gs pdfwrite"
pdftotext -layout "$out/sections.pdf" "$out/sections.txt" || fail "pdftotext"
pdffonts "$out/sections.pdf" > "$out/fonts.txt" || fail "pdffonts"
grep -q "LiberationSerif" "$out/fonts.txt" || fail "no serif face printed: $(cat "$out/fonts.txt")"
grep -q "LiberationMono" "$out/fonts.txt" || fail "no monospace face printed: $(cat "$out/fonts.txt")"
"$bookdump" "$book" > "$out/guide.esis" || fail "bookdump"
python3 - "$out/guide.esis" "$out/sections.txt" "$root/sample/data/ENTS/SDATA.TXT" "${titles[@]}" <<'PY' || fail "text check"
import re, sys
esis, printed, table = sys.argv[1], sys.argv[2], sys.argv[3]
titles = sys.argv[4:]
ents = {}
for line in open(table, encoding="latin-1"):
    m = re.match(r'(\S+)\s+"(.*)"\s*$', line)
    if not m or line.startswith("#"):
        continue
    raw, t, i = m.group(2), b"", 0
    while i < len(raw):  # \xNN a byte of code page 1252, \" and \\ themselves
        if raw[i] == "\\" and raw[i + 1] == "x":
            t += bytes([int(raw[i + 2:i + 4], 16)]); i += 4
        elif raw[i] == "\\":
            t += raw[i + 1].encode(); i += 2
        else:
            t += raw[i].encode("latin-1"); i += 1
    ents[m.group(1)] = t.decode("cp1252")
def entity(stored):
    name = stored.strip("[] ")
    if name in ents:
        return ents[name]
    low = {k.lower(): v for k, v in ents.items()}
    return low.get(name.lower(), name)
def unescape(data):
    out, i = "", 0
    while i < len(data):
        if data.startswith("\\|", i):
            j = data.index("\\|", i + 2)
            out += entity(data[i + 2:j]); i = j + 2
        elif data.startswith("\\n", i):
            out += "\n"; i += 2
        elif data.startswith("\\\\", i):
            out += "\\"; i += 2
        elif data[i] == "\\" and data[i + 1:i + 4].isdigit():
            out += chr(int(data[i + 1:i + 4], 8)); i += 4
        else:
            out += data[i]; i += 1
    return out
# The sections' text: data, and the link texts the stylesheet prints.
sections, stack, attrs = {}, [], {}
current, heading = None, None
for line in open(esis, encoding="latin-1").read().split("\n"):
    if not line:
        continue
    kind, rest = line[0], line[1:]
    if kind == "A":
        name, _, value = rest.partition(" ")
        attrs[name] = unescape(value)
    elif kind == "(":
        stack.append((rest, dict(attrs)))
        if rest in ("URL", "HTMLURL") and current is not None:
            sections[current] += attrs.get("NAME") or attrs.get("URL", "")
        if rest == "REF" and current is not None:
            sections[current] += attrs.get("NAME") or attrs.get("ID", "")
        if rest in ("SECT", "SECT1", "SECT2") and current is None:
            heading = (rest, len(stack))
        attrs = {}
    elif kind == ")":
        name, _ = stack.pop()
        if heading and current is not None and len(stack) < heading[1]:
            current, heading = None, None
    elif kind == "-":
        text = unescape(rest)
        if heading and current is None and stack[-1][0] == "HEADING" and text.strip() in titles:
            current = text.strip()
            sections[current] = ""
        if current is not None:
            sections[current] += text
want = "".join(sections.get(t, "") for t in titles)
missing = [t for t in titles if t not in sections]
if missing:
    sys.exit("sections not found in bookdump's text: %s" % missing)
got = open(printed, encoding="utf-8").read()
# Blanks aside, and soft hyphens, which print as nothing at a line's middle.
squeeze = lambda s: re.sub(r"[\s\u00ad]+", "", s)
w, g = squeeze(want), squeeze(got)
if w != g:
    i = 0
    while i < min(len(w), len(g)) and w[i] == g[i]:
        i += 1
    sys.exit("first difference at character %d of %d:\n  source:  ...%s\n  printed: ...%s"
             % (i, len(w), w[max(0, i - 50):i + 60], g[max(0, i - 50):i + 60]))
print("PASS: %d characters of %s" % (len(w), ", ".join(titles)))
PY
