#!/bin/sh
# Makes the Octave package with scripts/dist.sh and has Octave install, load
# and try it (tests/octave/test_package.m) in temporary folders, with a
# temporary HOME so that nothing of the user's is read or written.
set -e
root=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
tarball=$(bash "$root/scripts/dist.sh" --octave "$out")
mkdir "$out/home"
HOME=$out/home octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$root/tests/octave'); tarball = '$tarball'; test_package"
