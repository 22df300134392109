#!/usr/bin/env bash
# The uninstall pair in a throw-away prefix: uninstall_pair.sh WINE_RUN SHARED_ROOT ROOT ARCH PROGRAM
# The prefix is a copy of the shared one without the tests' folders (made afresh when there is
# none): the shared session is never restarted. Then the program's UninstallPair.Before
# (snapshot, install, uninstall), a restart of the copy's wineserver with wineboot (a reboot:
# pending file operations run), and UninstallPair.After (snapshot compared).
set -u
run=$1 shared=$2 root=$3 arch=$4 program=$5
export VQ_WINE_ARCH=$arch
cleanup() {
  "$run" "$root" --stop >/dev/null 2>&1
  rm -rf "$root"
}
cleanup
mkdir -p "$root" || exit 1
if [ -f "$shared/prefix-$arch/.vq-ready" ]; then
  # Nor what other tests' runs leave in the temporary folders meanwhile: a file there that the
  # pair's own runs then replace and remove would count as a difference of the pair.
  tar -C "$shared" --exclude="prefix-$arch/drive_c/vq-*" --exclude="prefix-$arch/wineserver" \
    --exclude="prefix-$arch/drive_c/users/*/Temp/*" --exclude="prefix-$arch/drive_c/windows/temp/*" \
    -cf - "prefix-$arch" |
    tar -C "$root" -xf - || { echo "uninstall_pair: the prefix could not be copied"; cleanup; exit 1; }
fi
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
