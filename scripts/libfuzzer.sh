#!/usr/bin/env bash
# libFuzzer on both deliverables, on demand (not part of CI): the fuzzing
# run's argument generator and checks, driven by libFuzzer's coverage, with
# AddressSanitizer and UndefinedBehaviorSanitizer, built with clang into
# build-libfuzzer/ (LIBFUZZER_BUILD_DIR).
#   libfuzzer.sh [SECONDS [libFuzzer options...]]   default 60 seconds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LIBFUZZER_BUILD_DIR:-$root/build-libfuzzer}
seconds=${1:-60}
shift || true
bash "$root/scripts/install-deps.sh" --libfuzzer
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_SANITIZE=ON \
  -DVELQUOR_LIBFUZZER=ON -DVELQUOR_OCTAVE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target libfuzzer_deliverables
mkdir -p "$build/corpus"
"$build/tests/libfuzzer_deliverables" -max_total_time="$seconds" -timeout=30 "$@" "$build/corpus"
