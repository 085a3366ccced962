#!/usr/bin/env bash
# Builds the MEX-functions for GNU Octave and runs the examples (examples/:
# FCS, smFRET, many processes, two-state smFRET, PIE) with the toolbox, each
# writing its figure to build/ (or $BUILD_DIR): velquor_example_fcs.png,
# velquor_example_smfret.png, velquor_example_workers.png,
# velquor_example_states.png, velquor_example_pie.png (with
# velquor_example_pie_lifetime.png) and the PIE example's
# velquor_example_pie.hdf5. Installs and builds only what the Octave
# flavour needs: no test tools, no Windows toolchains, no Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/build_octave.sh" --octave -DVELQUOR_TESTS=OFF
cd "$root/examples"
octave-cli --norc --quiet --no-history --no-window-system \
  --eval "addpath('$build/octave', '$root/toolbox'); warning ('off', 'Octave:gnuplot-graphics'); \
          for name = {'fcs', 'smfret', 'workers', 'states'} \
            example = ['velquor_example_' name{1}]; \
            feval (example, [], fullfile ('$build', [example '.png'])); disp (''); \
          end; \
          velquor_example_pie ([], fullfile ('$build', 'velquor_example_pie.png'), \
                               fullfile ('$build', 'velquor_example_pie.hdf5'));"
