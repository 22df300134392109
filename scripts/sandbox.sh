#!/usr/bin/env bash
# sandbox.sh FOLDER... -- COMMAND [ARGS...]: runs the command with the host's files out of its
# reach: in a mount namespace of its own where every file system is read-only except the given
# folders (and /proc), and without the capabilities that let root write past file permissions.
# The tests run as root, and a Windows program can name any host file by a \\?\unix\ path.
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
points=()
while read -r _ _ _ _ point _; do points+=("$(printf '%b' "$point")"); done </proc/self/mountinfo
for point in "${points[@]}"; do
  case "$point" in /proc | /proc/*) continue ;; esac
  inside_writable "$point" || mount -o remount,bind,ro "$point"
done

# Without DAC override root meets file permissions as any user does: a read-only file
# can't be opened for writing.
drop=-dac_override,-dac_read_search,-fowner
exec setpriv --inh-caps="$drop" --bounding-set="$drop" -- "$@"
