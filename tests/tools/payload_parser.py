"""Reads a payload back into plain Python values: a second reading of the format, kept apart
from payload.py (no shared tables or helpers), so that the tool's tests compare two readings."""

import lzma
import struct
import warnings
import zlib


class Cursor:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("read of %d bytes at %d runs past %d" % (n, self.pos, len(self.data)))
        piece = self.data[self.pos:self.pos + n]
        self.pos += n
        return piece

    def num(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize(fmt)))[0]

    def long_string(self):
        n = self.num("B")
        if n == 255:
            n = self.num("B")
            n = self.num("I") if n == 255 else n + 256 * self.num("B")
        if n > 0x40000000:
            raise ValueError("length %d refused" % n)
        return self.take(n)

    def counted(self, fmt):
        n = self.num(fmt)
        return self.take(n) if n > 0 else b""

    def zstring(self):
        end = self.data.index(b"\0", self.pos)
        return self.take(end - self.pos + 1)[:-1]

    def zwstring(self):
        end = self.pos
        while self.data[end:end + 2] != b"\0\0":
            if end + 2 > len(self.data):
                raise ValueError("UTF-16 text without its end")
            end += 2
        return self.take(end - self.pos + 2)[:-2].decode("utf-16-le")

    def date_time(self):
        return list(struct.unpack("<8i", self.take(32)))


def wide(b):
    return b.decode("utf-16-le")


def decipher(key, data):
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    word_swapped = bytes(key[i ^ 3] for i in range(len(key)))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        d = Cipher(algorithms.Blowfish(word_swapped), modes.ECB()).decryptor()
    plain = d.update(data) + d.finalize()
    n = struct.unpack("<I", plain[-4:])[0]
    if not len(data) - 12 <= n <= len(data) - 4:
        raise ValueError("trailer length %d outside its window" % n)
    return plain[:n]


def unscramble(data, word):
    w = struct.pack("<I", word)
    whole = len(data) // 4 * 4
    out = bytearray()
    for i in range(0, whole, 4):
        out += struct.pack("<I", struct.unpack("<I", data[i:i + 4])[0] ^ word)
    out += bytes(b ^ w[i] for i, b in enumerate(data[whole:]))
    return bytes(out)


def read_header(section):
    c = Cursor(section)
    h = {"magic": c.num("I")}
    h["version"] = c.zstring().decode("ascii")
    for name in ("flags2", "settings_size", "settings_crc", "head_crc", "payload_size",
                 "file_count", "data_size", "data_crc"):
        h[name] = c.num("I")
    h["file_sizes"] = [c.num("I") for _ in range(h["file_count"])]
    h["key"] = c.take(8) if h["flags2"] & 0x1000 else None
    h["length"] = c.pos
    return h


def restore_settings(h, stored):
    packed = decipher(h["key"], stored) if h["key"] else unscramble(stored, h["settings_crc"])
    return lzma.decompress(packed, format=lzma.FORMAT_XZ)


