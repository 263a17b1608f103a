#!/usr/bin/env bash
# The kiosk's window under a private X server (Xvfb): start-up to the
# welcome screen drawn, the idle cost on the welcome screen, and the time
# from a key event to its changed cells drawn. Goals: start-up under
# 300 ms; idle under 0.3 s of CPU in 30 s; key to pixels under 16 ms
# (median and worst of 200).
#   bash bench/parscreen.sh [BUILD_DIR] [IDLE_SECONDS]
set -euo pipefail
build=$(readlink -f "${1:-build}")
seconds=${2:-30}
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
exec python3 "$(dirname "$0")/parscreen_bench.py" "$build" "$seconds"
