#!/bin/sh
# Runs a Windows test program under Wine:
#   wine_run.sh win32|win64 PREFIX PROGRAM [ARGS]
# The prefix is the build's own, of the program's architecture, made on
# first use (one maker at a time when tests run in parallel). Quiet, with no
# display, and without the Mono and Gecko installers or desktop menu entries
# that a new prefix would ask for.
set -e
arch=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  flock "$prefix.lock" sh -ec '
    if [ ! -f "$WINEPREFIX/.ready" ]; then
      rm -rf "$WINEPREFIX"
      wineboot --init >"$WINEPREFIX.log" 2>&1
      wineserver --wait
      touch "$WINEPREFIX/.ready"
    fi'
fi
exec wine "$@"
