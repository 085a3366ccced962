#!/usr/bin/env bash
# Builds everything and runs every test (unit tests on the host emulation,
# export checks and the GNU Octave tests) through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
