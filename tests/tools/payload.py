"""Builds installer payloads from a readable description, for the tests of the payload reader.

A description is a dict (or JSON object). Every key is optional:

  product_flags   int   the 64-bit option word (first settings field)
  product_flags2  int   the 32-bit option word of the header
  key             hex   the 8 Blowfish key bytes of the header (used with product_flags2 0x1000)
  settings        dict  settings fields by name (SETTINGS_FIELDS, and GROUP_DEFAULTS for the fields
                        whose presence depends on others); the rest take their defaults;
                        "<list>_count" overrides the count written before a counted list;
                        "texts" is a list of rows by message id, or a dict {id: text}
  settings_bytes  hex   the whole decompressed settings block, in place of the built one
  settings_xz     bool  False stores the settings uncompressed (a block that does not decompress)
  files           list  file records (see FILE_DEFAULTS); "data" is the content
  chunks          list  how the record stream is cut into chunks: each entry a byte count, or a
                        dict {"take": n, "size": stored-size override, "size_plus": n added to
                        the stored size, "crc": override, "xz": bool};
                        an entry without "take" takes the rest; bytes that the plan leaves over
                        go into one more chunk (so no plan gives one chunk)
  stream_tail     hex   bytes appended to the record stream after the last record
  data_tail       hex   bytes appended to the data area after the last chunk
  header          dict  overrides of header fields (see HEADER_FIELDS), to craft corrupt payloads
  pe_checksum     bool  attach() rewrites the PE CheckSum of the result
  folder          str   a folder whose files become kind-0 records ahead of "files" (folder mode:
                        each file under its path relative to the folder, with "\\" between
                        names, its modification time as local time and its attributes); sets
                        L 0x20, so the chunks are xz-compressed
  chunk_size      int   with no "chunks" plan: the record stream cut into chunks of this many bytes
  xz_preset       int   the xz preset of the chunks (default 6); each chunk's dictionary is cut
                        to the chunk's length

Byte values are given as bytes, as {"hex": "..."} or as text: text for a UTF-16 field is
encoded UTF-16LE, for an 8-bit field code page 1252 (file names and start-in folders: ASCII,
or "|" and UTF-8; file versions: UTF-8).

All integers are little-endian. A DateTime is eight int32 (32 bytes): day number, month, day,
year, weekday (1 = Sunday), hour, minute, second; the day number is the Julian day number
minus one (1 January 2000 is 2451544), 0 when there is no date.
"""

import concurrent.futures
import dataclasses
import datetime
import lzma
import os
import stat
import struct
import subprocess
import time
import warnings
import zlib

MAGIC = 0xA4F23DE5
VERSION = "43.0"
END_MARK = 0xD3E82B97
DELETIONS_END = "~~THE END~~"
AUTOCLOSE_END = "~~THE~END~~"

F2_BLOWFISH = 0x1000
L_UNINSTALL = 0x4
L_XZ_CHUNKS = 0x20
L_MASTER = 0x10000


# ---------------------------------------------------------------- primitive encodings

def crc32(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def raw(value, wide=False, encoding="cp1252"):
    """The bytes of a described value."""
    if value is None:
        return b""
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    if isinstance(value, dict):
        return bytes.fromhex(value["hex"])
    if isinstance(value, str):
        return value.encode("utf-16-le" if wide else encoding)
    raise TypeError("not a byte value: %r" % (value,))


def refuse_unknown(what, given, known):
    """A misspelt key would silently leave a default in place."""
    unknown = set(given) - set(known)
    if unknown:
        raise KeyError("unknown %s: %s" % (what, ", ".join(sorted(unknown))))


def narrow_path(value):
    if isinstance(value, str):
        return value.encode("ascii") if value.isascii() else b"|" + value.encode("utf-8")
    return raw(value)


def u8(v): return struct.pack("<B", v & 0xFF)
def u16(v): return struct.pack("<H", v & 0xFFFF)
def u32(v): return struct.pack("<I", v & 0xFFFFFFFF)
def u64(v): return struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF)
def f64(v): return struct.pack("<d", v)


def long_string(data):
    """A length-prefixed string: 0..254 in one byte; 255, then a 16-bit length whose low byte
    is not 255; else 255, 255, then a 32-bit length."""
    n = len(data)
    if n < 255:
        prefix = u8(n)
    elif n <= 0xFFFF and (n & 0xFF) != 0xFF:
        prefix = b"\xff" + u16(n)
    else:
        prefix = b"\xff\xff" + u32(n)
    return prefix + data


def counted(width, data):
    return {1: u8, 2: u16, 4: u32}[width](len(data)) + data


