#!/usr/bin/env python3
"""Writes the two test cursors (32x32, monochrome .cur files): a cross with
its hot spot in the middle and a filled square with its hot spot at the top
left, so the two are told apart from each other and from the arrow."""
import struct
import sys


def cursor(path, inside, hot):
    w = h = 32
    xor_rows, and_rows = [], []
    for y in range(h - 1, -1, -1):  # bottom row first
        xb = ab = 0  # inside: AND 0, XOR 0 (black); outside: AND 1, XOR 0 (transparent)
        for x in range(w):
            if not inside(x, y):
                ab |= 1 << (31 - x)
        xor_rows.append(struct.pack(">I", xb))
        and_rows.append(struct.pack(">I", ab))
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(head + entry + image)


out = sys.argv[1]
cursor(out + "/cross.cur", lambda x, y: x in (15, 16) or y in (15, 16), (16, 16))
cursor(out + "/hand.cur", lambda x, y: 4 <= x < 20 and 4 <= y < 20, (4, 4))
# The test library's own, told from the program's by their hot spots.
cursor(out + "/libcross.cur", lambda x, y: x in (14, 15) or y in (14, 15), (15, 15))
cursor(out + "/libhand.cur", lambda x, y: 5 <= x < 21 and 5 <= y < 21, (5, 5))
