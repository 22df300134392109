#!/usr/bin/python3
"""bench_install.py INSTALLER.exe CHUNK_DECODE.exe ROOT: the installation benchmark that
scripts/bench-install.sh runs. Builds a fixed 200 MB product of 2,000 files of mixed
compressibility, for each data location attaches it to the installer (F 0x20, no read-back),
builds the same tree with Debian's makensis (non-solid lzma), and in one Wine prefix under ROOT,
with its wineserver warm, takes the best of 3 runs of the silent installation, of
chunk_decode.exe over the same chunks and of the peer's /S installation. Prints the ratios of
the installer and the peer to the decoder and to each other, and each program's peak memory:
resident (GNU time) and private (the most anonymous memory the Wine process held, sampled, so
that pages of a mapped file do not count). Then two scale rows, one run each: the same bytes in
8,000 small files, and one 1 GiB file of which half compresses. A run that does not end as it
should (the installer with 1 and every file in place, the decoder and the peer with 0) gives no
ratio: the run is named and the benchmark exits with 1 at the end."""

import os
import random
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import payload  # noqa: E402

FILE_COUNT = 2000
TOTAL_BYTES = 200 * 1000 * 1000
SMALL_FILE_COUNT = 8000
LARGE_FILE_BYTES = 1 << 30
CHUNK_BYTES = 4 * 1024 * 1024
RUNS = 3
SEED = 2026
KEY_NAME = "Vexamo Bench"
INSTALL_DIR = "C:\\vq-bench\\product"
PEER_DIR = "C:\\vq-bench\\peer"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + KEY_NAME
PEER_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexamo Bench Peer"
FILE_TIME = {"year": 2025, "month": 6, "day": 7, "hour": 8}
SAMPLE_SECONDS = 0.05
HERE = os.path.dirname(os.path.abspath(__file__))

failures = []


def file_sizes(rng, count, total):
    """count sizes that add up to total: mostly small files, a few large ones."""
    weights = [rng.lognormvariate(0, 1.5) for _ in range(count)]
    scale = total / sum(weights)
    sizes = [max(1, int(w * scale)) for w in weights]
    sizes[-1] += total - sum(sizes)
    return sizes


