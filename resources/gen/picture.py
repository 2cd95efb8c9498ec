"""Pictures of the resource library, drawn from character grids.

A grid file holds one picture: header lines "key: value", then the grid, one
character per pixel, top row first. Keys: kind (bitmap, icon, cursor), size
(width height), depth (4 or 8, bitmaps), hotspot (x y, cursors), and optional
"legend: c = name" lines that add to the standard legend. The legend maps a
character to one of the 16 standard VGA colours; "-" is transparent in icons
and cursors. This module reads grids and writes BMP, ICO and CUR files; it
knows nothing of resource names or scripts.
"""

import struct

# The 16 standard VGA colours, in palette order.
VGA = [
    ("black", (0, 0, 0)), ("maroon", (128, 0, 0)), ("green", (0, 128, 0)),
    ("olive", (128, 128, 0)), ("navy", (0, 0, 128)), ("purple", (128, 0, 128)),
    ("teal", (0, 128, 128)), ("silver", (192, 192, 192)), ("grey", (128, 128, 128)),
    ("red", (255, 0, 0)), ("lime", (0, 255, 0)), ("yellow", (255, 255, 0)),
    ("blue", (0, 0, 255)), ("fuchsia", (255, 0, 255)), ("aqua", (0, 255, 255)),
    ("white", (255, 255, 255)),
]
VGA_INDEX = {name: i for i, (name, _) in enumerate(VGA)}

# Standard legend: one character per colour; "." is light grey, the colour
# the windows treat as transparent on button faces and list pictures.
LEGEND = {
    "k": "black", "r": "maroon", "g": "green", "o": "olive", "n": "navy",
    "p": "purple", "t": "teal", ".": "silver", "d": "grey", "R": "red",
    "G": "lime", "Y": "yellow", "B": "blue", "M": "fuchsia", "C": "aqua",
    "w": "white",
}
TRANSPARENT = "-"


class GridError(Exception):
    pass


class Picture:
    """A picture read from a grid: pixels are palette indexes (None: transparent)."""

    def __init__(self, name, kind, width, height, depth=4, hotspot=None):
        self.name = name
        self.kind = kind
        self.width = width
        self.height = height
        self.depth = depth
        self.hotspot = hotspot
        self.pixels = [[VGA_INDEX["silver"]] * width for _ in range(height)]
        self.palette = [rgb for _, rgb in VGA]


def read_grid(path, name):
    """Reads one grid file; raises GridError with the line at fault."""
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    head = {}
    legend = dict(LEGEND)
    rows = []
    for number, line in enumerate(lines, 1):
        if not rows and (line.startswith("#") or not line.strip()):
            continue
        if not rows and ":" in line and not line.startswith(("|",)):
            key, _, value = line.partition(":")
            key = key.strip()
            value = value.strip()
            if key == "legend":
                char, _, colour = value.partition("=")
                char = char.strip()
                colour = colour.strip()
                if len(char) != 1 or colour not in VGA_INDEX:
                    raise GridError("%s:%d: bad legend %r" % (path, number, value))
                legend[char] = colour
            else:
                head[key] = value
            continue
        rows.append((number, line.rstrip("\n")))
    kind = head.get("kind")
    if kind not in ("bitmap", "icon", "cursor"):
        raise GridError("%s: kind must be bitmap, icon or cursor" % path)
    try:
        width, height = (int(v) for v in head["size"].split())
    except (KeyError, ValueError):
        raise GridError("%s: size must be 'width height'" % path)
    depth = int(head.get("depth", "1" if kind == "cursor" else "4"))
    hotspot = None
    if kind == "cursor":
        try:
            hotspot = tuple(int(v) for v in head["hotspot"].split())
        except (KeyError, ValueError):
            raise GridError("%s: a cursor needs 'hotspot: x y'" % path)
    pic = Picture(name, kind, width, height, depth, hotspot)
    if len(rows) != height:
        raise GridError("%s: %d rows, %d expected" % (path, len(rows), height))
    for y, (number, row) in enumerate(rows):
        if len(row) != width:
            raise GridError("%s:%d: %d columns, %d expected" % (path, number, len(row), width))
        for x, char in enumerate(row):
            if char == TRANSPARENT and kind != "bitmap":
                pic.pixels[y][x] = None
            elif char in legend:
                pic.pixels[y][x] = VGA_INDEX[legend[char]]
            else:
                raise GridError("%s:%d: character %r is not in the legend" % (path, number, char))
    if kind == "cursor":
        for row in pic.pixels:
            for v in row:
                if v not in (None, VGA_INDEX["black"], VGA_INDEX["white"]):
                    raise GridError("%s: a cursor is black, white and transparent" % path)
    return pic


