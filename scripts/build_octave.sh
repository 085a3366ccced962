#!/usr/bin/env bash
# Builds the MEX-functions for GNU Octave (those of cmake/mexfunctions.txt)
# into build/octave (or $BUILD_DIR/octave), after installing what they need:
# with --octave only the Octave flavour, otherwise everything the tests need
# (scripts/install-deps.sh). Further arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ "${1:-}" = "--octave" ]; then
  shift
  bash "$root/scripts/install-deps.sh" --octave
else
  bash "$root/scripts/install-deps.sh"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_REQUIRE_OCTAVE=ON "$@" >/dev/null
mapfile -t targets < <(sed -n 's/^mex \([a-z0-9_]*\) = .*/\1_octave/p' "$root/cmake/mexfunctions.txt")
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