def zstring(data, wide=False):
    return data + (b"\0\0" if wide else b"\0")


def julian_day(year, month, day):
    """The day number of a Gregorian date (from 15 October 1582 on)."""
    date = datetime.date(year, month, day)
    if date < datetime.date(1582, 10, 15):
        raise ValueError("dates before 15 October 1582 are given as eight raw fields")
    return date.toordinal() + 1721424


def date_time(value):
    """A DateTime: None (no date, no time), a list of the eight raw fields, or a dict with
    year, month, day and optionally hour, minute, second (no time when hour is absent)."""
    if value is None:
        fields = [0, 0, 0, 0, 0, -1, -1, -1]
    elif isinstance(value, (list, tuple)):
        fields = list(value)
    else:
        day_number = julian_day(value["year"], value["month"], value["day"])
        weekday = (day_number + 2) % 7 + 1
        time = [value.get("hour", -1), value.get("minute", -1), value.get("second", -1)]
        fields = [day_number, value["month"], value["day"], value["year"], weekday] + time
    if len(fields) != 8:
        raise ValueError("a DateTime has eight fields")
    return struct.pack("<8i", *fields)


# ---------------------------------------------------------------- scrambling and Blowfish

def scramble(data, word):
    """XOR with the settings CRC word: whole little-endian words, then a 1-3 byte tail with the
    word's bytes lowest first. Its own inverse."""
    key = u32(word)
    return bytes(b ^ key[i % 4] for i, b in enumerate(data))


def _blowfish(key):
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    # The reader takes the key as little-endian 32-bit words; a standard implementation reads
    # them big-endian, so each group of four key bytes is reversed for it.
    if len(key) % 4:
        raise ValueError("the key length must be a multiple of 4")
    standard = b"".join(key[i:i + 4][::-1] for i in range(0, len(key), 4))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")     # deprecated as a new cipher; the payload's is fixed
        return Cipher(algorithms.Blowfish(standard), modes.ECB())


def blowfish_encrypt_blocks(key, data):
    """ECB encryption of whole 8-byte blocks in the payload's byte order."""
    encryptor = _blowfish(key).encryptor()
    return encryptor.update(data) + encryptor.finalize()


def blowfish_decrypt_blocks(key, data):
    decryptor = _blowfish(key).decryptor()
    return decryptor.update(data) + decryptor.finalize()


def envelope(key, data, stated_length=None):
    """The enciphered form: data, zero filler up to a multiple of 8 that leaves room for a
    32-bit little-endian trailer holding the data length, all encrypted block by block."""
    total = (len(data) + 4 + 7) // 8 * 8
    length = len(data) if stated_length is None else stated_length
    plain = data + bytes(total - 4 - len(data)) + u32(length)
    return blowfish_encrypt_blocks(key, plain)


# ---------------------------------------------------------------- settings block

def _c(wide=False):
    return lambda v: long_string(raw(v, wide))


def _b(width, wide=False):
    return lambda v: counted(width, raw(v, wide))


def _z(wide=False):
    return lambda v: zstring(raw(v, wide), wide)


def _texts(values):
    return u32(len(values)) + b"".join(counted(4, raw(t)) for t in values)


def _fixed(size):
    def write(v):
        data = raw(v)
        if len(data) != size:
            raise ValueError("field needs exactly %d bytes" % size)
        return data
    return write


def _build_date(v):
    if v is None:
        return bytes(8)
    return u16(v["year"]) + u8(v["month"]) + u8(v["day"]) + bytes(4)


def _deletion(r):
    return (zstring(raw(r.get("pattern", ""))) + u8(r.get("condition", 0))
            + zstring(raw(r.get("value", ""))) + u8(r.get("flags", 0)))


def _association(r):
    return (u32(r.get("mode", 0)) + b"".join(zstring(raw(r.get(k, ""))) for k in
            ("extension", "progid", "description", "verbs", "verb_label"))
            + long_string(raw(r.get("command", ""))) + zstring(raw(r.get("language_filter", ""), True), True)
            + long_string(raw(r.get("icon", ""))))


def _shortcut(r):
    return (b"".join(long_string(raw(r.get(k, ""))) for k in ("target", "name", "icon", "arguments", "start_in"))
            + u8(r.get("desktop", 0)) + u8(r.get("start_menu", 0)) + u8(r.get("startup", 0))
            + zstring(raw(r.get("other_folder", ""))) + u8(r.get("show_mode", 0))
            + u8(r.get("not_in_uninstall_list", 0)))


