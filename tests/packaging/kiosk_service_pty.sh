# The kiosk service's launcher on a console (a pseudo-terminal), against the
# unit's restart policy: a start-up error and a crash end the launcher with a
# status that systemd restarts; the F10 shutdown leaves the shutdown screen
# held and keys ignored, so nothing is restarted. What the kiosk reports
# stays on the screen; the launcher's journal lines are kept by a stand-in
# logger.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

unit="$BUILD_DIR/packaging/systemd/pardesk-kiosk.service"
value() { sed -n "s/^$1=//p" "$unit" | tail -1; }
[ "$(value Restart)" = on-failure ] || fail "the unit does not restart the kiosk on failure"
[ -n "$(value StartLimitBurst)" ] && [ -n "$(value StartLimitIntervalSec)" ] || fail "the unit's restarts are not rate-limited"
case $(value ExecStart) in */pardesk-kiosk) ;; *) fail "the unit does not start the launcher: $(value ExecStart)" ;; esac
not_failures=" $(value RestartPreventExitStatus) $(value SuccessExitStatus) "
restarted_after() { [ "$1" != 0 ] && [[ "$not_failures" != *" $1 "* ]]; }

# The launcher as installed, but running the programs of this build.
launcher="$TMUX_TMPDIR/pardesk-kiosk"
sed "s|^bindir=.*|bindir=$BUILD_DIR|" "$BUILD_DIR/packaging/pardesk-kiosk" >"$launcher"
chmod +x "$launcher"
journal="$TMUX_TMPDIR/journal"
mkdir "$TMUX_TMPDIR/bin"
cat >"$TMUX_TMPDIR/bin/logger" <<STANDIN
#!/bin/bash
# logger -t TAG -p PRIORITY [-- MESSAGE]: the message, or each line read.
while [ "\$#" -gt 0 ] && [ "\$1" != -- ]; do shift; done
if [ "\$#" -gt 1 ]; then echo "\$2" >>"$journal"; else cat >>"$journal"; fi
STANDIN
chmod +x "$TMUX_TMPDIR/bin/logger"

# Starts the launcher as the unit does, standard error on the console too.
# The pane's shell stays after the launcher has ended, so that tmux keeps
# the screen it left.
start_service() {
  tmux -f /dev/null new-session -d -s "$SESSION" -x 100 -y 30 "sleep 600" 2>/dev/null || true
  tmux set-option -t "$SESSION" remain-on-exit on >/dev/null
  : >"$journal"
  rm -f "$STATUS"
  tmux respawn-pane -k -t "$SESSION" -c / \
    "sh -c 'env PATH=$TMUX_TMPDIR/bin:\$PATH \"\$@\"; echo \$? >$STATUS.tmp; mv $STATUS.tmp $STATUS; exec sleep 600' sh $(printf '%q ' "$@" "$launcher")"
}
kiosk_pid() {
  local p
  for _ in $(seq 1 50); do
    for p in $(pgrep -x pardesk); do
      if grep -qF "$CLUB" "/proc/$p/cmdline" 2>/dev/null; then
        echo "$p"
        return 0
      fi
    done
    sleep 0.1
  done
  fail "pardesk is not running"
}
journal_has() {  # waits up to 5 s for the line
  for _ in $(seq 1 50); do
    grep -qF -- "$1" "$journal" && return 0
    sleep 0.1
  done
  fail "the journal has no line with: $1 (it has: $(cat "$journal"))"
}

# A start-up error: no settings in the club folder.
start_service PARDESK_CLUB="$CLUB" PARDESK_SCREEN=text
status=$(wait_for_exit)
wait_for "pardesk: "
journal_has "pardesk stopped with exit status $status"
restarted_after "$status" || fail "a start-up error (status $status) would not be restarted"

# A setting the launcher cannot use.
start_service PARDESK_CLUB="$CLUB" PARDESK_SCREEN=sideways
status=$(wait_for_exit)
wait_for "PARDESK_SCREEN must be auto, window or text"
journal_has "PARDESK_SCREEN must be auto, window or text"
restarted_after "$status" || fail "a wrong setting (status $status) would not be restarted"

# A crash while the welcome screen waits.
"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
start_service PARDESK_CLUB="$CLUB" PARDESK_SCREEN=text
wait_for "NON-REGISTERED Golfers, please press <1>"
kill -ABRT "$(kiosk_pid)"
status=$(wait_for_exit)
journal_has "pardesk was ended by signal ABRT"
restarted_after "$status" || fail "a crash (status $status) would not be restarted"

# The F10 shutdown: the screen stays, keys change nothing, nothing ends.
start_service PARDESK_CLUB="$CLUB" PARDESK_SCREEN=text
wait_for "NON-REGISTERED Golfers, please press <1>"
press F10
wait_for "PARDESK shut down: all data has been written to disk"
journal_has "the kiosk was shut down from its keyboard"
before=$(screen_text)
type_text "abc"
press Enter
sleep 1
if [ -e "$STATUS" ]; then
  status=$(cat "$STATUS")
  restarted_after "$status" && fail "the shutdown ended the launcher with status $status: systemd would start the kiosk again"
  fail "the launcher ended after the shutdown: the console would not hold the shutdown screen"
fi
[ "$(screen_text)" = "$before" ] || fail "keys pressed after the shutdown changed the screen"
echo "ok: start-up error, wrong setting and crash restarted; the shutdown screen held"

# A restart after the shutdown that fails (the settings gone): the error is
# on a cleared console, naming the club folder and the user, and not under
# the old shutdown screen. Standard error goes elsewhere, as the unit sends
# it to the journal.
cat >"$TMUX_TMPDIR/restarted" <<SCRIPT
#!/bin/sh
"$launcher"
rm -f "$CLUB/ITEM.003"
exec "$launcher" 2>"$TMUX_TMPDIR/stderr"
SCRIPT
chmod +x "$TMUX_TMPDIR/restarted"
kiosk_launcher=$launcher
launcher="$TMUX_TMPDIR/restarted"
start_service PARDESK_CLUB="$CLUB" PARDESK_SCREEN=text
launcher=$kiosk_launcher
wait_for "NON-REGISTERED Golfers, please press <1>"
press F10
wait_for "Please  TURN  OFF  Your  Computer  Now !"
# The screen is drawn before the kiosk has ended and the launcher holds it:
# waits up to 10 s for the launcher's sleep.
held=""
for _ in $(seq 1 100); do
  held=$(pgrep -f "^sleep infinity" -P "$(pgrep -f "^/bin/sh $TMUX_TMPDIR/restarted" | head -1)") && break
  sleep 0.1
done
[ -n "$held" ] || fail "the shutdown screen is not held"
kill "$held"
wait_for "pardesk: the club settings file ITEM.003 is missing"
wait_for_exit >/dev/null
screen_text | grep "TURN OFF" >/dev/null && fail "the start-up error is under the old shutdown screen"
tmux capture-pane -p -J -t "$SESSION" | grep -F "ITEM.003 is missing from the club folder (create it with parsetup) (club folder $(cd "$CLUB" && pwd -P), user $(id -un))" >/dev/null ||
  fail "the error does not name the club folder and the user"
grep -qF "ITEM.003 is missing from the club folder" "$TMUX_TMPDIR/stderr" || fail "the error is not on standard error: $(cat "$TMUX_TMPDIR/stderr")"
journal_has "pardesk stopped with exit status 1"
echo "ok: a start-up error after the shutdown on a cleared console, naming the folder and the user"
