#!/usr/bin/env bash
# Builds everything and runs every test through CTest: unit tests on the host
# emulation, export checks and the GNU Octave tests in build/, then the same
# unit tests on the 32-bit Windows DLLs under Wine and the check of the DLLs'
# exports, imports and resources in build/win32/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
win32=${WIN32_BUILD_DIR:-$build/win32}
bash "$root/scripts/build.sh"
status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=1
(cd "$win32" && ctest --output-on-failure -j "$(nproc)") || status=1
exit $status
