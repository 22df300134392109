#!/usr/bin/env python3
"""Writes installer.ico beside itself: the installer's icon, a blue box with a white arrow
pointing down into it, at 16 and 32 pixels in 32-bit colour with alpha and its AND mask.
Run it again after changing the drawing; the .ico it writes is committed."""
import os
import struct

BOX = (0x1E, 0x5A, 0xB4)
EDGE = (0x10, 0x32, 0x6E)
ARROW = (0xFF, 0xFF, 0xFF)


def pixel(x, y, size):
    """(red, green, blue, alpha) of one pixel; y from the top."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    shaft = 0.42 <= u <= 0.58 and 0.08 <= v <= 0.55
    head = 0.55 <= v <= 0.78 and abs(u - 0.5) <= (0.78 - v) * 1.2
    if shaft or head:
        return ARROW + (0xFF,)
    inside = 0.08 <= u <= 0.92 and 0.30 <= v <= 0.94
    if not inside:
        return (0, 0, 0, 0)
    edge = u < 0.16 or u > 0.84 or v > 0.86 or v < 0.38
    return (EDGE if edge else BOX) + (0xFF,)


def image(size):
    """The DIB as an .ico holds it: header of double height, pixel rows bottom-up, AND mask."""
    mask_stride = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, (size * 4 + mask_stride) * size, 0, 0, 0, 0)
    rows, mask = b'', b''
    for y in reversed(range(size)):
        bits = 0
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            rows += bytes([b, g, r, a])
            if a == 0:
                bits |= 1 << (mask_stride * 8 - 1 - x)
        mask += bits.to_bytes(mask_stride, 'big')
    return header + rows + mask


def main():
    images = [(size, image(size)) for size in (16, 32)]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, bits in images:
        directory += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(bits), offset + len(data))
        data += bits
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'installer.ico'), 'wb') as out:
        out.write(directory + data)


if __name__ == '__main__':
    main()
