#!/usr/bin/python3
"""bench_install.py INSTALLER.exe CHUNK_DECODE.exe ROOT: the installation benchmark that
scripts/bench-install.sh runs. Builds a fixed 200 MB product of 2,000 files of mixed
compressibility, for each data location attaches it to the installer (F 0x20, no read-back),
and in one Wine prefix under ROOT, with its wineserver warm, takes the best of 3 runs of the
silent installation and of chunk_decode.exe over the same chunks. Prints the time ratio
(the goal is at most 1.15) and each program's peak memory; it asserts neither."""

import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import payload  # noqa: E402

FILE_COUNT = 2000
TOTAL_BYTES = 200 * 1000 * 1000
CHUNK_BYTES = 4 * 1024 * 1024
RUNS = 3
SEED = 2026
KEY_NAME = "Vexamo Bench"
INSTALL_DIR = "C:\\vq-bench\\product"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + KEY_NAME


def file_sizes(rng):
    """2,000 sizes that add up to TOTAL_BYTES: mostly small files, a few large ones."""
    weights = [rng.lognormvariate(0, 1.5) for _ in range(FILE_COUNT)]
    scale = TOTAL_BYTES / sum(weights)
    sizes = [max(1, int(w * scale)) for w in weights]
    sizes[-1] += TOTAL_BYTES - sum(sizes)
    return sizes


def product_files():
    """The same files on every run: a third each of random bytes (incompressible), text
    (compresses well) and long runs of few byte values (compresses very well)."""
    rng = random.Random(SEED)
    words = [bytes(rng.choices(b"abcdefghijklmnopqrstuvwxyz", k=rng.randint(2, 9))) for _ in range(3000)]
    text = b" ".join(rng.choices(words, k=400000))
    files = []
    for i, size in enumerate(file_sizes(rng)):
        kind = i % 3
        if kind == 0:
            data = rng.randbytes(size)
        elif kind == 1:
            start = rng.randrange(len(text))
            data = (text[start:] + text)[:size] if size <= len(text) else (text * (size // len(text) + 1))[:size]
        else:
            data = bytes([i % 251]) * (size // 2) + bytes([(i * 7) % 251]) * (size - size // 2)
        files.append({"name": "data\\%02d\\file%04d.bin" % (i % 40, i), "data": data,
                      "attributes": 0x20, "time": {"year": 2025, "month": 6, "day": 7, "hour": 8}})
    return files


def description(files, location):
    return {"product_flags": 0x4 | 0x20, "product_flags2": 0x20, "files": files, "chunk_size": CHUNK_BYTES,
            "settings": {"product_name": KEY_NAME, "uninstall_key_name": KEY_NAME, "uninstall_subdir": "Uninstall",
                         "uninstaller_file_name": "uninstall.exe", "data_location": location,
                         "texts": {43: "Installation complete."}}}


def wine_run(root, *args, **kw):
    return subprocess.run([os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-run.sh"), root] + list(args),
                          env=dict(os.environ, VQ_WINE_ARCH="win64"), **kw)


def timed(root, program, *arguments):
    """Wall time, peak resident memory (KiB, GNU time's view of the Wine process) and exit
    status of one run of a program of the prefix's C: drive."""
    report = os.path.join(root, "run.time")
    command = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-run.sh"), root, program]
    start = time.monotonic()
    result = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M"] + command + list(arguments),
                            env=dict(os.environ, VQ_WINE_ARCH="win64"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.monotonic() - start
    with open(report) as f:
        peak = int(f.read().split()[-1])
    os.remove(report)
    return elapsed, peak, result.returncode


def main():
    installer, decoder, root = sys.argv[1:4]
    root = os.path.abspath(root)
    drive_c = os.path.join(root, "prefix-win64", "drive_c")
    wine_run(root, "--prepare", check=True)
    files = product_files()
    largest_file = max(len(f["data"]) for f in files)
    print("Product: %d files, %d bytes, largest file %d bytes, chunks of %d bytes before compression"
          % (len(files), sum(len(f["data"]) for f in files), largest_file, CHUNK_BYTES))
    # The programs lie on the prefix's C: drive and run from there, so no run pays for a copy.
    shutil.copy(decoder, os.path.join(drive_c, "chunk_decode.exe"))
    for location in (0, 1):
        built = payload.build(description(files, location))
        exe = os.path.join(drive_c, "vq-bench-location%d.exe" % location)
        data = os.path.join(drive_c, "vq-bench-location%d.bin" % location)
        payload.attach(installer, built, exe, exe + ".section")
        os.remove(exe + ".section")
        with open(data, "wb") as f:
            f.write(built.section + built.trailing)
        runs = {"installer": [], "decode": []}
        for _ in range(RUNS):
            shutil.rmtree(os.path.join(drive_c, "vq-bench"), ignore_errors=True)
            wine_run(root, "reg", "delete", UNINSTALL_KEY, "/f", "/reg:32",
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            elapsed, peak, status = timed(root, "C:\\vq-bench-location%d.exe" % location, "/silent",
                                          "/d:" + INSTALL_DIR)
            if status != 1:
                print("  the installer ended with %d (not 1)" % status)
            runs["installer"].append((elapsed, peak))
            elapsed, peak, status = timed(root, "C:\\chunk_decode.exe", "C:\\vq-bench-location%d.bin" % location)
            if status != 0:
                print("  chunk_decode ended with %d" % status)
            runs["decode"].append((elapsed, peak))
        best = {k: min(t for t, _ in v) for k, v in runs.items()}
        peak = {k: max(p for _, p in v) for k, v in runs.items()}
        print("Data location %d: installation %.2f s, decoding alone %.2f s, ratio %.3f (goal at most 1.15)"
              % (location, best["installer"], best["decode"], best["installer"] / best["decode"]))
        print("  peak resident memory: installer %.1f MiB, chunk_decode %.1f MiB (largest file + largest "
              "restored chunk: %.1f MiB)" % (peak["installer"] / 1024, peak["decode"] / 1024,
                                              (largest_file + CHUNK_BYTES) / 1048576))
        os.remove(data)
        os.remove(exe)
    wine_run(root, "--stop")


if __name__ == "__main__":
    main()
