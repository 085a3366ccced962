#!/bin/sh
# Writes Photon-HDF5 files from Octave (write_cases.m) and reads them back
# with Debian's h5py (check_photon_hdf5.py), in a temporary folder.
#   readback.sh MEXDIR TOOLBOXDIR PYTHON
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$1'); addpath('$2'); addpath('$here'); write_cases('$out')"
"$3" "$here/check_photon_hdf5.py" "$out"
