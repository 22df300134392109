"""The picture check of scripts/screenshots.sh: what it takes for a page's picture and what it refuses."""

import os
import re
import struct
import sys
import tempfile
import unittest
import zlib

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(TOP, "scripts"))
import check_pictures  # noqa: E402

RED, BLUE = b"\xff\x00\x00", b"\x00\x00\xff"


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(rows, filters, width):
    """An 8-bit RGB PNG of the rows (pixels as bytes), each row stored with its filter applied."""
    stored, previous = b"", bytes(width * 3)
    for row, kind in zip(rows, filters):
        stored += bytes([kind]) + filtered(kind, row, previous)
        previous = row
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)
    return check_pictures.SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(stored)) + chunk(b"IEND", b"")


def filtered(kind, row, previous):
    out = bytearray()
    for i, value in enumerate(row):
        left = row[i - 3] if i >= 3 else 0
        up = previous[i]
        up_left = previous[i - 3] if i >= 3 else 0
        predictor = [0, left, up, (left + up) // 2, check_pictures.paeth(left, up, up_left)][kind]
        out.append((value - predictor) & 0xFF)
    return bytes(out)


def with_bad_crc(data):
    changed = bytearray(data)
    changed[len(check_pictures.SIGNATURE) + 8 + 13] ^= 1    # the IHDR chunk's CRC
    return bytes(changed)


TWO_COLOURS = [RED + BLUE + RED, BLUE + BLUE + RED]
ONE_COLOUR = [RED * 3, RED * 3]


class CheckPictures(unittest.TestCase):
    def complaint_of(self, data):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "page.png")
            with open(path, "wb") as f:
                f.write(data)
            return check_pictures.complaint(path)

    def test_pictures(self):
        rows = [
            ("two colours, unfiltered", png(TWO_COLOURS, [0, 0], 3), None),
            # Every row filter must be undone: a wrong predictor shows colours that are not there,
            # or hides those that are.
            ("two colours, sub and up", png(TWO_COLOURS, [1, 2], 3), None),
            ("two colours, average and Paeth", png(TWO_COLOURS, [3, 4], 3), None),
            ("one colour, unfiltered", png(ONE_COLOUR, [0, 0], 3), "a picture of one colour"),
            ("one colour, Paeth and up", png(ONE_COLOUR, [4, 2], 3), "a picture of one colour"),
            ("one colour, average and sub", png(ONE_COLOUR, [3, 1], 3), "a picture of one colour"),
            ("a damaged header", with_bad_crc(png(TWO_COLOURS, [0, 0], 3)), "the IHDR chunk's CRC does not match"),
            ("cut short", png(TWO_COLOURS, [0, 0], 3)[:40], "a chunk runs past the end of the file"),
            ("not a PNG", b"GIF89a" + bytes(40), "not a PNG"),
        ]
        for name, data, expected in rows:
            with self.subTest(name):
                self.assertEqual(self.complaint_of(data), expected)

    def test_a_missing_picture_is_named(self):
        self.assertIn("No such file", check_pictures.complaint("/nonexistent/page.png"))


class ReadmePictures(unittest.TestCase):
    def test_the_readme_shows_each_committed_picture_and_each_shows_a_page(self):
        with open(os.path.join(TOP, "README.md"), encoding="utf-8") as f:
            shown = set(re.findall(r"docs/screenshots/([\w-]+\.png)", f.read()))
        committed = set(name for name in os.listdir(os.path.join(TOP, "docs", "screenshots")) if name.endswith(".png"))
        self.assertEqual(shown, committed)
        for name in sorted(committed):
            with self.subTest(name):
                self.assertIsNone(check_pictures.complaint(os.path.join(TOP, "docs", "screenshots", name)))


if __name__ == "__main__":
    unittest.main()
