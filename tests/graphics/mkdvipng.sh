#!/bin/sh
# Renders a DVI file with dvipng at 96 dpi into a tight GIF: the peer picture
# of the equation drawn with GDI. Without dvipng no picture is made (the test
# that needs it then fails), and the build goes on.
# Usage: mkdvipng.sh FILE.dvi OUT.gif
out=$2
mkdir -p "$(dirname "$out")"
rm -f "$out"
dvipng -q -D 96 -T tight --gif -o "$out" "$1" >/dev/null 2>&1 || rm -f "$out"
exit 0
