# The whole kiosk loop through the real programs, as visitors meet it:
# welcome, register, player's menu, Esc, welcome, Esc, the banner, a key,
# the welcome screen again -- all in one process, each program started in
# the place of the other.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
start_in_pty "$BUILD_DIR/pardesk" -C "$CLUB"
wait_for "T h e   P A R L O G"
pid=$(program_pid)
program() { tr '\0' ' ' <"/proc/$pid/cmdline"; }
program | grep pardesk >/dev/null || fail "pardesk is not the program of the window: $(program)"

type_text 1
wait_for "Press <Enter> to add a record"
press Enter
wait_for "Enter Password :"
type_text loop1
press Enter
wait_for "Last Name:"
type_text banner
press Enter
wait_for "First Name:"
type_text vi
press Enter
wait_for "Is the above information correct (Y or N) ?"
type_text Y
press Enter
wait_for "entered into the golfers database for future use."
type_text x
wait_for "There are currently 1 record(s) in the file"

press Escape
wait_for "NON-REGISTERED Golfers, please press <1>"
press Escape
wait_for "Press a key to continue"
program | grep parshow >/dev/null || fail "the banner is not running in the kiosk's place: $(program)"
[ -d "/proc/$pid" ] || fail "the kiosk's process ended"

type_text q
wait_for "NON-REGISTERED Golfers, please press <1>"
program | grep pardesk >/dev/null || fail "pardesk did not come back: $(program)"
[ "$(program_pid)" = "$pid" ] || fail "the programs did not run in one process"
[ -z "$(pgrep -P "$pid" || true)" ] || fail "programs are nesting: the kiosk has child processes"

# The golfer registered before the banner is still there.
type_text 2
wait_for "There are currently 1 record(s) in the file"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk with status $status"
echo "ok: welcome, registration, banner and back, in one process"
