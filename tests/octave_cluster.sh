#!/bin/sh
# Usage: octave_cluster.sh ROOT MEXDIR
# Starts one server of the parallel package (octave-pserver) without
# authentication, as an unprivileged user, and has tests/octave/test_cluster.m
# connect to it over loopback; the server is stopped at the end, also when
# the test fails.
#
# octave-pserver listens on every interface and has no option to choose one,
# so the server and the test run in a network namespace of their own, whose
# only interface is loopback: no other machine can reach the unauthenticated
# ports, and they cannot collide with another run or another server. A mount
# namespace gives them a private /tmp, where the server keeps its pid file,
# and a PID namespace ends every process left in it when this script ends,
# however it ends (the server is first asked to stop with SIGTERM).
# The server refuses to run as root: as root it runs as nobody; as another
# user it runs as that user (from a nested user namespace). Where namespaces
# cannot be made the test is skipped (exit code 77) rather than open a port.
set -e
root=$1
mexdir=$2

if [ "${3:-}" != inside ]; then
  if [ "$(id -u)" -eq 0 ]; then
    ns="unshare"
  else
    ns="unshare --map-root-user"
  fi
  ns="$ns --net --mount --pid --fork --kill-child --mount-proc"
  if ! $ns true 2>/dev/null; then
    echo "octave_cluster: cannot make a private network namespace here: skipped"
    exit 77
  fi
  # The new /tmp is filled at a mount point of its own in the old one, which
  # is removed here afterwards.
  stage=$(mktemp -d)
  status=0
  $ns sh "$0" "$root" "$mexdir" inside "$(id -u)" "$(id -g)" "$stage" || status=$?
  rmdir "$stage"
  exit "$status"
fi
uid=$4
gid=$5
stage=$6

ip link set lo up
pserver=/usr/libexec/octave-pserver
[ -x "$pserver" ] || pserver=$(command -v octave-pserver)
octave=$(command -v octave-cli)

# The server and the test read the toolbox, the tests and the MEX files from
# copies that any user can read, as a server node would have its own
# installation. They are made in the new /tmp before it is put over the old
# one, which may hold the sources themselves.
mount -t tmpfs -o mode=1777 tmpfs "$stage"
mkdir -m 755 "$stage/work"
cp -R "$root/toolbox" "$stage/work/toolbox"
cp -R "$root/tests/octave" "$stage/work/tests"
cp -R "$root/tests/octave/cluster_spy" "$stage/work/spy"
mkdir "$stage/work/mex" "$stage/work/home"
cp "$mexdir"/*.mex "$mexdir"/*.m "$stage/work/mex/"
chmod -R a+rX "$stage/work"
mount --move "$stage" /tmp
work=/tmp/work
if [ "$uid" -eq 0 ]; then
  chown nobody "$work/home"
  drop="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
else
  drop="unshare --map-user=$uid --map-group=$gid"
fi

# The server forks into the background; setsid makes its process group the
# id of the job started here, so that one kill ends it and every Octave it
# started.
server=
stop() {
  status=$?
  [ -z "$server" ] || kill -TERM "-$server" 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ -f "$work/server.log" ]; then
    echo "--- server output"; cat "$work/server.log"
  fi
  exit "$status"
}
trap stop EXIT
trap 'exit 1' INT TERM
HOME=$work/home setsid $drop "$pserver" --octave-binary="$octave" --no-auth >"$work/server.log" 2>&1 &
server=$!

# Within CTest's time limit, so that the trap above still stops the server.
# The test stops and kills the server's process group (SERVER) to test a
# hung and a dead server.
HOME=$work/home timeout 400 "$octave" --norc --quiet --no-history --no-window-system --eval \
  "addpath('$work/tests', '$work/toolbox', '$work/mex'); served = '$work'; server = $server; test_cluster"
