# The kiosk as a curious visitor and a new installer meet it in a public
# room: the manager's PIN set with parsetup on a terminal and asked for by
# the kiosk, a club folder copied from a DOS disk, an access key the
# terminal cannot send, an old DOS PARSHOW.EXE in the club folder, and
# golfer files the kiosk's user cannot write.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"
pardesk="$BUILD_DIR/pardesk"
parsetup="$BUILD_DIR/parsetup"

# A golfer record of 183 bytes: password, date, last name, first name, card.
record() {
  printf '%-8s%-10s%-18s%-12s' "$1" "07-04-1990" "$2" "SAM"
  printf '\x02\x00 '
  head -c 132 /dev/zero
}

# The PIN typed on a terminal: asked twice, never shown.
"$parsetup" -C "$CLUB" --club-name "Elm Park" --club-line2 "Since 1921" --default-rating 70.5 >/dev/null
start_in_pty "$parsetup" --manager-pin "$CLUB"
wait_for "New manager's PIN (4 to 12 digits):"
type_text 80417
press Enter
wait_for "The same PIN again:"
type_text 80417
press Enter
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "parsetup --manager-pin ended with status $status: $(cat "$ERRORS")"
screen_text | grep 8041 >/dev/null && fail "the PIN was shown on the terminal"
[ "$(stat -c %a "$CLUB/MANAGER.PIN")" = 600 ] || fail "the PIN file is readable by others"
grep -q 80417 "$CLUB/MANAGER.PIN" && fail "the PIN is stored in the clear"

# The kiosk asks for it before the manager's menu (Ctrl+Alt+G: ESC and BEL).
start_in_pty PARDESK_ACCESS_KEY=G "$pardesk" -C "$CLUB"
wait_for "Welcome to Elm Park"
tmux send-keys -t "$SESSION" -H 1b 07
wait_for "Enter the Course Manager's PIN and press <Enter>"
# A wrong PIN: the combination pressed on the refusal opens a new prompt at
# once, and no digit typed there is lost.
type_text 11111
press Enter
wait_for "That is NOT the Course Manager's PIN !"
tmux send-keys -t "$SESSION" -H 1b 07
wait_for "Enter the Course Manager's PIN and press <Enter>"
screen_text | grep "Welcome to Elm Park" >/dev/null || fail "the new PIN prompt is not over the welcome screen"
type_text 8
wait_for "PIN : *"
type_text 0417
wait_for "PIN : *****"
wait_for "PIN : *****"
press Enter
wait_for "M A N A G E R"
press F10
wait_for_exit >/dev/null

# Files copied from a DOS disk in small letters are the club's files; no
# second golfer file is started beside them.
rm "$CLUB/ITEM.001" "$CLUB/MANAGER.PIN"
mv "$CLUB/ITEM.003" "$CLUB/item.003"
{ record ACE ADAMS; record BEE BAKER; } >"$CLUB/item.001"
start_in_pty "$pardesk" -C "$CLUB"
wait_for "Welcome to Elm Park"
type_text 2
wait_for "There are currently 2 record(s) in the file"
press F10
wait_for_exit >/dev/null
[ ! -e "$CLUB/ITEM.001" ] || fail "a new ITEM.001 was made beside item.001"
[ "$(stat -c %s "$CLUB/item.001")" = 366 ] || fail "item.001 was changed"

# Two golfer files that differ only in case: which one is the club's?
cp "$CLUB/item.001" "$CLUB/Item.001"
start_in_pty "$pardesk" -C "$CLUB"
status=$(wait_for_exit)
[ "$status" != 0 ] || fail "a club folder with Item.001 and item.001 was accepted"
grep -q "the club folder holds Item.001 and item.001, which differ only in case" "$ERRORS" ||
  fail "no report naming both golfer files: $(cat "$ERRORS")"
rm "$CLUB/Item.001"

# Ctrl+Alt+H arrives as Alt+Backspace in a terminal without the kitty
# keyboard protocol (tmux has none): said at start-up, before the welcome
# screen.
start_in_pty PARDESK_ACCESS_KEY=h "$pardesk" -C "$CLUB"
status=$(wait_for_exit)
[ "$status" != 0 ] || fail "PARDESK_ACCESS_KEY=h was accepted in a terminal without the kitty protocol"
grep -q "PARDESK_ACCESS_KEY=H cannot open the manager's menu in this terminal" "$ERRORS" ||
  fail "no report of the access key: $(cat "$ERRORS")"
screen_text | grep "P A R L O G" >/dev/null && fail "the welcome screen was drawn"

# An old DOS PARSHOW.EXE in the club folder is passed over for the banner
# beside the kiosk, which brings the kiosk back on the same club folder.
printf 'MZ\x90\x00\x03\x00\x00\x00\x04\x00' >"$CLUB/PARSHOW.EXE"
chmod 755 "$CLUB/PARSHOW.EXE"
start_in_pty "$pardesk" -C "$CLUB"
wait_for "Welcome to Elm Park"
press Escape
wait_for "Press a key to continue"
type_text q
wait_for "Welcome to Elm Park"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "the kiosk ended with status $status: $(cat "$ERRORS")"
rm "$CLUB/PARSHOW.EXE"

# Golfer files the kiosk's user cannot write: said on the welcome screen
# before anyone types a registration in vain.
if [ "$(id -u)" != 0 ] || ! command -v runuser >/dev/null; then
  echo "skipped: the unwritable-files warning needs root and runuser to run the kiosk as nobody"
  echo "ok: the manager's PIN, files in any case, the access key check, the DOS banner passed over"
  exit 0
fi
# The kiosk as nobody runs from a copy that nobody can reach: the build
# folder may stand in a home that others cannot enter (/root, 0700).
OTHERS_BIN=$(mktemp -d)
MORE_WORK+=("$OTHERS_BIN")
chmod 755 "$OTHERS_BIN"
cp "$pardesk" "$OTHERS_BIN/pardesk"
pardesk="$OTHERS_BIN/pardesk"
# A golfer file restored as root in the kiosk user's folder.
chown nobody "$CLUB"
chmod 755 "$CLUB"
rm -f "$CLUB/ITEM.LCK"
chmod 644 "$CLUB/item.001" "$CLUB/item.003"
start_in_pty runuser -u nobody -- "$pardesk" -C "$CLUB"
wait_for "The golfer file ITEM.001 cannot be written by the user nobody:"
wait_for "registering, saving scores and the purge will fail."
press F10
wait_for_exit >/dev/null
# A club folder of root's, with the kiosk user's own golfer and lock files.
chown root "$CLUB"
chown nobody "$CLUB/item.001" "$CLUB/ITEM.LCK"
start_in_pty runuser -u nobody -- "$pardesk" -C "$CLUB"
wait_for "The club folder cannot be written by the user nobody:"
press F10
wait_for_exit >/dev/null
echo "ok: the manager's PIN, files in any case, the access key check, the DOS banner passed over, unwritable files"
