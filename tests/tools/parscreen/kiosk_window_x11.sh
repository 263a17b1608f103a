# The kiosk in its window as a clubhouse meets it: the welcome screen, a
# golfer registering, Esc to the banner and a key back, the manager's
# combination with Caps Lock on, F10 -- all in one window that never
# closes -- and the window's end on SIGTERM.
source "$(dirname "$0")/../../support/x11_lib.sh" "$@"

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
start_x
start_parscreen -C "$CLUB"
wait_for "T h e   P A R L O G"
wait_for "NON-REGISTERED Golfers, please press <1>"
inner_program | grep pardesk >/dev/null || fail "pardesk does not run in the window: $(inner_program)"
sleep 0.3
if command -v import >/dev/null; then
  import -window root "$BUILD_DIR/parscreen-welcome.png" || fail "no screenshot"
  echo "screenshot of the welcome screen: $BUILD_DIR/parscreen-welcome.png"
fi

# A golfer registers.
register_in_window win1 green al 1
head -c 8 "$CLUB/ITEM.001" | grep -x "WIN1    " >/dev/null || fail "the golfer was not stored"
same_window

# Esc hands over to the banner, a key back to the kiosk: the same window.
key Escape
wait_for "NON-REGISTERED Golfers, please press <1>"
key Escape
wait_for "Press a key to continue"
inner_program | grep parshow >/dev/null || fail "the banner does not run in the window: $(inner_program)"
same_window
type_text q
wait_for "NON-REGISTERED Golfers, please press <1>"
inner_program | grep pardesk >/dev/null || fail "the kiosk did not come back: $(inner_program)"
same_window
# The hand-overs clear the screen between the programs: never shown.
[ "$(blank_pictures)" = 0 ] || fail "the window flashed blank $(blank_pictures) times during the hand-overs"

# The manager's combination with Caps Lock on.
key Caps_Lock
key ctrl+alt+g
wait_for "M A N A G E R"
key Caps_Lock
key Escape
wait_for "NON-REGISTERED Golfers, please press <1>"

# F10: the program ends, the window stays until it is closed.
key F10
for i in $(seq 1 100); do
  pgrep -P "$PARSCREEN_PID" >/dev/null || break
  sleep 0.05
done
pgrep -P "$PARSCREEN_PID" >/dev/null && fail "the kiosk did not end on F10"
sleep 0.3
same_window
# The window keeps the shutdown screen the kiosk left on it.
wait_for "Please  TURN  OFF  Your  Computer  Now !"
wait_for "All  Data  Has  Been  Written  To  Disk !"
last=$(screen_text)
if command -v import >/dev/null; then import -window root "$BUILD_DIR/parscreen-shutdown.png" || fail "no screenshot"; fi
sleep 0.5
[ "$(screen_text)" = "$last" ] || fail "the window changed after the kiosk ended"
kill -TERM "$PARSCREEN_PID"
wait_parscreen
[ "$STATUS" = 0 ] || fail "parscreen ended with $STATUS, not the kiosk's 0"

# SIGTERM while the kiosk runs ends the kiosk, and parscreen reports how.
start_parscreen -C "$CLUB"
wait_for "NON-REGISTERED Golfers, please press <1>"
inner=$(pgrep -P "$PARSCREEN_PID" | head -1)
kill -TERM "$PARSCREEN_PID"
wait_parscreen
[ "$STATUS" = 143 ] || fail "parscreen ended with $STATUS, not 143 for the kiosk ended by SIGTERM"
kill -0 "$inner" 2>/dev/null && fail "the kiosk outlived its window"

# Usage and start-up errors, before any window opens.
"$BUILD_DIR/parscreen" --version | grep '^parscreen ' >/dev/null || fail "--version"
"$BUILD_DIR/parscreen" --help | grep -- '-C DIR' >/dev/null || fail "--help"
status=0; "$BUILD_DIR/parscreen" --bogus 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "a usage error ended with $status, not 2"
status=0; out=$(PARSCREEN_FONT="$WORK/none.psf" "$BUILD_DIR/parscreen" -C "$CLUB" 2>&1) || status=$?
[ "$status" = 1 ] && echo "$out" | grep "cannot use the screen font" >/dev/null || fail "a missing font: $status $out"
echo "ok: the kiosk ran in one window from start to shutdown"
