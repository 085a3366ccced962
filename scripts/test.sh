#!/usr/bin/env bash
# Builds everything and runs every test through CTest, in four builds:
#   build/            (BUILD_DIR) unit tests on the host emulation, the
#                     fuzzing run, export checks, the GNU Octave tests and
#                     Octave under valgrind's memcheck;
#   build/win32/      (WIN32_BUILD_DIR) the same unit tests on the 32-bit
#                     Windows DLLs under Wine, and the check of the DLLs'
#                     exports, imports and resources;
#   build/win64/      (WIN64_BUILD_DIR) the same again on the 64-bit
#                     .mexw64 files under 64-bit Wine;
#   build-sanitize/   (SANITIZE_BUILD_DIR) the deliverables, the emulation,
#                     the unit tests and the fuzzing run again, built with
#                     AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
win32=${WIN32_BUILD_DIR:-$build/win32}
win64=${WIN64_BUILD_DIR:-$build/win64}
sanitize=${SANITIZE_BUILD_DIR:-$build-sanitize}
bash "$root/scripts/build.sh"
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_SANITIZE=ON \
  -DVELQUOR_OCTAVE=OFF >/dev/null
cmake --build "$sanitize" -j "$(nproc)"
status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=1
(cd "$win32" && ctest --output-on-failure -j "$(nproc)") || status=1
(cd "$win64" && ctest --output-on-failure -j "$(nproc)") || status=1
(cd "$sanitize" && ctest --output-on-failure -j "$(nproc)") || status=1
exit $status
