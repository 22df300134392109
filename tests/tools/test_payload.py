"""Tests of the payload fixture tool: hand-written golden bytes, a round trip through the
separate reader in payload_parser.py, and one attach to a real built program run under Wine."""

import os
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

import payload
import payload_parser


class GoldenBytes(unittest.TestCase):
    def test_length_prefixes(self):
        cases = [(0, "00"), (254, "fe"), (255, "ffffff000000"), (300, "ff2c01"),
                 (511, "ffffff010000"), (0xFFFF, "ffffffff0000"), (0x10000, "ffff00000100")]
        for n, prefix in cases:
            with self.subTest(n=n):
                encoded = payload.long_string(b"x" * n)
                self.assertEqual(encoded[:-n or None].hex(), prefix)
                self.assertEqual(payload_parser.Cursor(encoded).long_string(), b"x" * n)

    def test_blowfish_block_in_payload_byte_order(self):
        # The standard vector key 01 23 45 67 89 AB CD EF, plain 11 x 8, cipher 61 F9 C3 80 22 81 B0 96,
        # with the key as the header stores it: little-endian words.
        key = bytes.fromhex("67452301efcdab89")
        self.assertEqual(payload.blowfish_encrypt_blocks(key, b"\x11" * 8).hex(), "61f9c3802281b096")

    def test_envelope_trailer_window(self):
        key = bytes.fromhex("0011223344556677")
        sealed = payload.envelope(key, b"abcdefgh")
        self.assertEqual(len(sealed), 16)
        self.assertEqual(payload.blowfish_decrypt_blocks(key, sealed)[8:].hex(), "0000000008000000")
        self.assertEqual(payload_parser.decipher(key, sealed), b"abcdefgh")
        for stated in (16 - 13, 16 - 3):
            with self.subTest(stated=stated), self.assertRaises(ValueError):
                payload_parser.decipher(key, payload.envelope(key, b"abcdefgh", stated_length=stated))

    def test_scramble_tail(self):
        scrambled = payload.scramble(bytes.fromhex("0102030405"), 0x11223344)
        self.assertEqual(scrambled.hex(), "4531211541")
        self.assertEqual(payload_parser.unscramble(scrambled, 0x11223344).hex(), "0102030405")

    def test_date_time(self):
        golden = struct.pack("<8i", 2451544, 1, 1, 2000, 7, 13, 14, 15)
        self.assertEqual(payload.date_time({"year": 2000, "month": 1, "day": 1,
                                            "hour": 13, "minute": 14, "second": 15}), golden)
        self.assertEqual(payload.date_time({"year": 1582, "month": 10, "day": 15})[:20],
                         struct.pack("<5i", 2299160, 10, 15, 1582, 6))
        self.assertEqual(payload.date_time(None), struct.pack("<8i", 0, 0, 0, 0, 0, -1, -1, -1))

    def test_header_layout(self):
        header = {"magic": 0xA4F23DE5, "settings_size": 0x11223344, "settings_crc": 0xAABBCCDD,
                  "head_crc": 0x01020304, "payload_size": 0x100, "data_size": 0x20, "data_crc": 0xCAFEBABE}
        desc = {"product_flags2": 0x1020, "key": {"hex": "a1a2a3a4a5a6a7a8"}, "header": header,
                "files": [{"data": "12345"}]}
        golden = ("e53df2a4" "34332e3000" "20100000" "44332211" "ddccbbaa" "04030201"
                  "00010000" "01000000" "20000000" "bebafeca" "05000000" "a1a2a3a4a5a6a7a8")
        self.assertEqual(payload.build(desc).header.hex(), golden)


