#!/usr/bin/env bash
# Builds and runs the benchmarks and regenerates this machine's section of
# docs/performance.md (see there): C++ (Google Benchmark, host emulation) and
# GNU Octave (the MEX files in build/octave). Raw results land in
# build/bench/. Takes a few minutes. The section is named after the CPU model
# and the host name, or BENCH_MACHINE; other machines' sections are kept.
# BENCH_CPUS (a taskset list, such as 13) pins the timed runs to those CPUs;
# BENCH_ENGINE_CPUS (such as 0-10,12-14) the native engine's, threads and all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$build/bench
bash "$root/scripts/install-deps.sh" --bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_REQUIRE_OCTAVE=ON -DVELQUOR_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target velquor_bench dyewalk_octave poisdraw_octave photonsim_octave
mkdir -p "$out"

cpu=$(lscpu | sed -n 's/^Model name: *//p')
machine=${BENCH_MACHINE:-$cpu, host $(hostname)}
pin=()
pinned="not pinned"
if [ -n "${BENCH_CPUS:-}" ]; then
  pin=(taskset -c "$BENCH_CPUS")
  pinned="pinned to CPUs $BENCH_CPUS"
fi
echo "Machine: $machine; $(octave-cli --version | head -1); $pinned"
echo "C++ benchmarks..."
${pin[@]+"${pin[@]}"} "$build/bench/velquor_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/cpp.json" --benchmark_out_format=json >"$out/cpp.txt"

octave=(${pin[@]+"${pin[@]}"} octave-cli --norc --no-history --no-window-system --quiet)
echo "Peak memory (fresh octave-cli)..."
"${octave[@]}" --eval "addpath('$root/bench/octave'); peak_memory('$build/octave', '$out/memory.json')"
echo "Octave benchmarks..."
"${octave[@]}" --eval "addpath('$root/bench/octave'); run_benchmarks('$build/octave', '$out/cpp.json', '$out/memory.json', '$out/table.md')"
# NumPy side by side, on one CPU as the simulator's benchmark: the host's
# single randn for reference, then both pipelines of bench/python. NumPy runs
# as current builds do, with the OpenBLAS kernel it picks for this CPU: the
# machine's OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE are left out of this
# command alone (numpy_bench.py names the kernel and checks its products).
echo "NumPy pipelines..."
npcpu=(taskset -c "${BENCH_CPU:-11}")
"${npcpu[@]}" octave-cli --norc --no-history --no-window-system --quiet \
  --eval "addpath('$root/bench/octave'); host_randn_bench('$out/host_randn.json')"
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1 "${npcpu[@]}" /usr/bin/python3 \
  "$root/bench/python/numpy_bench.py" --json "$out/numpy_pipelines.json" \
  --host-randn "$out/host_randn.json" --markdown "$out/numpy.md"
# The native engine: one thread against the host engine, its normals'
# floor and the NumPy pipelines, then its threads (unpinned: they need the
# cores; BENCH_ENGINE_CPUS, a taskset list, keeps them to CPUs others leave
# free).
echo "Native engine..."
engine_pin=()
engine_pinned="the thread rows unpinned"
if [ -n "${BENCH_ENGINE_CPUS:-}" ]; then
  engine_pin=(taskset -c "$BENCH_ENGINE_CPUS")
  engine_pinned="all rows on CPUs $BENCH_ENGINE_CPUS"
fi
${engine_pin[@]+"${engine_pin[@]}"} octave-cli --norc --no-history --no-window-system --quiet \
  --eval "addpath('$root/bench/octave'); engine_bench('$build/octave', '$out/engine.md', '$out/numpy_pipelines.json', '$out/cpp.json')"
{
  echo "$(lscpu | sed -n 's/^Model name: *//p') (family $(lscpu | sed -n 's/^CPU family: *//p'), model $(lscpu | sed -n 's/^Model: *//p')), $(nproc --all) CPUs, $(uname -sr);"
  echo "$(octave-cli --version | head -1), $(g++ --version | head -1). Timed runs $pinned."
  echo
  cat "$out/table.md"
  echo
  cat "$out/numpy.md"
  echo
  echo "The native engine (bench/octave/engine_bench.m; $engine_pinned):"
  echo
  cat "$out/engine.md"
} >"$out/section.md"
"${octave[@]}" --eval "addpath('$root/bench/octave'); update_machine_section('$root/docs/performance.md', '${machine//\'/}', '$out/section.md')"
echo "docs/performance.md: section \"$machine\" regenerated"
BUILD_DIR="$build" bash "$root/scripts/bench_correlate.sh"
bash "$root/scripts/bench_toolbox.sh"
