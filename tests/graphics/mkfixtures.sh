#!/bin/sh
# Makes the image fixtures of the graphics tests with real peers (netpbm,
# ImageMagick, giflib, libtiff) into the folder given as $1, with each file's
# reference decoding as NAME.ref.ppm (always a P6 file of maximum value 255).
# A fixture whose tools are missing is simply not made; its test is skipped.
# Both build trees run this on the build host, so they read the same files.
set -u
out=$1
mkdir -p "$out"
cd "$out" || exit 1
tmp=_tmp
mkdir -p $tmp

have() { command -v "$1" >/dev/null 2>&1; }
# ref NAME DECODER...: the reference P6 of NAME made by the decoder command.
ref() {
    name=$1
    shift
    "$@" 2>/dev/null | ppmtoppm 2>/dev/null | pamdepth 255 2>/dev/null >"$name.ref.ppm" || rm -f "$name.ref.ppm"
    [ -s "$name.ref.ppm" ] || rm -f "$name.ref.ppm"
}
q() { "$@" 2>/dev/null; }

if have pbmmake && have ppmpat && have pgmramp; then
    # Sources: bilevel noise (a change at almost every pixel), a dithered
    # ramp, grey and few-colour images of awkward widths.
    q pgmnoise -randomseed=3 37 23 | q pgmtopbm -threshold >$tmp/camo37.pbm
    q pgmnoise -randomseed=5 9 5 | q pgmtopbm -threshold >$tmp/camo9.pbm
    q pgmramp -diag 640 480 | q pgmtopbm >$tmp/big.pbm
    q pgmramp -diag 61 37 >$tmp/ramp61.pgm
    q pgmramp -diag 1024 768 >$tmp/bigramp.pgm
    q ppmpat -randomseed=3 -g2 61 37 >$tmp/ging61.ppm
    q ppmpat -randomseed=4 -madras 13 7 | q pnmquant 16 >$tmp/mad13.ppm
    q ppmpat -randomseed=9 -camo 800 600 | q pnmquant 200 >$tmp/big.ppm
    # Smooth colour: three ramps, as they stand (thousands of colours) and
    # reduced to 200 (a palette, or RGB that differs at almost every pixel).
    q pgmramp -lr 61 37 >$tmp/lr61.pgm
    q pgmramp -tb 61 37 >$tmp/tb61.pgm
    q rgb3toppm $tmp/ramp61.pgm $tmp/lr61.pgm $tmp/tb61.pgm >$tmp/rgb61.ppm
    q pnmquant 200 $tmp/rgb61.ppm >$tmp/grad61.ppm

    # PNM files as they stand, and samples above 255.
    cp $tmp/camo37.pbm pbm37.pbm && ref pbm37.pbm cat pbm37.pbm
    cp $tmp/camo9.pbm pbm9.pbm && ref pbm9.pbm cat pbm9.pbm
    cp $tmp/ramp61.pgm pgm61.pgm && ref pgm61.pgm cat pgm61.pgm
    q pgmramp -lr -maxval 1000 50 4 >pgm1000.pgm && ref pgm1000.pgm cat pgm1000.pgm
    q pgmramp -tb -maxval 15 7 16 >pgm15.pgm && ref pgm15.pgm cat pgm15.pgm
    cp $tmp/ging61.ppm ppm61.ppm && ref ppm61.ppm cat ppm61.ppm
    q pamdepth 1000 $tmp/mad13.ppm >ppm1000.ppm && ref ppm1000.ppm cat ppm1000.ppm
    cp $tmp/big.pbm big.pbm
    cp $tmp/bigramp.pgm big.pgm
    cp $tmp/big.ppm big.ppm

    if have pamtogif && have giftopnm; then
        q pamtogif $tmp/ging61.ppm >ging61.gif && ref ging61.gif giftopnm ging61.gif
        q pamtogif -interlace $tmp/ging61.ppm >ging61i.gif && ref ging61i.gif giftopnm ging61i.gif
        q pamtogif $tmp/camo37.pbm >pbm37.gif && ref pbm37.gif giftopnm pbm37.gif
        q pamtogif $tmp/ramp61.pgm >ramp61.gif && ref ramp61.gif giftopnm ramp61.gif
        q pamtogif -interlace $tmp/ramp61.pgm >ramp61i.gif && ref ramp61i.gif giftopnm ramp61i.gif
        q pamtogif $tmp/mad13.ppm >mad13.gif && ref mad13.gif giftopnm mad13.gif
        q pamtogif -comment "made for the tests" $tmp/ging61.ppm >gif89.gif
        q pamtogif $tmp/bigramp.pgm >big.gif
        # The first 900 bytes of the ramp (the table and part of the data): the rows before the cut must decode.
        head -c 900 ramp61.gif >ramp61cut.gif
    fi
    if have convert && have giftopnm; then
        q convert $tmp/mad13.ppm GIF87:magick13.gif && ref magick13.gif giftopnm magick13.gif
        q convert $tmp/ramp61.pgm GIF87:magick61.gif && ref magick61.gif giftopnm magick61.gif
    fi
    if have gifbuild && have giftopnm; then
        # A local colour table that differs from the global one, interlaced.
        cat >$tmp/local.txt <<'EOF'