FULL_SETTINGS = {
    "automatic": 1, "taskbar_text": "Taskbar \u00e9", "title_size": 30.5, "page_wait": 250,
    "publisher": "Corp", "product_name": "Prod", "version": "2.5.1",
    "registry2_entries": "HKLM,Software\\X,V,1", "licence_texts": ["{\\rtf1 a}", "plain"],
    "readme_texts": ["read me"], "uninstaller_file_name": "unins.exe", "install_folder_registry_path": "HKLM\\Software\\X",
    "title_font": "Arial", "background_picture": {"hex": "424d0011"}, "bitmap_tpi": 3,
    "copyright_pos": 2, "copyright_color": 0x112233, "copyright_size": 8.0, "copyright_text": "(c) Corp",
    "copyright_font": "Tahoma", "master_key": "MK", "master_name": "MN", "master_min_version": "1.0",
    "pre_install_batch": "echo pre", "reinstall_batch": "echo re", "data_location": 0,
    "notify_problem": "http://127.0.0.1/p", "old_version_threshold": "2.0", "no_downgrade_below": "1.5",
    "build_date": {"year": 2024, "month": 12, "day": 31}, "extra_space": 1 << 33,
    "page_layouts": [1, 2, 3, 4, 5, 6, 7, 8], "integrity_mode": 0, "uninstaller_icon": {"hex": "00000100"},
    "file_deletions": [{"pattern": "%InstallDir%\\*.tmp", "condition": 5, "value": "100", "flags": 0xC}],
    "file_associations": [{"mode": 1, "extension": ".vx", "progid": "Vx.File", "description": "Vx file",
                           "verbs": "open", "verb_label": "Open", "command": "\"%1\"",
                           "language_filter": "1,2", "icon": "x.ico"}],
    "shortcuts": [{"target": "a.exe", "name": "A", "desktop": 1, "other_folder": "F", "show_mode": 3}],
    "taskbar_pin_target": "a.exe", "taskbar_pin_name": "Pin",
    "uninstall_values": [{"name": "Comments", "type": 4, "value": {"hex": "2a000000"}}],
    "support_offer": "Help",
    "autoclose": [{"window_class": "Cls*", "title": "T", "application": "app.exe", "action": 2, "phase": 3}],
    "languages": ["English", "Deutsch", "English"], "texts": ["Title", ["a", "b", "c"]], "text_count": 3,
}

FILES = [
    {"name": "bin\\app.exe", "kind": 4, "flags": 3, "icon": "app.ico", "data": "MZ" * 300, "attributes": 0x20},
    {"name": "setup.msi", "kind": 11, "msi_option": 5, "data": "", "destination": "C:\\x\\y.msi"},
    {"name": "\u00e9t\u00e9.txt", "version": "1.2.3.4", "start_in": "%InstallDir%", "data": {"hex": "00ff" * 40}},
]


