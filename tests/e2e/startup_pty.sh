# Start-up as the person installing the kiosk meets it: the error reports
# of a club folder without settings, a bad access key setting and a second
# kiosk on the same folder, each before anything is drawn; then F10.
source "$(dirname "$0")/pty_lib.sh" "$@"
pardesk="$BUILD_DIR/pardesk"

"$pardesk" --version | grep -q '^pardesk ' || fail "--version"
"$pardesk" --help | grep -q -- '-C DIR' || fail "--help"

# No settings file: an error report and a non-zero exit, nothing drawn.
start_in_pty "$pardesk" -C "$CLUB"
status=$(wait_for_exit)
[ "$status" != 0 ] || fail "a club folder without ITEM.003 was accepted"
grep -q "pardesk: the club settings file ITEM.003 is missing" "$ERRORS" || fail "no report of the missing settings"
screen_text | grep -q "P A R L O G" && fail "the welcome screen was drawn without settings"

"$BUILD_DIR/parsetup" -C "$CLUB" --club-name "Elm Park" --club-line2 "Since 1921" --default-rating 70.5 --printer Y >/dev/null
start_in_pty PARDESK_ACCESS_KEY=12 "$pardesk" -C "$CLUB"
status=$(wait_for_exit)
[ "$status" != 0 ] || fail "a bad access key setting was accepted"
grep -q "PARDESK_ACCESS_KEY must be one letter" "$ERRORS" || fail "no report of the bad access key"

# One kiosk runs; a second one on the same folder is refused.
start_in_pty "$pardesk" -C "$CLUB"
wait_for "Welcome to Elm Park"
if second=$("$pardesk" -C "$CLUB" 2>&1 </dev/null); then fail "a second kiosk started on the same folder"; fi
echo "$second" | grep -q "another kiosk is already running" || fail "second kiosk: $second"

press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk with status $status"
echo "ok: start-up errors and shutdown"
