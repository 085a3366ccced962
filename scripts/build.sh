#!/usr/bin/env bash
# Configures and builds everything: the Linux flavours into build/ (or
# $BUILD_DIR), the 32-bit Windows DLLs, cross-compiled with MinGW-w64, into
# build/win32/ (or $WIN32_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
win32=${WIN32_BUILD_DIR:-$build/win32}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_REQUIRE_OCTAVE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cmake -S "$root" -B "$win32" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$win32" -j "$(nproc)"