def _uninstall_value(r):
    return counted(1, raw(r.get("name", ""))) + u8(r.get("type", 1)) + long_string(raw(r.get("value", "")))


def _autoclose(r):
    return (b"".join(counted(2, raw(r.get(k, ""), True)) for k in ("window_class", "title", "application"))
            + u8(r.get("action", 0)) + u8(r.get("phase", 1)))


def _list_until(end_record):
    return lambda rows, write: b"".join(write(r) for r in rows) + end_record


def _counted_list(rows, write):
    return u32(len(rows)) + b"".join(write(r) for r in rows)


# Settings fields in block order: (name, writer, default). Groups whose presence or shape
# depends on other fields are written by SettingsWriter's own methods (named "*group").
SETTINGS_FIELDS = [
    ("product_flags", u64, 0),                      # taken from the description's top level
    ("automatic", u8, 0),
    ("taskbar_text", _c(True), "Vexamo Setup"),
    ("display_title", _c(True), ""),
    ("title_size", f64, 24.0),
    ("progress_position", u32, 0),
    ("page_wait", u16, 0),
    ("shortcut_mode", u8, 0),
    ("uninstaller_time", date_time, {"year": 2026, "month": 1, "day": 2, "hour": 3, "minute": 4, "second": 5}),
    ("publisher", _c(True), "Vexamo Publisher"),
    ("product_name", _c(True), "Vexamo"),
    ("description", _c(True), ""),
    ("bitness", u8, 0),
    ("shared_folder_base", u8, 0),
    ("shared_folder_name", _c(True), ""),
    ("portable_subpath", _c(True), ""),
    ("start_menu_folder", _c(True), ""),
    ("version", _c(), "1.0"),
    ("default_install_folder", _c(True), ""),
    ("product_registry", _c(True), ""),
    ("registry2_entries", _b(4), ""),
    ("reg_file", _c(), ""),
    ("app_paths_program", _c(True), ""),
    ("bitmap_size", u32, 0),
    ("stretch_mode", u32, 0),
    ("uninstall_fonts", u32, 0),
    ("greeting_link_caption", _b(2, True), ""),
    ("licence_texts", "texts", []),
    ("readme_texts", "texts", []),
    ("uninstall_subdir", _c(True), ""),
    ("uninstaller_file_name", _b(1, True), ""),
    ("uninstall_key_name", _c(True), ""),
    ("install_folder_registry_path", _z(), ""),
    ("title", _c(True), ""),
    ("page_text_color", u32, 0),
    ("picture_frame_style", u8, 0),
    ("title_color", u32, 0xFFFFFF),
    ("title_shadow", u8, 0),
    ("title_position", u8, 0),
    ("title_font", _b(2, True), ""),
    ("top_color", u32, 0x800000),
    ("bottom_color", u32, 0x000000),
    ("background_group", None, None),               # background_picture, bitmap_tpi
    ("copyright_group", None, None),                # copyright_pos, then its four fields
    ("master_group", None, None),                   # master_key, master_name, master_min_version
    ("greeting_sound", _c(), ""),
    ("desktop_folder", _c(True), ""),
    ("desktop_folder_icon", _b(4), ""),
    ("pre_install_batch", _c(), ""),
    ("post_install_batch", _c(), ""),
    ("exit_batch", _c(), ""),
    ("uninstall_batch1", _c(), ""),
    ("uninstall_batch2", _c(), ""),
    ("upgrade_batch", _c(), ""),
    ("reinstall_batch", _c(), ""),
    ("reserved", _fixed(20), bytes(20)),
    ("os_exclusion_mask", u32, 0),
    ("data_location", u8, 0),
    ("summary_program", _c(), ""),
    ("summary_folder", _c(), ""),
    ("summary_document", _c(), ""),
    ("notify_start", _c(), ""),
    ("notify_installing", _c(), ""),
    ("notify_new_done", _c(), ""),
    ("notify_upgrade_done", _c(), ""),
    ("notify_downgrade_done", _c(), ""),
    ("notify_reinstall_done", _c(), ""),
    ("notify_uninstall", _c(), ""),
    ("greeting_link", _c(), ""),
    ("notify_cancel", _c(), ""),
    ("notify_problem", _c(), ""),
    ("old_version_threshold", _z(), ""),
    ("no_downgrade_below", _b(1), ""),
    ("build_date", _build_date, {"year": 2026, "month": 1, "day": 2}),
    ("installation_password", _c(), ""),
    ("must_uninstall_threshold", _c(), ""),
    ("firewall_entries", _c(), ""),
    ("add_to_path_subfolder", _c(True), ""),
    ("extra_space", u64, 0),
    ("page_layouts", lambda v: struct.pack("<8I", *v), [0] * 8),
    ("integrity_mode", u32, 0),
    ("uninstaller_icon_group", None, None),         # uninstaller_icon, only with L 0x4
    ("file_deletions", _list_until(zstring(DELETIONS_END.encode())), []),
    ("file_associations", _counted_list, []),
    ("shortcuts", _counted_list, []),
    ("root_shortcut_target", _c(), ""),
    ("root_shortcut_name", _c(), ""),
    ("taskbar_pin_target", _z(True), ""),
    ("taskbar_pin_name", _z(True), ""),
    ("uninstall_values", _counted_list, []),
    ("support_offer", _b(2, True), ""),
    ("product_icon", _b(4), ""),
    ("autoclose", _list_until(counted(2, AUTOCLOSE_END.encode("utf-16-le"))), []),
    ("text_table_group", None, None),               # languages, texts, text_count
    ("end_mark", u32, END_MARK),
]

