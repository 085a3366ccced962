#!/bin/sh
# The README's hand build: mkoctfile --mex straight from the sources, then a
# call of each function in Octave.
set -e
src=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$src"
mkoctfile --mex -DMEXHOST_OCTAVE -Imexhost -Isampling -Idyewalk \
  dyewalk/gateway.cpp dyewalk/stepper.cpp sampling/pools.cpp -o "$out/dyewalk.mex"
mkoctfile --mex -DMEXHOST_OCTAVE -Imexhost -Isampling \
  poisdraw/gateway.cpp sampling/pools.cpp -o "$out/poisdraw.mex"
octave-cli --norc --quiet --no-history --no-window-system --eval "addpath('$out'); \
  p = dyewalk(1, 1, 2, 10, 1); assert(size(p), [3 10]); assert(class(p), 'single'); \
  c = poisdraw(single([1 50; 3 4])); assert(size(c), [2 2]); assert(class(c), 'single')"
