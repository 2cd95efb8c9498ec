# Group 4, CALS and TIFF fixtures; sourced by mkfixtures.sh in the fixture
# folder, with the sources it made in $tmp. References come from tifftopnm or
# are the source bitmaps.

# g4strip TIFF OUT: a headered G4 file from the one strip of a Group 4 TIFF
# (its place and length read with tiffdump, its size with tifftopnm).
g4strip() {
    off=$(tiffdump "$1" 2>/dev/null | sed -n 's/^StripOffsets ([0-9]*) [A-Z]* ([0-9]*) 1<\([0-9]*\)>.*/\1/p')
    cnt=$(tiffdump "$1" 2>/dev/null | sed -n 's/^StripByteCounts ([0-9]*) [A-Z]* ([0-9]*) 1<\([0-9]*\)>.*/\1/p')
    size=$(tifftopnm "$1" 2>/dev/null | pamfile 2>/dev/null | sed -n 's/.*, \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
    [ -n "$off" ] && [ -n "$cnt" ] && [ -n "$size" ] || return 1
    { printf 'G4\n%s\n' "$size"; tail -c +$((off + 1)) "$1" | head -c "$cnt"; } >"$2"
}

if have pnmtotiff && have tifftopnm && [ -s $tmp/camo37.pbm ]; then
    q pgmramp -lr -maxval 3 13 5 >$tmp/ramp2.pgm
    q pgmramp -tb -maxval 15 7 16 >$tmp/ramp4.pgm
    # A page of A4 at 300 dpi: 70 lines of text on white.
    i=1
    while [ $i -le 70 ]; do
        echo "Line $i: The quick brown fox jumps over the lazy dog, 0123456789 times."
        i=$((i + 1))
    done >$tmp/page.txt
    q pbmtext <$tmp/page.txt | q pnmscale 2.6 | q pgmtopbm -threshold |
        q pnmpad -white -width=2480 -height=3508 >$tmp/a4.pbm
    # Text and noise side by side, for the Group 4 tests.
    q pbmtext "Sorvanix G4" | q pnmpad -white -width=120 -height=30 >$tmp/text.pbm
    t() { # t NAME SOURCE OPTIONS...: a pnmtotiff file and its tifftopnm reference
        name=$1
        src=$2
        shift 2
        q pnmtotiff "$@" "$src" >"$name" && ref "$name" tifftopnm "$name"
    }
    t g4_37.tif $tmp/camo37.pbm -g4
    t g4_37s5.tif $tmp/camo37.pbm -g4 -rowsperstrip 5
    t g4_37b.tif $tmp/camo37.pbm -g4 -minisblack
    t g4_9.tif $tmp/camo9.pbm -g4
    t g4_text.tif $tmp/text.pbm -g4
    t g4_big.tif $tmp/big.pbm -g4 -rowsperstrip 64
    t none_37.tif $tmp/camo37.pbm -none
    t none_37w.tif $tmp/camo37.pbm -none -miniswhite
    t none_37b.tif $tmp/camo37.pbm -none -minisblack
    t none_37s4.tif $tmp/camo37.pbm -none -rowsperstrip 4
    t lzw_37.tif $tmp/camo37.pbm -lzw
    t pb_37.tif $tmp/camo37.pbm -packbits -rowsperstrip 7
    t grey_61.tif $tmp/ramp61.pgm -none
    t grey_61l.tif $tmp/ramp61.pgm -lzw -rowsperstrip 10
    t grey_61p.tif $tmp/ramp61.pgm -packbits
    t grey_61w.tif $tmp/ramp61.pgm -none -miniswhite
    t grey2.tif $tmp/ramp2.pgm -none
    t grey2l.tif $tmp/ramp2.pgm -lzw
    t grey4.tif $tmp/ramp4.pgm -packbits
    t pal_13.tif $tmp/mad13.ppm -lzw
    t pal_61.tif $tmp/ging61.ppm -none
    t rgb_61.tif $tmp/ging61.ppm -truecolor -none
    t rgb_61s.tif $tmp/ging61.ppm -truecolor -none -rowsperstrip 3
    t rgb_61l.tif $tmp/ging61.ppm -truecolor -lzw -rowsperstrip 8
    t rgb_13p.tif $tmp/mad13.ppm -truecolor -packbits
    # LZW with horizontal differencing of 8-bit samples.
    t pred_grey.tif $tmp/ramp61.pgm -lzw -predictor=2
    t pred_pal.tif $tmp/grad61.ppm -lzw -predictor=2 -rowsperstrip 10
    t pred_rgb.tif $tmp/grad61.ppm -truecolor -lzw -predictor=2 -rowsperstrip 8
    t grad_rgb.tif $tmp/grad61.ppm -truecolor -none
    # Rows of a multiple of four bytes: LZW strips land in bottom-up rows directly.
    q pnmcut -width 64 $tmp/bigramp.pgm | q pnmcut -height 37 >$tmp/ramp64.pgm
    q pnmcut -width 64 $tmp/big.ppm | q pnmcut -height 37 >$tmp/pal64.ppm
    t lzw_grey64.tif $tmp/ramp64.pgm -lzw -rowsperstrip 5
    t lzw_grey64p.tif $tmp/ramp64.pgm -lzw -predictor=2 -rowsperstrip 6
    t lzw_pal64.tif $tmp/pal64.ppm -lzw -rowsperstrip 4
    q pnmtotiff -g4 -rowsperstrip 3508 $tmp/a4.pbm >a4.tif
    q pnmtotiff -truecolor -lzw $tmp/big.ppm >bigl.tif
    q pnmtotiff -lzw $tmp/bigramp.pgm >biglg.tif
    if have tiffcp; then
        # libtiff's own writer: both byte orders, every coding, small strips.
        for c in none lzw packbits g4; do
            q tiffcp -c $c -r 6 -B none_37.tif cp_${c}_B.tif && ref cp_${c}_B.tif tifftopnm cp_${c}_B.tif
            q tiffcp -c $c -r 6 -L none_37.tif cp_${c}_L.tif && ref cp_${c}_L.tif tifftopnm cp_${c}_L.tif
        done
        for c in none lzw packbits; do
            q tiffcp -c $c -r 5 -B rgb_61.tif cprgb_${c}_B.tif && ref cprgb_${c}_B.tif tifftopnm cprgb_${c}_B.tif
            q tiffcp -c $c -r 9 -B grey_61.tif cpgrey_${c}_B.tif && ref cpgrey_${c}_B.tif tifftopnm cpgrey_${c}_B.tif
        done
        q tiffcp -c g3 none_37.tif g3_37.tif
        q tiffcp -c zip none_37.tif zip_37.tif
        # Differencing in both byte orders; and files of kinds the reader refuses:
        # Deflate, bits in the other order, tiles, separate colour planes.
        q tiffcp -c lzw:2 -r 9 grey_61.tif cp_lzw2_grey.tif && ref cp_lzw2_grey.tif tifftopnm cp_lzw2_grey.tif
        for o in B L; do
            q tiffcp -c lzw:2 -r 5 -$o grad_rgb.tif cp_lzw2_rgb_$o.tif && ref cp_lzw2_rgb_$o.tif tifftopnm cp_lzw2_rgb_$o.tif
        done
        q tiffcp -c zip grad_rgb.tif zip_rgb.tif
        q tiffcp -f lsb2msb none_37.tif fill2_37.tif
        q tiffcp -f lsb2msb -c lzw grey_61.tif fill2_grey.tif
        q tiffcp -t -w 16 -l 16 grey_61.tif tiled_grey.tif
        q tiffcp -p separate grad_rgb.tif planar_rgb.tif
    fi
    if have tiffdump && have pamfile; then
        g4strip g4_37.tif g4_37.g4 && ref g4_37.g4 cat $tmp/camo37.pbm
        g4strip g4_9.tif g4_9.g4 && ref g4_9.g4 cat $tmp/camo9.pbm
        g4strip g4_text.tif g4_text.g4 && ref g4_text.g4 cat $tmp/text.pbm
        g4strip a4.tif a4.g4
    fi
    if have convert; then
        # ImageMagick's LZW for true colour differences the samples by default.
        q convert $tmp/grad61.ppm -type truecolor -compress LZW magick_lzw.tif && ref magick_lzw.tif tifftopnm magick_lzw.tif
        q convert $tmp/camo37.pbm CALS:cals37.cal && ref cals37.cal cat $tmp/camo37.pbm
        q convert $tmp/a4.pbm CALS:a4.cal
        if q convert $tmp/camo37.pbm GROUP4:$tmp/m37.g4raw; then
            { printf 'G4\n# made by ImageMagick\n37 23\n'; cat $tmp/m37.g4raw; } >magick37.g4 && ref magick37.g4 cat $tmp/camo37.pbm
        fi
    fi
fi
