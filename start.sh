#!/usr/bin/env bash
# Starts Wexo Airports on the simulator in your Wine prefix, or on the bundled
# sample simulator when none is installed there.
set -euo pipefail
echo "The program's window is not built yet; ./test.sh runs what exists." >&2
exit 1
