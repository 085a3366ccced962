#!/usr/bin/env bash
# Long checks in GNU Octave, on demand (the first, at 10^8 steps, also runs
# in CTest):
#   - one dyewalk call of 10^8 steps: every stored position inside the
#     cylinder, and the process grows by the 1.2 GB of the output only
#     (about 10 s, 1.3 GB of memory);
#   - 10^5 small calls of each function, alternating them and clearing one
#     after every pair: resident memory stays flat (about 2 minutes).
# Then a longer fuzzing run on the emulation, normal and sanitizer builds
# (VELQUOR_FUZZ_CALLS, default 10^6 here, and VELQUOR_FUZZ_SEED).
#   longruns.sh [STEPS [CALLS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sanitize=${SANITIZE_BUILD_DIR:-$build-sanitize}
steps=${1:-1e8}
calls=${2:-1e5}
bash "$root/scripts/build.sh"
octave="octave-cli --norc --no-history --no-window-system --quiet"
$octave --eval "addpath('$build/octave'); addpath('$root/tests/octave'); longrun_dyewalk($steps)"
$octave --eval "addpath('$build/octave'); addpath('$root/tests/octave'); longrun_calls($calls)"

export VELQUOR_FUZZ_CALLS=${VELQUOR_FUZZ_CALLS:-1000000}
"$build/tests/fuzz_deliverables"
if [ -x "$sanitize/tests/fuzz_deliverables" ]; then
  "$sanitize/tests/fuzz_deliverables"
fi
