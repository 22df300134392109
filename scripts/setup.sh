#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine, as root.
# Safe to run again: each step checks whether it is already done.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/deps"
export DEBIAN_FRONTEND=noninteractive

packages=(cmake make g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
          libz-mingw-w64-dev wine wine32:i386 wine64 xvfb xauth googletest python3
          dpkg-dev xz-utils python3-cryptography nginx-light microsocks dante-server dnsmasq-base
          osslsigncode fonts-dejavu-core
          # the registration tests' MSI package is built with wixl
          wixl msitools
          # the installation benchmark only: the peer installer it measures beside this one,
          # and GNU time for peak memory
          nsis time)

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

# apt-get source needs deb-src entries for the release the machine runs: the twins of its
# own deb entries, so the sources come from the mirror the machine already uses.
if ! grep -rqsE --include='*.list' --include='*.sources' '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  bash "$top/scripts/deb-src.sh" /etc/apt "$codename" /etc/apt/sources.list.d/vq-deb-src
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

toolchain="$top/cmake/mingw-i686.cmake"
mkdir -p "$deps"

# liblzma for the target, built from Debian's own xz-utils source.
if [ ! -f "$deps/xz/lib/liblzma.a" ]; then
  rm -rf "$deps/xz-src" && mkdir -p "$deps/xz-src"
  (cd "$deps/xz-src" && apt-get source -q xz-utils >/dev/null)
  src=$(find "$deps/xz-src" -mindepth 1 -maxdepth 1 -type d -name 'xz-utils-*' | head -n 1)
  cmake -S "$src" -B "$deps/xz-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_INSTALL_PREFIX="$deps/xz" >/dev/null
  cmake --build "$deps/xz-build" --target liblzma -j"$(nproc)" >/dev/null
  mkdir -p "$deps/xz/lib" "$deps/xz/include"
  cp "$deps/xz-build/liblzma.a" "$deps/xz/lib/"
  cp -r "$src/src/liblzma/api/lzma.h" "$src/src/liblzma/api/lzma" "$deps/xz/include/"
  rm -rf "$deps/xz-src" "$deps/xz-build"
fi

# GoogleTest for the target, from Debian's sources, without its thread support: on
# Windows that starts a watcher thread for every thread that uses a thread-local (any
# SCOPED_TRACE does), and Wine 8 now and then crashes its own loader killing such a
# thread at process exit. Its Windows death tests need that thread support, so they go
# too: the tests observe fatal exits with the project's own child-process helper, and
# assert from the main thread only. cmake/wine_tests.cmake compiles the tests alike.
gtest_config="GTEST_IS_THREADSAFE=0 no-mingw-death-tests"
if [ "$(cat "$deps/googletest/.vq-config" 2>/dev/null)" != "$gtest_config" ]; then
  rm -rf "$deps/googletest" "$deps/gtest-build" "$deps/gtest-src"
  cp -r /usr/src/googletest "$deps/gtest-src"
  port="$deps/gtest-src/googletest/include/gtest/internal/gtest-port.h"
  sed -i 's/(GTEST_OS_WINDOWS_DESKTOP \&\& _MSC_VER) || GTEST_OS_WINDOWS_MINGW ||/(GTEST_OS_WINDOWS_DESKTOP \&\& _MSC_VER) ||/' "$port"
  if grep -q 'GTEST_OS_WINDOWS_MINGW ||  ' "$port"; then
    echo "setup: could not turn off GoogleTest's MinGW death tests" >&2
    exit 1
  fi
  cmake -S "$deps/gtest-src" -B "$deps/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_CXX_FLAGS=-DGTEST_IS_THREADSAFE=0 \
        -DCMAKE_INSTALL_PREFIX="$deps/googletest" >/dev/null
  cmake --build "$deps/gtest-build" -j"$(nproc)" >/dev/null
  cmake --install "$deps/gtest-build" >/dev/null
  rm -rf "$deps/gtest-build" "$deps/gtest-src"
  echo "$gtest_config" > "$deps/googletest/.vq-config"
fi
echo "setup: done"
