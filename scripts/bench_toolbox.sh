#!/usr/bin/env bash
# The simulator's benchmark (docs/performance.md, "The simulator"):
# velquor_simulate on 10 molecules x 10^6 steps against the bare dyewalk
# calls of the same walks and against the same work in NumPy, and the
# memory it adds for two durations (in bins of 1000 steps: the working
# memory) and for long output (bins of 10 steps). Everything runs on one
# CPU (BENCH_CPU, default 11). Expects the Octave MEX files in
# $BUILD_DIR/octave (run by scripts/bench.sh, or alone after
# scripts/build.sh); results land in $BUILD_DIR/bench/toolbox.md. Takes
# about four minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$build/bench
mkdir -p "$out"
pin=(taskset -c "${BENCH_CPU:-11}")
octave=("${pin[@]}" octave-cli --norc --no-history --no-window-system --quiet)
paths="addpath('$root/bench/octave');"
args="'$root/toolbox', '$build/octave'"

numpy() { "${pin[@]}" /usr/bin/python3 "$root/bench/python/numpy_sim.py" --json "$out/numpy_$1.json"; }
echo "Simulator: NumPy..."
numpy 1
echo "Simulator: peak memory (fresh octave-cli per duration)..."
mem=()
for run in "4 1000" "40 1000" "40 10"; do
  set -- $run
  mem+=("'$out/toolbox_memory_$1_$2.json'")
  "${octave[@]}" --eval "$paths toolbox_memory($args, $1, $2, ${mem[-1]})"
done
echo "Simulator: velquor_simulate against the bare walks..."
numpy 2 >/dev/null
"${octave[@]}" --eval "$paths toolbox_bench($args, {'$out/numpy_1.json', '$out/numpy_2.json'}, \
  {$(IFS=,; echo "${mem[*]}")}, '$out/toolbox.md')"
