# The command line the programs share, through the real programs:
# -h and --help, --version, -C DIR with its value missing, unknown
# arguments, and the club folder kept from the banner to the kiosk.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

programs="pardesk parshow parsetup"
[ -x "$BUILD_DIR/parscreen" ] && programs="$programs parscreen"
for program in $programs; do
  for help in -h --help; do
    out=$("$BUILD_DIR/$program" "$help") || fail "$program $help exited with $?"
    echo "$out" | grep "^Usage: $program" >/dev/null || fail "$program $help shows no usage: $out"
    echo "$out" | grep -- "-C DIR" >/dev/null || fail "$program $help does not name -C DIR"
  done
  "$BUILD_DIR/$program" --version | grep "^$program " >/dev/null || fail "$program --version"

  # Usage errors: a message naming what is wrong, exit status 2.
  while IFS='|' read -r args message; do
    set +e
    err=$("$BUILD_DIR/$program" $args 2>&1 >/dev/null </dev/null)
    status=$?
    set -e
    [ "$status" = 2 ] || fail "$program $args exited with $status, not 2"
    echo "$err" | grep "^$program: .*$message" >/dev/null || fail "$program $args said: $err"
  done <<'CASES'
-C|-C needs a folder
--no-such-option|--no-such-option
CASES
done

# A club folder that is not there is told, before anything is drawn.
set +e
err=$("$BUILD_DIR/pardesk" -C "$CLUB/nowhere" 2>&1 </dev/null)
status=$?
set -e
[ "$status" = 1 ] && echo "$err" | grep "cannot use the club folder $CLUB/nowhere" >/dev/null || fail "a missing folder: $status $err"

# The banner started elsewhere with -C hands over to the kiosk on that
# club folder, and the kiosk back to the banner on it.
"$BUILD_DIR/parsetup" -C "$CLUB" --club-name "Birch Hollow" --club-line2 "Est. 1931" --default-rating 71 >/dev/null
start_in_pty sh -c 'cd / && exec "$1" -C "$2"' sh "$BUILD_DIR/parshow" "$CLUB"
wait_for "Press a key to continue"
type_text q
wait_for "Welcome to Birch Hollow"

# A second kiosk on the folder is not turned away for it: this one stops
# only because it has no terminal.
if second=$(cd / && "$BUILD_DIR/pardesk" -C "$CLUB" 2>&1 </dev/null); then fail "a kiosk started without a terminal"; fi
[ "$second" = "pardesk: standard input and output must be a terminal (club folder $(cd "$CLUB" && pwd -P), user $(id -un))" ] ||
  fail "second kiosk: $second"

press Escape
wait_for "Press a key to continue"
type_text q
wait_for "Welcome to Birch Hollow"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "F10 ended the kiosk with status $status"
echo "ok: -h, --help, --version, -C and usage errors of $programs; the club folder kept across hand-overs"
