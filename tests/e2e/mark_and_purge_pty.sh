# The course manager, at the real kiosk in a terminal, marks two golfers in
# the browse and purges them: the golfer file keeps the other two in
# password order, and the removed-records file gets one line for each
# golfer removed.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

# A golfer record of 183 bytes with no scores: password, start date, last
# name, first name, the card number (16 bits, low byte first), the blank
# mark, then zeros for the score count, handicap, last score and rating and
# the twenty score slots.
record() {
  printf '%-8s%-10s%-18s%-12s' "$1" "07-04-1990" "$2" "SAM"
  printf "\\x$(printf %02x "$3")\\x00"
  printf ' '
  head -c 132 /dev/zero
}

# The line of the removed-records file for such a golfer, marked.
removed_line() {
  printf '"%s","07-04-1990","%s","SAM",%s,"*",0,0' "$1" "$2" "$3"
  for _ in $(seq 1 20); do printf ',0,0'; done
  printf '\r\n'
}

# Waits (up to 10 s) until the screen no longer shows the text.
wait_gone() {
  local text=$1 i
  for i in $(seq 1 100); do
    if ! screen_text | grep -F -- "$text" >/dev/null; then return 0; fi
    sleep 0.1
  done
  fail "the screen still shows: $text"
}

# Marks the golfer the browse shows and waits until the browse is back.
mark_shown() {
  type_text m
  wait_for "Record is now  MARKED  for deletion !"
  type_text x
  wait_gone "MARKED  for deletion"
}

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
# Stored out of password order (ACE, BEE, CAT, DOG).
{ record DOG DAVIS 2; record ACE ADAMS 3; record CAT CLARK 4; record BEE BAKER 5; } >"$CLUB/ITEM.001"

# The manager's combination is Ctrl+Alt+G here: a terminal sends
# Ctrl+Alt+letter as ESC and the control character, and Ctrl+M would be
# the same byte as Enter.
start_in_pty env PARDESK_ACCESS_KEY=G "$BUILD_DIR/pardesk" -C "$CLUB"
wait_for "T h e   P A R L O G"
tmux send-keys -t "$SESSION" -H 1b 07
wait_for "M A N A G E R"
wait_for "There are currently 4 record(s) in the file"

type_text 2
wait_for "B R O W S E   R E C O R D S"
wait_for "Record Number:  1 of  4"
wait_for "Last Name : ADAMS"
wait_for "Password   : ACE"
mark_shown
press NPage
wait_for "Record Number:  2 of  4"
wait_for "Last Name : BAKER"
press NPage
wait_for "Record Number:  3 of  4"
wait_for "Last Name : CLARK"
mark_shown
press Escape
wait_for "M A N A G E R"

type_text 8
wait_for "W A R N I N G"
wait_for "Press <Enter> to delete the marked file(s)"
press Enter
wait_for "ITEM.001 now contains 2 record(s)"
wait_for "2 records have been sorted and indexed."
wait_for "Press any key to continue ..."

cmp -s "$CLUB/ITEM.001" <({ record BEE BAKER 5; record DOG DAVIS 2; }) ||
  fail "ITEM.001 does not hold BEE and DOG, in that order ($(stat -c %s "$CLUB/ITEM.001") bytes)"
cmp -s "$CLUB/ITEM.099" <({ removed_line ACE ADAMS 3; removed_line CAT CLARK 4; }) ||
  fail "ITEM.099 does not hold the lines of ACE and CAT: $(cat -v "$CLUB/ITEM.099")"
[ ! -e "$CLUB/ITEM.002" ] || fail "ITEM.002 was left behind"
[ ! -e "$CLUB/ITEM.050" ] || fail "ITEM.050 was left behind"

type_text x
wait_for "There are currently 2 record(s) in the file"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "pardesk ended with status $status after F10"
echo "ok: marked two golfers in the browse and purged them through the terminal"