def product_files(count=None):
    """The same files on every run: a third each of random bytes (incompressible), text
    (compresses well) and long runs of few byte values (compresses very well)."""
    rng = random.Random(SEED)
    words = [bytes(rng.choices(b"abcdefghijklmnopqrstuvwxyz", k=rng.randint(2, 9))) for _ in range(3000)]
    text = b" ".join(rng.choices(words, k=400000))
    files = []
    for i, size in enumerate(file_sizes(rng, count or FILE_COUNT, TOTAL_BYTES)):
        kind = i % 3
        if kind == 0:
            data = rng.randbytes(size)
        elif kind == 1:
            start = rng.randrange(len(text))
            data = (text[start:] + text)[:size] if size <= len(text) else (text * (size // len(text) + 1))[:size]
        else:
            data = bytes([i % 251]) * (size // 2) + bytes([(i * 7) % 251]) * (size - size // 2)
        files.append({"name": "data\\%02d\\file%04d.bin" % (i % 40, i), "data": data,
                      "attributes": 0x20, "time": FILE_TIME})
    return files


def large_file():
    """One file of LARGE_FILE_BYTES: each MiB half random bytes, half one byte value."""
    rng = random.Random(SEED)
    half = 1 << 19
    data = b"".join(rng.randbytes(half) + bytes([i % 251]) * half for i in range(LARGE_FILE_BYTES // (2 * half)))
    return [{"name": "large\\large.bin", "data": data, "attributes": 0x20, "time": FILE_TIME}]


def description(files, location):
    return {"product_flags": 0x4 | 0x20, "product_flags2": 0x20, "files": files, "chunk_size": CHUNK_BYTES,
            "settings": {"product_name": KEY_NAME, "uninstall_key_name": KEY_NAME, "uninstall_subdir": "Uninstall",
                         "uninstaller_file_name": "uninstall.exe", "data_location": location,
                         "texts": {43: "Installation complete."}}}


def wine_run(root, *args, **kw):
    return subprocess.run([os.path.join(HERE, "wine-run.sh"), root] + list(args),
                          env=dict(os.environ, VQ_WINE_ARCH="win64"), **kw)


def private_kib(prefix, name):
    """The anonymous resident memory (KiB) of the program's process in this prefix: Wine
    names each process after its Windows path; the same program run elsewhere on the machine
    (another benchmark's prefix) does not count."""
    total = 0
    marker = b"WINEPREFIX=" + prefix.encode() + b"\0"
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if not f.read().split(b"\0")[0].lower().endswith(b"\\" + name.encode()):
                    continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if marker not in f.read() + b"\0":
                    continue
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("RssAnon:"):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total


def timed(root, program, *arguments):
    """Wall time, peak resident memory (KiB, GNU time's view of the Wine process), peak
    private memory (KiB, sampled) and exit status of one run of a program of the C: drive."""
    report = os.path.join(root, "run.time")
    command = [os.path.join(HERE, "wine-run.sh"), root, program]
    name = program.split("\\")[-1].lower()
    prefix = os.path.join(root, "prefix-win64")
    peak_private = [0]
    done = threading.Event()

    def sample():
        while not done.wait(SAMPLE_SECONDS):
            peak_private[0] = max(peak_private[0], private_kib(prefix, name))

    sampler = threading.Thread(target=sample)
    start = time.monotonic()
    sampler.start()
    result = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M"] + command + list(arguments),
                            env=dict(os.environ, VQ_WINE_ARCH="win64"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.monotonic() - start
    done.set()
    sampler.join()
    with open(report) as f:
        peak = int(f.read().split()[-1])
    os.remove(report)
    return elapsed, peak, peak_private[0], result.returncode


def tree_in_place(folder, files):
    """Every file of the product under folder, with its size."""
    for f in files:
        path = os.path.join(folder, *f["name"].split("\\"))
        if not os.path.isfile(path) or os.path.getsize(path) != len(f["data"]):
            return False
    return True


def host_path(drive_c, windows_path):
    return os.path.join(drive_c, *windows_path.split("\\")[1:])


def clear_installs(root, drive_c):
    shutil.rmtree(os.path.join(drive_c, "vq-bench"), ignore_errors=True)
    for key in (UNINSTALL_KEY, PEER_KEY):
        wine_run(root, "reg", "delete", key, "/f", "/reg:32", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Program:
    """One program measured in a row: its runs, and whether each ended as it should."""

    def __init__(self, label):
        self.label = label
        self.runs = []
        self.failed = False

    def add(self, row, run, expected_status, in_place=True):
        elapsed, peak, private, status = run
        if status != expected_status or not in_place:
            self.failed = True
            failures.append("%s, %s: exit code %d after %.2f s%s" % (
                row, self.label, status, elapsed, "" if in_place else ", files missing"))
        self.runs.append(run)

    def best(self):
        return min(r[0] for r in self.runs)

    def memory(self):
        return "%s %.1f MiB resident, %.1f MiB private" % (
            self.label, max(r[1] for r in self.runs) / 1024, max(r[2] for r in self.runs) / 1024)


def ratio(a, b):
    return "no ratio" if a.failed or b.failed else "%.3f" % (a.best() / b.best())


def install_product(root, drive_c, files, location, tag):
    """Attaches the product for a data location; the decoder's input beside it. Both paths."""
    built = payload.build(description(files, location))
    exe = os.path.join(drive_c, "vq-bench-%s%d.exe" % (tag, location))
    data = os.path.join(drive_c, "vq-bench-%s%d.bin" % (tag, location))
    payload.attach(os.environ["VQ_BENCH_INSTALLER"], built, exe, exe + ".section")
    os.remove(exe + ".section")
    with open(data, "wb") as f:
        f.write(built.section + built.trailing)
    return exe, data


def run_installer(root, drive_c, exe, files, row, program):
    clear_installs(root, drive_c)
    run = timed(root, "C:\\" + os.path.basename(exe), "/silent", "/d:" + INSTALL_DIR)
    program.add(row, run, 1, tree_in_place(host_path(drive_c, INSTALL_DIR), files))


def build_peer(work, drive_c, files):
    """The product's tree on disk and the peer's installer of it: non-solid lzma, the files'
    times kept, an uninstaller and an Uninstall key as this installer writes them."""
    tree = os.path.join(work, "peer-tree")
    stamp = time.mktime((2025, 6, 7, 8, 0, 0, 0, 0, -1))
    for f in files:
        path = os.path.join(tree, *f["name"].split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(f["data"])
        os.utime(path, (stamp, stamp))
    exe = os.path.join(drive_c, "vq-bench-peer.exe")
    script = os.path.join(work, "peer.nsi")
    with open(script, "w") as out:
        out.write('Unicode true\nSetCompressor lzma\nName "%s Peer"\nOutFile "%s"\nInstallDir "%s"\n'
                  'RequestExecutionLevel admin\nSection\n  SetOutPath "$INSTDIR"\n  File /r "%s%s*.*"\n'
                  '  WriteUninstaller "$INSTDIR\\uninstall.exe"\n'
                  '  WriteRegStr HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s Peer" '
                  '"DisplayName" "%s Peer"\n'
                  '  WriteRegStr HKLM "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s Peer" '
                  '"UninstallString" "$INSTDIR\\uninstall.exe"\nSectionEnd\n'
                  'Section "Uninstall"\n  Delete "$INSTDIR\\uninstall.exe"\nSectionEnd\n'
                  % (KEY_NAME, exe, PEER_DIR, tree, os.sep, KEY_NAME, KEY_NAME, KEY_NAME))
    subprocess.run(["makensis", "-V1", script], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(tree)
    return exe


def run_peer(root, drive_c, exe, files, row, program):
    clear_installs(root, drive_c)
    # The peer's /S run returns at once unless waited for; its own exit code is 0.
    run = timed(root, "C:\\" + os.path.basename(exe), "/S")
    in_place = tree_in_place(os.path.join(host_path(drive_c, PEER_DIR), "data"), [
        dict(f, name="\\".join(f["name"].split("\\")[1:])) for f in files])
    program.add(row, run, 0, in_place)


def main_rows(root, drive_c, work):
    files = product_files()
    largest_file = max(len(f["data"]) for f in files)
    print("Product: %d files, %d bytes, largest file %d bytes, chunks of %d bytes before compression"
          % (len(files), sum(len(f["data"]) for f in files), largest_file, CHUNK_BYTES), flush=True)
    peer_exe = build_peer(work, drive_c, files)
    for location in (0, 1):
        row = "data location %d" % location
        exe, data = install_product(root, drive_c, files, location, "location")
        installer, decoder, peer = Program("installer"), Program("chunk_decode"), Program("peer (NSIS)")
        for _ in range(RUNS):
            run_installer(root, drive_c, exe, files, row, installer)
            decoder.add(row, timed(root, "C:\\chunk_decode.exe", "C:\\" + os.path.basename(data)), 0)
            run_peer(root, drive_c, peer_exe, files, row, peer)
        print("Data location %d: installation %.2f s, decoding alone %.2f s, the peer %.2f s" % (
            location, installer.best(), decoder.best(), peer.best()))
        print("  ratios: installer/decoder %s (goal at most 1.3), peer/decoder %s, installer/peer %s "
              "(goal below 1)" % (ratio(installer, decoder), ratio(peer, decoder), ratio(installer, peer)))
        print("  peak memory: %s; %s; %s" % (installer.memory(), decoder.memory(), peer.memory()), flush=True)
        os.remove(data)
        os.remove(exe)
    os.remove(peer_exe)


def scale_rows(root, drive_c):
    rows = (("8,000 small files, the same bytes", lambda: product_files(SMALL_FILE_COUNT), (1,)),
            ("one 1 GiB file, half compressible", large_file, (0, 1)))
    for label, make, locations in rows:
        files = make()
        for location in locations:
            row = "%s, data location %d" % (label, location)
            exe, data = install_product(root, drive_c, files, location, "scale")
            installer, decoder = Program("installer"), Program("chunk_decode")
            run_installer(root, drive_c, exe, files, row, installer)
            decoder.add(row, timed(root, "C:\\chunk_decode.exe", "C:\\" + os.path.basename(data)), 0)
            print("Scale, %s: installation %.2f s, decoding alone %.2f s, ratio %s; peak memory: %s; %s" % (
                row, installer.best(), decoder.best(), ratio(installer, decoder), installer.memory(),
                decoder.memory()), flush=True)
            os.remove(data)
            os.remove(exe)
        clear_installs(root, drive_c)
        del files


def main():
    installer, decoder, root = sys.argv[1:4]
    os.environ["VQ_BENCH_INSTALLER"] = installer
    root = os.path.abspath(root)
    drive_c = os.path.join(root, "prefix-win64", "drive_c")
    work = os.path.join(root, "work")
    os.makedirs(work, exist_ok=True)
    wine_run(root, "--prepare", check=True)
    # The programs lie on the prefix's C: drive and run from there, so no run pays for a copy.
    shutil.copy(decoder, os.path.join(drive_c, "chunk_decode.exe"))
    main_rows(root, drive_c, work)
    scale_rows(root, drive_c)
    wine_run(root, "--stop")
    if failures:
        print("Failed runs (no ratio from them):")
        for line in failures:
            print("  " + line)
        sys.exit(1)


if __name__ == "__main__":
    main()
