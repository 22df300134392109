#!/usr/bin/env bash
# notify_runs.sh OBJCOPY INSTALLER SET WINE_RUN ROOT PROGRAM [ARGS...]: under tests/net/with_servers.sh,
# attaches the set's notification payloads (make_notify_installers.py), whose addresses need the
# ports nginx was given, to the built INSTALLER in a folder of the prefix's C: drive, runs the
# program there with the folder in VQ_NOTIFY_INSTALLERS, and removes the folder afterwards.
set -u
objcopy=$1 installer=$2 set=$3 run=$4 root=$5
shift 5
for arg in "$@"; do
  case "$arg" in --gtest_list_tests) exec "$run" "$root" "$@" ;; esac
done
arch=${VQ_WINE_ARCH:-win64}
name=vq-notify-installers-$$
folder="$root/prefix-$arch/drive_c/$name"
here=$(cd "$(dirname "$0")" && pwd)
[ -d "$root/prefix-$arch/drive_c" ] || { echo "notify_runs: no prefix $arch"; exit 1; }
rm -rf "$folder"
mkdir -p "$folder" || exit 1
if ! /usr/bin/python3 -B "$here/make_notify_installers.py" "$installer" "$objcopy" "$folder" "${VQ_HTTP_PORT:?}" "${VQ_HTTPS_PORT:?}" \
     "$set"; then
  rm -rf "$folder"
  exit 1
fi
VQ_NOTIFY_INSTALLERS="C:\\$name" "$run" "$root" "$@"
status=$?
rm -rf "$folder"
exit $status
