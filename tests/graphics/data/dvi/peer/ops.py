#!/usr/bin/env python3
"""Writes ops.dvi, a fuzz seed with the commands TeX does not emit (put1,
set2 to set4, z movements, nop, fnt_def2 and fnt4, a two-page stream):
    python3 ops.py OUTFILE
"""
import struct
import sys

PT = 65536


def u(v, n):
    return (v & ((1 << (8 * n)) - 1)).to_bytes(n, 'big')


def fnt_def(n, k, s, d, name):
    return bytes([243 + n - 1]) + u(k, n) + u(0x1234, 4) + u(s, 4) + u(d, 4) + bytes([0, len(name)]) + name


def page(body, count0, prev):
    return bytes([139]) + u(count0, 4) + b'\0' * 36 + u(prev, 4) + body + bytes([140])


fonts = fnt_def(2, 300, 12 * PT, 10 * PT, b'cmr10') + fnt_def(4, -2, 7 * PT, 7 * PT, b'cmmi7')
body1 = (fonts + bytes([236]) + u(300, 2) + bytes([141, 65]) + bytes([133, 200]) + bytes([129]) + u(0x1234, 2)
         + bytes([130]) + u(0x123456, 3) + bytes([138, 170]) + u(-3 * PT, 4) + bytes([166, 142])
         + bytes([238]) + u(-2, 4) + bytes([131]) + u(66, 4) + bytes([137]) + u(PT, 4) + u(2 * PT, 4))
body2 = bytes([141, 148]) + u(5, 1) + bytes([147, 153]) + u(-7, 1) + bytes([152, 162]) + u(9, 1) + bytes([161, 142])
pre = bytes([247, 2]) + u(25400000, 4) + u(473628672, 4) + u(1000, 4) + bytes([4]) + b'seed'
first = len(pre)
data = pre + page(body1, 5 * PT, -1)
second = len(data)
data += page(body2, 0, first)
post = len(data)
data += (bytes([248]) + u(second, 4) + u(25400000, 4) + u(473628672, 4) + u(1000, 4) + u(20 * PT, 4)
         + u(40 * PT, 4) + u(3, 2) + u(2, 2) + fonts + bytes([138, 249]) + u(post, 4) + bytes([2]) + b'\xdf' * 5)
open(sys.argv[1], 'wb').write(data)
