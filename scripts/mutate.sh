#!/usr/bin/env bash
# Mutation run, on demand (not in CI): each mutation of scripts/mutations.tsv
# is one textual edit of the deliverables' sources (the stepper, the Poisson
# sampler, the pools, the gateways, the FPU header). Each is made on its own
# copy of the tree, whose deliverables for the host emulation are built in
# its own build folder; the unit tests and a fuzzing run, built once from the
# unchanged tree, then load the mutant's deliverables (VELQUOR_MEX_DIR).
# A mutation is killed when a test fails, survives when all pass, and is
# "not applied" when its text is not found.
#   mutate.sh [ID...]    every mutation, or only those named
# MUTATE_DIR (default build-mutate/), MUTATE_JOBS (parallel jobs, default 4),
# MUTATE_FUZZ_CALLS (default 20000). Results: MUTATE_DIR/results.tsv.
# docs/reliability.md records a run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${MUTATE_DIR:-$root/build-mutate}
jobs=${MUTATE_JOBS:-4}
calls=${MUTATE_FUZZ_CALLS:-20000}
list=$root/scripts/mutations.tsv
base=$work/base

# Replaces the first occurrence of argument 2 by argument 3 in the file
# argument 1, or exits with 3 when it is not there; \n in the list stands
# for a line break.
replace_first='
import sys
path, old, new = sys.argv[1], sys.argv[2].replace("\\n", "\n"), sys.argv[3].replace("\\n", "\n")
text = open(path).read()
if old not in text:
    sys.exit(3)
open(path, "w").write(text.replace(old, new, 1))
'

# One mutation: prints "id<TAB>outcome<TAB>detail".
run_one() {
  local id=$1 file from to dir outcome detail
  IFS=$'\t' read -r _ file from to < <(awk -F'\t' -v id="$id" '$1 == id' "$list")
  dir=$work/mutants/$id
  rm -rf "$dir"
  mkdir -p "$dir/src"
  (cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$dir/src")
  if ! python3 -c "$replace_first" "$dir/src/$file" "$from" "$to"
  then
    printf '%s\tnot applied\t\n' "$id"
    return
  fi
  if ! { cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_OCTAVE=OFF &&
         cmake --build "$dir/build" -j 1 --target dyewalk_emu poisdraw_emu poolprobe_emu counting_verify; } \
       >"$dir/build.log" 2>&1; then
    printf '%s\tdoes not build\t\n' "$id"
    return
  fi
  export VELQUOR_MEX_DIR=$dir/build/emu
  if ! timeout 300 "$base/tests/unit_tests" --gtest_brief=1 >"$dir/unit.log" 2>&1; then
    detail=$(grep -o '^\[  FAILED  \] [A-Za-z0-9_.]*' "$dir/unit.log" | sed 's/^\[  FAILED  \] //' |
             sort -u | paste -sd ' ' -)
    printf '%s\tkilled\tunit tests: %s\n' "$id" "${detail:-crash or timeout}"
  elif ! timeout 300 "$base/tests/fuzz_deliverables" --calls "$calls" >"$dir/fuzz.log" 2>&1; then
    printf '%s\tkilled\tfuzzing\n' "$id"
  elif ! timeout 300 "$dir/build/tests/counting_verify" --quick >"$dir/verify.log" 2>&1; then
    # The fast count against the loop, built from the mutant's sources.
    printf '%s\tkilled\tcounting_verify\n' "$id"
  else
    printf '%s\tsurvived\t\n' "$id"
  fi
  rm -rf "$dir/src" "$dir/build"
}

# The unchanged tree: test programs, and a check that they pass on its own
# deliverables loaded the way the mutants' are.
cmake -S "$root" -B "$base" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_OCTAVE=OFF >/dev/null
cmake --build "$base" -j "$jobs" --target unit_tests fuzz_deliverables >/dev/null
VELQUOR_MEX_DIR=$base/emu "$base/tests/unit_tests" --gtest_brief=1 >/dev/null
VELQUOR_MEX_DIR=$base/emu "$base/tests/fuzz_deliverables" --calls "$calls" >/dev/null

if [ $# -gt 0 ]; then
  ids=$(printf '%s\n' "$@")
else
  ids=$(grep -v '^#' "$list" | cut -f1)
fi
export work list base calls replace_first
export -f run_one
printf '%s\n' "$ids" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {} | sort >"$work/results.tsv"
awk -F'\t' '{ n[$2]++ } END { for (k in n) printf "%4d %s\n", n[k], k }' "$work/results.tsv" | sort -rn
awk -F'\t' '$2 != "killed" { print "  " $1 ": " $2 }' "$work/results.tsv"
