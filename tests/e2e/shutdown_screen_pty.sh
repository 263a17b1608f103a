# F10 in a terminal: the shutdown screen stays on the terminal after the
# kiosk has ended, in its blinking colours, with the cursor on the line
# below it (where the closing line then stands).
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
start_in_pty "$BUILD_DIR/pardesk" -C "$CLUB"
wait_for "T h e   P A R L O G"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk with status $status"

plain=$(tmux capture-pane -p -t "$SESSION")
coloured=$(tmux capture-pane -e -p -t "$SESSION")
line() { sed -n "$1p" <<<"$2"; }
esc=$'\e'
# tmux may scroll the pane by a line when it notes the program's end, so the
# rows are taken from the first line of the screen on.
top=$(grep -n "W  A  R  N  I  N  G" <<<"$plain" | head -1 | cut -d: -f1 || true)
[ -n "$top" ] || fail "the shutdown screen is not on the terminal"
top=$((top - 7))
[ "$top" -ge 1 ] || fail "the top of the shutdown screen is gone"
expect_row() {  # screen row, text, colour code of its letters
  local row=$((top + $1)) text=$2 colour=$3 shown
  [[ "$(line "$row" "$plain")" == *"$text"* ]] || fail "row $1 does not show: $text"
  shown=$(line "$row" "$coloured")
  [[ "$shown" == *"${esc}[5m"* ]] || fail "row $1 does not blink: $(cat -v <<<"$shown")"
  [[ "$shown" == *"${esc}[${colour}m"* ]] || fail "row $1 is not in colour $colour: $(cat -v <<<"$shown")"
}
expect_row 7 "> > >   W  A  R  N  I  N  G   < < <" 93
expect_row 12 " All  Data  Has  Been  Written  To  Disk !" 94
expect_row 14 " All  Files  Have  Been  CLOSED !" 91
expect_row 17 " Please  TURN  OFF  Your  Computer  Now !" 97
# The cursor was left on the line below the screen's 25 rows.
[[ "$(line $((top + 26)) "$plain")" == "PARDESK shut down: all data has been written to disk"* ]] ||
  fail "the closing line is not right below the screen"
grep -q "T h e   P A R L O G" <<<"$plain" && fail "the welcome screen came back over the shutdown screen"
echo "ok: the shutdown screen stays after F10, in its colours"

# In a window of exactly the screen's 25 rows (the kiosk's own window is
# one) there is no line below the screen: nothing scrolls, the top row stays
# and no closing line is written over the last row.
tmux resize-window -t "$SESSION" -x 80 -y 25
tmux set-option -t "$SESSION" remain-on-exit-format "" >/dev/null 2>&1 || true
start_in_pty "$BUILD_DIR/pardesk" -C "$CLUB"
wait_for "T h e   P A R L O G"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk in 25 rows with status $status"
plain=$(tmux capture-pane -p -t "$SESSION")
[ "$(grep -n "W  A  R  N  I  N  G" <<<"$plain" | head -1 | cut -d: -f1)" = 7 ] ||
  fail "the shutdown screen moved in a window of 25 rows"
grep -q "PARDESK shut down" <<<"$plain" && fail "the closing line was written over the screen in 25 rows"
echo "ok: the shutdown screen stays whole in a window of 25 rows"
