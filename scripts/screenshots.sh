#!/usr/bin/env bash
# Builds installer.exe and the wizard walker, makes the sample installer (sample/product.json)
# in each page layout, walks each through every page of its wizard in a fresh Wine prefix of its
# own under an X display of its own, and keeps a picture of each page as
# docs/screenshots/<layout>-<page>.png, the pictures the README shows. Every picture must decode
# and show more than one colour. The prefixes are thrown away at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build -j"$(nproc)" --target vq_installer_exe wizard_walker

# The layout values of the settings, by the name each picture carries.
layouts=(plain picture banner panel)
pages=(language greeting licence readme folder startmenu progress summary)
work=$top/build/screenshots
out=$top/docs/screenshots
rm -rf "$work"
mkdir -p "$work" "$out"
source "$top/scripts/own-display.sh"
export VQ_WINE_ARCH=win64

# walk_layout VALUE NAME: one layout's walk, its pictures left in $work/NAME/shots.
walk_layout() {
  local value=$1 name=$2 root=$work/$2/wine
  python3 -B scripts/make_sample.py "$work/$name/sample-setup.exe" --attach build/installer/installer.exe --layout "$value"
  (
    unset DISPLAY
    start_own_display 90
    trap 'scripts/wine-run.sh "$root" --stop || true; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true' EXIT
    echo "== The $name layout: a fresh Wine prefix in $root ..."
    scripts/wine-run.sh "$root" --prepare
    # Xvfb has no window manager to draw the windows' frames and captions: Wine draws them
    # itself when it is not to leave them to one.
    scripts/wine-run.sh "$root" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    mkdir -p "$root/prefix-win64/drive_c/vq-sample"
    cp "$work/$name/sample-setup.exe" "$root/prefix-win64/drive_c/vq-sample/"
    scripts/wine-run.sh "$root" "$top/build/tests/support/wizard_walker.exe" '/shots:C:\vq-shots' "/layout:$name" \
      'C:\vq-sample\sample-setup.exe' 2>/dev/null
  )
  mkdir -p "$work/$name/shots"
  cp "$root/prefix-win64/drive_c/vq-shots/"*.png "$work/$name/shots/"
  rm -rf "$root"
}

for value in "${!layouts[@]}"; do
  walk_layout "$value" "${layouts[$value]}"
done

pictures=()
for name in "${layouts[@]}"; do
  for page in "${pages[@]}"; do pictures+=("$work/$name/shots/$name-$page.png"); done
done
python3 -B scripts/check_pictures.py "${pictures[@]}"
cp "${pictures[@]}" "$out/"
echo "The pictures of ${#layouts[@]} layouts and ${#pages[@]} pages are in $out."
