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
the silent installations of COM servers and type libraries. Further arguments NAME=PATH name the
built files that a set's records carry (FIXTURE_FILES)."""

import datetime
import os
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
    return rows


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
            ("LacksNotifications", checked(notify_start="http://127.0.0.1/start"), None),
            ("LacksBatches", checked(pre_install_batch="echo one"), None),
            ("LacksShortcuts", checked(shortcuts=[{"target": "%installdir%\\a.txt", "name": "A"}]), None),
            ("LacksAssociations", checked(file_associations=[{"extension": ".vqx", "progid": "Vq.X"}]), None),
            ("LacksPathExtension", checked(0x1000, add_to_path_subfolder="bin"), None),
            ("LacksUninstallerIcon", checked(payload.L_UNINSTALL, 0x20, uninstaller_icon={"hex": "00000100"},
                                                     uninstaller_file_name="uninstall.exe"), None),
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
    back wrong, and a part this build lacks met in the file loop behind a written file."""
    over = [{"name": "kept.txt", "data": "new bytes " * 50}]
    lacking = [{"name": "first.txt", "data": "first"}, {"name": "link.txt", "data": "l", "flags": 1}]
    return [("recording", "SilentStopped", {"product_flags": flags, "settings": silent_settings("Stopped"), "files": over}),
            ("recording", "SilentReadBack",
             {"product_flags": flags | L_READ_BACK, "settings": silent_settings("ReadBack"), "files": over}),
            ("installer", "SilentLacking", {"product_flags": flags, "settings": silent_settings("Lacking"), "files": lacking})
            ] + [("installer", "SilentFull%d" % version, full_volume_version(version)) for version in (1, 2)]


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
    (integrity mode 2), which loads the crypto libraries."""
    flags = payload.L_UNINSTALL | L_LOG_ALWAYS | payload.L_XZ_CHUNKS
    files = [{"name": "a.txt", "data": "alpha"}]

    def product(key, **more):
        return {"product_flags": flags, "files": files,
                "settings": dict(SILENT_SETTINGS, uninstall_key_name="Vexamo Guarded " + key, **more)}
    return [("installer", "GuardedSigned", product("Signed", integrity_mode=2), "sign"),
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
            ("RegBrokenTypeLibrary", product("Broken", {"name": "broken.tlb", "kind": 8, "data": "not a type library"}))]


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
    level = [{"name": "HKEY_CURRENT_USER\\Software\\VexamoUninstLevel", "type": 4, "value": "7"}]
    pair = plain + [{"name": "shared.dll", "kind": 1, "data": "shared bytes"},
                    {"name": "vqcom.dll", "kind": 7, "data": fixture_bytes("com_server"), "destination": "bin\\"},
                    {"name": "types.tlb", "kind": 8, "data": fixture_bytes("type_library"), "destination": "bin\\"}]
    # A publisher of its own: the pair's shared folder is no other product's.
    return [("installer", "UninstPair", product("Pair", pair, uninstall_values=level, publisher="Vexamo Pair Publisher")),
            ("installer", "UninstPlain", product("Plain", plain)),
            ("installer", "UninstFolders", product("Folders", [{"name": "A\\B\\C\\c.txt", "data": "c"}])),
            ("installer", "UninstShared", product("Shared", [{"name": "shared.dll", "kind": 1, "data": "s"}])),
            ("installer", "UninstNeverMark",
             product("Never", [{"name": "kept.dll", "kind": 1, "flags": L_NOT_IN_UNINSTALL_LIST, "data": "k"}])),
            ("recording", "UninstReboot", product("Reboot", plain, H_REBOOT_AFTER_UNINSTALL)),
            ("installer", "UninstTree", product("Tree", plain, L_DELETE_INSTALL_FOLDER)),
            ("installer", "UninstKeepLog", product("KeepLog", plain, H_KEEP_INSTALL_LOG)),
            ("installer", "UninstBitness", product("Bitness", plain, bitness=1))]


def rows_of_set(name):
    """(program, name, description, head changed, signing) of the set."""
    if name == "uninstall":
        return [(program, n, desc, False, None) for program, n, desc in described_uninstall()]
    if name == "registration":
        return [("installer", n, desc, False, None) for n, desc in described_registration()]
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
