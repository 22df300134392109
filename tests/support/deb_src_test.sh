#!/usr/bin/env bash
# deb_src_test.sh WORK_FOLDER: scripts/deb-src.sh on copies of both forms of apt sources.
set -u
work=$1
script="$(dirname "$(readlink -f "$0")")/../../scripts/deb-src.sh"
failures=0

check() {  # check NAME EXPECTED_FILE ACTUAL_FILE
  if ! diff -u "$2" "$3"; then
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
  fi
}

rm -rf "$work" && mkdir -p "$work/apt/sources.list.d" "$work/expected"
cat >"$work/apt/sources.list" <<'SRC'
# deb file:/srv/commented bookworm main
deb file:/srv/mirror/debian bookworm main contrib
deb [ signed-by=/usr/share/keyrings/mirror.gpg arch=amd64 ] file:/srv/mirror/debian bookworm-updates main
deb file:/srv/other stable main
deb-src file:/srv/mirror/debian bookworm main
SRC
cat >"$work/apt/sources.list.d/extra.list" <<'SRC'
  deb	file:/srv/security bookworm-security main
SRC
cat >"$work/apt/sources.list.d/mirror.sources" <<'SRC'
# the machine's own mirror
Types: deb
URIs: file:/srv/mirror/debian
# kept for its key
Suites: bookworm bookworm-updates trixie
Components: main non-free-firmware
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrF6kG8WjEzRn
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: file:/srv/disabled
Suites: bookworm
Components: main
Enabled: no

Types: deb deb-src
URIs: file:/srv/both
Suites: bookworm
Components: main

Types: deb
URIs: file:/srv/other
Suites: sid
Components: main
SRC
cat >"$work/apt/sources.list.d/security.sources" <<'SRC'
Types: deb
URIs: file:/srv/security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/security.gpg
SRC
cat >"$work/apt/sources.list.d/ignored.list.disabled" <<'SRC'
deb file:/srv/ignored bookworm main
SRC

cat >"$work/expected/out.list" <<'SRC'
deb-src file:/srv/mirror/debian bookworm main contrib
deb-src [ signed-by=/usr/share/keyrings/mirror.gpg arch=amd64 ] file:/srv/mirror/debian bookworm-updates main
deb-src file:/srv/security bookworm-security main
SRC
cat >"$work/expected/out.sources" <<'SRC'
Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrF6kG8WjEzRn
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: file:/srv/security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/security.gpg
SRC

bash "$script" "$work/apt" bookworm "$work/out" || { echo "FAILED: deb-src.sh exited with $?" >&2; exit 1; }
check "one-line entries" "$work/expected/out.list" "$work/out.list"
check "deb822 entries" "$work/expected/out.sources" "$work/out.sources"

# A machine with deb822 sources only gets no one-line file.
mkdir -p "$work/only822/sources.list.d"
cp "$work/apt/sources.list.d/security.sources" "$work/only822/sources.list.d/"
bash "$script" "$work/only822" bookworm "$work/only822-out" || { echo "FAILED: deb822 only" >&2; failures=$((failures + 1)); }
[ ! -e "$work/only822-out.list" ] || { echo "FAILED: a one-line file without entries" >&2; failures=$((failures + 1)); }

# No deb entry for the release: an error, and nothing written.
mkdir -p "$work/none/sources.list.d"
echo "deb file:/srv/other sid main" >"$work/none/sources.list"
if bash "$script" "$work/none" bookworm "$work/none-out" 2>/dev/null; then
  echo "FAILED: no entries was not an error" >&2
  failures=$((failures + 1))
fi
[ ! -e "$work/none-out.list" ] && [ ! -e "$work/none-out.sources" ] || { echo "FAILED: files written without entries" >&2; failures=$((failures + 1)); }

rm -rf "$work"
[ $failures -eq 0 ] && echo "deb-src: all cases passed"
exit $((failures > 0))