RECORD_WRITERS = {"file_deletions": _deletion, "file_associations": _association,
                  "shortcuts": _shortcut, "uninstall_values": _uninstall_value, "autoclose": _autoclose}

# Fields of the groups, with their defaults.
GROUP_DEFAULTS = {
    "background_picture": "", "bitmap_tpi": 0,
    "copyright_pos": 0, "copyright_color": 0, "copyright_size": 10.0, "copyright_text": "",
    "copyright_font": "",
    "master_key": "", "master_name": "", "master_min_version": "",
    "uninstaller_icon": "",
    "languages": ["English"], "texts": [], "text_count": 115,
}

# A counted list's count can be overridden as "<name>_count" to craft an out-of-range count.
COUNTED = ("licence_texts", "readme_texts", "file_associations", "shortcuts", "uninstall_values")


class SettingsWriter:
    def __init__(self, values, product_flags):
        known = {f[0] for f in SETTINGS_FIELDS} | set(GROUP_DEFAULTS) | {c + "_count" for c in COUNTED}
        refuse_unknown("settings fields", values, known)
        self.values = dict(values, product_flags=product_flags)
        self.flags = product_flags

    def get(self, name):
        return self.values.get(name, GROUP_DEFAULTS.get(name))

    def bytes(self):
        out = []
        for name, writer, default in SETTINGS_FIELDS:
            if name.endswith("_group"):
                out.append(getattr(self, name)())
                continue
            value = self.values.get(name, default)
            if writer == "texts":
                data = _texts(value)
            elif name in RECORD_WRITERS:
                data = writer(value, RECORD_WRITERS[name])
            else:
                data = writer(value)
            if name + "_count" in self.values:
                data = u32(self.values[name + "_count"]) + data[4:]
            out.append(data)
        return b"".join(out)

    def background_group(self):
        picture = raw(self.get("background_picture"))
        return u32(len(picture)) + (picture + u32(self.get("bitmap_tpi")) if picture else b"")

    def copyright_group(self):
        pos = self.get("copyright_pos")
        if not pos:
            return u8(0)
        return (u8(pos) + u32(self.get("copyright_color")) + f64(self.get("copyright_size"))
                + long_string(raw(self.get("copyright_text"), True)) + long_string(raw(self.get("copyright_font"), True)))

    def master_group(self):
        if not self.flags & L_MASTER:
            return b""
        return b"".join(long_string(raw(self.get(k))) for k in ("master_key", "master_name", "master_min_version"))

    def uninstaller_icon_group(self):
        return counted(4, raw(self.get("uninstaller_icon"))) if self.flags & L_UNINSTALL else b""

    def text_table_group(self):
        languages = self.get("languages")
        rows = self.get("texts")
        if isinstance(rows, dict):      # {message id: text}, the ids not given empty
            given = {int(k): v for k, v in rows.items()}
            rows = [given.get(i, "") for i in range(max(given, default=-1) + 1)]
        rows = list(rows)
        rows += [""] * (self.get("text_count") - len(rows))
        out = [u8(len(languages)), u32(len(rows))]
        out += [zstring(raw(name, True), True) for name in languages]
        for row in rows:
            cells = [row] * len(languages) if isinstance(row, str) else row
            if len(cells) != len(languages):
                raise ValueError("a text row needs one text per language")
            out += [zstring(raw(cell, True), True) for cell in cells]
        return b"".join(out)


def settings_block(settings=None, product_flags=0):
    """The decompressed settings block."""
    return SettingsWriter(settings or {}, product_flags).bytes()


# ---------------------------------------------------------------- file records and chunks

