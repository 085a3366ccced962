#!/bin/sh
# Writes Photon-HDF5 files as other tools do (write_foreign.py, with
# Debian's h5py and PyTables) and reads them with the toolbox's reader
# (read_foreign.m).
#   foreign.sh MEXDIR TOOLBOXDIR PYTHON
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$3" "$here/write_foreign.py" "$out"
octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$1'); addpath('$2'); addpath('$here'); read_foreign('$out')"
