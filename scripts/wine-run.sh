#!/usr/bin/env bash
# Runs a Windows program under Wine in a test prefix: wine-run.sh ROOT PROGRAM [ARGS...]
# wine-run.sh ROOT --prepare makes the prefix when needed, mounts its small volume and starts
# its wineserver, which then stays until wine-run.sh ROOT --stop (which unmounts the volume).
# VQ_WINE_ARCH selects the prefix: win64 (default: the 32-bit program under WoW64,
# as on most users' Windows) or win32.
# Everything runs in scripts/sandbox.sh: only the prefixes and the wineserver and X sockets
# are writable and /dev holds no host device, so no path a program uses reaches the host's
# files or ports. The wineserver is sandboxed too, as it is the process that opens and
# creates files for the programs.
set -u
root=$1; shift
arch=${VQ_WINE_ARCH:-win64}
case "$arch" in win64|win32) ;; *) echo "wine-run: VQ_WINE_ARCH must be win64 or win32" >&2; exit 2 ;; esac
[ $# -gt 0 ] || { echo "usage: wine-run.sh ROOT PROGRAM [ARGS...] | wine-run.sh ROOT --prepare|--stop" >&2; exit 2; }

# Without a display Wine's DialogBox and MessageBox return -1.
if [ -z "${DISPLAY:-}" ] && [ "$1" != "--prepare" ] && [ "$1" != "--make" ] && [ "$1" != "--stop" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$(readlink -f "$0")" "$root" "$@"
fi

# A sealed root file system says we are inside the sandbox already. Outside it, only the
# prefix's small volume is handled; everything else runs inside.
if [ -w / ]; then
  mkdir -p "$root" || exit 3
  root=$(readlink -f "$root")
  writable=("$root")
  if [ -d /tmp/.X11-unix ]; then writable+=(/tmp/.X11-unix); fi
  sandboxed=(bash "$(dirname "$(readlink -f "$0")")/sandbox.sh" "${writable[@]}" -- bash "$(readlink -f "$0")" "$root")
  # C:\vq-small-volume is a tmpfs of 4 MiB for the tests that fill a disk. The wineserver
  # creates a program's files while the program itself writes and stats them, and each runs
  # in a sandbox of its own: the volume is mounted here, where every sandbox made afterwards
  # sees the one file system, from --prepare until --stop.
  volume="$root/prefix-$arch/drive_c/vq-small-volume"
  release_volume() {
    if mountpoint -q "$volume"; then umount "$volume" || umount -l "$volume"; fi
  }
  hold_volume() {
    mountpoint -q "$volume" && return 0
    # A session that runs already was sealed without the volume: it ends first.
    "${sandboxed[@]}" --stop
    mkdir -p "$volume" && mount -t tmpfs -o size=4m,mode=0755,nodev,nosuid vq-small-volume "$volume"
  }
  case "$1" in
    --stop)
      "${sandboxed[@]}" --stop
      status=$?
      ( flock 9 && release_volume ) 9>"$root/.lock-volume-$arch"
      exit $status
      ;;
    --prepare)
      # A prefix made again starts from an empty folder.
      if [ ! -f "$root/prefix-$arch/.vq-ready" ]; then
        ( flock 9 && release_volume ) 9>"$root/.lock-volume-$arch"
      fi
      "${sandboxed[@]}" --make || exit $?
      ( flock 9 && hold_volume ) 9>"$root/.lock-volume-$arch" || exit 3
      ;;
  esac
  exec "${sandboxed[@]}" "$@"
fi

export WINEPREFIX="$root/prefix-$arch" WINEARCH=$arch WINEDEBUG=-all
# Debian's Wine keeps each wineserver's socket folder in TMPDIR, under a name it records in
# the prefix's "wineserver" file; here that folder lies in the writable root.
export TMPDIR="$root/servers"
mkdir -p -m 700 "$TMPDIR" || exit 3
# No Mono or Gecko installer prompts while a prefix is made; no menu builder, which turns
# every saved shortcut into .desktop files and icons in the host's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