FILE_DEFAULTS = {
    "name": "file.txt", "kind": 0, "flags": 0, "attributes": 0xFFFFFFFF,
    "time": {"year": 2025, "month": 6, "day": 7, "hour": 8, "minute": 9, "second": 10},
    "version": "", "icon": "", "arguments": "", "destination": "", "start_in": "",
    "msi_option": 0, "data": "",
    # Overrides: "crc" (the record's CRC word), "record_length" (its length field),
    # "header_size" (its entry in the header's file sizes).
}

KIND_MSI = 11


def file_record(f):
    """The bytes of one record, without its length field."""
    refuse_unknown("file fields", f, set(FILE_DEFAULTS) | {"crc", "record_length", "header_size"})
    f = dict(FILE_DEFAULTS, **f)
    data = raw(f["data"])
    out = [zstring(narrow_path(f["name"])), u32(f["kind"]), u32(f["flags"]), u32(f["attributes"]),
           date_time(f["time"]), zstring(raw(f["version"], encoding="utf-8"))]
    if f["flags"] & 3:
        out.append(zstring(raw(f["icon"], True), True))
    out += [zstring(raw(f["arguments"])), zstring(raw(f["destination"], True), True),
            zstring(narrow_path(f["start_in"]))]
    if f["kind"] == KIND_MSI:
        out.append(u32(f["msi_option"]))
    out += [data, u32(f.get("crc", crc32(data)))]
    return b"".join(out)


def record_stream(files, tail=b""):
    out = []
    for f in files:
        record = file_record(f)
        out.append(u32(f.get("record_length", len(record))) + record)
    return b"".join(out) + tail


# The dictionary of each xz preset (0 to 9) in bytes.
PRESET_DICTIONARIES = [1 << 18, 1 << 20, 1 << 21, 1 << 22, 1 << 22, 1 << 23, 1 << 23, 1 << 24, 1 << 25, 1 << 26]
# The smallest dictionary the xz format has.
SMALLEST_DICTIONARY = 4096
COMPRESSING_THREADS = min(4, os.cpu_count() or 1)


def xz_compress(data, preset=6):
    """data as one xz stream with the preset's settings and a dictionary no larger than data:
    a longer one gains nothing, and the decoder reserves all of it."""
    level = preset & 0xF
    dictionary = max(SMALLEST_DICTIONARY, min(PRESET_DICTIONARIES[level], len(data)))
    filters = [{"id": lzma.FILTER_LZMA2, "preset": preset, "dict_size": dictionary}]
    return lzma.compress(data, format=lzma.FORMAT_XZ, filters=filters)


def chunks(stream, plan, compress, key, preset=6):
    """The data area: the stream cut as planned, each piece compressed and/or enciphered and
    framed as {u32 stored size; u32 CRC-32 of the stored bytes; stored bytes}."""
    plan = [p if isinstance(p, dict) else {"take": p} for p in plan or []]
    taken = sum(p["take"] for p in plan if "take" in p)
    if (not plan or "take" in plan[-1]) and taken < len(stream):
        plan.append({})
    pieces, pos = [], 0
    for piece in plan:
        take = piece.get("take", len(stream) - pos)
        pieces.append((piece, stream[pos:pos + take]))
        pos += take

    def stored(item):
        piece, body = item
        if piece.get("xz", compress):
            body = xz_compress(body, preset)
        if key is not None:
            body = envelope(key, body)
        size = piece.get("size", len(body)) + piece.get("size_plus", 0)
        return u32(size) + u32(piece.get("crc", crc32(body))) + body

    # lzma lets other threads run while it compresses: a product of many chunks builds on
    # several cores.
    with concurrent.futures.ThreadPoolExecutor(max_workers=COMPRESSING_THREADS) as pool:
        return b"".join(pool.map(stored, pieces))


# ---------------------------------------------------------------- header and payload

# Header fields in order (offsets past the version text depend on its length).
HEADER_FIELDS = ("magic", "version", "flags2", "settings_size", "settings_crc", "head_crc",
                 "payload_size", "file_count", "data_size", "data_crc", "file_sizes", "key")
HEAD_CRC_OFFSET_AFTER_VERSION = 12  # flags2, settings size and settings CRC, then the file-head CRC


