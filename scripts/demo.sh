#!/usr/bin/env bash
# Builds the MEX-functions for GNU Octave and runs the short demo, then the
# simulated FCS experiment (examples/fcs_example.m), whose figure goes to
# build/fcs.png (or $BUILD_DIR/fcs.png), and the same experiment with the
# toolbox (examples/fcs_toolbox.m, figure build/fcs_toolbox.png). Installs and builds only what the
# Octave flavour needs: no test tools, no Windows toolchains, no Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build_octave.sh" --octave -DVELQUOR_TESTS=OFF
cd "$root/examples"
octave-cli --norc --quiet --no-history --no-window-system \
  --eval "addpath('$build/octave'); velquor_demo; disp (''); fcs_example ([], '$build/fcs.png'); \
         disp (''); addpath('$root/toolbox'); fcs_toolbox ([], '$build/fcs_toolbox.png');"
