#!/usr/bin/python3
"""check_pictures.py PICTURE.png...: each picture must be a PNG that decodes (chunk CRCs, the
image data inflated and unfiltered row by row) and shows more than one colour; one line for each
picture that fails, and exit code 1 when any did."""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Bytes a pixel by colour type, for 8-bit samples: grey, RGB, grey with alpha, RGBA.
PIXEL_BYTES = {0: 1, 2: 3, 4: 2, 6: 4}


def chunks(data):
    pos = len(SIGNATURE)
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("a chunk runs past the end of the file")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            raise ValueError("a chunk runs past the end of the file")
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError("the %s chunk's CRC does not match" % kind.decode("latin-1"))
        yield kind, body
        pos += 12 + length


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def unfilter(kind, row, previous, bpp):
    if kind == 0:
        return bytes(row)
    out = bytearray(row)
    for i in range(len(out)):
        left = out[i - bpp] if i >= bpp else 0
        up = previous[i]
        up_left = previous[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (out[i] + left) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + up) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            out[i] = (out[i] + paeth(left, up, up_left)) & 0xFF
        else:
            raise ValueError("row filter %d does not exist" % kind)
    return bytes(out)


def pixel_rows(data):
    """The rows of an 8-bit, non-interlaced PNG, each as bytes."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    header, image, ended = None, b"", False
    for kind, body in chunks(data):
        if kind == b"IHDR" and len(body) == 13:
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            image += body
        elif kind == b"IEND":
            ended = True
            break
    if header is None:
        raise ValueError("no IHDR chunk")
    if not ended:
        raise ValueError("no IEND chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in PIXEL_BYTES or interlace != 0 or width == 0 or height == 0:
        raise ValueError("not an 8-bit non-interlaced picture")
    bpp = PIXEL_BYTES[colour]
    raw = zlib.decompress(image)
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise ValueError("the image data holds %d bytes, not %d" % (len(raw), height * (stride + 1)))
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        previous = unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, bpp)
        rows.append(previous)
    return rows, bpp


def complaint(path):
    """What is wrong with the picture, or None."""
    try:
        with open(path, "rb") as f:
            rows, bpp = pixel_rows(f.read())
    except (OSError, ValueError, zlib.error) as error:
        return str(error)
    first = rows[0][:bpp]
    if all(row == first * (len(row) // bpp) for row in rows):
        return "a picture of one colour"
    return None


def main():
    bad = 0
    for path in sys.argv[1:]:
        why = complaint(path)
        if why is not None:
            print("%s: %s" % (path, why))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
