#!/usr/bin/env bash
# Makes the GNU Octave package velquor-<version>.tar.gz in build/ (or in the
# folder given): DESCRIPTION, INDEX, COPYING, inst/ with the toolbox (the
# folder toolbox/ as it is), the MEX-functions' help files and
# inst/examples/, src/ with copies of the sources and the Makefile that
# pkg install runs. Install it from Octave with
#   pkg install build/velquor-<version>.tar.gz
#   pkg load velquor
# Then the Windows files, velquor-<version>-windows.zip beside it, unless the
# first argument is --octave: cross-built here with MinGW-w64
# (scripts/install-deps.sh installs it) and checked as the tests check them,
# win64/ with dyewalk.mexw64 and poisdraw.mexw64 for 64-bit MATLAB, win32/
# with dyewalk.dll and poisdraw.dll for 32-bit MATLAB, each beside the help
# files, toolbox/ and examples/. Prints the path of each file made.
#   dist.sh [--octave] [folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
octave_only=false
if [ "${1:-}" = "--octave" ]; then
  octave_only=true
  shift
fi
out=${1:-$root/build}
version=$(sed -n 's/^Version: *//p' "$root/package/DESCRIPTION")
name=velquor-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

pkg=$stage/$name
mkdir -p "$pkg/inst/examples" "$pkg/src/mexhost" "$pkg/src/sampling" "$pkg/src/dyewalk" "$pkg/src/poisdraw"
cp "$root/package/DESCRIPTION" "$root/package/INDEX" "$root/package/COPYING" "$pkg/"
cp "$root/package/Makefile" "$pkg/src/"
cp "$root"/mexhost/*.h "$pkg/src/mexhost/"
cp "$root"/sampling/*.h "$root"/sampling/*.cpp "$pkg/src/sampling/"
cp "$root"/dyewalk/*.h "$root"/dyewalk/*.cpp "$pkg/src/dyewalk/"
cp "$root"/poisdraw/*.cpp "$pkg/src/poisdraw/"
mkdir -p "$pkg/src/mtcorrelate" && cp "$root"/mtcorrelate/*.h "$root"/mtcorrelate/*.inc "$root"/mtcorrelate/*.cpp "$pkg/src/mtcorrelate/" \
  && cp "$root/mtcorrelate/mtcorrelate.m" "$pkg/inst/"
mkdir -p "$pkg/src/photonhdf5" && cp "$root/photonhdf5/gateway.cpp" "$pkg/src/photonhdf5/" && cp "$root/photonhdf5/photonhdf5.m" "$pkg/inst/"
cp "$root/dyewalk/dyewalk.m" "$root/poisdraw/poisdraw.m" "$pkg/inst/"
cp "$root"/examples/*.m "$pkg/inst/examples/"
cp -R "$root/toolbox/." "$pkg/inst/"

mkdir -p "$out"
out=$(cd "$out" && pwd)
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$out/$name.tar.gz" "$name"
echo "$out/$name.tar.gz"

if $octave_only; then exit 0; fi
# Release builds of their own, without tests, so that the test builds'
# settings stay as they are.
dist_build=${DIST_BUILD_DIR:-$root/build/dist}
win=$stage/$name-windows
mkdir -p "$win/examples"
for flavour in win32:mingw-i686:dll win64:mingw-x86_64:mexw64; do
  IFS=: read -r folder toolchain ext <<<"$flavour"
  cmake -S "$root" -B "$dist_build/$folder" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" >/dev/null
  cmake --build "$dist_build/$folder" -j "$(nproc)" --target dyewalk_$folder poisdraw_$folder >/dev/null
  mkdir -p "$win/$folder"
  cp "$dist_build/$folder/dyewalk.$ext" "$dist_build/$folder/poisdraw.$ext" \
     "$root/dyewalk/dyewalk.m" "$root/poisdraw/poisdraw.m" "$win/$folder/"
  /usr/bin/python3 "$root/tests/check_windows_dlls.py" "$win/$folder/dyewalk.$ext" \
    "$win/$folder/poisdraw.$ext" >/dev/null
done
cp "$root/README.md" "$root/package/COPYING" "$win/"
cp "$root"/examples/*.m "$win/examples/"
cp -R "$root/toolbox" "$win/toolbox"
date=$(sed -n 's/^Date: *//p' "$root/package/DESCRIPTION")
(cd "$stage" && cmake -E tar cf "$out/$name-windows.zip" --format=zip --mtime="$date UTC" \
   "$name-windows")
echo "$out/$name-windows.zip"