@dataclasses.dataclass(frozen=True)
class Payload:
    """A built payload: `section` goes into the ".setup" section; `trailing` (the data area of
    a payload whose data lies in the file) follows the section's raw data to the end of the file."""
    header: bytes
    settings: bytes                 # as stored: scrambled or enciphered
    data: bytes
    data_in_file: bool
    head_crc_offset: int
    integrity_mode: int             # None when the description fixed the file-head CRC
    pe_checksum: bool

    @property
    def section(self):
        return self.header + self.settings + (b"" if self.data_in_file else self.data)

    @property
    def trailing(self):
        return self.data if self.data_in_file else b""

    def with_head_crc(self, value):
        at = self.head_crc_offset
        return dataclasses.replace(self, header=self.header[:at] + u32(value) + self.header[at + 4:])


DESCRIPTION_KEYS = {"product_flags", "product_flags2", "key", "settings", "settings_bytes", "settings_xz",
                    "files", "chunks", "stream_tail", "data_tail", "header", "pe_checksum",
                    "folder", "chunk_size", "xz_preset"}


# ---------------------------------------------------------------- folder mode

FILE_ATTRIBUTE_READONLY = 0x1
FILE_ATTRIBUTE_HIDDEN = 0x2
FILE_ATTRIBUTE_ARCHIVE = 0x20


def local_time(seconds):
    """A file time as the installer's record time: local time (the TZ of this process)."""
    t = time.localtime(seconds)
    return {"year": t.tm_year, "month": t.tm_mon, "day": t.tm_mday,
            "hour": t.tm_hour, "minute": t.tm_min, "second": t.tm_sec}


def file_attributes(path, name):
    """Windows attributes for a file of a POSIX folder: archive, read-only when its owner may
    not write it, hidden for a dot name."""
    attributes = FILE_ATTRIBUTE_ARCHIVE
    if not os.stat(path).st_mode & stat.S_IWUSR:
        attributes |= FILE_ATTRIBUTE_READONLY
    if name.startswith("."):
        attributes |= FILE_ATTRIBUTE_HIDDEN
    return attributes


def folder_files(folder):
    """Kind-0 records for every regular file under the folder, in a fixed order (names sorted,
    each folder's files before its sub-folders'), so that one folder gives one payload."""
    records = []
    for top, folders, names in os.walk(folder):
        folders.sort()
        for name in sorted(names):
            path = os.path.join(top, name)
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            relative = os.path.relpath(path, folder).replace(os.sep, "\\")
            with open(path, "rb") as f:
                data = f.read()
            records.append({"name": relative, "kind": 0, "attributes": file_attributes(path, name),
                            "time": local_time(os.stat(path).st_mtime), "data": data})
    return records


