#!/bin/sh
# Makes the Octave package with scripts/dist.sh as a new user would, on a
# PATH without CMake and MinGW-w64 (the Windows zip is then left out and
# the script still succeeds), and has Octave install, load and try it
# (tests/octave/test_package.m) in temporary folders, with a temporary HOME
# so that nothing of the user's is read or written.
set -e
root=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/bin" "$out/dist"
for dir in $(echo "$PATH" | tr ':' ' '); do
  for tool in "$dir"/*; do
    case ${tool##*/} in
      cmake* | *-w64-mingw32-*) ;;
      *) [ -x "$tool" ] && [ ! -e "$out/bin/${tool##*/}" ] && ln -s "$tool" "$out/bin/" ;;
    esac
  done
done
made=$(PATH=$out/bin bash "$root/scripts/dist.sh" "$out/dist" 2>"$out/dist.log")
tarball=$(ls "$out"/dist/velquor-*.tar.gz)
if [ "$made" != "$tarball" ] || ls "$out"/dist/*.zip >/dev/null 2>&1; then
  echo "dist.sh without the Windows tools made: $made"
  cat "$out/dist.log"
  exit 1
fi
mkdir "$out/home"
HOME=$out/home octave-cli --norc --quiet --no-history --no-window-system --eval \
  "addpath('$root/tests/octave'); tarball = '$tarball'; test_package"
