#!/bin/sh
# Makes the Octave package with scripts/dist.sh and has Octave install, load
# and try it (tests/octave/test_package.m) in temporary folders.
set -e
root=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
tarball=$(bash "$root/scripts/dist.sh" --octave "$out")
octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$root/tests/octave'); tarball = '$tarball'; test_package"