def cut_plan(stream_length, size):
    """A chunk plan of pieces of `size` bytes (the last takes the rest)."""
    if size <= 0:
        raise ValueError("chunk_size must be positive")
    return [size] * max(0, (stream_length - 1) // size)


def build(desc):
    """The Payload of a description (see the top of this file)."""
    refuse_unknown("description keys", desc, DESCRIPTION_KEYS)
    flags = desc.get("product_flags", 0) | (L_XZ_CHUNKS if "folder" in desc else 0)
    flags2 = desc.get("product_flags2", 0)
    over = desc.get("header", {})
    refuse_unknown("header fields", over, HEADER_FIELDS)
    settings_values = desc.get("settings", {})
    key = raw(over.get("key", desc.get("key", {"hex": "0123456789abcdef"})))
    cipher_key = key if flags2 & F2_BLOWFISH else None

    if "settings_bytes" in desc:
        plain = raw(desc["settings_bytes"])
    else:
        plain = settings_block(settings_values, flags)
    settings_crc = over.get("settings_crc", crc32(plain))
    packed = xz_compress(plain) if desc.get("settings_xz", True) else plain
    # The reader unscrambles with the word the header carries, so an overridden CRC still
    # restores the block and fails only the CRC comparison.
    stored = envelope(cipher_key, packed) if cipher_key else scramble(packed, settings_crc)

    files = (folder_files(desc["folder"]) if "folder" in desc else []) + desc.get("files", [])
    stream = record_stream(files, raw(desc.get("stream_tail")))
    plan = desc.get("chunks")
    if plan is None and "chunk_size" in desc:
        plan = cut_plan(len(stream), desc["chunk_size"])
    data = (chunks(stream, plan, bool(flags & L_XZ_CHUNKS), cipher_key, desc.get("xz_preset", 6))
            if stream else b"")
    data += raw(desc.get("data_tail"))

    file_sizes = over.get("file_sizes", [f.get("header_size", len(raw(f.get("data", "")))) for f in files])
    version = raw(over.get("version", VERSION)) + b"\0"
    written_flags2 = over.get("flags2", flags2)
    head = [u32(over.get("magic", MAGIC)), version, u32(written_flags2),
            u32(over.get("settings_size", len(stored))), u32(settings_crc), u32(over.get("head_crc", 0))]
    key_length = 8 if written_flags2 & F2_BLOWFISH else 0
    length_of_header = 4 + len(version) + 4 * 8 + 4 * len(file_sizes) + key_length
    tail = [u32(over.get("payload_size", length_of_header + len(stored) + len(data))),
            u32(over.get("file_count", len(files))), u32(over.get("data_size", len(data))),
            u32(over.get("data_crc", crc32(data)))]
    tail += [u32(s) for s in file_sizes]
    if key_length:
        tail.append(key)
    header = b"".join(head + tail)
    assert len(header) == length_of_header

    integrity = settings_values.get("integrity_mode", 0) if "settings_bytes" not in desc else 0
    return Payload(header, stored, data, bool(settings_values.get("data_location", 0)),
                   4 + len(version) + HEAD_CRC_OFFSET_AFTER_VERSION,
                   None if "head_crc" in over else integrity, desc.get("pe_checksum", False))


# ---------------------------------------------------------------- PE image

class PeImage:
    """The few PE header fields that attaching reads and rewrites."""

    def __init__(self, image):
        self.image = bytearray(image)
        self.pe = struct.unpack_from("<I", self.image, 0x3C)[0]
        if self.image[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        self.section_count, = struct.unpack_from("<H", self.image, self.pe + 6)
        self.symbol_table, = struct.unpack_from("<I", self.image, self.pe + 12)
        optional_size, = struct.unpack_from("<H", self.image, self.pe + 20)
        self.optional = self.pe + 24
        self.image_base, self.section_alignment, self.file_alignment = struct.unpack_from(
            "<III", self.image, self.optional + 28)
        self.table = self.optional + optional_size

    def sections(self):
        """(name, virtual size, virtual address, raw size, raw pointer, characteristics, entry offset)."""
        for i in range(self.section_count):
            at = self.table + 40 * i
            name = self.image[at:at + 8].rstrip(b"\0").decode("latin-1")
            vsize, va, rsize, rptr = struct.unpack_from("<IIII", self.image, at + 8)
            flags, = struct.unpack_from("<I", self.image, at + 36)
            yield name, vsize, va, rsize, rptr, flags, at

    def section(self, wanted):
        return next(s for s in self.sections() if s[0] == wanted)

    def end_of_image(self):
        align = self.section_alignment
        end = max(va + max(vsize, rsize) for _, vsize, va, rsize, _, _, _ in self.sections())
        return (end + align - 1) // align * align

    def put32(self, offset, value):
        struct.pack_into("<I", self.image, offset, value & 0xFFFFFFFF)


def pe_checksum(image):
    """The PE image checksum: 16-bit one's-complement-style sum of the file with the CheckSum
    field taken as 0, folded to 16 bits, plus the file length."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    field = pe + 88
    data = bytes(image[:field]) + bytes(4) + bytes(image[field + 4:])
    if len(data) % 2:
        data += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(image)


def head_crc(image):
    """The CRC-32 of the file head from the byte after the CheckSum field to the payload."""
    pe = PeImage(image)
    return crc32(bytes(pe.image[pe.pe + 92:pe.section(".setup")[4]]))


SETUP_FLAGS = "contents,alloc,load,readonly,data"


def attach(exe_in, payload, exe_out, scratch, objcopy="i686-w64-mingw32-objcopy"):
    """Writes exe_out: exe_in with the payload as its ".setup" section. `scratch` is a file name
    for the section bytes handed to objcopy."""
    with open(exe_in, "rb") as f:
        program = PeImage(f.read())
    vma = program.image_base + program.end_of_image()
    with open(scratch, "wb") as f:
        f.write(payload.section)
    subprocess.run([objcopy, "--add-section", ".setup=" + scratch, "--set-section-flags",
                    ".setup=" + SETUP_FLAGS, "--change-section-vma", ".setup=0x%x" % vma,
                    exe_in, exe_out], check=True)
    with open(exe_out, "rb") as f:
        image = f.read()
    image = _data_to_end_of_file(image, payload) if payload.data_in_file else _section_at_page(image)
    if payload.integrity_mode == 1:
        image = _patch_section(image, payload.with_head_crc(head_crc(image)).header)
    if payload.pe_checksum:
        image = bytearray(image)
        struct.pack_into("<I", image, PeImage(image).optional + 64, pe_checksum(image))
    with open(exe_out, "wb") as f:
        f.write(bytes(image))


def _patch_section(image, header):
    pe = PeImage(image)
    start = pe.section(".setup")[4]
    pe.image[start:start + len(header)] = header
    return bytes(pe.image)


# Wine maps a section from the file (pages shared with the file cache) only when its raw
# data starts at a page boundary; elsewhere it reads the section into private memory.
PAGE = 4096


def _page_up(offset):
    return (offset + PAGE - 1) // PAGE * PAGE


def _section_at_page(image):
    """objcopy puts the ".setup" raw data at the file alignment, behind every other section's;
    it moves up to the next page, zeros before it, the COFF tables behind it moving along."""
    pe = PeImage(image)
    _, _, _, _, rptr, _, entry = pe.section(".setup")
    if any(other[4] > rptr for other in pe.sections() if other[0] != ".setup"):
        raise ValueError("the .setup raw data is not the last section's")
    shift = _page_up(rptr) - rptr
    if shift == 0:
        return image
    if pe.symbol_table >= rptr:
        pe.put32(pe.pe + 12, pe.symbol_table + shift)
    pe.put32(entry + 20, rptr + shift)
    return bytes(pe.image[:rptr]) + bytes(shift) + bytes(pe.image[rptr:])


def _data_to_end_of_file(image, payload):
    """objcopy writes the COFF symbol and string tables behind the last section's raw data.
    Data that must run to the end of the file needs them moved in front of the section: the
    file becomes head, tables, ".setup" raw data (exactly header and settings), data area."""
    pe = PeImage(image)
    name, _, _, rsize, rptr, _, entry = pe.section(".setup")
    tables = bytes(pe.image[rptr + rsize:])
    if pe.symbol_table:
        pe.put32(pe.pe + 12, pe.symbol_table - (rptr + rsize) + rptr)
    new_ptr = _page_up(rptr + len(tables))
    section = payload.section
    pe.put32(entry + 16, len(section))
    pe.put32(entry + 20, new_ptr)
    head = bytes(pe.image[:rptr]) + tables
    return head + bytes(new_ptr - len(head)) + section + payload.trailing


# ---------------------------------------------------------------- crafted corrupt payloads

WRONG_CRC = 0x12345678
ONE_FILE = {"files": [{"name": "a.txt", "data": "hello"}]}

# Descriptions that break one check each, everything before it intact: fatal code -> changes
# to a one-file payload. 40 needs attach(); the version text is broken by {"header": {"version": ...}}.
CORRUPT = {
    19: {"settings": {"page_wait": 10000}},
    20: {"header": {"magic": 0}},
    22: {"header": {"settings_size": 0}},
    24: {"settings": {"licence_texts_count": 21}},
    25: {"header": {"settings_crc": WRONG_CRC}},
    26: {"settings": {"readme_texts_count": 21}},
    27: {"header": {"file_count": 0x80000000}},
    28: {"files": [{"name": "a.txt", "data": "hello", "header_size": 0x40000001}]},
    29: {"header": {"data_size": 0xFFFFFFFF}},
    30: {"settings": {"languages": []}},
    31: {"settings": {"text_count": 0}},
    32: {"settings": {"end_mark": 0}},
    36: {"settings": {"file_associations_count": 1001}},
    37: {"settings": {"uninstall_values_count": 1001}},
    38: {"settings": {"file_deletions": [{"pattern": "x%d" % i} for i in range(1002)]}},
    39: {"settings": {"bitmap_size": 101}},
    40: {"settings": {"integrity_mode": 1}, "header": {"head_crc": WRONG_CRC}},
    41: {"settings": {"autoclose": [{"window_class": "c%d" % i} for i in range(1001)]}},
    45: {"header": {"payload_size": 0x80000000}},
    46: {"header": {"data_size": 0}},
    47: {"settings_xz": False},
    48: {"settings": {"shortcuts_count": 1001}},
    55: {"header": {"data_crc": WRONG_CRC}},
    60: {"product_flags": L_XZ_CHUNKS, "chunks": [{"xz": False}]},
    61: {"chunks": [{"size": 0}]},
    62: {"chunks": [{"crc": WRONG_CRC}]},
    63: {"chunks": [{"size_plus": 1}]},
    70: {"files": [{"name": "", "data": "hello"}]},
    80: {"data_tail": bytes(8)},
    83: {"stream_tail": bytes(1)},
    100: {"files": [{"name": "a.txt", "data": "hello", "crc": WRONG_CRC}]},
    110: {"files": [{"name": "a.txt", "data": "hello", "kind": 2}]},
}


def corrupt(code):
    """The description of a payload that ends the run with the given fatal code."""
    return dict(ONE_FILE, **CORRUPT[code])
