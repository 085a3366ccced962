#!/bin/sh
# Makes the release with scripts/dist.sh --windows (its Windows builds in
# the folder given) and checks that the Windows archive holds both kinds of
# every MEX-function of cmake/mexfunctions.txt that needs no further
# library, each beside its help file; dist.sh has checked the files
# themselves as the DLL check does.
#   windows_release.sh ROOT DIST_BUILD_DIR
set -e
root=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
DIST_BUILD_DIR=$2 bash "$root/scripts/dist.sh" --windows "$out" >/dev/null
listing=$(cd "$out" && cmake -E tar tf velquor-*-windows.zip)
list=$root/cmake/mexfunctions.txt
expected="toolbox/velquor_simulate.m toolbox/velquor_correlate.m toolbox/private/normals/randn.m"
for f in "$root"/examples/*.m; do expected="$expected examples/$(basename "$f")"; done
for m in $(sed -n 's/^mex \([a-z0-9_]*\) = .*/\1/p' "$list"); do
  if [ -n "$(sed -n "s/^needs $m = //p" "$list")" ]; then
    if printf '%s\n' "$listing" | grep -q "/$m\.\(dll\|mexw64\)\$"; then
      echo "the Windows archive holds $m, which needs a library Windows builds lack"
      exit 1
    fi
    continue
  fi
  expected="$expected win64/$m.mexw64 win32/$m.dll win64/$m.m win32/$m.m"
done
status=0
for f in $expected; do
  if ! printf '%s\n' "$listing" | grep -q "^velquor-[^/]*-windows/$f\$"; then
    echo "the Windows archive lacks $f"
    status=1
  fi
done
exit $status
