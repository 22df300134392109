#!/usr/bin/python3
"""make_page_pictures.py OUTDIR: writes the pages' own pictures, side_picture.bmp (bitmap 2, the
side picture of layouts 1 and 3) and banner_picture.bmp (bitmap 3, the banner of layout 2), as
small 24-bit bitmaps that the pages stretch to their controls. The committed files are its output."""

import os
import struct
import sys


def bmp(width, height, pixel):
    """A bottom-up 24-bit .bmp of pixel(x, y) -> (r, g, b), y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


def mix(a, b, t):
    return tuple(int(round(p + (q - p) * t)) for p, q in zip(a, b))


def side(x, y):
    """Deep blue at the top to teal at the bottom, with pale diagonal bands."""
    base = mix((16, 40, 96), (24, 128, 136), y / 63.0)
    if (x + y) % 16 < 3:
        base = mix(base, (230, 240, 250), 0.35)
    return base


def banner(x, y):
    """White on the left fading to a light blue on the right."""
    return mix((255, 255, 255), (176, 208, 240), x / 127.0)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, width, height, pixel in (("side_picture.bmp", 32, 64, side), ("banner_picture.bmp", 128, 12, banner)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(bmp(width, height, pixel))


if __name__ == "__main__":
    main()
