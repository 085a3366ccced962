#!/bin/sh
# Saves a simulation with velquor_save (write_case.m) and reads the MAT file
# back with Debian's SciPy (check_mat.py), in a temporary folder.
#   readback.sh MEXDIR TOOLBOXDIR PYTHON
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$1'); addpath('$2'); addpath('$here'); write_case('$out/sim.mat')"
"$3" "$here/check_mat.py" "$out/sim.mat"
