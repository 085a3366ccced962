#!/bin/sh
# Writes files from Octave (CASEDIR/write_cases.m, given a temporary folder)
# and reads them back with one of Debian's Python libraries (CASEDIR/CHECKER,
# given the same folder), as the field's Python tools would.
#   readback.sh MEXDIR TOOLBOXDIR PYTHON CASEDIR CHECKER
set -e
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$1'); addpath('$2'); addpath('$4'); write_cases('$out')"
"$3" "$4/$5" "$out"
