#!/usr/bin/env bash
# demo.sh [--wizard]: builds installer.exe, packs the sample product (sample/product, described
# by sample/product.json) into a sample installer, runs it in a fresh Wine prefix of its own,
# with /silent or, with --wizard, through its pages as a user would (the wizard walker of
# tests/support: the language, greeting, licence, readme, folder, start-menu, progress and
# summary pages, each default kept), and shows what the installation left: the installed
# tree, Install.log, the values of the product's Uninstall key and Uninstall.DAT; then runs
# the key's quiet uninstall command and shows what is left. The prefix is thrown away at the
# end (KEEP=1 keeps it and says where).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

case "${1:-}" in
  "") wizard=0 ;;
  --wizard) wizard=1 ;;
  *) echo "usage: demo.sh [--wizard]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build -j"$(nproc)" --target vq_installer_exe launch_installer wizard_walker

demo=$top/build/demo
root=$demo/wine
rm -rf "$demo"
mkdir -p "$demo"
python3 -B scripts/make_sample.py "$demo/vexamo-sample-setup.exe" --attach build/installer/installer.exe
echo "Sample installer: $demo/vexamo-sample-setup.exe"

xvfb_pid=
finish() {
  scripts/wine-run.sh "$root" --stop || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ "${KEEP:-0}" = 1 ]; then echo "The demo prefix stays in $root/prefix-win64"; else rm -rf "$root"; fi
}
trap finish EXIT
source "$top/scripts/own-display.sh"
start_own_display 80
export VQ_WINE_ARCH=win64
echo "Making a fresh Wine prefix in $root ..."
scripts/wine-run.sh "$root" --prepare

drive_c=$root/prefix-win64/drive_c
status=0
if [ $wizard = 1 ]; then
  # The walker starts the installer from the prefix's C: drive, where it waits for its pages.
  mkdir -p "$drive_c/vq-demo"
  cp "$demo/vexamo-sample-setup.exe" "$drive_c/vq-demo/"
  echo "Walking the wizard's pages:"
  scripts/wine-run.sh "$root" "$top/build/tests/support/wizard_walker.exe" 'C:\vq-demo\vexamo-sample-setup.exe' \
    2>/dev/null | tr -d '\r' | sed 's/^/  /' || status=$?
  [ $status = 0 ] && echo "Every page came and was left as a user would; the installer ended as after every installation run."
else
  scripts/wine-run.sh "$root" "$demo/vexamo-sample-setup.exe" /silent || status=$?
  echo "The installer ended with exit code $status (1 after every installation run)."
fi

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexamo Sample'
# The key's values as a .reg file, as Wine's reg faults listing a key that holds empty texts.
scripts/wine-run.sh "$root" reg export "$key" 'C:\vq-demo-key.reg' /reg:32 /y >/dev/null 2>&1 || true
values=
if [ -f "$drive_c/vq-demo-key.reg" ]; then
  values=$(iconv -f UTF-16 -t UTF-8 "$drive_c/vq-demo-key.reg" | tr -d '\r' | sed -e '1,/^\[/d' -e '/^$/d')
fi
# One value's data, asked for alone.
value() {
  scripts/wine-run.sh "$root" reg query "$key" /v "$1" /reg:32 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# A Windows path of the prefix as the host sees it.
host_path() { local p=${1#[Cc]:\\}; echo "$drive_c/${p//\\//}"; }
location=$(value InstallLocation)
subdir=$(value UninstallSubdir)

echo
echo "== Installed tree"
if [ -n "$location" ] && [ -d "$(host_path "$location")" ]; then
  echo "$location"
  (cd "$(host_path "$location")" && find . -mindepth 1 | sort | sed 's/^\.\//  /')
else
  echo "(no installation folder recorded)"
fi
data_dir=$(host_path "$location${subdir:+\\$subdir}")
show_file() {
  echo
  echo "== $1"
  if [ -f "$data_dir/$1" ]; then cat "$data_dir/$1"; echo; else echo "(none)"; fi
}
show_file Install.log
echo
echo "== Uninstall values ($key, 32-bit view)"
printf '%s\n' "${values:-(no key)}"
show_file Uninstall.DAT

# The uninstaller, as Windows' own list of programs would start it without questions; its
# self-deleting batch removes the uninstaller and the folders afterwards.
quiet=$(value QuietUninstallString)
echo
if [ -z "$quiet" ]; then
  echo "== No quiet uninstall command recorded"
  exit 0
fi
echo "== Uninstalling: $quiet"
# The command's program in quotes, then its arguments, given as they are (as hex digits, which
# survive the re-quoting of arguments on their way into Wine).
if [[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]]; then
  program=${BASH_REMATCH[1]}
  arguments_hex=$(printf '%s' "${BASH_REMATCH[2]}" | od -An -v -tx1 | tr -d ' \n')
  status=0
  scripts/wine-run.sh "$root" "$top/build/tests/installer/launch_installer.exe" "$program" "$arguments_hex" || status=$?
  echo "The uninstaller ended with exit code $status."
else
  echo "(the command does not start with a quoted program)"
fi
install_dir=$(host_path "$location")
for _ in $(seq 1 60); do
  [ -d "$install_dir" ] || break
  sleep 1
done
if [ -d "$install_dir" ]; then
  echo "Left in $location:"
  (cd "$install_dir" && find . -mindepth 1 | sort | sed 's/^\.\//  /')
else
  echo "$location is gone."
fi
if scripts/wine-run.sh "$root" reg query "$key" /reg:32 >/dev/null 2>&1; then
  echo "The Uninstall key is still there."
else
  echo "The Uninstall key is gone."
fi
