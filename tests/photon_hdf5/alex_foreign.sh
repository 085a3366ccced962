#!/bin/sh
# Writes the us-ALEX and ns-ALEX files of other tools (write_foreign.py)
# and sorts their photons into the ALEX streams (alex_foreign.m).
#   alex_foreign.sh MEXDIR TOOLBOXDIR PYTHON
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$3" "$here/write_foreign.py" "$out"
octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$1'); addpath('$2'); addpath('$here'); alex_foreign('$out')"
