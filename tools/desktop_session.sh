# Sourced by the screenshot scripts: runs the calling script again inside an
# X server (Xvfb, 1600 x 1000) unless it is in one already, then gives it a
# scratch folder ($work, removed at the end with every job the script
# started), its own settings and runtime folders, and a real window manager
# (openbox). Expects $build and $out set; the script's own arguments are
# passed on as "$build" "$out".
if [ -z "${WEXO_IN_XVFB:-}" ]; then
  exec env WEXO_IN_XVFB=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$build" "$out"
fi

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
openbox >"$work/openbox.log" 2>&1 &
sleep 1
