#!/usr/bin/python3
"""make_installers.py INSTALLER.exe PROBE.exe OBJCOPY OUTDIR [SET]: attaches the payloads of the
end-to-end runs to the built installer and to the payload phase probe (for the sets "silent" and
"guarded": to the installer build that records its restart in place of the probe; debug sections dropped
first, the programs are the same) and writes
OUTDIR/attached_installers.bin (the programs one after another) and attached_installers.h
(where each lies). SET "payload" (the default) holds the payload reader's runs, "checks" those
of the start-up checks, some of them signed with a key and certificate made for the run,
"silent" complete silent installations, "guarded" the silent installations of the tests of
what a run loads, starts and reads (the second program is again the recording build), "registration"
the silent installations of COM servers and type libraries, "shortcuts" those of shortcuts and pins,
"completion" those of the run's ends (restore point, the uninstaller's icon), "pair" the uninstall
pair's product and the uninstaller's AutoClose run, "boxes" automatic runs that show boxes,
"progress" the automatic runs that show the progress page (on the recording build, which holds
them for the test), "background" automatic runs of the recording build that show the background
window, "wizard" interactive runs of the recording build driven through their pages. Further arguments
NAME=PATH name the built files that a set's records carry (FIXTURE_FILES)."""

import datetime
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import payload  # noqa: E402

NO_BACKGROUND_WINDOW = 0x20000000


TWO_FILES = {"files": [{"name": "a.txt", "data": "hello"}, {"name": "b.txt", "data": "x" * 100}]}
# In the order of the test's table (tests/installer/payload_run_test.cpp).
ESCAPING_NAMES = ("..\\a", "C:\\a", "\\\\a", "a:b", "s\\..\\..\\a")
INTEGRITY = dict(payload.ONE_FILE, settings={"integrity_mode": 1}, pe_checksum=True)


def described():
    """(program, name, description, whether a byte of the file head is changed after attaching)."""
    rows = [("installer", "WellFormed", payload.ONE_FILE, False),
            ("installer", "WithoutBackgroundWindow", dict(payload.ONE_FILE, product_flags=NO_BACKGROUND_WINDOW), False),
            ("installer", "VersionMismatch", dict(payload.ONE_FILE, header={"version": "42.0"}), False)]
    for code in (20, 22, 25, 32, 47):
        rows.append(("installer", "Fatal%d" % code, payload.corrupt(code), False))
    rows += [("probe", "ProbeWellFormed", dict(TWO_FILES, chunks=[2, 3, 30]), False),
             ("probe", "ProbeDataInFile", dict(payload.ONE_FILE, settings={"data_location": 1}, chunks=[4]), False),
             ("probe", "ProbeUninstallerImage", dict(payload.ONE_FILE, product_flags2=0x20), False),
             ("probe", "ProbeIntegrity", INTEGRITY, False),
             ("probe", "ProbeIntegrityHeadChanged", INTEGRITY, True)]
    for code in (46, 55, 61, 62, 63, 100, 110):
        rows.append(("probe", "ProbeFatal%d" % code, payload.corrupt(code), False))
    # The file loop: a chunk that does not decompress behind the first two files, and names
    # that would leave the install folder, each behind a file that is installed first.
    three = [{"name": name, "data": name * 3} for name in ("one.txt", "two.txt", "three.txt")]
    behind_two = len(payload.record_stream(three[:2]))
    rows.append(("probe", "ProbeChunkFault",
                 dict(files=three, product_flags=payload.L_XZ_CHUNKS, chunks=[behind_two, {"xz": False}]), False))
    for i, name in enumerate(ESCAPING_NAMES):
        rows.append(("probe", "ProbeName%d" % i,
                     {"files": [{"name": "ok.txt", "data": "ok"}, {"name": name, "data": "escaped"}]}, False))
    # A file written in pieces as its chunks arrive: its record's CRC wrong, or a chunk in the
    # middle of it that fails its check.
    rows.append(("probe", "ProbePiecesFatal100", pieces_product([dict(piece_file(1), crc=payload.WRONG_CRC)]), False))
    rows.append(("probe", "ProbePiecesChunkFault",
                 dict(pieces_product([piece_file(1)]), chunks=[PIECE_CHUNK] * 5 + [{"take": PIECE_CHUNK, "crc": payload.WRONG_CRC}]),
                 False))
    return rows


# Larger than the file loop holds whole (1 MiB), over chunks far smaller than it.
PIECE_FILE_BYTES = 3 * 1024 * 1024
PIECE_CHUNK = 256 * 1024


def piece_file_bytes(version):
    """Runs of 32 KiB: noise that does not compress, then the version's byte (as
    tests/installer/silent_install_test.cpp computes them)."""
    return bytes(((i * 2654435761) >> 13) & 0xFF if (i >> 15) % 2 == 0 else version for i in range(PIECE_FILE_BYTES))


def piece_file(version):
    return {"name": "big.bin", "data": piece_file_bytes(version), "attributes": 0x20,
            "time": {"year": 2025, "month": 6, "day": 15, "hour": 10, "minute": 20, "second": 30}}


def pieces_product(files, flags=payload.L_XZ_CHUNKS, **extra):
    return dict({"product_flags": flags, "files": files, "chunk_size": PIECE_CHUNK}, **extra)


H_ERROR_BOXES = 0x8 << 32
L_SINGLE_INSTANCE = 0x100
TEXT_COUNT = 115
CHECK_TEXTS = {12: "Install %s first.", 61: "Not on %s.", 81: "Needs %d-bit Windows.", 91: "Already running.",
               112: "Needs version %s of %s."}
LACKS_FOLDER = "C:\\vq-checks-lacks"


def checked(flags=0, flags2=0, **settings):
    """A one-file payload for automatic runs that show their refusals, with the checks' texts."""
    texts = [CHECK_TEXTS.get(i, "") for i in range(TEXT_COUNT)]
    values = dict({"texts": texts, "default_install_folder": LACKS_FOLDER}, **settings)
    return dict(payload.ONE_FILE, product_flags=NO_BACKGROUND_WINDOW | H_ERROR_BOXES | flags,
                product_flags2=flags2, settings=values)


def described_checks():
    """(name, description, what happens to the attached file: None, "sign" or "sign-and-change")."""
    mode2 = checked(integrity_mode=2)
    return [("Checked", checked(), None),
            ("SignatureUnsigned", mode2, None),
            ("SignatureSelfSigned", mode2, "sign"),
            ("SignatureChanged", mode2, "sign-and-change"),
            ("Bitness64Only", checked(bitness=1), None),
            ("Bitness32Only", checked(bitness=2), None),
            ("NotUnderWine", checked(os_exclusion_mask=0x40000), None),
            ("Master", checked(payload.L_MASTER, master_key="VqChecksMaster", master_name="Checks Master",
                               master_min_version="2.0"), None),
            ("SingleInstance", checked(L_SINGLE_INSTANCE), None),
            ("LacksPassword", checked(installation_password="secret"), None),
            ("LacksProgressDialog", checked(0x80000 << 32), None),
            ("FaultFirewallLine", checked(firewall_entries="app.exe;Name;1\r\n"), None),
            ("FaultUninstallValueType", checked(uninstall_values=[{"name": "Kind", "type": 3, "value": "x"}]), None),
            ("FaultProductRegistry", checked(product_registry="\\"), None),
            ("UninstallSubdirOutside", checked(uninstall_subdir="..\\x"), None),
            ("UninstallerNameOutside", checked(uninstaller_file_name="a\\..\\u.exe"), None)] + described_names()


