# The manager's PIN lock-out with two real kiosks on one club folder: kiosk
# 2 opens the PIN prompt, kiosk 1 then types three wrong PINs and is locked
# out; what kiosk 2 types afterwards, wrong or even right, meets the lock-out
# as the file holds it then, not as it was when its prompt opened.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"
source "$(dirname "$0")/../support/kiosks_lib.sh"

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
printf '2468\n2468\n' | "$BUILD_DIR/parsetup" --manager-pin "$CLUB" >/dev/null
pin_state() { sed -n 's/^wrong //p' "$CLUB/MANAGER.PIN"; }

# Kiosk 1 types three wrong PINs; the prompt of kiosk 2 stands open over it.
wrong_thrice_at_1() {
  local n
  for n in 1 2 3; do
    manager_keys_to 1
    wait_on 1 "Enter the Course Manager's PIN and press <Enter>"
    text_to 1 1111
    keys_to 1 Enter
    [ "$n" = 3 ] || wait_on 1 "That is NOT the Course Manager's PIN !"
  done
  wait_on 1 "PIN entry is LOCKED !"
  [ "$(pin_state)" = 3 ] || fail "MANAGER.PIN counts $(pin_state) wrong PINs after three"
}

for typed in 1357 2468; do
  start_kiosk 1
  start_kiosk 2
  wait_on 1 "NON-REGISTERED Golfers, please press <1>"
  wait_on 2 "NON-REGISTERED Golfers, please press <1>"
  manager_keys_to 2
  wait_on 2 "Enter the Course Manager's PIN and press <Enter>"
  wrong_thrice_at_1
  locked=$(sed -n 's/^locked-until //p' "$CLUB/MANAGER.PIN")
  text_to 2 "$typed"
  keys_to 2 Enter
  wait_on 2 "PIN entry is LOCKED !"
  screen_of 2 | grep "M A N A G E R" >/dev/null && fail "kiosk 2 opened the manager's menu during the lock-out"
  [ "$(pin_state)" = 3 ] || fail "after kiosk 2's PIN $typed the file counts $(pin_state) wrong PINs, not 3"
  [ "$(sed -n 's/^locked-until //p' "$CLUB/MANAGER.PIN")" = "$locked" ] || fail "kiosk 2 moved the lock-out"
  keys_to 1 F10
  keys_to 2 x
  wait_on 2 "NON-REGISTERED Golfers, please press <1>"
  keys_to 2 F10
  wait_ended 1
  wait_ended 2
  # The next round starts from a fresh PIN file.
  printf '2468\n2468\n' | "$BUILD_DIR/parsetup" --manager-pin "$CLUB" >/dev/null
done
echo "ok: a try at one kiosk meets the lock-out another kiosk set while its prompt was open"
