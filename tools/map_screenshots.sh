#!/usr/bin/env bash
# Runs wexo_airports with its map pane shown, as a user would, on an X server
# (Xvfb, 1600 x 1000) under a real window manager (openbox), over the sample
# simulator, and saves what the screen shows: every airport of the sample on
# the whole world, then the Seattle question (a hard runway of 6,000 ft with
# an ILS within 60 nm of KSEA) typed into the row of filters, with its ring.
# The run ends by the window manager's close request (Alt+F4), which must
# end the program with status 0 and keep the map shown for the next start.
#
#   tools/map_screenshots.sh [<build folder> [<picture folder>]]
#
# Needs the optional desktop packages of tools/setup-deps.sh
# (WEXO_WITH_DESKTOP=1) and a build with the sample simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-docs/screenshots}")
mkdir -p "$out"

source tools/desktop_session.sh
mkdir -p "$XDG_CONFIG_HOME/quorvent"
conf=$XDG_CONFIG_HOME/quorvent/wexo_airports.conf
# The map was shown when the window last closed.
printf '[General]\nMapShown=true\n' >"$conf"

WINEPREFIX="$build/sample" "$build/app/wexo_airports" >"$work/app.log" 2>&1 &
app=$!
win=$(xdotool search --sync --name '^Wexo Airports$' | head -1)
xdotool windowactivate --sync "$win"
xdotool windowsize --sync "$win" 1300 850
# The airport facts (the places) are read after the first list.
sleep 40

shot() {
  import -frame -window "$win" -strip -define png:compression-level=9 "$out/$1.png"
}
shot map_whole_world

# Near (Alt+E) KSEA, within 60 nm (past Selected and "from"), runway 6000 ft,
# Hard, ILS.
xdotool key alt+e
xdotool type --delay 120 "KSEA"
xdotool key Tab Tab Tab ctrl+a
xdotool type --delay 120 "60"
xdotool key Tab ctrl+a
xdotool type --delay 120 "6000"
xdotool key Tab
xdotool type --delay 120 "h"
xdotool key Tab space
sleep 2
# The first row chosen in the list is named on the map.
xdotool key alt+r Down Up
sleep 1
shot map_seattle_question

xdotool windowactivate --sync "$win" key alt+F4
status=0
wait "$app" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the close request ended the program with status $status" >&2
  exit 1
fi
grep -q '^MapShown=true' "$conf"
echo "pictures in $out"
