#!/usr/bin/env bash
# Regenerates docs/accuracy.md: builds the MEX-functions for GNU Octave and
# runs every row of tests/accuracy (simulation against theory, fixed seeds).
# Takes about a minute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build_octave.sh"
octave-cli --norc --quiet --no-history --no-window-system \
  --eval "addpath('$build/octave'); addpath('$root/toolbox'); addpath('$root/tests/accuracy'); accuracy_table('$root/docs/accuracy.md');"
echo "wrote $root/docs/accuracy.md"
