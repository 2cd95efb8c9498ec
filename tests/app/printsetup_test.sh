#!/usr/bin/env bash
# Runs the printer set-up test with a CUPS printer "PDF" of cups-pdf: starts
# cupsd when none answers (and ends it by its process id afterwards), adds
# the printer when it is missing. Fails when CUPS or cups-pdf is missing.
set -u
exe=$1
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
command -v cupsd >/dev/null || { echo "cupsd missing (package cups)"; exit 1; }
[ -f "$ppd" ] || { echo "$ppd missing (package printer-driver-cups-pdf)"; exit 1; }
started=
if ! lpstat -r >/dev/null 2>&1; then
  cupsd -f & started=$!
  for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.2; done
fi
lpstat -p PDF >/dev/null 2>&1 || lpadmin -p PDF -E -v cups-pdf:/ -P "$ppd" || { echo "lpadmin failed"; exit 1; }
/usr/lib/wine/wine64 "$exe"
rc=$?
[ -n "$started" ] && kill "$started"
exit $rc
