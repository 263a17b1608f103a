# Helpers for driving the real programs in a pseudo-terminal with tmux.
# Sourced by the *_pty.sh scripts, which are run as: bash script BUILD_DIR
set -euo pipefail

BUILD_DIR=$(readlink -f "${1:?build folder}")
SOURCE_DIR=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../..")
SESSION="pardesk-e2e-$$"
export TMUX_TMPDIR=$(mktemp -d)
# PARDESK_E2E_FOLDER: where the club folder is made (a network share, say).
CLUB=$(mktemp -d ${PARDESK_E2E_FOLDER:+-p "$PARDESK_E2E_FOLDER"})
# What the programs write to standard error (tmux keeps no output of a pane
# whose program has ended).
ERRORS=$(mktemp)
# More folders a script makes, removed with these on exit.
MORE_WORK=()
trap 'tmux kill-server 2>/dev/null || true; rm -rf "$TMUX_TMPDIR" "$CLUB" "$ERRORS" "${MORE_WORK[@]}"' EXIT
[ -n "${KEEP_E2E:-}" ] && trap "tmux kill-server 2>/dev/null || true" EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- standard error ---" >&2
  cat "$ERRORS" >&2 || true
  echo "--- screen ---" >&2
  screen_text >&2 || true
  exit 1
}

# Starts a command (with any VAR=value words in front, as for env) in a
# fresh 100 x 30 window. A small shell runs it and notes its exit status,
# which tmux does not always keep.
STATUS="$TMUX_TMPDIR/status"
start_in_pty() {
  if ! tmux has-session -t "$SESSION" 2>/dev/null; then
    tmux -f /dev/null new-session -d -s "$SESSION" -x 100 -y 30 -c "$CLUB" "sleep 600"
    tmux set-option -t "$SESSION" remain-on-exit on >/dev/null
  fi
  : >"$ERRORS"
  rm -f "$STATUS"
  tmux respawn-pane -k -t "$SESSION" -c "$CLUB" \
    "sh -c 'env \"\$@\" 2>>\"$ERRORS\"; echo \$? >\"$STATUS.tmp\"; mv \"$STATUS.tmp\" \"$STATUS\"' sh $(printf '%q ' "$@")"
}

screen_text() { tmux capture-pane -p -t "$SESSION"; }

# Waits (up to 10 s) until the screen shows the text.
wait_for() {
  local text=$1 i
  for i in $(seq 1 100); do
    if screen_text | grep -F -- "$text" >/dev/null; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed: $text"
}

# Waits until the program in the window has ended; prints its exit status.
wait_for_exit() {
  local i
  for i in $(seq 1 100); do
    if [ -s "$STATUS" ]; then
      cat "$STATUS"
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

# Sends text as typed keys, one key at a time.
type_text() { tmux send-keys -t "$SESSION" -l -- "$1"; }
press() { tmux send-keys -t "$SESSION" "$@"; }

# From the welcome screen, a registered golfer opens the own record with
# the password given, up to the record sheet.
open_own_record() {
  wait_for "REGISTERED Golfers, please press <2>"
  type_text 2
  wait_for "P L A Y E R ' S   M E N U"
  type_text 2
  wait_for "Enter  Password :"
  type_text "$1"
  press Enter
  wait_for "Enter the number of the field to change"
}

# On the record sheet: saves the record, back to the player's menu, and
# shuts the kiosk down with F10, which must end it with status 0.
save_and_shut_down() {
  press Enter
  wait_for "Press <S> to save this record as shown."
  type_text S
  wait_for "P L A Y E R ' S   M E N U"
  press F10
  local status
  status=$(wait_for_exit)
  [ "$status" = 0 ] || fail "pardesk ended with status $status"
}

# The pid of the program running in the window (under its small shell).
program_pid() { pgrep -P "$(tmux display-message -p -t "$SESSION" '#{pane_pid}')" | head -1; }
