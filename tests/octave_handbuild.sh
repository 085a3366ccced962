#!/bin/sh
# The hand build of docs/building.md: its commands checked against
# cmake/mexfunctions.txt (the same MEX-functions, sources, flags and help
# files), then run as written, into a temporary folder, and each function
# called in Octave.
set -e
src=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
list=$src/cmake/mexfunctions.txt
listed() { sed -n "s/^$1 = //p" "$list"; }
# The shell block after the marker.
sed -n '/<!-- hand build/,$p' "$src/docs/building.md" | sed -n '/^```sh$/,/^```$/p' | sed '1d;$d' >"$out/block.sh"
status=0
fault() { echo "docs/building.md's hand build: $*"; status=1; }
flags="$(listed release) $(listed flags) $(listed module)"
grep -qx "export CXXFLAGS=\"$flags\"" "$out/block.sh" || fault "CXXFLAGS are not \"$flags\""
includes=$(for d in $(listed include); do printf ' -I%s' "$d"; done)
grep -qx "mex=\"mkoctfile --mex -DMEXHOST_OCTAVE$includes\"" "$out/block.sh" || fault "the mex command lacks$includes"
names=$(sed -n 's/^mex \([a-z0-9_]*\) = .*/\1/p' "$list")
for m in $names; do
  line=$(grep "^\$mex .* -o \"\$out/$m\.mex\"\$" "$out/block.sh" || true)
  sources=$(printf '%s\n' "$line" | tr ' ' '\n' | grep '\.cpp$' | tr '\n' ' ')
  [ "$sources" = "$(listed "mex $m") " ] || fault "$m is built from \"$sources\", the list says \"$(listed "mex $m")\""
  grep '^cp .*"$out/"$' "$out/block.sh" | tr ' ' '\n' | grep -qx "$m/$m\.m" ||
    fault "the help file $m/$m.m is not copied"
done
built=$(sed -n 's|^\$mex .* -o "\$out/\([a-z0-9_]*\)\.mex"$|\1|p' "$out/block.sh" | tr '\n' ' ')
[ "$built" = "$(echo $names) " ] || fault "builds \"$built\", the list has \"$(echo $names)\""
[ $status -eq 0 ] || exit $status

cd "$src"
sed "s|^out=.*|out=$out/mex|" "$out/block.sh" | sh -e
octave-cli --norc --quiet --no-history --no-window-system --eval "addpath('$out/mex'); \
  p = dyewalk(1, 1, 2, 10, 1); assert(size(p), [3 10]); assert(class(p), 'single'); \
  c = poisdraw(single([1 50; 3 4])); assert(size(c), [2 2]); assert(class(c), 'single'); \
  R = mtcorrelate([1 0 2 0 1 1], [], 8, 3); assert(size(R), [3 6]); \
  assert(exist('photonhdf5') == 3); \
  for f = {'dyewalk', 'poisdraw', 'mtcorrelate', 'photonhdf5'}; \
    assert(~isempty(strfind(evalc(['help ' f{1}]), f{1}))); end"
