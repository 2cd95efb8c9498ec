#!/bin/sh
# Makes the DVI fixtures and their dvitype listings from the TeX sources
# here with plain TeX (Debian texlive-binaries and texlive-base):
#   sh make.sh OUTDIR
# The DVI files and their listings (NAME.typ) go to OUTDIR. The committed
# fixtures were made with it: NAME.dvi in data/dvi/, NAME.typ in data/dvi/peer/.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in formula fonts highchars magnified special; do
  cp "$here/$name.tex" "$work/"
  (cd "$work" && tex -interaction=batchmode "$name.tex" >/dev/null)
  cp "$work/$name.dvi" "$out/$name.dvi"
  dvitype -output-level=4 "$out/$name.dvi" > "$out/$name.typ.tmp"
  # The first line names the dvitype version; the listing starts after it.
  tail -n +2 "$out/$name.typ.tmp" > "$out/$name.typ"
  rm -f "$out/$name.typ.tmp"
done
