#!/bin/sh
# Makes the pictures of the image benchmark into the folder $1 with netpbm,
# libtiff and ImageMagick: a scanned-looking A4 page at 300 dpi, a dithered
# photograph, a few-colour diagram, and each of them in the formats and
# codings the readers take. Every file must be made: a missing tool fails.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
t=_src
mkdir -p $t
# A page of A4 at 300 dpi: 70 lines of text.
i=1
while [ $i -le 70 ]; do
    echo "Line $i: The quick brown fox jumps over the lazy dog, 0123456789 times."
    i=$((i + 1))
done >$t/page.txt
pbmtext <$t/page.txt | pnmscale 2.6 | pgmtopbm -threshold | pnmpad -white -width=2480 -height=3508 >page.pbm
# A photograph: camouflage with fine noise, dithered to 256 colours; and its grey.
ppmpat -randomseed=7 -camo 1024 768 >$t/camo.ppm
pgmnoise -randomseed=1 1024 768 | pgmtoppm white | pamfunc -multiplier=0.25 >$t/noise.ppm
pamarith -add $t/camo.ppm $t/noise.ppm >$t/photo.ppm
pnmquant -floyd 256 $t/photo.ppm >photo.ppm 2>/dev/null
ppmtopgm $t/photo.ppm >photo.pgm
# A diagram: large areas of few colours.
ppmpat -randomseed=2 -g2 1024 768 | pnmquant 16 >diagram.ppm 2>/dev/null

pamtogif diagram.ppm >diagram.gif 2>/dev/null
pamtogif photo.ppm >photo.gif 2>/dev/null
pnmtorast -standard photo.ppm >photo.ras 2>/dev/null
ppmtobmp -bpp 8 photo.ppm >photo8.bmp 2>/dev/null
ppmtobmp -bpp 24 photo.ppm >photo24.bmp 2>/dev/null

pnmtotiff -g4 -rowsperstrip 3508 page.pbm >page_g4.tif
pnmtotiff -packbits page.pbm >page_pb.tif
pnmtotiff -none photo.pgm >grey_none.tif
pnmtotiff -packbits photo.pgm >grey_pb.tif
pnmtotiff -lzw photo.pgm >grey_lzw.tif
pnmtotiff -lzw -predictor=2 photo.pgm >grey_lzw2.tif
pnmtotiff -lzw diagram.ppm >pal_diagram.tif 2>/dev/null
pnmtotiff -lzw photo.ppm >pal_photo.tif 2>/dev/null
pnmtotiff -truecolor -lzw photo.ppm >rgb_lzw.tif 2>/dev/null
pnmtotiff -truecolor -lzw -predictor=2 photo.ppm >rgb_lzw2.tif 2>/dev/null
pnmtotiff -truecolor -none photo.ppm >rgb_none.tif 2>/dev/null
# The Group 4 strip of the page as a headered G4 file, and as CALS.
off=$(tiffdump page_g4.tif | sed -n 's/^StripOffsets ([0-9]*) [A-Z]* ([0-9]*) 1<\([0-9]*\)>.*/\1/p')
cnt=$(tiffdump page_g4.tif | sed -n 's/^StripByteCounts ([0-9]*) [A-Z]* ([0-9]*) 1<\([0-9]*\)>.*/\1/p')
{ printf 'G4\n2480 3508\n'; tail -c +$((off + 1)) page_g4.tif | head -c "$cnt"; } >page.g4
convert page.pbm CALS:page.cal
rm -rf $t
touch stamp
