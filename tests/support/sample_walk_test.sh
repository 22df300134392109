#!/usr/bin/env bash
# The sample installer walked through its pages in a test prefix:
#   sample_walk_test.sh WINE_RUN ROOT ARCH WALKER SAMPLE_INSTALLER [walk|ends]
# walk: every page must come in order with its own title, each leaves a decodable picture, and
# the sample ends up where its folder and start-menu pages said, with its Install.log.
# ends: a walk that meets another page than it expects, or whose page never comes, says so and
# fails with its own exit code, and ends the installer before anything is installed.
# The sample's Uninstall key and folder are cleared before and after, so that no run finds an
# installation.
set -uo pipefail
run=$1 root=$2 arch=$3 walker=$4 sample=$5 mode=${6:-walk}
top=$(cd "$(dirname "$0")/../.." && pwd)
export VQ_WINE_ARCH=$arch
drive_c=$root/prefix-$arch/drive_c
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexamo Sample'
if [ "$arch" = win64 ]; then folder='C:\Program Files (x86)\Vexamo Sample'; else folder='C:\Program Files\Vexamo Sample'; fi
relative=${folder#C:\\}
host_folder=$drive_c/${relative//\\//}
shots=$drive_c/vq-screenshots/wizard_walker-$arch
work=$drive_c/vq-sample-walk-$arch
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

clear_sample() {
  "$run" "$root" reg delete "$key" /reg:32 /f >/dev/null 2>&1 </dev/null
  rm -rf "$host_folder" "$work" "$shots"
}
trap clear_sample EXIT
clear_sample
mkdir -p "$work" && cp "$sample" "$work/sample-setup.exe" || { echo "cannot copy the sample into the prefix"; exit 1; }
installer="C:\\vq-sample-walk-$arch\\sample-setup.exe"

if [ "$mode" = ends ]; then
  # pages|installer's arguments|walker's exit code|its last line
  while IFS='|' read -r pages arguments code last; do
    output=$("$run" "$root" "$walker" "/pages:$pages" "$installer" $arguments 2>/dev/null </dev/null | tr -d '\r')
    status=$?
    printf '%s\n' "$output"
    [ $status -eq "$code" ] || fail "/pages:$pages $arguments: exit code $status, not $code"
    [ "$(printf '%s\n' "$output" | tail -n 1)" = "$last" ] || fail "/pages:$pages $arguments: not \"$last\""
    [ ! -e "$host_folder/readme.txt" ] || [ -n "$arguments" ] || fail "/pages:$pages: the sample was installed"
    clear_sample
    mkdir -p "$work" && cp "$sample" "$work/sample-setup.exe"
  done <<'ROWS'
language,greeting,folder||2|wizard_walker: expected the folder page, found a licence or readme page titled "Welcome" saying "Please read the licence agreement. Scroll to its end to accept it."
language|/silent|3|wizard_walker: no language page: the installer ended with exit code 1
nothing||5|wizard_walker: no page is called "nothing"
ROWS
  [ $failures -eq 0 ] && echo "Each walk that went astray said where."
  exit $((failures > 0))
fi

output=$("$run" "$root" "$walker" "/shots:C:\\vq-screenshots\\wizard_walker-$arch" /layout:banner "$installer" |
         tr -d '\r')
status=$?
printf '%s\n' "$output"
[ $status -eq 0 ] || fail "the walk ended with $status"

# In the banner layout every window is titled with the greeting's caption; the page's own title
# is the banner's second line.
expected='page language: "Welcome" / "Language"
page greeting: "Welcome" / "Welcome to Vexamo Sample"
page licence: "Welcome" / "Licence agreement"
  Next came once the text was scrolled to its end
page readme: "Welcome" / "Read me"
page folder: "Welcome" / "Installation folder"
page startmenu: "Welcome" / "Start-menu folder"
page progress: "Welcome" / "Installing the files..."
page summary: "Welcome" / "Installation complete"
the installer ended with exit code 1'
[ "$output" = "$expected" ] || fail "the pages were not the sample's, in order"

pictures=()
for page in language greeting licence readme folder startmenu progress summary; do pictures+=("$shots/banner-$page.png"); done
python3 -B "$top/scripts/check_pictures.py" "${pictures[@]}" || fail "a page's picture does not show the page"

# One value at a time: Wine's reg faults on the key's empty texts when it lists them all.
value() {
  "$run" "$root" reg query "$key" /v "$1" /reg:32 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}
[ "$(value InstallLocation)" = "$folder" ] || fail "InstallLocation is \"$(value InstallLocation)\", not the folder page's \"$folder\""
[ "$(value ProductStartMenu)" = "Vexamo Sample" ] || fail "ProductStartMenu is \"$(value ProductStartMenu)\", not the start-menu page's"
for file in readme.txt settings.ini docs/changes.txt docs/notes.txt; do
  cmp -s "$host_folder/$file" "$top/sample/product/$file" || fail "$file is not installed as it is in the sample"
done
grep -qF "Install location: $folder" "$host_folder/Uninstall/Install.log" 2>/dev/null ||
  fail "Install.log does not name the installation folder"

[ $failures -eq 0 ] && echo "The sample was installed through its pages."
exit $((failures > 0))
