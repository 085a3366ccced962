#!/usr/bin/env bash
# Builds and runs the benchmarks and prints one table (see docs/performance.md):
# C++ (Google Benchmark, host emulation) and GNU Octave (the MEX files in
# build/octave). Results land in build/bench/. Takes a few minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$build/bench
bash "$root/scripts/install-deps.sh" --bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_REQUIRE_OCTAVE=ON -DVELQUOR_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target velquor_bench dyewalk_octave poisdraw_octave
mkdir -p "$out"

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs; $(octave-cli --version | head -1)"
echo "C++ benchmarks..."
"$build/bench/velquor_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/cpp.json" --benchmark_out_format=json >"$out/cpp.txt"

octave=(octave-cli --norc --no-history --no-window-system --quiet)
echo "Peak memory (fresh octave-cli)..."
"${octave[@]}" --eval "addpath('$root/bench/octave'); peak_memory('$build/octave', '$out/memory.json')"
echo "Octave benchmarks..."
"${octave[@]}" --eval "addpath('$root/bench/octave'); run_benchmarks('$build/octave', '$out/cpp.json', '$out/memory.json', '$out/table.md')"
BUILD_DIR="$build" bash "$root/scripts/bench_correlate.sh"
bash "$root/scripts/bench_toolbox.sh"
