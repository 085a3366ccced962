#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run
# again: it installs only what is missing. Needs root (or sudo).
#   --bench  also what the benchmarks need (scripts/bench.sh)
set -euo pipefail

packages=(g++ make cmake binutils googletest libgtest-dev octave liboctave-dev)
if [ "${1:-}" = "--bench" ]; then packages+=(libbenchmark-dev); fi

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
