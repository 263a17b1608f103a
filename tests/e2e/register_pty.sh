# A visitor registers from the welcome screen and sees the player's menu
# count the new golfer; F10 then shuts the kiosk down.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
start_in_pty "$BUILD_DIR/pardesk" -C "$CLUB"
wait_for "T h e   P A R L O G"
type_text 1
wait_for "Press <Enter> to add a record"
press Enter
wait_for "Enter Password :"
type_text pw1
press Enter
wait_for "Last Name:"
type_text smith
press Enter
wait_for "First Name:"
type_text jo
press Enter
wait_for "Is the above information correct (Y or N) ?"
type_text y
press Enter
wait_for "entered into the golfers database for future use."
type_text x
wait_for "There are currently 1 record(s) in the file"

size=$(stat -c %s "$CLUB/ITEM.001")
[ "$size" = 183 ] || fail "ITEM.001 holds $size bytes, not one record"
head -c 8 "$CLUB/ITEM.001" | grep -x "PW1     " >/dev/null || fail "the stored password is not PW1"

press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "pardesk ended with status $status after F10"
echo "ok: registered one golfer through the terminal"
