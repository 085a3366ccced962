#!/usr/bin/env bash
# Builds everything and runs every test through CTest, in two builds:
#   build/            (BUILD_DIR) unit tests on the host emulation, the
#                     fuzzing run, export checks, the GNU Octave tests and
#                     Octave under valgrind's memcheck;
#   build-sanitize/   (SANITIZE_BUILD_DIR) the deliverables, the emulation,
#                     the unit tests and the fuzzing run again, built with
#                     AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sanitize=${SANITIZE_BUILD_DIR:-$build-sanitize}
bash "$root/scripts/build.sh"
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_SANITIZE=ON \
  -DVELQUOR_OCTAVE=OFF >/dev/null
cmake --build "$sanitize" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
cd "$sanitize"
ctest --output-on-failure -j "$(nproc)"
