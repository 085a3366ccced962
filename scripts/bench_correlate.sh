#!/usr/bin/env bash
# The correlator's benchmark (docs/performance.md, "The correlator"):
# velquor_correlate, whose inner loop is the MEX-function mtcorrelate,
# against vectorised Octave code for the same correlation, on simulated
# traces. Builds the Octave MEX files into build/ (or $BUILD_DIR); the table
# lands in build/bench/correlate.md. Takes about a minute. Octave runs on one
# CPU (BENCH_CPU, default 12, or the last where there are fewer), as the
# simulator's benchmark does: moved between CPUs, a call finds its caches
# cold at random, ours and the Octave code's alike.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build_octave.sh"
mkdir -p "$build/bench"
cpus=$(nproc --all)
cpu=${BENCH_CPU:-$(( cpus > 12 ? 12 : cpus - 1 ))}
echo "Correlator benchmark (CPU $cpu)..."
taskset -c "$cpu" octave-cli --norc --no-history --no-window-system --quiet \
  --eval "addpath('$root/bench/octave'); correlate_benchmark('$build/octave', '$root/toolbox', '$build/bench/correlate.md');"
