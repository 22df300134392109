#!/usr/bin/env bash
# The installation benchmark (not part of the tests or CI): a fixed 200 MB, 2,000-file
# product installed silently under Wine, against decoding its chunks alone and against the
# same tree installed by Debian's NSIS; prints the time ratios and peak memory for each data
# location, then the 8,000-file and 1 GiB rows (scripts/bench_install.py), and exits non-zero
# when a run did not end as it should. Its prefix lives in build/bench and is removed at the
# end; the whole run takes about 20 minutes.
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
