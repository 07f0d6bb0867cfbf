#!/usr/bin/env bash
# Builds Wexo Airports and the sample simulator, then starts the program on
# the simulators in your Wine prefix ($WINEPREFIX, default ~/.wine) when
# Combat Flight Simulator 2 or Flight Simulator 2002 is installed there, and
# on the sample simulator otherwise. WEXO_BUILD_DIR chooses the build folder
# (default: build).
set -euo pipefail
cd "$(dirname "$0")"
build=${WEXO_BUILD_DIR:-build}

tools/setup-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target wexo_airports wexo_airports_query wexo_sample_prefix

sample="$PWD/$build/sample"
prefix=${WINEPREFIX:-$HOME/.wine}
# The simulator the window would start on, chosen by the program itself (its
# stored "DefaultSim" and fallbacks); none when neither Combat Flight
# Simulator 2 nor Flight Simulator 2002 is there.
if [ -d "$prefix" ] &&
  start=$(WINEPREFIX="$prefix" "$build/cli/wexo_airports_query" start-sim 2>/dev/null) &&
  IFS=$'\t' read -r _ _ name folder <<<"$start"; then
  echo "Starting on $name ($folder) in $prefix"
else
  echo "No Combat Flight Simulator 2 or Flight Simulator 2002 in $prefix: starting on the sample simulator in $sample"
  prefix=$sample
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to open the window on: start it from a desktop session, or as 'xvfb-run -a ./start.sh'." >&2
  exit 1
fi
WINEPREFIX="$prefix" exec "$build/app/wexo_airports"
