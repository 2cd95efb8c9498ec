#!/bin/sh
# Renders the plotutils metafile $1 with plot at $3 x $3 pixels into $2 (a
# PBM picture), the peer the CGM window is compared with. Without plotutils
# the picture is missing and the test that needs it fails.
set -e
rm -f "$2"
command -v plot >/dev/null 2>&1 || exit 0
plot -T pnm --bitmap-size "$3x$3" "$1" > "$2.tmp" && mv "$2.tmp" "$2"
