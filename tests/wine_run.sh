#!/bin/sh
# Runs a Windows test program under Wine: wine_run.sh PREFIX PROGRAM [ARGS].
# The prefix is the build's own, made on first use (one maker at a time when
# tests run in parallel). Quiet, with no display, and without the Mono and
# Gecko installers or desktop menu entries that a new prefix would ask for.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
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