class RoundTrip(unittest.TestCase):
    def read(self, desc):
        built = payload.build(desc)
        return built, payload_parser.read_payload(built.section, built.trailing)

    def test_every_field_reads_back(self):
        variants = [(0x10024, 0, None, 1), (0x10004, 0x1000, [3], 2), (0x10024, 0x1000, [2, 40, {"take": 7}], 4)]
        for flags, flags2, plan, chunk_count in variants:
            with self.subTest(flags=hex(flags), flags2=hex(flags2), plan=plan):
                built, (h, s, records, chunk_sizes) = self.read(
                    {"product_flags": flags, "product_flags2": flags2, "settings": FULL_SETTINGS,
                     "files": FILES, "chunks": plan})
                self.assertEqual(h["magic"], 0xA4F23DE5)
                self.assertEqual(h["version"], "43.0")
                self.assertEqual(h["payload_size"], len(built.section))
                self.assertEqual(h["settings_crc"], zlib.crc32(payload.settings_block(FULL_SETTINGS, flags)))
                self.assertEqual(h["data_crc"], zlib.crc32(built.data))
                self.assertEqual(h["file_sizes"], [600, 0, 80])
                self.assertEqual(len(chunk_sizes), chunk_count)
                self.assertEqual((s["left_over"], s["end_mark"]), (0, 0xD3E82B97))
                self.assertEqual(s["product_flags"], flags)
                self.assertEqual(s["taskbar_text"], "Taskbar \u00e9")
                self.assertEqual((s["title_size"], s["page_wait"], s["version"]), (30.5, 250, b"2.5.1"))
                self.assertEqual(s["uninstaller_time"], [2461042, 1, 2, 2026, 6, 3, 4, 5])
                self.assertEqual(s["licence_texts"], [b"{\\rtf1 a}", b"plain"])
                self.assertEqual((s["background_picture"], s["bitmap_tpi"]), (b"BM\0\x11", 3))
                self.assertEqual((s["copyright_text"], s["copyright_font"]), ("(c) Corp", "Tahoma"))
                self.assertEqual(s["master"], [b"MK", b"MN", b"1.0"])
                self.assertEqual(s["batches"][0], b"echo pre")
                self.assertEqual(s["batches"][6], b"echo re")
                self.assertEqual(s["summary_and_urls"][12], b"http://127.0.0.1/p")
                self.assertEqual(s["build_date"], (2024, 12, 31))
                self.assertEqual((s["extra_space"], s["page_layouts"][7]), (1 << 33, 8))
                self.assertEqual(s["uninstaller_icon"], b"\0\0\1\0")
                self.assertEqual(s["file_deletions"], [(b"%InstallDir%\\*.tmp", 5, b"100", 0xC)])
                self.assertEqual(s["file_associations"][0][6:], (b"\"%1\"", "1,2", b"x.ico"))
                self.assertEqual(s["shortcuts"], [([b"a.exe", b"A", b"", b"", b""], 1, 0, 0, b"F", 3, 0)])
                self.assertEqual(s["taskbar_pin"], ("a.exe", "Pin"))
                self.assertEqual(s["uninstall_values"], [(b"Comments", 4, b"*\0\0\0")])
                self.assertEqual(s["autoclose"], [("Cls*", "T", "app.exe", 2, 3)])
                self.assertEqual(s["languages"], ["English", "Deutsch", "English"])
                self.assertEqual(s["texts"], [["Title"] * 3, ["a", "b", "c"], [""] * 3])
                self.assertEqual([r["name"] for r in records], [b"bin\\app.exe", b"setup.msi", b"|\xc3\xa9t\xc3\xa9.txt"])
                self.assertEqual((records[0]["icon"], records[1]["icon"]), ("app.ico", None))
                self.assertEqual((records[1]["msi_option"], records[1]["destination"]), (5, "C:\\x\\y.msi"))
                self.assertEqual(records[2]["data"], b"\0\xff" * 40)
                self.assertTrue(all(r["crc_ok"] and r["left_over"] == 0 for r in records))

    def test_defaults_and_absent_fields(self):
        _, (h, s, records, chunk_sizes) = self.read({})
        self.assertEqual((h["file_count"], h["data_size"], chunk_sizes, records), (0, 0, [], []))
        self.assertEqual((s["copyright_pos"], s["bitmap_tpi"]), (0, None))
        self.assertNotIn("master", s)
        self.assertNotIn("uninstaller_icon", s)
        self.assertEqual((s["file_deletions"], s["autoclose"]), ([], []))
        self.assertEqual((s["languages"], len(s["texts"]), s["left_over"]), (["English"], 115, 0))

    def test_length_field_split_across_chunks(self):
        built, (_, _, records, chunk_sizes) = self.read({"files": FILES[:2], "chunks": [2, 1]})
        self.assertEqual(chunk_sizes[:2], [2, 1])
        self.assertEqual(built.data[:4], struct.pack("<I", 2))
        self.assertEqual(len(chunk_sizes), 3)
        self.assertEqual(len(records), 2)

    def test_the_dictionary_is_no_longer_than_its_chunk(self):
        """The LZMA2 dictionary byte of each chunk's one block: 2 or 3 shifted by its half,
        and never below the format's 4 KiB; the settings block alike."""
        def dictionary(stream):
            self.assertEqual(stream[:6], b"\xfd7zXZ\0")
            block = stream[12:]
            self.assertEqual(block[1] & 0x3, 0)                # one filter, no sizes
            self.assertEqual(block[2:4], b"\x21\x01")          # LZMA2, one property byte
            d = block[4]
            return (2 | (d & 1)) << (d // 2 + 11)
        # The header stores the next size of the form 2^n or 3 * 2^(n-1) at or above the one used.
        data = bytes(range(256)) * 1200
        cases = ((1000, 6, 4096), (20000, 6, 24576), (1 << 30, 6, 393216), (1 << 30, 0, 1 << 18))
        for take, preset, expected in cases:
            with self.subTest(take=take, preset=preset):
                built = payload.build({"product_flags": payload.L_XZ_CHUNKS, "xz_preset": preset,
                                       "files": [{"name": "a.bin", "data": data}], "chunks": [take]})
                size, = struct.unpack_from("<I", built.data, 0)
                self.assertEqual(dictionary(built.data[8:8 + size]), expected)
        h = payload_parser.read_header(built.section)
        packed = payload.scramble(built.settings, h["settings_crc"])
        self.assertLessEqual(dictionary(packed), 1 << 16)

    def test_overrides_craft_corrupt_payloads(self):
        desc = {"files": [{"data": "abc", "crc": 7, "record_length": 1000}],
                "chunks": [{"size": 0, "crc": 9}], "header": {"settings_crc": 0x12345678},
                "settings": {"end_mark": 1, "page_wait": 10000}}
        built = payload.build(desc)
        h = payload_parser.read_header(built.section)
        self.assertEqual(h["settings_crc"], 0x12345678)
        # Scrambled with the word the header carries: the block restores, only its CRC differs.
        block = payload_parser.restore_settings(h, built.section[h["length"]:h["length"] + h["settings_size"]])
        self.assertEqual(payload_parser.read_settings(block)["end_mark"], 1)
        self.assertEqual(payload_parser.read_settings(block)["page_wait"], 10000)
        self.assertEqual(built.data[:8], struct.pack("<II", 0, 9))
        self.assertEqual(built.data[8:12], struct.pack("<I", 1000))
        self.assertEqual(built.data[-4:], struct.pack("<I", 7))

    def test_crafted_payloads_break_where_they_say(self):
        # Each crafted payload differs from the intact one-file payload where its code says.
        intact = payload.build(payload.ONE_FILE)
        header = payload_parser.read_header(intact.section)
        expected = {20: ("magic", 0), 22: ("settings_size", 0), 25: ("settings_crc", payload.WRONG_CRC),
                    29: ("data_size", 0xFFFFFFFF), 46: ("data_size", 0), 55: ("data_crc", payload.WRONG_CRC)}
        for code in payload.CORRUPT:
            with self.subTest(code=code):
                built = payload.build(payload.corrupt(code))
                self.assertNotEqual(built.section, intact.section)
                if code in expected:
                    field, value = expected[code]
                    self.assertEqual(payload_parser.read_header(built.section)[field], value)
                    self.assertNotEqual(header[field], value)


class FolderMode(unittest.TestCase):
    def test_files_of_a_folder_become_kind_0_records(self):
        berlin = os.environ.get("TZ")
        os.environ["TZ"] = "Europe/Berlin"
        time.tzset()
        try:
            with tempfile.TemporaryDirectory() as folder:
                os.makedirs(os.path.join(folder, "sub", "deeper"))
                files = {"b.txt": b"bee", "a.txt": b"", "sub/c.txt": b"sea" * 1000,
                         "sub/deeper/.hidden": b"h", "sub/ro.txt": b"r"}
                for name, data in files.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                    # 2025-07-01 12:34:56 UTC is 14:34:56 in Berlin (summer time).
                    os.utime(os.path.join(folder, name), (1751373296, 1751373296))
                os.chmod(os.path.join(folder, "sub", "ro.txt"), 0o444)
                os.symlink("b.txt", os.path.join(folder, "link.txt"))
                built = payload.build({"folder": folder, "chunk_size": 100})
        finally:
            if berlin is None:
                del os.environ["TZ"]
            else:
                os.environ["TZ"] = berlin
            time.tzset()
        h, s, records, chunk_sizes = payload_parser.read_payload(built.section, built.trailing)
        self.assertTrue(s["product_flags"] & payload.L_XZ_CHUNKS)
        self.assertEqual([r["name"] for r in records],
                         [b"a.txt", b"b.txt", b"sub\\c.txt", b"sub\\ro.txt", b"sub\\deeper\\.hidden"])
        self.assertEqual([r["attributes"] for r in records], [0x20, 0x20, 0x20, 0x21, 0x22])
        self.assertEqual({r["kind"] for r in records}, {0})
        self.assertEqual(records[2]["data"], b"sea" * 1000)
        self.assertEqual(records[0]["time"][1:], [7, 1, 2025, 3, 14, 34, 56])
        self.assertEqual(h["file_sizes"], [0, 3, 3000, 1, 1])
        self.assertGreater(len(chunk_sizes), 1)
        self.assertTrue(all(r["crc_ok"] and r["left_over"] == 0 for r in records))


def env(name):
    value = os.environ.get(name)
    if not value:
        raise unittest.SkipTest("%s is not set (CTest sets it)" % name)
    return value


class Attach(unittest.TestCase):
    def test_attached_program_still_runs(self):
        exe = env("VQ_ATTACH_EXE")
        scratch = env("VQ_SCRATCH")
        os.makedirs(scratch, exist_ok=True)
        with open(exe, "rb") as f:
            before = f.read()
        pe, = struct.unpack_from("<I", before, 0x3C)
        count, = struct.unpack_from("<H", before, pe + 6)
        table = pe + 24 + struct.unpack_from("<H", before, pe + 20)[0]
        image_base, = struct.unpack_from("<I", before, pe + 24 + 28)
        end = max(va + max(vs, rs) for vs, va, rs in
                  (struct.unpack_from("<III", before, table + 40 * i + 8) for i in range(count)))
        expected_vma = image_base + (end + 0xFFF) // 0x1000 * 0x1000
        # The linker writes the image checksum: the tool's sum must agree with it.
        self.assertEqual(payload.pe_checksum(before), struct.unpack_from("<I", before, pe + 24 + 64)[0])

        for location in (0, 1):
            with self.subTest(location=location), tempfile.TemporaryDirectory(dir=scratch) as work:
                desc = {"product_flags": 0x20, "settings": {"data_location": location, "integrity_mode": 1},
                        "files": FILES, "chunks": [100], "pe_checksum": True}
                out = os.path.join(work, "fixture_attach_%d.exe" % location)
                payload.attach(exe, payload.build(desc), out, os.path.join(work, "section.bin"),
                               env("VQ_OBJCOPY"))
                with open(out, "rb") as f:
                    image = f.read()
                entry = table + 40 * count
                name, vsize, va, rsize, rptr = struct.unpack_from("<8sIIII", image, entry)
                flags, = struct.unpack_from("<I", image, entry + 36)
                self.assertEqual(struct.unpack_from("<H", image, pe + 6)[0], count + 1)
                self.assertEqual(name, b".setup\0\0")
                self.assertEqual(flags, 0x40000040)     # initialized data, readable
                self.assertEqual(image_base + va, expected_vma)
                # At a page, so that Wine maps the section from the file.
                self.assertEqual(rptr % 4096, 0)

                section = image[rptr:rptr + rsize]
                trailing = image[rptr + rsize:] if location else b""
                h, s, records, _ = payload_parser.read_payload(section, trailing)
                self.assertEqual(h["head_crc"], zlib.crc32(image[pe + 92:rptr]))
                self.assertEqual(len(records), 3)
                if location:
                    self.assertEqual(len(image), rptr + h["length"] + h["settings_size"] + h["data_size"])

                run = subprocess.run([env("VQ_WINE_RUN"), env("VQ_WINE_ROOT"), out, "--gtest_list_tests"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
                self.assertEqual(run.returncode, 0)


if __name__ == "__main__":
    unittest.main()
