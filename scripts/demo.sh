#!/usr/bin/env bash
# Builds the MEX-functions for GNU Octave and runs the short demo, then the
# simulated FCS experiment (examples/fcs_example.m), whose figure goes to
# build/fcs.png (or $BUILD_DIR/fcs.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
cd "$root/examples"
octave-cli --norc --quiet --no-history --no-window-system \
  --eval "addpath('$build/octave'); velquor_demo; disp (''); fcs_example ([], '$build/fcs.png');"
