# Start-up as the person installing the kiosk meets it: the error reports
# of a club folder without settings, a bad access key setting and a second
# kiosk on the same folder, each before anything is drawn; then F10.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"
pardesk="$BUILD_DIR/pardesk"

"$pardesk" --version | grep '^pardesk ' >/dev/null || fail "--version"
"$pardesk" --help | grep -- '-C DIR' >/dev/null || fail "--help"

# No settings file: an error report and a non-zero exit, nothing drawn.
start_in_pty "$pardesk" -C "$CLUB"
status=$(wait_for_exit)
[ "$status" != 0 ] || fail "a club folder without ITEM.003 was accepted"
grep -q "pardesk: the club settings file ITEM.003 is missing" "$ERRORS" || fail "no report of the missing settings"
screen_text | grep "P A R L O G" >/dev/null && fail "the welcome screen was drawn without settings"

"$BUILD_DIR/parsetup" -C "$CLUB" --club-name "Elm Park" --club-line2 "Since 1921" --default-rating 70.5 --printer Y >/dev/null
start_in_pty PARDESK_ACCESS_KEY=12 "$pardesk" -C "$CLUB"
status=$(wait_for_exit)
[ "$status" != 0 ] || fail "a bad access key setting was accepted"
grep -q "PARDESK_ACCESS_KEY must be one letter" "$ERRORS" || fail "no report of the bad access key"

# One kiosk runs; a second one on the same folder is not turned away for
# it (this one stops only because it has no terminal).
start_in_pty "$pardesk" -C "$CLUB"
wait_for "Welcome to Elm Park"
if second=$("$pardesk" -C "$CLUB" 2>&1 </dev/null); then fail "a kiosk started without a terminal"; fi
case $second in "pardesk: standard input and output must be a terminal "*) ;; *) fail "second kiosk: $second" ;; esac

press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk with status $status"

# A next program that is not there: an error report once the terminal is
# restored, and a non-zero exit.
"$BUILD_DIR/parsetup" -C "$CLUB" --next1 yes >/dev/null
start_in_pty "$pardesk" -C "$CLUB"
wait_for "Welcome to Elm Park"
press Escape
status=$(wait_for_exit)
[ "$status" != 0 ] || fail "a missing PARNEXT1 ended the kiosk with status 0"
grep -q "pardesk: cannot start PARNEXT1" "$ERRORS" || fail "no report of the missing PARNEXT1: $(cat "$ERRORS")"
"$BUILD_DIR/parsetup" -C "$CLUB" --next1 no >/dev/null

# A purge cut short with the golfers under ITEM.050 and no ITEM.001: the
# kiosk puts them back before it opens the golfer file.
python3 -c 'import sys; sys.stdout.buffer.write((b"LEFT    " + b" " * 175) * 2)' >"$CLUB/ITEM.050"
start_in_pty "$pardesk" -C "$CLUB"
wait_for "Welcome to Elm Park"
[ ! -e "$CLUB/ITEM.050" ] && [ "$(stat -c %s "$CLUB/ITEM.001")" = 366 ] || fail "the golfers under ITEM.050 were not put back"
type_text 2
wait_for "There are currently 2 record(s) in the file"
press F10
status=$(wait_for_exit)

# A visit as the operator sees it: the frame and the running clock, F10,
# the shutdown screen, and the terminal as it was before.
rm -f "$CLUB/stty.before" "$CLUB/stty.after"
start_in_pty sh -c 'stty -g >"$1/stty.before"; "$2" -C "$1"; stty -g >"$1/stty.after"' sh "$CLUB" "$pardesk"
tmux pipe-pane -o -t "$SESSION" "cat >$(printf '%q' "$CLUB/output")"
wait_for "Welcome to Elm Park"
screen_text | grep "╔════════════╗╔═══" >/dev/null || fail "no frame on the welcome screen"
clock() { screen_text | grep -o '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]' | head -1; }
first=$(clock)
# Waits up to 5 s for the next second shown.
for _ in $(seq 1 50); do
  sleep 0.1
  second=$(clock)
  [ "$first" != "$second" ] && break
done
[ -n "$first" ] && [ "$first" != "$second" ] || fail "the clock does not run ($first, $second)"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk with status $status"
for word in Written CLOSED TURN Computer; do
  grep -q "$word" "$CLUB/output" || fail "the shutdown screen was not shown ($word)"
done
grep -q "all data has been written to disk" "$CLUB/output" || fail "no shutdown line after the terminal was restored"
cmp -s "$CLUB/stty.before" "$CLUB/stty.after" || fail "the terminal settings were not restored"
python3 - "$CLUB/output" <<'PY' || fail "the alternate screen was not left"
import sys
out = open(sys.argv[1], "rb").read()
sys.exit(0 if out.rfind(b"\x1b[?1049l") > out.rfind(b"\x1b[?1049h") else 1)
PY
echo "ok: start-up errors, the running clock, the shutdown and the terminal restored"
