#!/usr/bin/env bash
# The installation benchmark (not part of the tests or CI): a fixed 200 MB, 2,000-file
# product installed silently under Wine, against decoding its chunks alone; prints the time
# ratio and peak memory for each data location (scripts/bench_install.py). Its prefix lives
# in build/bench and is removed at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build -j"$(nproc)" --target vq_installer_exe chunk_decode

root=$top/build/bench/wine
rm -rf "$top/build/bench"
xvfb_pid=
finish() {
  VQ_WINE_ARCH=win64 scripts/wine-run.sh "$root" --stop || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$top/build/bench"
}
trap finish EXIT
source "$top/scripts/own-display.sh"
start_own_display 85
python3 -B scripts/bench_install.py build/installer/installer.exe build/tests/tools/chunk_decode.exe "$root"
