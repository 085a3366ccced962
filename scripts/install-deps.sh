#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run
# again: it installs only what is missing. Needs root (or sudo).
#   install-deps.sh              what scripts/test.sh and CI need
#   install-deps.sh --libfuzzer  also clang and its libFuzzer (scripts/libfuzzer.sh)
set -euo pipefail

packages=(g++ make cmake binutils googletest libgtest-dev octave liboctave-dev valgrind)
if [ "${1:-}" = "--libfuzzer" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
