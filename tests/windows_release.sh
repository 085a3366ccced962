#!/bin/sh
# Makes the release with scripts/dist.sh (its Windows builds in the folder
# given) and checks that the Windows archive holds both kinds of MEX files,
# each beside the help files; dist.sh has checked the files themselves as the
# DLL check does.
#   windows_release.sh ROOT DIST_BUILD_DIR
set -e
root=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
DIST_BUILD_DIR=$2 bash "$root/scripts/dist.sh" "$out" >/dev/null
listing=$(cd "$out" && cmake -E tar tf velquor-*-windows.zip)
status=0
for f in win64/dyewalk.mexw64 win64/poisdraw.mexw64 win32/dyewalk.dll win32/poisdraw.dll \
         win64/dyewalk.m win64/poisdraw.m win32/dyewalk.m win32/poisdraw.m examples/velquor_example_fcs.m \
         toolbox/velquor_simulate.m toolbox/private/normals/randn.m; do
  if ! printf '%s\n' "$listing" | grep -q "^velquor-[^/]*-windows/$f\$"; then
    echo "the Windows archive lacks $f"
    status=1
  fi
done
exit $status