screen width 5
screen height 11
screen colors 4
screen background 0
pixel aspect byte 0

screen map
	rgb 000 000 000 is 0
	rgb 255 255 255 is 1
	rgb 255 000 000 is 2
	rgb 000 255 000 is 3
end

image # 1
image left 0
image top 0
image interlaced
image map
	rgb 010 020 030 is 0
	rgb 040 050 060 is 1
	rgb 070 080 090 is 2
	rgb 100 110 120 is 3
end
image bits 5 by 11
01230
12301
23012
30123
01230
12301
23012
30123
01230
12301
23012
EOF
        q gifbuild $tmp/local.txt >local.gif && ref local.gif giftopnm local.gif
        sed -e '/^image interlaced/d' $tmp/local.txt >$tmp/localn.txt
        q gifbuild $tmp/localn.txt >localn.gif && ref localn.gif giftopnm localn.gif
    fi
    if have pnmtorast && have rasttopnm; then
        q pnmtorast $tmp/camo37.pbm >pbm37.ras && ref pbm37.ras rasttopnm pbm37.ras
        q pnmtorast -standard $tmp/camo37.pbm >pbm37s.ras && ref pbm37s.ras rasttopnm pbm37s.ras
        q pnmtorast $tmp/camo9.pbm >pbm9.ras && ref pbm9.ras rasttopnm pbm9.ras
        q pnmtorast $tmp/ging61.ppm >ging61.ras && ref ging61.ras rasttopnm ging61.ras
        q pnmtorast -standard $tmp/ging61.ppm >ging61s.ras && ref ging61s.ras rasttopnm ging61s.ras
        q pnmtorast $tmp/mad13.ppm >mad13.ras && ref mad13.ras rasttopnm mad13.ras
        q pnmtorast $tmp/ramp61.pgm >ramp61.ras && ref ramp61.ras rasttopnm ramp61.ras
        q pnmtorast -standard $tmp/big.ppm >big.ras
        q pnmtorast $tmp/rgb61.ppm >rgb61_24.ras # too many colours for a map: 24 bits a pixel
    fi
    if have ppmtobmp && have bmptopnm; then
        q ppmtobmp -bpp 1 $tmp/camo37.pbm >pbm37.bmp && ref pbm37.bmp bmptopnm pbm37.bmp
        q ppmtobmp -bpp 4 $tmp/mad13.ppm >mad13.bmp && ref mad13.bmp bmptopnm mad13.bmp
        q ppmtobmp -bpp 8 $tmp/ging61.ppm >ging61.bmp && ref ging61.bmp bmptopnm ging61.bmp
        q ppmtobmp -bpp 24 $tmp/ging61.ppm >ging61_24.bmp && ref ging61_24.bmp bmptopnm ging61_24.bmp
        q ppmtobmp -bpp 24 $tmp/big.ppm >big.bmp
        q ppmtobmp -os2 -bpp 8 $tmp/ging61.ppm >os2_61.bmp
    fi
    if have convert && have bmptopnm; then
        q convert $tmp/mad13.ppm BMP3:magick13.bmp && ref magick13.bmp bmptopnm magick13.bmp
        q convert $tmp/ging61.ppm -type truecolor BMP3:magick61.bmp && ref magick61.bmp bmptopnm magick61.bmp
        q convert $tmp/ging61.ppm -type truecolor magickv5.bmp
        q convert $tmp/grad61.ppm -type palette -compress RLE BMP3:rle8_61.bmp
    fi
    if have pbmtoepsi; then
        q pbmtoepsi $tmp/camo37.pbm >pbm37.eps && ref pbm37.eps cat $tmp/camo37.pbm
        q pbmtoepsi $tmp/camo9.pbm >pbm9.eps && ref pbm9.eps cat $tmp/camo9.pbm
        q pbmtoepsi $tmp/big.pbm >big.eps
    fi
fi

# Group 4, CALS and TIFF fixtures.
if [ -f "$(dirname "$0")/mkfixtures-tiff.sh" ]; then
    . "$(dirname "$0")/mkfixtures-tiff.sh"
fi
rm -rf $tmp
touch stamp
exit 0
