#!/usr/bin/env bash
# The '*' search benchmark (not part of the tests): "a*" repeated 6, 8 and 10 times then
# "c", searched in 40 'a', timed under Wine; prints the time per search and its ratio to
# the 6-star time, which stays near 1 while matching costs at most one portion search per
# portion and text position (a search that retried every later position grew about
# twentyfold with each two stars). Then the 10-star pattern in 10000 and 100000 'a': the
# ratio near 10 shows the cost growing with the text's length, not its square.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build -j4 --target wildcard_bench

root=$top/build/bench-wildcard/wine
xvfb_pid=
finish() {
  VQ_WINE_ARCH=win64 scripts/wine-run.sh "$root" --stop || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$top/build/bench-wildcard"
}
trap finish EXIT
source "$top/scripts/own-display.sh"
start_own_display 86
VQ_WINE_ARCH=win64 scripts/wine-run.sh "$root" --prepare
VQ_WINE_ARCH=win64 scripts/wine-run.sh "$root" "$top/build/tests/core/wildcard_bench.exe"
