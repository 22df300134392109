#!/usr/bin/env bash
# The HTTP client's cost benchmark (not part of the tests or CI): replies with 1 and 8 MiB
# of header lines and bodies of 16 and 64 MiB (by length, chunked, until the close) from a
# loopback peer, read under Wine; prints each pair's time ratio beside its size ratio, which
# stays near the size ratio while the cost grows linearly.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build -j4 --target http_client_test

root=$top/build/wine
xvfb_pid=
finish() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap finish EXIT
source "$top/scripts/own-display.sh"
start_own_display 90
VQ_WINE_ARCH=win64 scripts/wine-run.sh "$root" --prepare
tests/net/with_servers.sh scripts/wine-run.sh "$root" build/tests/net/http_client_test.exe \
  --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_CostGrowsWithTheReply' 2>/dev/null | grep '^bench-http'
