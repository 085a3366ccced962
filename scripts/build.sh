#!/usr/bin/env bash
# Configures and builds everything: the Linux flavours into build/ (or
# $BUILD_DIR), the Windows DLLs, cross-compiled with MinGW-w64: the 32-bit
# .dll files into build/win32/ (or $WIN32_BUILD_DIR), the 64-bit .mexw64
# files into build/win64/ (or $WIN64_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
win32=${WIN32_BUILD_DIR:-$build/win32}
win64=${WIN64_BUILD_DIR:-$build/win64}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_REQUIRE_OCTAVE=ON \
  -DVELQUOR_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cmake -S "$root" -B "$win32" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$win32" -j "$(nproc)"
cmake -S "$root" -B "$win64" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" >/dev/null
cmake --build "$win64" -j "$(nproc)"
