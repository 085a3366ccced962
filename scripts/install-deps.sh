#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run
# again: it installs only what is missing. Needs root (or sudo).
#   install-deps.sh              what scripts/test.sh and CI need
#   install-deps.sh --octave     only the Octave flavour (scripts/demo.sh):
#                                no test tools, no Windows toolchains, no Wine
#   install-deps.sh --libfuzzer  also clang and its libFuzzer (scripts/libfuzzer.sh)
#   install-deps.sh --bench      also what the benchmarks need (scripts/bench.sh)
set -euo pipefail

# The Octave flavour: the compiler, CMake, Octave and its headers;
# gnuplot-nox: Octave's command-line plotting (the examples' figures);
# octave-parallel: parcellfun for the many-process example; octave-optim:
# the FCS fit; libhdf5-dev: the Photon-HDF5 writer.
packages=(g++ make cmake octave liboctave-dev gnuplot-nox octave-parallel octave-optim
          libhdf5-dev)
windows_packages=()
if [ "${1:-}" != "--octave" ]; then
  # The tests: GoogleTest, binutils to read the built modules, valgrind for
  # the memory check of both functions in Octave.
  packages+=(binutils googletest libgtest-dev valgrind)
  # h5py and SciPy: reading the Photon-HDF5 and MAT files back; PyTables:
  # reading Photon-HDF5 as the field's loaders do, and writing files of
  # other tools for the reader; ip: the cluster test's loopback; NumPy: the
  # side-by-side benchmark of scripts/bench.sh.
  packages+=(python3-h5py python3-scipy python3-tables iproute2 python3-numpy)
  # The Windows builds: the MinGW-w64 cross toolchains for 32-bit and 64-bit
  # Windows, pefile to read the DLLs, and 32-bit and 64-bit Wine to run the
  # tests on them (installed as tested, without recommended packages).
  windows_packages=(gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686
                    gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
                    python3-pefile wine wine32:i386 wine64)
fi
if [ "${1:-}" = "--libfuzzer" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
# The benchmarks: Google Benchmark; threadpoolctl: the NumPy benchmark's
# BLAS on one thread, and the name of its kernel.
if [ "${1:-}" = "--bench" ]; then packages+=(libbenchmark-dev python3-threadpoolctl); fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
missing_windows=()
for p in "${windows_packages[@]}"; do installed "$p" || missing_windows+=("$p"); done
if [ ${#missing[@]} -eq 0 ] && [ ${#missing_windows[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing_windows[@]} -ne 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture for 32-bit Wine"
  $sudo dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]} ${missing_windows[*]}"
$sudo apt-get update -qq
if [ ${#missing[@]} -ne 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ ${#missing_windows[@]} -ne 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing_windows[@]}"
fi
