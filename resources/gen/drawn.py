"""Pictures the generator draws itself: the about pictures (a framed
gradient with a book emblem, no text) and the 2 x 2 placeholders of the
application buttons."""

import picture

V = picture.VGA_INDEX


def placeholders():
    """SXLMDI1B .. SXLMD16B and their pressed twins: 2 x 2 light grey."""
    pics = []
    for n in range(1, 17):
        stem = ("SXLMDI%d" % n) if n < 10 else ("SXLMD%d" % n)
        for last in ("B", "_"):
            pic = picture.Picture(stem + last, "bitmap", 2, 2)
            pics.append(pic)
    return pics


def about(name, width, height):
    """A framed vertical gradient (navy, blue, teal bands with a dithered
    seam) with an open book in the middle."""
    pic = picture.Picture(name, "bitmap", width, height)
    bands = [V["navy"], V["blue"], V["teal"], V["aqua"]]
    for y in range(height):
        t = y * (len(bands) - 1) / max(1, height - 1)
        low = int(t)
        frac = t - low
        for x in range(width):
            upper = min(low + 1, len(bands) - 1)
            # ordered dither between neighbouring bands
            threshold = ((x & 1) * 2 + (y & 1)) / 4.0 + 0.125
            pic.pixels[y][x] = bands[upper] if frac > threshold else bands[low]
    # frame: white outer line, grey inner line
    for x in range(width):
        for y in (0, height - 1):
            pic.pixels[y][x] = V["white"]
        for y in (2, height - 3):
            pic.pixels[y][x] = V["grey"]
    for y in range(height):
        for x in (0, width - 1):
            pic.pixels[y][x] = V["white"]
        if 2 <= y <= height - 3:
            for x in (2, width - 3):
                pic.pixels[y][x] = V["grey"]
    # the book: two pages with a spine, lines of text as dark strokes
    bw = width // 3
    bh = height // 2
    left = (width - bw) // 2
    top = (height - bh) // 2
    spine = left + bw // 2
    for y in range(top, top + bh):
        sag = abs(y - top - bh // 2) * 0  # flat pages
        for x in range(left, left + bw):
            edge = y in (top, top + bh - 1) or x in (left, left + bw - 1)
            pic.pixels[y + sag][x] = V["black"] if edge else V["white"]
        pic.pixels[y][spine] = V["maroon"]
    for line in range(top + bh // 6, top + bh - bh // 8, max(3, bh // 10)):
        for x in range(left + bw // 12, spine - bw // 12):
            pic.pixels[line][x] = V["grey"]
        for x in range(spine + bw // 12, left + bw - bw // 12):
            pic.pixels[line][x] = V["grey"]
    return pic


# Sizes of the about pictures: the library's, then the program's own.
ABOUT_SIZES = {
    "SVNIX_ABOUT_BMP": ((436, 247), (362, 165)),
    "SVNIX_ABOUT_ALT": ((436, 247), (385, 320)),
}
PROGRAM_ICON = "APPSVNIX"


def about_pictures(pics):
    """The pictures that differ between program and library: the about
    pictures in their two sizes and the program's icon, taken from pics."""
    program_only = []
    library_only = []
    for pic in list(pics):
        if pic.name == PROGRAM_ICON:
            pics.remove(pic)
            program_only.append(pic)
    for name, (lib, prog) in sorted(ABOUT_SIZES.items()):
        library_only.append(about(name, *lib))
        program_only.append(about(name, *prog))
    return program_only, library_only
