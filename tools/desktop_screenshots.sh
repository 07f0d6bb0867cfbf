#!/usr/bin/env bash
# Runs wexo_airports as a user would, on an X server (Xvfb, 1600 x 1000) under
# a real window manager (openbox), over the sample simulator, and saves what
# the screen shows: the window at its first size and maximized, the
# Facility Information report, larger desktop fonts (Xft.dpi 120 and 144) and
# a scale factor of 2. (The dark palette's pictures come from the window
# tests, which set the palette: ui-screenshots/main_window_10pt_dark.png.) Each run ends by the window manager's close request
# (Alt+F4), which must end the program with status 0 and store the window's
# place beside "DefaultSim".
#
#   tools/desktop_screenshots.sh [<build folder> [<picture folder>]]
#
# Needs the optional desktop packages of tools/setup-deps.sh
# (WEXO_WITH_DESKTOP=1) and a build with the sample simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-docs/screenshots}")
mkdir -p "$out"

source tools/desktop_session.sh

# Starts the program (with the environment settings given), waits for its
# window and for the load to end.
start() {
  env "$@" WINEPREFIX="$build/sample" "$build/app/wexo_airports" >"$work/app.log" 2>&1 &
  app=$!
  win=$(xdotool search --sync --name '^Wexo Airports$' | head -1)
  sleep 4
  xdotool windowactivate --sync "$win"
}

# The desktop's font resolution (what a desktop's text scaling sets): the
# X resource Xft.dpi, which the program reads at start.
set_dpi() {
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1
"
}

# The window with its frame, as a small PNG.
shot() {
  import -frame -window "$1" -strip -define png:compression-level=9 "$out/$2.png"
}

# The window manager's close request; the program must end with status 0.
close_by_wm() {
  xdotool windowactivate --sync "$win" key alt+F4
  local status=0
  wait "$app" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the close request ended the program with status $status" >&2
    exit 1
  fi
  grep -q '^WindowGeometry=' "$XDG_CONFIG_HOME/quorvent/wexo_airports.conf"
}

# 96 dpi: the first size (nothing stored), then maximized with a search,
# then the report.
set_dpi 96
rm -rf "$XDG_CONFIG_HOME"
start
shot "$win" main_window_default
wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
sleep 1
xdotool type --delay 150 "san"
sleep 1
shot "$win" main_window_maximized
wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
sleep 1
# A search by identifier (Alt+I), then a double click on the first row opens
# its Facility Information.
xdotool key alt+w
sleep 1
xdotool key alt+i
xdotool type --delay 150 "KSFO"
sleep 1
xdotool mousemove --window "$win" 100 131 click --repeat 2 --delay 80 1
report=$(xdotool search --sync --name '^Facility Information$' | head -1)
# At its first size the runway table shows whole, unwrapped.
sleep 1
shot "$report" facility_information
xdotool windowactivate --sync "$report" key Return
sleep 1
close_by_wm

# Larger desktop fonts and a scale factor of 2; the place stored above is
# forgotten so that each opens at its first size.
for setting in "dpi 120" "dpi 144" "scale 2"; do
  set -- $setting
  rm -rf "$XDG_CONFIG_HOME"
  if [ "$1" = dpi ]; then
    set_dpi "$2"
    start
  else
    set_dpi 96
    start QT_SCALE_FACTOR="$2"
  fi
  shot "$win" "main_window_${1}_$2"
  close_by_wm
done
echo "pictures in $out"