def described_names():
    """Names that Windows would place elsewhere than they say, or that open a device: each in
    the order of tests/installer/startup_run_test.cpp, refused before anything is written."""
    return [("NameSubdirDots", checked(uninstall_subdir="..."), None),
            ("NameUninstallerDevice", checked(payload.L_UNINSTALL, uninstaller_file_name="nul.txt"), None),
            ("NameUninstallerEmpty", checked(payload.L_UNINSTALL), None),
            ("NameStartMenuDot", checked(start_menu_folder="a."), None),
            ("NameSharedClimbs", checked(payload.L_UNINSTALL, uninstaller_file_name="uninstall.exe",
                                         shared_folder_name="..\\..\\..\\users\\Public"), None),
            ("NameRecordCom1", dict(checked(), files=[{"name": "COM1", "data": "to the port"}]), None),
            ("NameRecordNul", dict(checked(), files=[{"name": "nul.txt", "data": "to nowhere"}]), None)]


class Signer:
    """A key and a self-signed code-signing certificate made for this build, and osslsigncode."""

    def __init__(self, folder):
        from cryptography import x509
        from cryptography.hazmat.primitives import hashes, serialization
        from cryptography.hazmat.primitives.asymmetric import rsa
        from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
        key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Vexamo Test Signer")])
        now = datetime.datetime.now(datetime.timezone.utc)
        cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
                .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=1))
                .not_valid_after(now + datetime.timedelta(days=30))
                .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.CODE_SIGNING]), critical=False)
                .sign(key, hashes.SHA256()))
        self.key = os.path.join(folder, "signer.key")
        self.cert = os.path.join(folder, "signer.pem")
        with open(self.key, "wb") as f:
            f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                      serialization.NoEncryption()))
        with open(self.cert, "wb") as f:
            f.write(cert.public_bytes(serialization.Encoding.PEM))

    def sign(self, path):
        signed = path + ".signed"
        subprocess.run(["osslsigncode", "sign", "-certs", self.cert, "-key", self.key, "-h", "sha256",
                        "-in", path, "-out", signed], check=True, stdout=subprocess.DEVNULL)
        os.replace(signed, path)

    def remove(self):
        os.remove(self.key)
        os.remove(self.cert)


def change_setup_byte(path):
    """The last byte of the ".setup" raw data changed: covered by the signature, read by no check
    before it."""
    with open(path, "rb") as f:
        image = bytearray(f.read())
    _, _, _, rsize, rptr, _, _ = payload.PeImage(image).section(".setup")
    image[rptr + rsize - 1] ^= 0x5A
    with open(path, "wb") as f:
        f.write(bytes(image))


def change_head_byte(path):
    """One byte of the covered head, the last before the section's raw data, changed."""
    with open(path, "rb") as f:
        image = bytearray(f.read())
    at = payload.PeImage(image).section(".setup")[4] - 1
    image[at] ^= 0x5A
    with open(path, "wb") as f:
        f.write(bytes(image))


L_LOG_ALWAYS = 0x40
L_REPLACE_IN_USE = 0x800
L_LOG_EVERY_FILE = 0x100000
SILENT_SETTINGS = {"product_name": "Vexamo E2E", "version": "2.5", "publisher": "Vexamo Publisher",
                   "uninstall_subdir": "Uninstall",
                   "uninstaller_file_name": "uninstall.exe",
                   "texts": {31: "Not installed:", 43: "Installation complete."}}
# The files of the silent installation, in the order of tests/installer/silent_install_test.cpp.
SILENT_FILES = [
    {"name": "a.txt", "data": "alpha\r\n", "attributes": 0x21,
     "time": {"year": 2024, "month": 1, "day": 15, "hour": 10, "minute": 20, "second": 30}},
    {"name": "sub\\b.bin", "data": bytes(range(256)) * 8, "attributes": 0x20,
     "time": {"year": 2025, "month": 7, "day": 1, "hour": 12, "minute": 0, "second": 0}},
    {"name": "hidden.txt", "data": "h", "attributes": 0x22,
     "time": {"year": 2025, "month": 3, "day": 30, "hour": 1, "minute": 30, "second": 0}},
    {"name": "empty.txt", "data": "", "time": None},
]


def silent_settings(key):
    """The product of the silent runs under an Uninstall key of its own: cases run side by side."""
    return dict(SILENT_SETTINGS, uninstall_key_name="Vexamo E2E " + key)


# Bytes that do not compress, so that the data area is as large as they are.
IMAGE_DATA_NOISE = bytes((i * 2654435761 >> 13) & 0xFF for i in range(300000))


