#!/usr/bin/env bash
# Start-up of the kiosk: from the fork to the welcome screen drawn in a
# pseudo-terminal (the terminal answers pardesk's probe at once), with the
# sound off, the terminal bell and tones (the tones' library is loaded in
# the background and only for tones), beside the floors: a static program
# and /bin/echo writing the screen's last line. Median, 90th percentile and
# best of ROUNDS starts each, taken round by round. A second build folder, after a comma, is
# measured beside the first (an older build, say).
#   bash bench/start_time.sh [BUILD_DIR[,OTHER_BUILD_DIR]] [ROUNDS]
set -euo pipefail
builds=${1:-build}
rounds=${2:-50}
exec python3 "$(dirname "$0")/start_time.py" "$builds" "$rounds"
