# Helpers for running parscreen under a private X server (Xvfb) with real
# key events from xdotool. Sourced by the *_x11.sh scripts, run as:
# bash script BUILD_DIR. Exits 77 (skipped) where the tools are missing.
set -euo pipefail

BUILD_DIR=$(readlink -f "${1:?build folder}")
for tool in Xvfb xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages xvfb, xdotool, x11-utils)"
    exit 77
  fi
done

WORK=$(mktemp -d)
CLUB="$WORK/club"
SCREEN_TEXT="$WORK/screen.txt"
XVFB_PID=""
PARSCREEN_PID=""
cleanup() {
  set +e
  if [ -n "$PARSCREEN_PID" ]; then kill "$PARSCREEN_PID" 2>/dev/null; wait "$PARSCREEN_PID" 2>/dev/null; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  rm -rf "$WORK"
  return 0
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- window ---" >&2
  cat "$SCREEN_TEXT" >&2 2>/dev/null || true
  echo "--- parscreen's errors ---" >&2
  cat "$WORK/errors" >&2 2>/dev/null || true
  exit 1
}

# Starts Xvfb on a free display and waits until it takes clients.
start_x() {
  "${XVFB:-Xvfb}" -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.05
  done
  [ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$(cat "$WORK/display")"
}

# Starts parscreen with the given arguments and waits for its window.
start_parscreen() {
  rm -f "$SCREEN_TEXT"
  PARSCREEN_TEXT="$SCREEN_TEXT" PARSCREEN_TRACE="$WORK/trace" PARDESK_SOUND="${PARDESK_SOUND:-off}" "$BUILD_DIR/parscreen" "$@" 2>"$WORK/errors" &
  PARSCREEN_PID=$!
  WINDOW=$(timeout 10 xdotool search --sync --name '^PARDESK$' | head -1) || fail "no window appeared"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
}

screen_text() { cat "$SCREEN_TEXT" 2>/dev/null || true; }

# How many pictures the window has drawn with nothing on them.
blank_pictures() { awk '$1 == "drawn" && $3 == 0' "$WORK/trace" | wc -l; }

# Waits (up to 10 s) until the window shows the text.
wait_for() {
  local i
  for i in $(seq 1 200); do
    if screen_text | grep -F -- "$1" >/dev/null; then return 0; fi
    sleep 0.05
  done
  fail "the window never showed: $1"
}

# The one window is still there, with the same id, and parscreen runs.
same_window() {
  [ "$(xdotool search --name '^PARDESK$')" = "$WINDOW" ] || fail "the window changed: $(xdotool search --name '^PARDESK$' | tr '\n' ' ')"
  xwininfo -id "$WINDOW" >/dev/null 2>&1 || fail "the window is gone"
  kill -0 "$PARSCREEN_PID" 2>/dev/null || fail "parscreen has ended"
}

# The program running inside parscreen's pseudo-terminal.
inner_program() {
  local child
  child=$(pgrep -P "$PARSCREEN_PID" | head -1)
  [ -n "$child" ] && tr '\0' ' ' <"/proc/$child/cmdline"
}

key() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 40 -- "$1"; }

# From the welcome screen, a new golfer registers as typed (password, last
# name, first name) and leaves; waits until the kiosk counts the records
# given last.
register_in_window() {
  type_text 1
  wait_for "Press <Enter> to add a record"
  key Return
  wait_for "Enter Password :"
  type_text "$1"
  key Return
  wait_for "Last Name:"
  type_text "$2"
  key Return
  wait_for "First Name:"
  type_text "$3"
  key Return
  wait_for "Is the above information correct (Y or N) ?"
  type_text y
  key Return
  wait_for "entered into the golfers database for future use."
  type_text x
  wait_for "There are currently $4 record(s) in the file"
}

# Waits for parscreen to end; its exit status goes to STATUS.
wait_parscreen() {
  STATUS=0
  wait "$PARSCREEN_PID" || STATUS=$?
  PARSCREEN_PID=""
}
