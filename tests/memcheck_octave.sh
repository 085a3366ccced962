#!/bin/sh
# Both MEX-functions in GNU Octave under valgrind's memcheck, called many
# times with valid and invalid arguments and misbehaving generators, cleared
# and called again (octave/memcheck_calls.m). Two runs, one with twice the
# rounds of the other. Fails when an invalid access or a use of an
# uninitialised value passes through our MEX files, when a leak was
# allocated there, or when errors anywhere, or bytes lost in allocations
# after Octave's start-up, grow with the number of calls. (Octave leaks
# some 150 kB while it starts, not always the same records.)
#   memcheck_octave.sh MEX_DIR TESTS_OCTAVE_DIR [ROUNDS [CALLS MEX]]
# ROUNDS (default 8, or VELQUOR_MEMCHECK_ROUNDS) is the smaller run's.
# CALLS and MEX check other MEX files the same way: the function that makes
# the calls (default memcheck_calls) and the regular expression of the MEX
# files it watches (default dyewalk[.]mex|poisdraw[.]mex).
set -eu
mexdir=$1
testdir=$2
rounds=${3:-${VELQUOR_MEMCHECK_ROUNDS:-8}}
calls=${4:-memcheck_calls}
mex=${5:-'dyewalk[.]mex|poisdraw[.]mex'}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --keep-debuginfo=yes --num-callers=50 --error-limit=no --log-file="$out/$1.log" \
    octave-cli --norc --no-history --no-window-system --quiet \
    --eval "addpath('$mexdir'); addpath('$testdir'); $calls($1)" >"$out/$1.out" 2>&1 || {
      echo "Octave failed under valgrind with $1 rounds:"; cat "$out/$1.out"; exit 1; }
  awk -v mex="$mex" -f "$here/memcheck_report.awk" "$out/$1.log"
}

# The two runs side by side: valgrind runs a program on one core.
run "$rounds" >"$out/small" &
small_pid=$!
run $((2 * rounds)) >"$out/large" || { wait $small_pid || true; cat "$out/large"; exit 1; }
wait $small_pid || { cat "$out/small"; exit 1; }
small=$(cat "$out/small")
large=$(cat "$out/large")
echo "rounds $rounds: $small; rounds $((2 * rounds)): $large (errors in our MEX files, leaks from them, other errors, bytes lost after start-up)"
set -- $small $large
status=0
if [ "$1" -ne 0 ] || [ "$5" -ne 0 ]; then echo "invalid accesses or uninitialised values in our MEX files"; status=1; fi
if [ "$2" -ne 0 ] || [ "$6" -ne 0 ]; then echo "leaks allocated in our MEX files"; status=1; fi
if [ "$3" -ne "$7" ]; then echo "errors elsewhere grow with the number of calls"; status=1; fi
if [ "$4" -ne "$8" ]; then echo "lost bytes grow with the number of calls"; status=1; fi
if [ $status -ne 0 ]; then
  for f in "$out"/*.log; do
    echo "---- $f (what involves our MEX files)"
    awk -v mex="$mex" 'BEGIN { RS = "==[0-9]+== \n" } $0 ~ mex' "$f" | head -200
  done
fi
exit $status
