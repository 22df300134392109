#!/usr/bin/env python3
"""make_button_images.py FOLDER: writes the installer's button pictures as 16 x 16 24-bit .bmp
files (bitmap resources 4 to 7 of installer/resources/button_images.rc): a green tick for Next, OK
and Yes, a red cross for Cancel and No, a yellow folder for Browse, a blue turning arrow for Retry.
The committed pictures are this script's output; run it again after changing a drawing."""
import math
import os
import struct
import sys

SIZE = 16
BACKGROUND = (192, 192, 192)  # the button face the pictures are usually shown on


def blank():
    return [[BACKGROUND] * SIZE for _ in range(SIZE)]


def near_segment(x, y, a, b, width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= width


def strokes(colour, segments, width=1.3):
    image = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            if any(near_segment(x + 0.5, y + 0.5, a, b, width) for a, b in segments):
                image[y][x] = colour
    return image


def tick():
    return strokes((0, 150, 0), [((2.5, 8.5), (6.5, 12.5)), ((6.5, 12.5), (13.5, 3.5))])


def cross():
    return strokes((200, 0, 0), [((3.5, 3.5), (12.5, 12.5)), ((12.5, 3.5), (3.5, 12.5))])


def folder():
    image = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            tab = 3 <= y <= 4 and 1 <= x <= 6
            body = 5 <= y <= 13 and 1 <= x <= 14
            if tab or body:
                edge = y in (3, 5, 13) or x in (1, 14) or (tab and x == 6)
                image[y][x] = (140, 100, 0) if edge else (240, 200, 60)
    return image


def turning_arrow():
    image = blank()
    blue = (0, 70, 200)
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - 8, y + 0.5 - 8
            angle = math.degrees(math.atan2(dy, dx)) % 360
            if 3.6 <= math.hypot(dx, dy) <= 5.6 and not 290 <= angle <= 350:
                image[y][x] = blue
    head = [(10, 1), (10, 2), (11, 2), (10, 3), (11, 3), (12, 3), (10, 4), (11, 4), (12, 4), (13, 4),
            (10, 5), (11, 5), (12, 5), (10, 6), (11, 6), (10, 7)]
    for x, y in head:
        image[y][x] = blue
    return image


def bmp_bytes(image):
    stride = (SIZE * 3 + 3) & ~3
    rows = []
    for row in reversed(image):  # bottom-up
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows.append(line.ljust(stride, b"\0"))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


PICTURES = {"button_next.bmp": tick, "button_cancel.bmp": cross, "button_browse.bmp": folder,
            "button_retry.bmp": turning_arrow}


def main(folder_path):
    for name, draw in PICTURES.items():
        with open(os.path.join(folder_path, name), "wb") as out:
            out.write(bmp_bytes(draw()))


if __name__ == "__main__":
    main(sys.argv[1])
