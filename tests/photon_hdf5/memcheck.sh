#!/bin/sh
# photonhdf5 in GNU Octave under valgrind's memcheck (photonhdf5_calls.m),
# twice, with twice the rounds the second time. Fails when an invalid access
# or a use of an uninitialised value passes through photonhdf5.mex, when a
# leak was allocated there, or when bytes lost after Octave's start-up grow
# with the number of calls.
#   memcheck.sh MEX_DIR TESTS_OCTAVE_DIR [ROUNDS]
set -eu
mexdir=$1
testdir=$2
rounds=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --keep-debuginfo=yes --num-callers=50 --error-limit=no --log-file="$out/$1.log" \
    octave-cli --norc --no-history --no-window-system --quiet \
    --eval "addpath('$mexdir'); addpath('$testdir'); addpath('$here'); photonhdf5_calls($1)" \
    >"$out/$1.out" 2>&1 || { echo "Octave failed under valgrind with $1 rounds:"; cat "$out/$1.out"; exit 1; }
  awk -v mex='photonhdf5\\.mex' -f "$here/../memcheck_report.awk" "$out/$1.log"
}

run "$rounds" >"$out/small" &
small_pid=$!
run $((2 * rounds)) >"$out/large" || { wait $small_pid || true; cat "$out/large"; exit 1; }
wait $small_pid || { cat "$out/small"; exit 1; }
set -- $(cat "$out/small") $(cat "$out/large")
echo "rounds $rounds: $1 $2 $3 $4; rounds $((2 * rounds)): $5 $6 $7 $8 (errors in photonhdf5.mex, leaks from it, other errors, bytes lost after start-up)"
status=0
if [ "$1" -ne 0 ] || [ "$5" -ne 0 ]; then echo "invalid accesses or uninitialised values in photonhdf5.mex"; status=1; fi
if [ "$2" -ne 0 ] || [ "$6" -ne 0 ]; then echo "leaks allocated in photonhdf5.mex"; status=1; fi
if [ "$4" -ne "$8" ]; then echo "lost bytes grow with the number of calls"; status=1; fi
if [ $status -ne 0 ]; then
  for f in "$out"/*.log; do
    echo "---- $f (what involves photonhdf5.mex)"
    awk 'BEGIN { RS = "==[0-9]+== \n" } /photonhdf5\.mex/' "$f" | head -200
  done
fi
exit $status
