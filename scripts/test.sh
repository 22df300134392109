#!/usr/bin/env bash
# Installs what is missing, builds the project for 32-bit Windows and runs every test under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build -j"$(nproc)"

xvfb_pid=
screen_xvfb_pid=
stop_background() {
  for arch in win64 win32; do
    VQ_WINE_ARCH=$arch scripts/wine-run.sh "$top/build/wine" --stop || true
  done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$screen_xvfb_pid" ]; then kill "$screen_xvfb_pid" 2>/dev/null || true; fi
}
trap stop_background EXIT

# One X display for the whole run, and one more for the programs that read the screen.
source "$top/scripts/own-display.sh"
start_own_display 90
start_screen_display 190

for arch in win64 win32; do
  VQ_WINE_ARCH=$arch scripts/wine-run.sh "$top/build/wine" --prepare
done
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 300
