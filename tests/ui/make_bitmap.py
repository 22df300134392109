#!/usr/bin/env python3
"""Writes a 24-bit .bmp of 2 x 2 pixels, stored bottom-up: red and green on the top row,
blue and white below, as the bitmap tests load it from the program's resources."""
import struct
import sys


def main(path):
    rows_top_down = [[(0, 0, 255), (0, 255, 0)], [(255, 0, 0), (255, 255, 255)]]  # blue, green, red bytes
    stride = 8
    pixels = b''.join(b''.join(bytes(p) for p in row).ljust(stride, b'\0') for row in reversed(rows_top_down))
    header = struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    dib = header + pixels
    file_header = b'BM' + struct.pack('<IHHI', 14 + len(dib), 0, 0, 14 + 40)
    with open(path, 'wb') as out:
        out.write(file_header + dib)


if __name__ == '__main__':
    main(sys.argv[1])
