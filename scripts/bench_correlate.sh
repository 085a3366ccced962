#!/usr/bin/env bash
# The correlator's benchmark (docs/performance.md, "The correlator"):
# velquor_correlate, whose inner loop is the MEX-function mtcorrelate,
# against vectorised Octave code for the same correlation, on simulated
# traces. Builds the Octave MEX files into build/ (or $BUILD_DIR); the table
# lands in build/bench/correlate.md. Takes about a minute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build_octave.sh"
mkdir -p "$build/bench"
echo "Correlator benchmark..."
octave-cli --norc --no-history --no-window-system --quiet \
  --eval "addpath('$root/bench/octave'); correlate_benchmark('$build/octave', '$root/toolbox', '$build/bench/correlate.md');"
