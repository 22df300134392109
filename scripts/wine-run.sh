#!/usr/bin/env bash
# Runs a Windows program under Wine in a test prefix: wine-run.sh ROOT PROGRAM [ARGS...]
# wine-run.sh ROOT --prepare makes the prefix when needed and starts its wineserver,
# which then stays until `wineserver -k`.
# VQ_WINE_ARCH selects the prefix: win64 (default: the 32-bit program under WoW64,
# as on most users' Windows) or win32.
set -u
root=$1; shift
arch=${VQ_WINE_ARCH:-win64}
case "$arch" in win64|win32) ;; *) echo "wine-run: VQ_WINE_ARCH must be win64 or win32" >&2; exit 2 ;; esac

export WINEPREFIX="$root/prefix-$arch" WINEARCH=$arch WINEDEBUG=-all
# No Mono or Gecko installer prompts while a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

make_prefix() {
  rm -rf "$WINEPREFIX"
  wineboot --init >>"$root/prefix-$arch.log" 2>&1 || return 1
  wineserver -w
  # A crashing program must fail its test, not wait at winedbg's dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$root/prefix-$arch.log" 2>&1 || return 1
  wineserver -w
  # z: is the host's root, and the tests run as root: nothing under test may reach it.
  rm -f "$WINEPREFIX/dosdevices/z:" "$WINEPREFIX/dosdevices/z::"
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

if [ "$1" = "--prepare" ]; then
  # A wineserver that outlives each program saves every later program its start-up;
  # started here, before the programs, so that none of them races its start. The
  # session's first program also starts its services (services.exe, winedevice, ...),
  # which inherit that program's output and live as long as the server: a test's
  # output pipe would then never close, and CTest would wait on it until its timeout.
  # So wineboot starts them here, with no output. Run CTest after this step
  # (scripts/test.sh does), not on a prefix without a running session.
  wineserver -p || exit $?
  wineboot </dev/null >/dev/null 2>&1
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

# Without a display Wine's DialogBox and MessageBox return -1.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" wine "$program" "$@"
fi
exec wine "$program" "$@"
