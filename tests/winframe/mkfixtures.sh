#!/bin/sh
# Makes the image fixtures of the drawing tests with real peers into the
# folder $1: BMP files of 1, 4, 8 and 24 bits by netpbm's ppmtobmp, a PNM by
# ppmpat, and for each NAME its pixels as ImageMagick decodes them,
# NAME.ref.ppm (P6, maximum 255). A missing tool leaves its files unmade,
# and the tests that read them fail.
set -u
out=$1
mkdir -p "$out"
cd "$out" || exit 1
q() { "$@" 2>/dev/null; }
ref() { q convert "$1" -depth 8 "ppm:$1.ref.ppm" || rm -f "$1.ref.ppm"; }

q pgmramp -diag 37 23 | q pgmtopbm -threshold >mono37.pbm
q ppmtobmp -bpp 1 mono37.pbm >mono37.bmp && ref mono37.bmp
q ppmpat -randomseed=4 -madras 29 17 | q pnmquant 16 >mad29.ppm
q ppmtobmp -bpp 4 mad29.ppm >mad29.bmp && ref mad29.bmp
q pgmramp -diag 61 37 >ramp61.pgm
q ppmtobmp -bpp 8 ramp61.pgm >ramp61.bmp && ref ramp61.bmp
q ppmpat -randomseed=3 -g2 43 21 >ging43.ppm && ref ging43.ppm
q ppmtobmp -bpp 24 ging43.ppm >ging43.bmp && ref ging43.bmp
q ppmpat -randomseed=7 -camo 40 20 | q pnmquant 200 >camo40.ppm
q ppmtobmp -bpp 8 camo40.ppm >camo40.bmp && ref camo40.bmp
# ImageMagick's own BMP writer (a version 5 header by default).
q convert ging43.ppm v5.bmp && ref v5.bmp
# Same-named files of two folders of a data directory.
mkdir -p data/BITMAPS data/ICONS
cp mono37.bmp data/BITMAPS/X.BMP
cp ging43.bmp data/ICONS/X.BMP
touch stamp
