#!/usr/bin/env python3
"""Writes an .ico of two images, 16x16 at 32 bits and 32x32 at 4 bits, each a BMP image
with its AND mask, as the icon tests write into executables."""
import struct
import sys


def bmp_image(size, bits, palette, pixel_row):
    """A DIB as .ico files hold it: a 40-byte header of double height, palette, pixels, mask."""
    stride = ((size * bits + 31) // 32) * 4
    mask_stride = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, (stride + mask_stride) * size, 0, 0,
                         len(palette) // 4, 0)
    pixels = b''.join(pixel_row(y).ljust(stride, b'\0') for y in range(size))
    mask = b'\0' * (mask_stride * size)
    return header + palette + pixels + mask


def main(path):
    small = bmp_image(16, 32, b'', lambda y: bytes([y * 16, 0x40, 0xC0, 0xFF]) * 16)
    palette = b''.join(struct.pack('<BBBB', i * 16, 255 - i * 16, i * 8, 0) for i in range(16))
    large = bmp_image(32, 4, palette, lambda y: bytes([(y % 16) * 0x11]) * 16)
    images = [(16, 16, 0, 32, small), (32, 32, 16, 4, large)]
    offset = 6 + 16 * len(images)
    directory = struct.pack('<HHH', 0, 1, len(images))
    data = b''
    for width, height, colors, bits, image in images:
        directory += struct.pack('<BBBBHHII', width, height, colors, 0, 1, bits, len(image), offset + len(data))
        data += image
    with open(path, 'wb') as out:
        out.write(directory + data)


if __name__ == '__main__':
    main(sys.argv[1])
