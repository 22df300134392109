#!/usr/bin/env bash
# The uninstall pair in a throw-away prefix: uninstall_pair.sh WINE_RUN SHARED_ROOT ROOT ARCH PROGRAM
# A fresh prefix of its own (the shared one's session is never restarted), then the program's
# UninstallPair.Before (snapshot, install, uninstall), a restart of the prefix's wineserver with
# wineboot (a reboot: pending file operations run), and UninstallPair.After (snapshot compared).
set -u
run=$1 root=$3 arch=$4 program=$5
export VQ_WINE_ARCH=$arch
cleanup() {
  "$run" "$root" --stop >/dev/null 2>&1
  rm -rf "$root"
}
cleanup
"$run" "$root" --prepare || { echo "uninstall_pair: no prefix"; cleanup; exit 1; }
"$run" "$root" "$program" --gtest_filter=UninstallPair.Before
status=$?
if [ $status -eq 0 ]; then
  "$run" "$root" --stop && "$run" "$root" --prepare || status=1
fi
if [ $status -eq 0 ]; then
  "$run" "$root" "$program" --gtest_filter=UninstallPair.After
  status=$?
fi
cleanup
exit $status
