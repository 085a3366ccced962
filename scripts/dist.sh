#!/usr/bin/env bash
# Makes the GNU Octave package velquor-<version>.tar.gz in build/ (or in the
# folder given): DESCRIPTION, INDEX, COPYING, inst/ with the toolbox (the
# folder toolbox/ as it is), the MEX-functions' help files and
# inst/examples/, src/ with copies of the sources, the list of the
# MEX-functions (cmake/mexfunctions.txt) and the Makefile that pkg install
# runs. It needs no more than tar; install it from Octave with
#   pkg install build/velquor-<version>.tar.gz
#   pkg load velquor
# Then the Windows files, velquor-<version>-windows.zip beside it, where the
# cross tools are present (scripts/install-deps.sh installs them) or when
# asked for with --windows: cross-built here with MinGW-w64 and CMake and
# checked as the tests check them, win64/ with the .mexw64 files for 64-bit
# MATLAB, win32/ with the .dll files for 32-bit MATLAB, each beside the
# help files, toolbox/ and examples/. The MEX-functions that need a library
# MinGW lacks (photonhdf5: HDF5) are left out of it. Prints the path of
# each file made.
#   dist.sh [--octave | --windows] [folder]
#     --octave   the Octave package only
#     --windows  the Windows zip too, failing where the tools are missing
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows=auto
case "${1:-}" in
  --octave) windows=no; shift ;;
  --windows) windows=yes; shift ;;
esac
out=${1:-$root/build}
list=$root/cmake/mexfunctions.txt
version=$(sed -n 's/^Version: *//p' "$root/package/DESCRIPTION")
name=velquor-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# From the list: the MEX-functions, their sources and the header folders.
mex_names=$(sed -n 's/^mex \([a-z0-9_]*\) = .*/\1/p' "$list")
sources_of() { sed -n "s/^mex $1 = //p" "$list"; }
needs_of() { sed -n "s/^needs $1 = //p" "$list"; }
include_dirs=$(sed -n 's/^include = //p' "$list")

pkg=$stage/$name
mkdir -p "$pkg/inst/examples" "$pkg/src"
cp "$root/package/DESCRIPTION" "$root/package/INDEX" "$root/package/COPYING" "$pkg/"
cp "$root/package/Makefile" "$list" "$pkg/src/"
# Each source, and the headers of its folder and of the include folders.
folders=$include_dirs
for m in $mex_names; do
  for f in $(sources_of "$m"); do
    mkdir -p "$pkg/src/$(dirname "$f")"
    cp "$root/$f" "$pkg/src/$f"
    folders="$folders $(dirname "$f")"
  done
  cp "$root/$m/$m.m" "$pkg/inst/"
done
for d in $(printf '%s\n' $folders | sort -u); do
  mkdir -p "$pkg/src/$d"
  find "$root/$d" -maxdepth 1 \( -name '*.h' -o -name '*.inc' \) -exec cp {} "$pkg/src/$d/" \;
done
cp "$root"/examples/*.m "$pkg/inst/examples/"
cp -R "$root/toolbox/." "$pkg/inst/"

mkdir -p "$out"
out=$(cd "$out" && pwd)
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$out/$name.tar.gz" "$name"
echo "$out/$name.tar.gz"

if [ "$windows" = no ]; then exit 0; fi
# The Windows zip needs CMake, both MinGW-w64 toolchains and pefile (the
# check of the DLLs).
missing=()
command -v cmake >/dev/null || missing+=(cmake)
for prefix in i686-w64-mingw32 x86_64-w64-mingw32; do
  for tool in g++-posix windres dlltool; do
    command -v "$prefix-$tool" >/dev/null || missing+=("$prefix-$tool")
  done
done
/usr/bin/python3 -c "import pefile" 2>/dev/null || missing+=(python3-pefile)
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$windows" = yes ]; then
    echo "dist.sh: the Windows zip needs ${missing[*]}: run scripts/install-deps.sh" >&2
    exit 1
  fi
  echo "dist.sh: no Windows zip (${missing[*]} missing; scripts/install-deps.sh installs them)" >&2
  exit 0
fi

# Release builds of their own, without tests, so that the test builds'
# settings stay as they are.
windows_names=()
for m in $mex_names; do
  if [ -z "$(needs_of "$m")" ]; then windows_names+=("$m"); fi
done
dist_build=${DIST_BUILD_DIR:-$root/build/dist}
win=$stage/$name-windows
mkdir -p "$win/examples"
for flavour in win32:mingw-i686:dll win64:mingw-x86_64:mexw64; do
  IFS=: read -r folder toolchain ext <<<"$flavour"
  cmake -S "$root" -B "$dist_build/$folder" -DCMAKE_BUILD_TYPE=Release -DVELQUOR_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" >/dev/null
  cmake --build "$dist_build/$folder" -j "$(nproc)" \
    --target "${windows_names[@]/%/_$folder}" >/dev/null
  mkdir -p "$win/$folder"
  files=()
  for m in "${windows_names[@]}"; do
    cp "$dist_build/$folder/$m.$ext" "$root/$m/$m.m" "$win/$folder/"
    files+=("$win/$folder/$m.$ext")
  done
  /usr/bin/python3 "$root/tests/check_windows_dlls.py" "${files[@]}" >/dev/null
done
cp "$root/README.md" "$root/package/COPYING" "$win/"
cp "$root"/examples/*.m "$win/examples/"
cp -R "$root/toolbox" "$win/toolbox"
date=$(sed -n 's/^Date: *//p' "$root/package/DESCRIPTION")
(cd "$stage" && cmake -E tar cf "$out/$name-windows.zip" --format=zip --mtime="$date UTC" \
   "$name-windows")
echo "$out/$name-windows.zip"
