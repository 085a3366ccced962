#!/usr/bin/env bash
# Makes the GNU Octave package velquor-<version>.tar.gz in build/ (or in the
# folder given): DESCRIPTION, INDEX, COPYING, inst/ with the toolbox (the
# folder toolbox/ as it is), the MEX-functions' help files and
# inst/examples/, src/ with copies of the sources and the Makefile that
# pkg install runs. Install it from Octave with
#   pkg install build/velquor-<version>.tar.gz
#   pkg load velquor
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
cp "$root/dyewalk/dyewalk.m" "$root/poisdraw/poisdraw.m" "$pkg/inst/"
cp "$root"/examples/*.m "$pkg/inst/examples/"
cp -R "$root/toolbox/." "$pkg/inst/"

mkdir -p "$out"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$out/$name.tar.gz" "$name"
echo "$out/$name.tar.gz"
