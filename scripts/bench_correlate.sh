#!/usr/bin/env bash
# The correlator's benchmark (docs/performance.md, "The correlator"):
# velquor_correlate, whose inner loop is the MEX-function mtcorrelate,
# against vectorised Octave code for the same correlation, on simulated
# traces. Builds the Octave MEX files into build/ (or $BUILD_DIR); the table
# lands in build/bench/correlate.md. Takes about a minute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_REQUIRE_OCTAVE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target dyewalk_octave poisdraw_octave mtcorrelate_octave
mkdir -p "$build/bench"
echo "Correlator benchmark..."
octave-cli --norc --no-history --no-window-system --quiet \
  --eval "addpath('$root/bench/octave'); correlate_benchmark('$build/octave', '$root/toolbox', '$build/bench/correlate.md');"
