#!/usr/bin/env bash
# Builds Wexo Airports and the sample simulator, then starts the program on
# the prefix and simulator it used last, else on the first Wine prefix found
# ($WINEPREFIX first, ~/.wine, then those of Lutris, Bottles, PlayOnLinux,
# CrossOver and Steam) that holds Combat Flight Simulator 2 or Flight
# Simulator 2002, and on the sample simulator otherwise. WEXO_BUILD_DIR
# chooses the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")"
build=${WEXO_BUILD_DIR:-build}

tools/setup-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target wexo_airports wexo_airports_query wexo_sample_prefix

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to open the window on: start it from a desktop session, or as 'xvfb-run -a ./start.sh'." >&2
  exit 1
fi

sample="$PWD/$build/sample"
# The simulator the window would start on, chosen by the program itself (its
# stored "DefaultPrefix" and "DefaultSim", the prefixes it finds and its
# fallbacks); none when no prefix holds Combat Flight Simulator 2 or Flight
# Simulator 2002.
if start=$("$build/cli/wexo_airports_query" start-sim 2>/dev/null) &&
  IFS=$'\t' read -r _ _ name folder <<<"$start"; then
  echo "Starting on $name ($folder)"
  exec "$build/app/wexo_airports"
fi
echo "No Combat Flight Simulator 2 or Flight Simulator 2002 found: starting on the sample simulator in $sample"

exec "$build/app/wexo_airports" --prefix "$sample"