def _rows_bits(pixels, width, bits):
    """Packs rows bottom-up at 1, 4 or 8 bits a pixel, each row to 4 bytes."""
    out = bytearray()
    for row in reversed(pixels):
        acc = 0
        n = 0
        line = bytearray()
        for v in row:
            acc = (acc << bits) | v
            n += bits
            if n == 8:
                line.append(acc)
                acc = 0
                n = 0
        if n:
            line.append(acc << (8 - n))
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def _info_header(width, height, bits, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size,
                       0, 0, colours, 0)


def _palette(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)


def bmp_bytes(pic):
    """A BMP file: 4-bit with the VGA palette, or 8-bit with its own 256 colours."""
    if pic.depth == 8:
        palette = list(pic.palette) + [(0, 0, 0)] * (256 - len(pic.palette))
    else:
        palette = pic.palette[:16]
    pixels = [[v if v is not None else VGA_INDEX["silver"] for v in row] for row in pic.pixels]
    bits = _rows_bits(pixels, pic.width, pic.depth)
    header = _info_header(pic.width, pic.height, pic.depth, len(palette), len(bits))
    body = header + _palette(palette) + bits
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + len(header) + 4 * len(palette)) + body


def _icon_image(pic, bits):
    """The image of an icon or cursor: header of double height, palette, colour and mask."""
    if bits == 1:
        palette = [(0, 0, 0), (255, 255, 255)]
        colour = [[0 if v is None else (1 if v == VGA_INDEX["white"] else 0) for v in row] for row in pic.pixels]
    else:
        palette = pic.palette[:16]
        colour = [[0 if v is None else v for v in row] for row in pic.pixels]
    mask = [[1 if v is None else 0 for v in row] for row in pic.pixels]
    xor = _rows_bits(colour, pic.width, bits)
    andm = _rows_bits(mask, pic.width, 1)
    header = _info_header(pic.width, pic.height * 2, bits, 0, len(xor) + len(andm))
    return header + _palette(palette) + xor + andm


def ico_bytes(pic):
    """An ICO file with one 16-colour image and its mask."""
    image = _icon_image(pic, 4)
    return (struct.pack("<HHH", 0, 1, 1)
            + struct.pack("<BBBBHHII", pic.width, pic.height, 16, 0, 1, 4, len(image), 22)
            + image)


def cur_bytes(pic):
    """A CUR file with one monochrome image; the entry carries the hot spot."""
    image = _icon_image(pic, 1)
    x, y = pic.hotspot
    return (struct.pack("<HHH", 0, 2, 1)
            + struct.pack("<BBBBHHII", pic.width, pic.height, 2, 0, x, y, len(image), 22)
            + image)


def file_bytes(pic):
    if pic.kind == "bitmap":
        return bmp_bytes(pic)
    if pic.kind == "icon":
        return ico_bytes(pic)
    return cur_bytes(pic)


EXTENSIONS = {"bitmap": ".bmp", "icon": ".ico", "cursor": ".cur"}
RC_KEYWORDS = {"bitmap": "BITMAP", "icon": "ICON", "cursor": "CURSOR"}
