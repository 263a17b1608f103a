# Helpers for several kiosks at once on one club folder, each in its own
# tmux session of the server pty_lib.sh starts (and stops on exit). Sourced
# after pty_lib.sh.

# Starts kiosk i on the club folder, with the manager's combination
# Ctrl+Alt+G (a terminal sends Ctrl+Alt+letter as ESC and the control
# character).
start_kiosk() {
  local i=$1
  if ! tmux has-session -t "$SESSION-k$i" 2>/dev/null; then
    tmux -f /dev/null new-session -d -s "$SESSION-k$i" -x 100 -y 30 -c "$CLUB" "sleep 600"
    tmux set-option -t "$SESSION-k$i" remain-on-exit on >/dev/null
  fi
  tmux respawn-pane -k -t "$SESSION-k$i" -c "$CLUB" \
    "env PARDESK_ACCESS_KEY=G $(printf '%q' "$BUILD_DIR/pardesk") -C $(printf '%q' "$CLUB") 2>>$(printf '%q' "$ERRORS")"
}

screen_of() { tmux capture-pane -p -t "$SESSION-k$1"; }
keys_to() { tmux send-keys -t "$SESSION-k$1" "${@:2}"; }
text_to() { tmux send-keys -t "$SESSION-k$1" -l -- "$2"; }
manager_keys_to() { tmux send-keys -t "$SESSION-k$1" -H 1b 07; }

# Waits (up to 10 s) until kiosk i shows the text.
wait_on() {
  local i=$1 text=$2 n
  for n in $(seq 1 100); do
    if screen_of "$i" | grep -F -- "$text" >/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "--- kiosk $i ---" >&2
  screen_of "$i" >&2 || true
  fail "kiosk $i never showed: $text"
}

# Waits until kiosk i shows one of the texts; prints the one shown.
wait_on_either() {
  local i=$1 n text
  shift
  for n in $(seq 1 100); do
    for text in "$@"; do
      if screen_of "$i" | grep -F -- "$text" >/dev/null; then
        echo "$text"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "--- kiosk $i ---" >&2
  screen_of "$i" >&2 || true
  fail "kiosk $i showed none of: $*"
}

kiosk_pid() { pgrep -P "$(tmux display-message -p -t "$SESSION-k$1" '#{pane_pid}')" | head -1 || true; }

# Sends keys to several kiosks in an order shuffled from $RANDOM (seeded by
# the script), a few milliseconds apart: shuffled_keys "1 2 3" keys...
shuffled_keys() {
  local kiosks=$1 i
  shift
  for i in $(printf '%s\n' $kiosks | awk -v seed="$RANDOM" 'BEGIN{srand(seed)}{print rand() "\t" $0}' | sort | cut -f2); do
    keys_to "$i" "$@"
    sleep "0.00$((RANDOM % 10))"
  done
}

# Waits (up to 10 s) until the program of kiosk i has ended.
wait_ended() {
  local n
  for n in $(seq 1 100); do
    [ "$(tmux display-message -p -t "$SESSION-k$1" '#{pane_dead}')" = 1 ] && return 0
    sleep 0.1
  done
  fail "kiosk $1 did not end"
}