# Wine links the profile's Desktop, Documents, Music and the like to the host's home; a test
# writing there would write into it. Each link that leaves the prefix becomes a real folder.
own_profile_folders() {
  local link
  find "$WINEPREFIX/drive_c" -type l -print0 | while IFS= read -r -d '' link; do
    case "$(readlink -m "$link")" in "$WINEPREFIX"/*) ;; *) rm -f "$link" && mkdir -p "$link" ;; esac
  done
}

# Wine links z: to the host's root, each host serial port to a COM device (com1 -> /dev/ttyS0)
# and each CD drive to a letter; the tests run as root, so a program opening "COM1" would
# write to the host's port. Only c: stays, and v: for the small volume: Wine shows a folder
# that is a mount point as a reparse point, as it shows a link, so a test that installs onto
# the volume names it by a drive letter of its own, whose root is no reparse point. (The
# shortcut runs' floppy case adds b: over drive_c/vq-floppy, relative, for the session.)
only_drive_c() {
  find "$WINEPREFIX/dosdevices" -mindepth 1 -maxdepth 1 ! -name c: -exec rm -rf {} +
  ln -s ../drive_c/vq-small-volume "$WINEPREFIX/dosdevices/v:"
}

# The wineserver is found through TMPDIR as set here, so it is stopped from here too.
if [ "$1" = "--stop" ]; then
  if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1; fi
  exit 0
fi

make_prefix() {
  rm -rf "$WINEPREFIX"
  wineboot --init >>"$root/prefix-$arch.log" 2>&1 || return 1
  wineserver -w
  # A crashing program must fail its test, not wait at winedbg's dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$root/prefix-$arch.log" 2>&1 || return 1
  wineserver -w
  only_drive_c
  own_profile_folders
  touch "$WINEPREFIX/.vq-ready"
}

mkdir -p "$root"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.vq-ready" ]; then
    # A first start of Wine can fail while another prefix's start is under way: once more.
    make_prefix || make_prefix || { echo "wine-run: could not make the $arch prefix (see $root/prefix-$arch.log)" >&2; exit 3; }
  fi
) 9>"$root/.lock-$arch" || exit $?

if [ "$1" = "--make" ]; then exit 0; fi

if [ "$1" = "--prepare" ]; then
  # A wineserver that outlives each program saves every later program its start-up;
  # started here, before the programs, so that none of them races its start. The
  # session's first program also starts its services (services.exe, winedevice, ...),
  # which inherit that program's output and live as long as the server: a test's
  # output pipe would then never close, and CTest would wait on it until its timeout.
  # So wineboot starts them here, with no output. Run CTest after this step
  # (scripts/test.sh does), not on a prefix without a running session.
  # Prefixes made before their profile folders were their own get them here, and forget a
  # socket folder of theirs that lay outside the root.
  own_profile_folders
  if [ -f "$WINEPREFIX/wineserver" ] && [ ! -d "$TMPDIR/$(cat "$WINEPREFIX/wineserver")" ]; then
    rm -f "$WINEPREFIX/wineserver"
  fi
  # Status 2 says that the prefix's wineserver already runs: an earlier --prepare started it.
  wineserver -p
  status=$?
  if [ $status -ne 0 ] && [ $status -ne 2 ]; then exit $status; fi
  wineboot </dev/null >/dev/null 2>&1
  own_profile_folders
  only_drive_c
  exit 0
fi

# The program runs from a copy on the prefix's C: drive: with z: gone, Wine could
# name a program outside the prefix only by a \\?\unix path, which a child process
# of the program can't be started from. Its working folder is there too.
program=$1; shift
if [ -f "$program" ]; then
  folder="$WINEPREFIX/drive_c/vq-tests"
  copy="$folder/$(basename "$program")"
  mkdir -p "$folder"
  (
    flock 9
    if [ ! -f "$copy" ] || ! cmp -s "$program" "$copy"; then
      cp "$program" "$copy.new" && mv -f "$copy.new" "$copy"
    fi
  ) 9>"$root/.lock-copy-$arch" || exit 3
  cd "$folder" || exit 3
  program=$copy
fi

# Wine hands the Unix error output of the program that starts a window session's desktop
# process (explorer.exe) on to it, and the desktop lives while any program uses it: CTest
# would wait on the test's output pipe until its timeout. The program's error output goes
# to a file of its own instead, copied out when the program ends.
errors=$(mktemp "$root/.stderr.XXXXXX") || exit 3
# A program that reads what the screen shows of its windows gets a display where no other
# test's windows are (scripts/test.sh starts it; CMake writes the list).
if [ -n "${VQ_SCREEN_DISPLAY:-}" ] && [ -f "$root/own-screen.txt" ] &&
   grep -qxF "$(basename "$program")" "$root/own-screen.txt"; then
  export DISPLAY=$VQ_SCREEN_DISPLAY
fi
wine "$program" "$@" 2>"$errors"
status=$?
cat "$errors" >&2
rm -f "$errors"
exit $status