def read_settings(block):
    c = Cursor(block)
    s = {}
    s["product_flags"] = c.num("Q")
    low = s["product_flags"] & 0xFFFFFFFF
    s["automatic"] = c.num("B")
    s["taskbar_text"] = wide(c.long_string())
    s["display_title"] = wide(c.long_string())
    s["title_size"] = c.num("d")
    s["progress_position"] = c.num("I")
    s["page_wait"] = c.num("H")
    s["shortcut_mode"] = c.num("B")
    s["uninstaller_time"] = c.date_time()
    for name in ("publisher", "product_name", "description"):
        s[name] = wide(c.long_string())
    s["bitness"] = c.num("B")
    s["shared_folder_base"] = c.num("B")
    for name in ("shared_folder_name", "portable_subpath", "start_menu_folder"):
        s[name] = wide(c.long_string())
    s["version"] = c.long_string()
    s["default_install_folder"] = wide(c.long_string())
    s["product_registry"] = wide(c.long_string())
    s["registry2_entries"] = c.counted("i")
    s["reg_file"] = c.long_string()
    s["app_paths_program"] = wide(c.long_string())
    s["bitmap_size"] = c.num("I")
    s["stretch_mode"] = c.num("I")
    s["uninstall_fonts"] = c.num("I")
    s["greeting_link_caption"] = wide(c.counted("H"))
    s["licence_texts"] = [c.counted("i") for _ in range(c.num("I"))]
    s["readme_texts"] = [c.counted("i") for _ in range(c.num("I"))]
    s["uninstall_subdir"] = wide(c.long_string())
    s["uninstaller_file_name"] = wide(c.counted("B"))
    s["uninstall_key_name"] = wide(c.long_string())
    s["install_folder_registry_path"] = c.zstring()
    s["title"] = wide(c.long_string())
    s["page_text_color"] = c.num("I")
    s["picture_frame_style"] = c.num("B")
    s["title_color"] = c.num("I")
    s["title_shadow"] = c.num("B")
    s["title_position"] = c.num("B")
    s["title_font"] = wide(c.counted("H"))
    s["top_color"] = c.num("I")
    s["bottom_color"] = c.num("I")
    picture_length = c.num("I")
    s["background_picture"] = c.take(picture_length)
    s["bitmap_tpi"] = c.num("I") if picture_length > 0 else None
    s["copyright_pos"] = c.num("B")
    if s["copyright_pos"]:
        s["copyright_color"] = c.num("I")
        s["copyright_size"] = c.num("d")
        s["copyright_text"] = wide(c.long_string())
        s["copyright_font"] = wide(c.long_string())
    if low & 0x10000:
        s["master"] = [c.long_string() for _ in range(3)]
    s["greeting_sound"] = c.long_string()
    s["desktop_folder"] = wide(c.long_string())
    s["desktop_folder_icon"] = c.counted("i")
    s["batches"] = [c.long_string() for _ in range(7)]
    s["reserved"] = c.take(20)
    s["os_exclusion_mask"] = c.num("I")
    s["data_location"] = c.num("B")
    s["summary_and_urls"] = [c.long_string() for _ in range(13)]
    s["old_version_threshold"] = c.zstring()
    s["no_downgrade_below"] = c.counted("B")
    year, month, day = c.num("H"), c.num("B"), c.num("B")
    c.take(4)
    s["build_date"] = (year, month, day)
    s["installation_password"] = c.long_string()
    s["must_uninstall_threshold"] = c.long_string()
    s["firewall_entries"] = c.long_string()
    s["add_to_path_subfolder"] = wide(c.long_string())
    s["extra_space"] = c.num("Q")
    s["page_layouts"] = [c.num("I") for _ in range(8)]
    s["integrity_mode"] = c.num("I")
    if low & 0x4:
        s["uninstaller_icon"] = c.counted("i")
    s["file_deletions"] = []
    while True:
        pattern = c.zstring()
        if pattern == b"~~THE END~~":
            break
        s["file_deletions"].append((pattern, c.num("B"), c.zstring(), c.num("B")))
    s["file_associations"] = [(c.num("I"), c.zstring(), c.zstring(), c.zstring(), c.zstring(),
                               c.zstring(), c.long_string(), c.zwstring(), c.long_string())
                              for _ in range(c.num("I"))]
    s["shortcuts"] = [([c.long_string() for _ in range(5)], c.num("B"), c.num("B"), c.num("B"),
                       c.zstring(), c.num("B"), c.num("B")) for _ in range(c.num("I"))]
    s["root_shortcut"] = (c.long_string(), c.long_string())
    s["taskbar_pin"] = (c.zwstring(), c.zwstring())
    s["uninstall_values"] = [(c.counted("B"), c.num("B"), c.long_string()) for _ in range(c.num("I"))]
    s["support_offer"] = wide(c.counted("H"))
    s["product_icon"] = c.counted("i")
    s["autoclose"] = []
    while True:
        window_class = wide(c.counted("H"))
        if window_class == "~~THE~END~~":
            break
        s["autoclose"].append((window_class, wide(c.counted("H")), wide(c.counted("H")), c.num("B"), c.num("B")))
    languages, texts = c.num("B"), c.num("I")
    s["languages"] = [c.zwstring() for _ in range(languages)]
    s["texts"] = [[c.zwstring() for _ in range(languages)] for _ in range(texts)]
    s["end_mark"] = c.num("I")
    s["left_over"] = len(block) - c.pos
    return s


def read_data(h, data, xz):
    """The records of the data area, with each chunk's stored size."""
    c, stream, sizes = Cursor(data), b"", []
    while c.pos < len(data):
        size, crc = c.num("I"), c.num("I")
        body = c.take(size)
        if zlib.crc32(body) & 0xFFFFFFFF != crc:
            raise ValueError("chunk CRC")
        if h["key"]:
            body = decipher(h["key"], body)
        stream += lzma.decompress(body, format=lzma.FORMAT_XZ) if xz else body
        sizes.append(size)
    return read_records(stream, h["file_sizes"]), sizes


def read_records(stream, file_sizes):
    c, records = Cursor(stream), []
    for size in file_sizes:
        r = Cursor(c.take(c.num("I")))
        f = {"name": r.zstring(), "kind": r.num("I"), "flags": r.num("I"), "attributes": r.num("I"),
             "time": r.date_time(), "version": r.zstring()}
        f["icon"] = r.zwstring() if f["flags"] & 3 else None
        f["arguments"], f["destination"], f["start_in"] = r.zstring(), r.zwstring(), r.zstring()
        f["msi_option"] = r.num("I") if f["kind"] == 11 else None
        f["data"] = r.take(size)
        f["crc_ok"] = r.num("I") == zlib.crc32(f["data"]) & 0xFFFFFFFF
        f["left_over"] = len(r.data) - r.pos
        records.append(f)
    return records


def read_payload(section, trailing=b""):
    h = read_header(section)
    settings = read_settings(restore_settings(h, section[h["length"]:h["length"] + h["settings_size"]]))
    data_start = h["length"] + h["settings_size"]
    data = trailing if settings["data_location"] else section[data_start:h["payload_size"]]
    records, chunk_sizes = read_data(h, data, settings["product_flags"] & 0x20)
    return h, settings, records, chunk_sizes
