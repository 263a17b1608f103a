# The manager prints the golfer list, without passwords, to a spool file:
# the file holds exactly the printer bytes of the list, and the kiosk is
# back at the manager's menu.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

"$BUILD_DIR/parsetup" -C "$CLUB" --club-name "Willow Creek Golf Club" --club-line2 "Open to visitors" \
  --default-rating 70.5 --printer Y >/dev/null

# Two golfers, written in the reverse of password order.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$SOURCE_DIR/tests/support" python3 - "$CLUB/ITEM.001" <<'PY'
import sys
from golfer_file import record
with open(sys.argv[1], "wb") as out:
    out.write(record("ZULU", "MORRIS", "TOM", 2, [(92, 70.3)], date="06-01-1994", handicap=18.2))
    out.write(record("ALPHA", "VARDON", "HARRY", 3, [(69, 71.0), (70, 71.0)], date="05-09-1996", handicap=-0.6))
PY
[ "$(stat -c %s "$CLUB/ITEM.001")" = 366 ] || fail "the golfer file was not written"

start_in_pty PARDESK_ACCESS_KEY=G "PARDESK_PRINTER=$CLUB/printout.prn" "$BUILD_DIR/pardesk" -C "$CLUB"
wait_for "T h e   P A R L O G"
# Ctrl+Alt+G as a legacy terminal sends it: ESC, then Ctrl+G.
tmux send-keys -t "$SESSION" -H 1b 07
wait_for "M A N A G E R ' S    M E N U"
type_text 5
wait_for "P R I N T   G O L F E R 'S   L I S T"
wait_for "System and TURNED ON to print golfer's list!"
type_text 3
wait_for "M A N A G E R ' S    M E N U"

expected="$SOURCE_DIR/tests/kiosk/printing/golden/pty_golfer_list.prn"
[ -f "$CLUB/printout.prn" ] || fail "nothing was printed to $CLUB/printout.prn"
if ! cmp -s "$CLUB/printout.prn" "$expected"; then
  echo "--- printed (cat -A) ---" >&2
  cat -A "$CLUB/printout.prn" >&2
  fail "the print-out differs from $expected"
fi

press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk with status $status"
echo "ok: the manager printed the golfer list to a spool file"
