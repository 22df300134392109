#!/usr/bin/env bash
# sandbox.sh FOLDER... -- COMMAND [ARGS...]: runs the command with the host's files out of its
# reach: in a mount namespace of its own where every file system is read-only except the given
# folders (and /proc), /dev holds only the few devices a program needs, and without the
# capabilities that let root write past file permissions. The tests run as root, and a Windows
# program can name any host file by a \\?\unix\ path: a host serial port or disk as well.
set -eu

if [ "${VQ_SANDBOX_STAGE:-}" != inside ]; then
  VQ_SANDBOX_STAGE=inside exec unshare --mount --propagation private -- bash "$(readlink -f "$0")" "$@"
fi
unset VQ_SANDBOX_STAGE

writable=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  [ -d "$1" ] || { echo "sandbox: $1 is not a folder" >&2; exit 2; }
  writable+=("$(readlink -f "$1")")
  shift
done
[ $# -gt 1 ] || { echo "usage: sandbox.sh FOLDER... -- COMMAND [ARGS...]" >&2; exit 2; }
shift

# A bind mount of each folder onto itself stays writable when everything around it is sealed.
# It is recursive: a file system mounted inside the folder (a test's small volume) comes along.
for folder in "${writable[@]}"; do mount --rbind "$folder" "$folder"; done

inside_writable() {
  for folder in "${writable[@]}"; do
    case "$1" in "$folder" | "$folder"/*) return 0 ;; esac
  done
  return 1
}

# Field 5 of mountinfo is the mount point, with blanks and backslashes as octal escapes.
# Device files work on a read-only file system, so every mount also loses its devices: a node
# made in a writable folder opens nothing either. The host's /dev and what lies on it are
# left alone, as the sandbox's own /dev covers them.
points=()
while read -r _ _ _ _ point _; do points+=("$(printf '%b' "$point")"); done </proc/self/mountinfo
# A mount whose folder another run removed meanwhile (a throw-away prefix's small volume,
# unmounted and deleted beside this start) can no longer be reached here: it is passed over.
for point in "${points[@]}"; do
  case "$point" in /proc | /proc/* | /dev | /dev/*) continue ;; esac
  if inside_writable "$point"; then
    mount -o remount,bind,nodev "$point" 2>/dev/null || [ ! -e "$point" ] || mount -o remount,bind,nodev "$point"
  else
    mount -o remount,bind,ro,nodev "$point" 2>/dev/null || [ ! -e "$point" ] || mount -o remount,bind,ro,nodev "$point"
  fi
done

# A /dev of its own over the host's: no serial port, printer port or disk to open.
own_devices() {
  mount -t tmpfs -o mode=0755,size=64k,nosuid vq-dev /dev
  mknod -m 0666 /dev/null c 1 3
  mknod -m 0666 /dev/zero c 1 5
  mknod -m 0666 /dev/full c 1 7
  mknod -m 0666 /dev/random c 1 8
  mknod -m 0666 /dev/urandom c 1 9
  mknod -m 0666 /dev/tty c 5 0
  mkdir /dev/pts /dev/shm
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 vq-devpts /dev/pts
  ln -s pts/ptmx /dev/ptmx
  mount -t tmpfs -o mode=1777,nosuid,nodev vq-shm /dev/shm
  ln -s /proc/self/fd /dev/fd
  # Nothing adds a node later.
  mount -o remount,ro /dev
}
own_devices

# Without DAC override root meets file permissions as any user does: a read-only file
# can't be opened for writing.
drop=-dac_override,-dac_read_search,-fowner
exec setpriv --inh-caps="$drop" --bounding-set="$drop" -- "$@"