def described_silent():
    """(program, name, description): complete silent installations; "recording" is the build
    that records its restart instead of making it."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | L_LOG_EVERY_FILE | payload.L_XZ_CHUNKS
    two = [{"name": "free.txt", "data": "free"}, {"name": "held.txt", "data": "new bytes"}]
    return [("installer", "SilentInstall",
             {"product_flags": flags, "settings": silent_settings("Fresh"), "files": SILENT_FILES, "chunk_size": 700}),
            ("recording", "SilentReboot",
             {"product_flags": flags | L_REPLACE_IN_USE, "settings": silent_settings("Reboot"), "files": two}),
            ("installer", "SilentHeldFile", {"product_flags": flags, "settings": silent_settings("Held"), "files": two}),
            ("installer", "SilentLaunch", {"product_flags": flags, "settings": silent_settings("Launch"), "files": two}),
            ("installer", "SilentImage",
             {"product_flags": flags, "product_flags2": 0x20, "settings": silent_settings("Image"), "files": two}),
            ("installer", "SilentImageDataInFile",
             {"product_flags": flags & ~payload.L_XZ_CHUNKS, "product_flags2": 0x20,
              "settings": dict(silent_settings("ImageData"), data_location=1),
              "files": [{"name": "noise.bin", "data": IMAGE_DATA_NOISE}]})
            ] + described_write_path(flags)


L_READ_BACK = 0x40000


def described_write_path(flags):
    """The runs over a file that is already there: stopped half-way through it, its copy read
    back wrong, and a fatal record met in the file loop behind a written file (an applet
    without a name)."""
    over = [{"name": "kept.txt", "data": "new bytes " * 50}]
    lacking = [{"name": "first.txt", "data": "first"}, {"name": "applet.cpl", "data": "l", "kind": 12, "version": " ",
                                                        "start_in": "{D3A8E5F1-6B29-4C70-9E14-7F2B0A6C8D35}"}]
    return [("recording", "SilentStopped", {"product_flags": flags, "settings": silent_settings("Stopped"), "files": over}),
            ("recording", "SilentReadBack",
             {"product_flags": flags | L_READ_BACK, "settings": silent_settings("ReadBack"), "files": over}),
            ("installer", "SilentLacking", {"product_flags": flags, "settings": silent_settings("Lacking"), "files": lacking})
            ] + [("installer", "SilentFull%d" % version, full_volume_version(version)) for version in (1, 2)
                 ] + described_pieces(flags)


def described_pieces(flags):
    """A file written in pieces beside a small one, read back: installed, installed again over
    the first version, stopped half-way through, and read back wrong."""
    def product(word, version, extra=0):
        files = [piece_file(version), {"name": "small.txt", "data": "small %d" % version}]
        return pieces_product(files, flags | L_READ_BACK | extra, settings=silent_settings(word))
    return [("installer", "SilentPieces1", product("Pieces", 1)),
            ("installer", "SilentPieces2", product("Pieces", 2)),
            ("recording", "SilentPiecesStopped", product("PiecesStopped", 2)),
            ("recording", "SilentPiecesReadBack", product("PiecesReadBack", 2))]


def full_volume_version(version):
    """Two versions of a product with one file of 2.5 MiB, the second to be installed over the
    first on the prefix's volume of 4 MiB, where the two do not fit side by side. No
    uninstaller, so that the file and Install.log are all that the runs put there."""
    big = {"name": "big.bin", "data": ("version %d " % version) * (5 * 1024 * 1024 // 20)}
    return {"product_flags": L_LOG_ALWAYS | L_LOG_EVERY_FILE | payload.L_XZ_CHUNKS,
            "settings": dict(SILENT_SETTINGS, version="%d.0" % version), "files": [big]}


def described_guarded():
    """(program, name, description, signing): silent installations around which a test plants
    libraries and programs or swaps the installer's file; the signed one checks its signature
    (integrity mode 2), which loads the crypto libraries, and adds a firewall exception, which
    loads oleaut32."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    files = [{"name": "a.txt", "data": "alpha"}]

    def product(key, **more):
        return {"product_flags": flags, "files": files,
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Guarded " + key, **more)}
    # The signed one also opens a firewall port (option "1": nothing recorded), which binds
    # oleaut32 at run time.
    return [("installer", "GuardedSigned", product("Signed", integrity_mode=2, firewall_entries="8087;;1;1\r\n"),
             "sign"),
            ("installer", "GuardedLaunch", product("Launch"), None),
            ("recording", "GuardedHold", product("Hold"), None)]


# The built files named on the command line, by name.
FIXTURE_FILES = {}


def fixture_bytes(name):
    with open(FIXTURE_FILES[name], "rb") as f:
        return f.read()


def described_registration():
    """(name, description): one registration each, in a folder of its own under the install
    folder, with the uninstall record that a crashed registration must still leave."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS

    def product(key, record):
        files = [{"name": "a.txt", "data": "alpha"}, dict(record, destination="bin\\")]
        return {"product_flags": flags, "files": files,
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Registration " + key)}
    return [("RegComServer", product("Com", {"name": "vqcom.dll", "kind": 7, "data": fixture_bytes("com_server")})),
            ("RegNoExport", product("Plain", {"name": "plain.dll", "kind": 7, "data": fixture_bytes("plain_library")})),
            ("RegTypeLibrary", product("Types", {"name": "types.tlb", "kind": 8, "data": fixture_bytes("type_library")})),
            ("RegBrokenTypeLibrary", product("Broken", {"name": "broken.tlb", "kind": 8, "data": "not a type library"}))
            ] + described_file_registrations()


APPLET_CLSID = "{D3A8E5F1-6B29-4C70-9E14-7F2B0A6C8D35}"
VERSION_NAMES = (("v4.dll", "2.0.1.4"), ("v5.dll", "2.0.1.5"), ("v10.dll", "2.0.1.10"), ("blank.dll", ""),
                 ("plain.dll", "2.0.1.4"))


def described_file_registrations():
    """(name, description): the registrations the file loop makes (fonts, drivers, MSI packages,
    control-panel applets) and the versioned kind over files the test places first."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS

    def product(key, *records):
        return {"product_flags": flags, "files": [{"name": "a.txt", "data": "alpha"}] + list(records),
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Registration " + key)}

    def msi(name, **more):
        return dict({"name": name, "kind": 11, "destination": "bin\\", "data": fixture_bytes("msi")}, **more)

    def applet(**more):
        return dict({"name": "vqapplet.cpl", "kind": 12, "destination": "bin\\", "version": "Vexamo Applet",
                     "start_in": APPLET_CLSID, "arguments": "/page:2", "data": fixture_bytes("applet")}, **more)
    inf = {"name": "vqdrv.inf", "kind": 10, "destination": "bin\\", "data": fixture_bytes("inf")}
    font = {"name": "DejaVuSans.ttf", "kind": 4, "version": "Vexamo Sans (TrueType)", "destination": "vqsans.ttf",
            "data": fixture_bytes("font")}
    versions = [{"name": name, "kind": 9, "version": version, "data": "new " + name} for name, version in VERSION_NAMES]
    return [("RegFont", product("Font", font)),
            ("RegInf", product("Inf", inf)),
            ("RegInfBroken", product("Inf", dict(inf, data="not an INF file"))),
            ("RegMsiListed", product("Msi", msi("vqfixture.msi", flags=0x80, msi_option=5))),
            ("RegMsiUnlisted", product("Msi", msi("vqfixture.msi"))),
            ("RegMsiBroken", product("Msi", msi("broken.msi", flags=0x80, data="not a package"))),
            ("RegOverridden", product("Overridden", inf, msi("vqfixture.msi", flags=0x80))),
            ("RegApplet", product("Applet", applet())),
            ("RegAppletNoName", product("Applet", applet(version=" "))),
            ("RegAppletNoClsid", product("Applet", applet(start_in=""))),
            ("RegAppletPathClsid", product("Applet", applet(start_in="a\\b"))),
            ("RegVersions", product("Versions", *versions)),
            ("RegAppletHeld", dict(product("Applet", applet()), product_flags=flags | L_REPLACE_IN_USE))]


# The registration runs that end in a reboot, on the build that records its restart.
RECORDING_REGISTRATIONS = ("RegAppletHeld",)


H_UNINSTALLER_DESKTOP = 0x2 << 32
H_UNINSTALLER_IN_DATA = 0x40 << 32
H_INSTALL_LOG_SHORTCUT = 0x8000000 << 32
L_UNINSTALLER_START_MENU = 0x2
F_UNINSTALLER_IN_INSTALL_FOLDER = 0x200000
F_NO_SHORTCUTS_WHEN_REMOVABLE = 0x800
# From a removable drive: no product key, [Registry2] or .reg import (F 0x8000), no
# associations (F 0x20000), no firewall exceptions (F 0x80000).
F_SKIPS_WHEN_REMOVABLE = 0x8000 | 0x20000 | 0x80000
ICON_BYTES = {"hex": "0000010000000000"}
SHORTCUT_TEXTS = {31: "Not installed:", 33: "Uninstall <product>", 38: "Shortcut to %s", 43: "Installation complete.",
                  86: "Installation log of <product>"}


def shortcut_product(word, flags, flags2=0, texts=None, files=None, **settings):
    """A product of the shortcut runs: its own name (so its desktop and Start-menu entries are
    its own while the cases run side by side), Uninstall key and Start-menu folder."""
    name = "Vexamo SC " + word
    values = dict(SILENT_SETTINGS, product_name=name, uninstall_key_name=name, start_menu_folder=name,
                  texts={**SHORTCUT_TEXTS, **(texts or {})}, **settings)
    return {"product_flags": flags | L_LOG_ALWAYS | L_LOG_EVERY_FILE | payload.L_XZ_CHUNKS,
            "product_flags2": flags2, "settings": values,
            "files": files or [{"name": "x.exe", "data": "MZ x"}]}


def described_shortcuts():
    """(name, description): the shortcut runs, in the order of tests/installer/shortcuts_run_test.cpp."""
    uninstaller = (payload.L_UNINSTALL | L_UNINSTALLER_START_MENU | H_UNINSTALLER_DESKTOP | H_UNINSTALLER_IN_DATA
                   | H_INSTALL_LOG_SHORTCUT)
    places_files = [{"name": "x.exe", "data": "MZ x"}, {"name": "tool.exe", "data": "MZ tool"},
                    {"name": "app.exe", "data": "MZ app", "flags": 3, "version": "App Link", "arguments": "-a 1",
                     "icon": "app.ico"},
                    {"name": "starter.exe", "kind": 5, "data": "MZ starter", "version": "Starter", "start_in": "C:\\windows"},
                    {"name": "quiet.exe", "data": "MZ quiet", "flags": 0x21, "version": "Quiet Link"}]
    places = [
        {"target": "ignored.exe", "name": "Split", "arguments": '~"%InstallDir%\\x.exe" /s', "start_menu": 1,
         "show_mode": 1},
        {"target": "x.exe", "name": "NoStartIn", "start_in": "C:\\vq-no-such-folder", "other_folder": "%InstallDir%\\links",
         "show_mode": 2, "icon": "x.ico"},
        {"target": "%InstallDir%\\tool.exe", "name": "Tools\\Tool", "start_menu": 1, "start_in": "%InstallDir%"},
        {"target": "x.exe", "name": "  ", "other_folder": "%InstallDir%\\links"},
        {"target": "x.exe", "name": "Vexamo SC Places Startup", "startup": 1}]
    failing = [{"target": "x.exe", "name": "Bad|Name", "start_menu": 1},
               {"target": "x.exe", "name": "Good", "start_menu": 1}]
    common = [{"target": "x.exe", "name": "Common Link", "desktop": 1, "start_menu": 1, "startup": 1}]
    return [("ShortcutsPlaces", shortcut_product("Places", uninstaller, F_UNINSTALLER_IN_INSTALL_FOLDER,
                                                 files=places_files, shortcuts=places, uninstaller_icon=ICON_BYTES)),
            ("ShortcutsCommonFolder", shortcut_product("Common", payload.L_UNINSTALL, shortcut_mode=1,
                                                       desktop_folder="Vexamo SC Common Folder",
                                                       desktop_folder_icon=ICON_BYTES, shortcuts=common)),
            ("ShortcutsFailing", shortcut_product("Failing", payload.L_UNINSTALL | L_UNINSTALLER_START_MENU,
                                                  texts={33: "Remove|<product>"}, shortcuts=failing)),
            ("ShortcutsLogOnly", shortcut_product("LogOnly", H_INSTALL_LOG_SHORTCUT)),
            ("ShortcutsPin", shortcut_product("Pin", payload.L_UNINSTALL,
                                              taskbar_pin_target='"%InstallDir%\\x.exe" /p',
                                              taskbar_pin_name="<product> Pinned")),
            ("ShortcutsPinWin10", shortcut_product("Pin10", payload.L_UNINSTALL,
                                                   taskbar_pin_target='"%InstallDir%\\x.exe" /p')),
            ("ShortcutsFloppy", shortcut_product("Floppy", payload.L_UNINSTALL | L_UNINSTALLER_START_MENU,
                                                 F_NO_SHORTCUTS_WHEN_REMOVABLE | F_SKIPS_WHEN_REMOVABLE,
                                                 product_registry="Vexamo SC Floppy",
                                                 file_associations=[{"mode": 1, "extension": ".vqfloppy",
                                                                     "progid": "Vexamo.Floppy", "verbs": "open",
                                                                     "command": '"%InstallDir%\\x.exe" "%1"'}],
                                                 firewall_entries="8087;Floppy;1;0\r\n",
                                                 root_shortcut_target='"%InstallDir%\\x.exe" /portable',
                                                 root_shortcut_name="<product> Root",
                                                 taskbar_pin_target='"%InstallDir%\\x.exe"',
                                                 shortcuts=[{"target": "x.exe", "name": "Not There", "desktop": 1}]))]


def described_completion():
    """(name, description): the ends of a silent installation: a restore point (F 0x2), which
    Wine's System Restore refuses; an uninstaller without its payload (F 0x20) given the
    settings' icon, or none when the icon's reserved word is damaged; a 64-bit product, whose
    run switches the file-system redirection off until its end."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    icon = fixture_bytes("icon")

    def product(key, flags2, **more):
        return {"product_flags": flags, "product_flags2": flags2, "files": [{"name": "a.txt", "data": "alpha"}],
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Completion " + key, **more)}
    return [("CompletionRestorePoint", product("RestorePoint", 0x2)),
            ("CompletionIcon", product("Icon", 0x20, uninstaller_icon=icon)),
            ("CompletionDamagedIcon", product("DamagedIcon", 0x20, uninstaller_icon=b"\x01\x00" + icon[2:])),
            ("CompletionBitness64", product("Bitness64", 0, bitness=1))]


BATCH_TARGET_TITLE = "Vexamo Batch Run Target"


def described_batches():
    """(name, description): silent installations with batches, conditional deletions and
    AutoClose records (tests/installer/batch_run_test.cpp)."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    files = [{"name": "a.txt", "data": "alpha"}, {"name": "keep.log", "data": "kept"}]

    def product(key, flags2=0, **more):
        return {"product_flags": flags, "product_flags2": flags2, "files": files,
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Batches " + key, **more)}
    pre_and_post_titled = 0x40 | 0x80
    every = product("Every", pre_and_post_titled, product_name="Vexamo 100% & Co", version="3.0 & <b>",
                    pre_install_batch='set > "%InstallDir%\\pre-env.txt"\r\necho old>"%InstallDir%\\old.log"\r\n'
                                      'echo pre-out',
                    post_install_batch="echo post-out\r\necho second line",
                    exit_batch='echo exit>"%InstallDir%\\exit.txt"',
                    file_deletions=[{"pattern": "%InstallDir%\\*.log", "condition": 6, "value": "10", "flags": 4},
                                    {"pattern": "*.log", "condition": 0, "flags": 8}],
                    autoclose=[{"window_class": "VqAutoCloseTarget", "title": BATCH_TARGET_TITLE, "action": 0,
                                "phase": 1},
                               {"window_class": "VqUninstallOnly", "action": 3, "phase": 2},
                               {"window_class": "VqAskAfterQuestion", "action": 2, "phase": 4},
                               {"window_class": "VqInstallOnly", "action": 0, "phase": 1}])
    bad_date = product("BadDate", file_deletions=[{"pattern": "*.log", "condition": 2, "value": "31/31/2024",
                                                   "flags": 8}])
    return [("BatchEvery", every), ("BatchAdditions", product("Additions", 0x40)),
            ("BatchNoInterpreter", product("NoInterpreter", 0x40)), ("BatchBadDate", bad_date)]


BOXES_TARGET_CLASS = "VqBoxesTarget"
BOXES_TARGET_TITLE = "Vexamo Boxes Target"
H_OLD_VERSION_QUESTION = 0x1000 << 32
H_ASK_AUTOMATIC_REBOOT = 0x200 << 32
L_REBOOT_NEEDED = 0x4000


def described_boxes():
    """(name, description): automatic runs that show boxes (tests/installer/boxes_run_test.cpp).
    Every message is "M<id>", the formats with their placeholders."""
    texts = {i: "M%d" % i for i in range(TEXT_COUNT)}
    texts.update({13: "M13 %d", 99: "M99 %s"})

    def product(key, flags=0, **more):
        settings = dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Boxes " + key, texts=texts, **more)
        return {"product_flags": NO_BACKGROUND_WINDOW | payload.L_XZ_CHUNKS | flags,
                "files": [{"name": "a.txt", "data": "alpha"}], "settings": settings}
    ask = [{"window_class": BOXES_TARGET_CLASS, "title": BOXES_TARGET_TITLE, "application": "Boxes Target App",
            "action": 2, "phase": 1}]
    return [("BoxesRefusal", product("Refusal", H_ERROR_BOXES)),
            ("BoxesChunkFault", dict(product("ChunkFault"), chunks=[{"crc": payload.WRONG_CRC}])),
            ("BoxesOldVersion", product("OldVersion", payload.L_UNINSTALL | H_OLD_VERSION_QUESTION, version="3.0")),
            ("BoxesReboot", product("Reboot", L_REBOOT_NEEDED | H_ASK_AUTOMATIC_REBOOT)),
            ("BoxesAskToClose", product("AskToClose", autoclose=ask))]


ENTRIES_KEY = "\\HKCU\\Software\\VexamoEntriesE2E"
# The [Registry2] table of the entries run, in the order of tests/installer/registry_run_test.cpp.
ENTRIES_RECORDS = [ENTRIES_KEY + "\\Made",
                   ENTRIES_KEY + "\\Vals,Sz,1,%InstallDir%\\x,1",
                   ENTRIES_KEY + "\\Vals,Ex,2,%InstallDir%\\y,3",
                   ENTRIES_KEY + "\\Vals,Bin,3,0a 0B ff,3",
                   ENTRIES_KEY + "\\Vals,Dw,4,305419896,3",
                   ENTRIES_KEY + "\\Vals,Qw,11,4294967297,3",
                   ENTRIES_KEY + "\\Vals,Odd,5,ignored,3",
                   ENTRIES_KEY + "\\Vals,Gone2,1,new,2",
                   ENTRIES_KEY + "\\Vals,Del4,1,new,4",
                   ENTRIES_KEY + "\\Vals,Del5,1,new,5",
                   ENTRIES_KEY + "\\Vals,Keep6,1,new,6",
                   ENTRIES_KEY + "\\Vals,New6,1,new,6",
                   ENTRIES_KEY + "\\Vals,Seven,1,new,7",
                   "\\HKAU\\Software\\VexamoEntriesE2E\\All",
                   "\\HKAU\\Software\\VexamoEntriesE2E\\All,Au,1,every,3",
                   ENTRIES_KEY + "\\Vals,Three,1",
                   ENTRIES_KEY + "\\Vals"]
ENTRIES_REG_FILE = ("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\VexamoEntriesE2E\\Imported]\r\n"
                    "\"FromReg\"=\"yes\"\r\n")
ENTRIES_COMMAND = "\"%InstallDir%\\vqentries.exe\" \"%1\""
ENTRIES_ASSOCIATIONS = [
    {"mode": 1, "extension": "vqea", "progid": "Vexamo.Entries.A", "description": "Entries A", "verbs": "open",
     "verb_label": "&Open", "command": ENTRIES_COMMAND, "icon": "vqentries.exe,0"},
    {"mode": 0, "extension": ".vqeb", "progid": "", "verbs": "open", "command": ENTRIES_COMMAND},
    {"mode": 0, "extension": ".vqec", "progid": "!Vexamo.Entries.C", "verbs": "open", "command": ENTRIES_COMMAND},
    {"mode": 2, "extension": ".vqed", "progid": "Vexamo.Entries.D", "verbs": "edit", "command": ENTRIES_COMMAND},
    {"mode": 1, "extension": ".vqee", "progid": "Vexamo.Entries.E", "verbs": "open", "command": ENTRIES_COMMAND},
    {"mode": 1, "extension": ".vqef", "progid": "Vexamo.Entries.F", "verbs": "open", "command": ENTRIES_COMMAND}]
ENTRIES_FIREWALL = ("%InstallDir%\\vqentries.exe;Entries App;0;0\r\n8085;;3;\r\n8086;Once;1;1\r\n"
                    "missing.exe;;0;\r\n")
L_ADD_TO_PATH = 0x1000


def described_entries():
    """(name, description): the registry entries, .reg import, App Paths, associations,
    firewall exceptions and PATH of one run, and an App Paths entry that exists already."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    settings = dict(SILENT_SETTINGS, product_name="Vexamo Entries")
    every = dict(settings, uninstall_key_name="Vexamo Entries All", product_registry="Vexamo Entries E2E",
                 registry2_entries="".join(r + "\r\n" for r in ENTRIES_RECORDS).encode("utf-16-le"),
                 reg_file=ENTRIES_REG_FILE, app_paths_program="vqentries.exe",
                 file_associations=ENTRIES_ASSOCIATIONS, firewall_entries=ENTRIES_FIREWALL,
                 add_to_path_subfolder="bin")
    taken = dict(settings, uninstall_key_name="Vexamo Entries Taken", app_paths_program="vqtaken.exe")
    return [("EntriesAll", {"product_flags": flags | L_ADD_TO_PATH, "settings": every,
                            "files": [{"name": "vqentries.exe", "data": "MZ entries"},
                                      {"name": "bin\\tool.txt", "data": "tool"}]}),
            ("EntriesAppPathTaken", {"product_flags": flags, "settings": taken,
                                     "files": [{"name": "vqtaken.exe", "data": "MZ taken"}]})]


H_REBOOT_AFTER_UNINSTALL = 0x2000 << 32
H_KEEP_INSTALL_LOG = 0x400000 << 32
L_DELETE_INSTALL_FOLDER = 0x400
L_NOT_IN_UNINSTALL_LIST = 0x20


def described_uninstall():
    """(program, name, description): products that the uninstaller removes again, each under
    an Uninstall key of its own; "recording" is the build that records its restart."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    texts = {31: "Not installed:", 43: "Installation complete.", 58: "Could not delete:"}

    def product(key, files, more_flags=0, **more):
        return {"product_flags": flags | more_flags, "files": files,
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Uninst " + key, texts=texts, **more)}
    plain = [{"name": "a.txt", "data": "alpha"}, {"name": "sub\\deep\\b.bin", "data": bytes(range(256))}]
    return [("installer", "UninstPlain", product("Plain", plain)),
            ("installer", "UninstFolders", product("Folders", [{"name": "A\\B\\C\\c.txt", "data": "c"}])),
            ("installer", "UninstShared", product("Shared", [{"name": "shared.dll", "kind": 1, "data": "s"}])),
            ("installer", "UninstNeverMark",
             product("Never", [{"name": "kept.dll", "kind": 1, "flags": L_NOT_IN_UNINSTALL_LIST, "data": "k"}])),
            ("recording", "UninstReboot", product("Reboot", plain, H_REBOOT_AFTER_UNINSTALL)),
            ("installer", "UninstTree", product("Tree", plain, L_DELETE_INSTALL_FOLDER)),
            ("installer", "UninstKeepLog", product("KeepLog", plain, H_KEEP_INSTALL_LOG)),
            ("installer", "UninstBitness", product("Bitness", plain, bitness=1)),
            ("installer", "UninstShown", shown_product(flags, "Shown", True)),
            ("installer", "UninstShownPage", shown_product(flags, "ShownPage", False)),
            ("installer", "UninstBatches",
             product("Batches", plain,
                     uninstall_batch1='if exist "%InstallDir%\\a.txt" echo there> "%InstallDir%\\..\\batch1.txt"',
                     uninstall_batch2='if not exist "%InstallDir%\\a.txt" echo gone> "%InstallDir%\\..\\batch2.txt"'))]


# The texts the uninstaller shows, each "M<id>", the formats with their placeholder.
UNINSTALL_MESSAGE_IDS = (10, 15, 20, 30, 34, 35, 49, 53, 55, 56, 57, 58, 59, 65, 67, 68, 69, 70, 71, 74, 79, 80, 99,
                         100, 101, 104, 107, 108, 109, 110, 111)
UNINSTALL_FORMATS = (10, 35, 56, 107)
H_SHOW_PROGRESS = 0x80000 << 32
L_KEEP_BACKGROUND_PICTURE = 0x8000
L_NO_BACKGROUND_WINDOW = 0x20000000


def shown_product(flags, key, window):
    """A product whose plain /u: shows its page: installed with /a, it keeps the progress
    option in its Uninstall key and has an association, so that each status text of the
    removal comes; with the window, also its look (one colour) and its kept picture."""
    texts = {i: "M%d %%s" % i if i in UNINSTALL_FORMATS else "M%d" % i for i in UNINSTALL_MESSAGE_IDS}
    texts.update({31: "Not installed:", 43: "Installation complete."})
    settings = dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Uninst " + key, texts=texts,
                    file_associations=[{"mode": 1, "extension": ".vqshown", "progid": "Vexamo.Shown", "verbs": "open",
                                        "command": '"%InstallDir%\\a.txt" "%1"'}])
    look = L_NO_BACKGROUND_WINDOW
    if window:
        look = L_KEEP_BACKGROUND_PICTURE
        settings.update(taskbar_text="Vexamo Shown", top_color=0x603010, bottom_color=0x603010,
                        background_picture=fixture_bmp(8, 4, (0x20, 0xC0, 0x40)), bitmap_tpi=0xFFFFFFFF,
                        bitmap_size=50, stretch_mode=1)
    return {"product_flags": flags | H_SHOW_PROGRESS | look, "settings": settings,
            "files": [{"name": "a.txt", "data": "alpha"}, {"name": "sub\\deep\\b.bin", "data": bytes(range(256))}]}


def described_support():
    """The support offer's products: a link with blanks around it, and a text that is no link;
    each with the uninstaller's texts "M<id>" and its window."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    texts = {i: "M%d %%s" % i if i in UNINSTALL_FORMATS else "M%d" % i for i in UNINSTALL_MESSAGE_IDS}
    texts.update({31: "Not installed:", 43: "Installation complete."})

    def product(key, offer, **more):
        return {"product_flags": flags, "files": [{"name": "a.txt", "data": "alpha"},
                                                  {"name": "sub\\b.bin", "data": bytes(range(256))}],
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Support " + key, texts=texts,
                                 support_offer=offer, **more)}
    link = " http://127.0.0.1/vq-support "
    return [("SupportLink", product("Link", link)), ("SupportLink64", product("Link64", link, bitness=1)),
            ("SupportNoLink", product("NoLink", "ask us"))]


def fixture_bmp(width, height, rgb):
    """A 24-bit .bmp file of one colour (rows padded to four bytes)."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    row += bytes((4 - len(row) % 4) % 4)
    pixels = row * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


PAIR_FONT = "Vexamo Pair Sans (TrueType)"
PAIR_ENTRIES = "\\HKCU\\Software\\VexamoPairEntries"
# The pair's [Registry2] table: values and their key (last: deleted once empty) that the uninstaller takes back (operations 2,
# 3, 5), and the operations whose effect stays (1 and 6 write, 4 deletes a value the test
# placed before the installation).
PAIR_RECORDS = [PAIR_ENTRIES + "\\Made,Three,1,%InstallDir%,3",
                PAIR_ENTRIES + "\\Made,Five,1,five,5",
                PAIR_ENTRIES + "\\Kept,One,1,one,1",
                PAIR_ENTRIES + "\\Kept,Six,4,6,6",
                "\\HKCU\\Software\\VexamoPairOld,Four,1,four,4",
                PAIR_ENTRIES + "\\Made"]
PAIR_REG_FILE = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\VexamoPairImported]\r\n\"Merged\"=\"yes\"\r\n"
# The AutoClose records of the pair, by the helper windows' titles (class VqPairAutoClose):
# both patterns empty (no window), one at install only, one at both, two at uninstall only.
PAIR_AUTOCLOSE = [{"window_class": "", "title": "", "action": 3, "phase": 3},
                  {"window_class": "VqPairAutoClose", "title": "Vexamo Pair Install", "action": 0, "phase": 1},
                  {"window_class": "VqPairAutoClose", "title": "*Pair Close", "action": 0, "phase": 3},
                  {"window_class": "*PairAutoClose", "title": "Vexamo Pair Quit", "action": 1, "phase": 2},
                  {"window_class": "VqPairAutoClose", "title": "Vexamo Pair End", "action": 3, "phase": 2}]
F_PRE_AND_POST_TITLED = 0x40 | 0x80


def described_pair():
    """(name, description): the product of the uninstall pair (tests/installer/uninstall_pair_test.cpp),
    which uses every step an installation records and the uninstaller takes back, and the
    product whose AutoClose records act at uninstallation."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    texts = {31: "Not installed:", 43: "Installation complete.", 58: "Could not delete:"}

    def settings(key, **more):
        return dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Uninst " + key, texts=texts, **more)
    files = [{"name": "a.txt", "data": "alpha"}, {"name": "sub\\deep\\b.bin", "data": bytes(range(256))},
             {"name": "vqpair.exe", "data": "MZ pair"},
             {"name": "shared.dll", "kind": 1, "data": "shared bytes"},
             {"name": "vqpairsys.dll", "kind": 6, "data": "system bytes"},
             {"name": "vqcom.dll", "kind": 7, "data": fixture_bytes("com_server"), "destination": "bin\\"},
             {"name": "types.tlb", "kind": 8, "data": fixture_bytes("type_library"), "destination": "bin\\"},
             {"name": "DejaVuSans.ttf", "kind": 4, "version": PAIR_FONT, "destination": "vqpairsans.ttf",
              "data": fixture_bytes("font")},
             {"name": "vqdrv.inf", "kind": 10, "destination": "bin\\", "data": fixture_bytes("inf")},
             {"name": "vqfixture.msi", "kind": 11, "destination": "bin\\", "flags": 0x80, "msi_option": 5,
              "data": fixture_bytes("msi")}]
    # A custom Uninstall value elsewhere: the value Level under a key of its own.
    level = [{"name": "\\HKCU\\Software\\VexamoPairLevel\\Level", "type": 4, "value": "7"}]
    # A publisher of its own: the pair's shared folder is no other product's. The batches write
    # only into the install folder: the pre-installation batch what the install-phase rule
    # deletes, the post-installation and exit batches what the uninstall-phase rules delete.
    pair = settings("Pair", uninstall_values=level, publisher="Vexamo Pair Publisher",
                    product_registry="Vexamo Pair Product", start_menu_folder="Vexamo Pair",
                    add_to_path_subfolder="bin", uninstall_fonts=2, app_paths_program="vqpair.exe",
                    registry2_entries="".join(r + "\r\n" for r in PAIR_RECORDS).encode("utf-16-le"),
                    reg_file=PAIR_REG_FILE,
                    shortcuts=[{"target": "a.txt", "name": "Pair Notes", "desktop": 1, "start_menu": 1}],
                    file_associations=[{"mode": 1, "extension": ".vqpair", "progid": "Vexamo.Pair", "verbs": "open",
                                        "command": '"%InstallDir%\\a.txt" "%1"'}],
                    firewall_entries="%InstallDir%\\vqpair.exe;Vexamo Pair;0;0\r\n8089;Vexamo Pair Port;3;0\r\n",
                    pre_install_batch='echo pre>"%InstallDir%\\pre.tmp"',
                    post_install_batch='echo post>"%InstallDir%\\post.made"\r\necho dated>"%InstallDir%\\sub\\dated.made"',
                    exit_batch='echo exit>"%InstallDir%\\exit.made"',
                    file_deletions=[{"pattern": "%InstallDir%\\*.tmp", "condition": 6, "value": "100", "flags": 4},
                                    {"pattern": "*.made", "condition": 4, "value": "999999", "flags": 8},
                                    {"pattern": "*.made", "condition": 5, "value": "1", "flags": 8},
                                    {"pattern": "%InstallDir%\\sub\\*.made", "condition": 2, "value": "2020-01-01",
                                     "flags": 8}],
                    autoclose=PAIR_AUTOCLOSE, uninstall_batch1="echo batch")
    closing = settings("AutoClose", autoclose=[
        {"window_class": "VqUninstAutoClose", "title": "Vexamo Uninst Close", "action": 0, "phase": 2},
        {"window_class": "VqUninstAutoClose", "title": "Vexamo Uninst Quit", "action": 1, "phase": 2},
        {"window_class": "VqUninstAutoClose", "title": "*Uninst End", "action": 3, "phase": 2},
        {"window_class": "VqUninstAutoClose", "title": "Vexamo Uninst Install", "action": 0, "phase": 1}])
    return [("UninstPair", {"product_flags": flags | L_UNINSTALLER_START_MENU | L_ADD_TO_PATH,
                            "product_flags2": F_PRE_AND_POST_TITLED, "files": files, "settings": pair}),
            ("UninstAutoClose", {"product_flags": flags, "files": [{"name": "a.txt", "data": "alpha"}],
                                 "settings": closing})]
H_SHOW_PROGRESS = 0x80000 << 32
L_NO_CANCEL = 0x200000
# The progress page's runs, in the order of tests/installer/progress_run_test.cpp.
PROGRESS_FILES = [{"name": "one.txt", "data": "one " * 40}, {"name": "two.txt", "data": "two " * 400},
                  {"name": "three.txt", "data": "three"}]


def progress_product(word, layout, extra_flags=0):
    """An automatic run with the progress page in the layout: every text "M<id>", the page
    centred, no background window (a window of its own), three files."""
    layouts = [0] * 8
    layouts[6] = layout
    flags = (payload.L_UNINSTALL | L_LOG_ALWAYS | L_LOG_EVERY_FILE | payload.L_XZ_CHUNKS | NO_BACKGROUND_WINDOW |
             H_SHOW_PROGRESS | extra_flags)
    texts = ["M%d" % i for i in range(TEXT_COUNT)]
    settings = dict(silent_settings("Progress" + word), texts=texts, page_layouts=layouts, progress_position=27)
    return {"product_flags": flags, "settings": settings, "files": PROGRESS_FILES}


def described_progress():
    rows = [("ProgressLayout%d" % layout, progress_product("Layout%d" % layout, layout)) for layout in range(4)]
    rows.append(("ProgressNoCancel", progress_product("NoCancel", 0, L_NO_CANCEL)))
    rows += [("ProgressCancel" + answer, progress_product("Cancel" + answer, 1)) for answer in ("No", "Yes")]
    return rows
L_KEEP_PICTURE = 0x8000
H_MAXIMIZED = 0x100 << 32
# The background run's look, as tests/installer/background_run_test.cpp reads it back.
BACKGROUND_COLOR = 0x604020
BACKGROUND_TITLE_COLOR = 0x10F0F0
BACKGROUND_SECOND_LINE_COLOR = 0x40E0FF
BACKGROUND_PICTURE_COLORS = (0x30C010, 0xC01090)


def bmp_file(width, height, left, right):
    """A 24-bit .bmp file: the left half of each row one colour (red in the low byte), the right half the other."""
    stride = (width * 3 + 3) // 4 * 4

    def row():
        line = b"".join(bytes([c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF]) for c in
                        [left] * (width // 2) + [right] * (width - width // 2))
        return line.ljust(stride, b"\0")
    pixels = row() * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


BACKGROUND_PICTURE = bmp_file(40, 20, *BACKGROUND_PICTURE_COLORS)


def described_background():
    """(name, description): automatic runs that show the background window, held at phase 30
    by the recording build while the test reads the window."""
    settings = dict(SILENT_SETTINGS, taskbar_text="Vexamo Background Taskbar", display_title="Vexamo Shown Title",
                    title_position=2, title_color=BACKGROUND_TITLE_COLOR, top_color=BACKGROUND_COLOR,
                    bottom_color=BACKGROUND_COLOR, background_picture=BACKGROUND_PICTURE, bitmap_tpi=0xFFFFFFFF,
                    bitmap_size=50, stretch_mode=1, title_size=1.0, copyright_pos=6,
                    copyright_color=BACKGROUND_SECOND_LINE_COLOR, copyright_size=1.0,
                    copyright_text="Vexamo second line", copyright_font="Arial Bold")
    files = [{"name": "a.txt", "data": "alpha"}]
    return [("BackgroundKept", {"product_flags": L_KEEP_PICTURE | H_MAXIMIZED, "files": files, "settings": settings}),
            ("BackgroundNotKept", {"product_flags": H_MAXIMIZED, "files": files,
                                   "settings": dict(settings, title_size=float("nan"))})]


def described_crash():
    """(name, description): the product of the crash runs (tests/installer/crash_run_test.cpp),
    installed by the build that faults on request, with Install.log written in every run."""
    return [("CrashRun", {"product_flags": payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS | NO_BACKGROUND_WINDOW,
                          "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Crash Run"),
                          "files": [{"name": "a.txt", "data": "alpha"}]})]


L_FOLDER_PAGE = 0x80
H_START_MENU_PAGE = 0x4 << 32
H_OFFER_VIEW_LOG = 0x2000000 << 32
WIZARD_LICENCE = b"{\\rtf1\\ansi Licence line one.\\par Licence line two.}"
WIZARD_README = "Readme text.".encode("utf-16-le")


def wizard_product(key, greeting_layout=1):
    """An interactive run through its pages (tests/installer/wizard_run_test.cpp): every text "M<id>",
    the folder and start-menu pages, a licence and a readme, a summary page offering the log."""
    layouts = [greeting_layout, 1, 1, 1, 1, 1, 1, 1]
    texts = {i: "M%d" % i for i in range(TEXT_COUNT)}
    texts.update({13: "M13 %d", 16: "M16 %c", 18: "M18 %s", 19: "M19 %s %c %s", 22: "M22 %s", 23: "M23 %s"})
    settings = dict(silent_settings("Wizard " + key), texts=texts, page_layouts=layouts,
                    start_menu_folder="Vexamo Wizard", default_install_folder="C:\\vq-wizard-default",
                    licence_texts=[WIZARD_LICENCE], readme_texts=[WIZARD_README])
    flags = (payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS | NO_BACKGROUND_WINDOW | L_FOLDER_PAGE |
             H_START_MENU_PAGE | H_OFFER_VIEW_LOG)
    return {"product_flags": flags, "settings": settings, "files": [{"name": "a.txt", "data": "alpha"}]}


def described_wizard():
    return [("WizardFresh", wizard_product("Fresh")), ("WizardFolderLoop", wizard_product("FolderLoop")),
            ("WizardGreetingBox", dict(wizard_product("GreetingBox", greeting_layout=0), settings=dict(
                wizard_product("GreetingBox", greeting_layout=0)["settings"], greeting_sound=b"RIFF" + bytes(36)))),
            ("WizardMustUninstall", dict(wizard_product("MustUninstall"),
                                         product_flags=wizard_product("MustUninstall")["product_flags"] | 0x1)),
            ("WizardPassword", dict(wizard_product("Password"), settings=dict(
                wizard_product("Password")["settings"], installation_password="secret")))]


H_NO_GREETING = 0x800 << 32
F_SUMMARY_PROGRAM_CHECKED = 0x4
F_DIRECT_PROGRAM_START = 0x100000
F_SHOW_SPACE = 0x400000
F_READ_LICENCE_TO_END = 0x800000
# The full run's long licence: far more lines than its page shows, so it must be scrolled.
WIZARD_LONG_LICENCE = ("{\\rtf1\\ansi " + "".join("Licence line %d.\\par " % i for i in range(1, 301)) +
                       "Licence end.}").encode("ascii")
WIZARD_GREETING_LINK = "https://127.0.0.1/vq-greeting-link"
WIZARD_DOCUMENT = "https://127.0.0.1/vq-document"
# The summary's program lists the environment it was given into its working folder: a program
# the desktop's shell starts has the shell's environment, not the installer's.
WIZARD_SUMMARY_PROGRAM = '"%SystemDir%\\cmd.exe" /c set > "summary-env.txt"'


def full_wizard_product(key, flags, flags2, languages, licences=(), readmes=(), program=WIZARD_SUMMARY_PROGRAM):
    """A run through every page in both languages of tests/installer/wizard_full_run_test.cpp: every
    text "M<id>" in the first language and "N<id>" in the second, the progress page, a summary
    that offers the product folder, a program, the log and a web document."""
    texts = [["%s%d" % (letter, i) for letter in "MN"[:len(languages)]] for i in range(TEXT_COUNT)]
    for i, form in {13: "%s13 %%d", 16: "%s16 %%c", 18: "%s18 %%s", 19: "%s19 %%s %%c %%s", 22: "%s22 %%s",
                    23: "%s23 %%s", 105: "<a>%s105</a>"}.items():
        texts[i] = [form % letter for letter in "MN"[:len(languages)]]
    settings = dict(silent_settings("Wizard " + key), languages=languages, texts=texts, page_layouts=[1] * 8,
                    progress_position=27, start_menu_folder="Vexamo Wizard",
                    default_install_folder="C:\\vq-wizard-full-default", licence_texts=list(licences),
                    readme_texts=list(readmes), greeting_link_caption=WIZARD_GREETING_LINK,
                    summary_program=program, summary_folder="bin", summary_document=WIZARD_DOCUMENT)
    files = [{"name": "a.txt", "data": "alpha"}, {"name": "b.txt", "destination": "bin\\", "data": "beta"}]
    return {"product_flags": (payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS | NO_BACKGROUND_WINDOW |
                              L_FOLDER_PAGE | H_SHOW_PROGRESS | H_OFFER_VIEW_LOG | flags),
            "product_flags2": flags2, "settings": settings, "files": files}


def described_full_wizard():
    return [("WizardFull", full_wizard_product(
                "Full", H_START_MENU_PAGE, F_SUMMARY_PROGRAM_CHECKED | F_SHOW_SPACE | F_READ_LICENCE_TO_END,
                ["English", "Second"], [WIZARD_LONG_LICENCE], [WIZARD_README])),
            ("WizardFullDirect", full_wizard_product(
                "FullDirect", H_NO_GREETING, F_SUMMARY_PROGRAM_CHECKED | F_DIRECT_PROGRAM_START, ["English"])),
            ("WizardFullMissingProgram", full_wizard_product(
                "FullMissing", H_NO_GREETING, F_SUMMARY_PROGRAM_CHECKED | F_DIRECT_PROGRAM_START, ["English"],
                program='"%InstallDir%\\bin\\missing.exe" /x'))]
L_CONFIRM_FOLDER = 0x80000000
H_COMPARE_VERSIONS = 0x10 << 32
# Far more than any test drive has free: every folder on it meets the space question.
DECLARED_SPACE = 1 << 50


def roads_product(key, flags=0, files=None, **settings):
    """An interactive run of the wizard's roads (tests/installer/wizard_roads_test.cpp): texts
    "M<id>" (40 with the log path), no greeting, licence or readme, the progress page, nothing
    offered at the end (so the completion box closes the run)."""
    texts = {i: "M%d" % i for i in range(TEXT_COUNT)}
    texts.update({13: "M13 %d", 16: "M16 %c", 18: "M18 %s", 19: "M19 %s %c %s", 22: "M22 %s", 23: "M23 %s",
                  40: "M40 %s"})
    values = dict(silent_settings("Roads " + key), texts=texts, page_layouts=[1] * 8,
                  start_menu_folder="Vexamo Roads", default_install_folder="C:\\vq-roads-default")
    values.update(settings)
    flags |= (payload.L_UNINSTALL | L_LOG_ALWAYS | L_LOG_EVERY_FILE | payload.L_XZ_CHUNKS | NO_BACKGROUND_WINDOW |
              H_NO_GREETING | H_SHOW_PROGRESS)
    return {"product_flags": flags, "settings": values, "files": files or [{"name": "a.txt", "data": "alpha"}]}


def described_roads():
    bad_link = [{"target": "x.exe", "name": "Bad|Name", "other_folder": "%InstallDir%\\links"}]
    return [("RoadsFolderLoop", roads_product("FolderLoop", L_FOLDER_PAGE | L_CONFIRM_FOLDER,
                                              extra_space=DECLARED_SPACE)),
            ("RoadsExisting", roads_product("Existing")),
            ("RoadsExistingCompared", roads_product("ExistingCompared", H_COMPARE_VERSIONS)),
            ("RoadsCancel", roads_product("Cancel", L_FOLDER_PAGE | H_START_MENU_PAGE)),
            ("RoadsProgressCancel", roads_product("ProgressCancel", files=PROGRESS_FILES)),
            ("RoadsFailing", roads_product("Failing", shortcuts=bad_link)),
            ("RoadsStartMenuClimbs", roads_product("StartMenuClimbs", L_FOLDER_PAGE | H_START_MENU_PAGE,
                                                   start_menu_folder="..\\..\\Startup")),
            ("RoadsStartMenuTagged", roads_product("StartMenuTagged", L_FOLDER_PAGE | H_START_MENU_PAGE,
                                                   start_menu_folder="<product>\\Tools")),
            ("RoadsLanguages", roads_product("Languages", L_FOLDER_PAGE, languages=["English", "Nordic"],
                                             texts={i: ["M%d" % i, "N%d" % i] for i in range(TEXT_COUNT)}))]


def rows_of_set(name):
    """(program, name, description, head changed, signing) of the set."""
    if name == "wizard":
        return [("recording", n, desc, False, None) for n, desc in described_wizard()]
    if name == "wizardfull":
        return [("recording", n, desc, False, None) for n, desc in described_full_wizard()]
    if name == "roads":
        return [("recording", n, desc, False, None) for n, desc in described_roads()]
    if name == "progress":
        return [("recording", n, desc, False, None) for n, desc in described_progress()]
    if name == "background":
        return [("recording", n, desc, False, None) for n, desc in described_background()]
    if name == "crash":
        return [("probe", n, desc, False, None) for n, desc in described_crash()]
    if name == "completion":
        return [("installer", n, desc, False, None) for n, desc in described_completion()]
    if name == "boxes":
        return [("recording", n, desc, False, None) for n, desc in described_boxes()]
    if name == "batches":
        return [("installer", n, desc, False, None) for n, desc in described_batches()]
    if name == "entries":
        return [("installer", n, desc, False, None) for n, desc in described_entries()]
    if name == "pair":
        return [("installer", n, desc, False, None) for n, desc in described_pair()]
    if name == "uninstall":
        return [(program, n, desc, False, None) for program, n, desc in described_uninstall()]
    if name == "support":
        return [("recording", n, desc, False, None) for n, desc in described_support()]
    if name == "registration":
        return [("recording" if n in RECORDING_REGISTRATIONS else "installer", n, desc, False, None)
                for n, desc in described_registration()]
    if name == "shortcuts":
        return [("installer", n, desc, False, None) for n, desc in described_shortcuts()]
    if name == "guarded":
        return [(program, n, desc, False, signing) for program, n, desc, signing in described_guarded()]
    if name == "silent":
        return [(program, n, desc, False, None) for program, n, desc in described_silent()]
    if name == "checks":
        return [("installer", n, desc, False, signing) for n, desc, signing in described_checks()]
    return [(program, n, desc, head_changed, None) for program, n, desc, head_changed in described()]


def main():
    installer, probe, objcopy, out = sys.argv[1:5]
    FIXTURE_FILES.update(argument.split("=", 1) for argument in sys.argv[6:])
    chosen = rows_of_set(sys.argv[5] if len(sys.argv) > 5 else "payload")
    signer = Signer(out) if any(row[4] for row in chosen) else None
    stripped = {}
    for program, path in (("installer", installer), ("probe", probe)):
        stripped[program] = os.path.join(out, program + "_stripped.exe")
        subprocess.run([objcopy, "--strip-debug", path, stripped[program]], check=True)
    stripped["recording"] = stripped["probe"]
    scratch = os.path.join(out, "section.bin")
    attached = os.path.join(out, "attached.exe")
    blob = bytearray()
    rows = []
    for program, name, desc, head_changed, signing in chosen:
        payload.attach(stripped[program], payload.build(desc), attached, scratch, objcopy)
        if head_changed:
            change_head_byte(attached)
        if signing:
            signer.sign(attached)
        if signing == "sign-and-change":
            change_setup_byte(attached)
        with open(attached, "rb") as f:
            program = f.read()
        rows.append('  {"%s", %d, %d},\n' % (name, len(blob), len(program)))
        blob += program
    for name in set(stripped.values()) | {scratch, attached}:
        os.remove(name)
    if signer:
        signer.remove()
    with open(os.path.join(out, "attached_installers.bin"), "wb") as f:
        f.write(blob)
    header = ["// Generated by tests/installer/make_installers.py.\n#pragma once\n\n",
              "struct AttachedInstaller {\n  const char* name;\n  unsigned offset;\n  unsigned size;\n};\n\n",
              "const AttachedInstaller kAttachedInstallers[] = {\n", "".join(rows), "};\n"]
    with open(os.path.join(out, "attached_installers.h"), "w", encoding="ascii") as f:
        f.write("".join(header))


if __name__ == "__main__":
    main()
