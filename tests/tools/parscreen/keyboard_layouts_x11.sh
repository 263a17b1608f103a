# The window types what the keys of the PC's own layout say: a golfer on a
# US, a German and a French keyboard registers with letters that sit
# elsewhere on each (Z and Y, A and Q, W), digits that French keys give
# with Shift and an apostrophe, each stored as typed; Ctrl+Alt+G and F10
# keep working by their keys' positions. The layouts are the X server's
# (setxkbmap), the keys real key events (xdotool).
source "$(dirname "$0")/../../support/x11_lib.sh" "$@"
command -v setxkbmap >/dev/null || { echo "SKIP: setxkbmap is not installed (x11-xkb-utils)"; exit 77; }

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
start_x
n=0
for layout in us de fr; do
  n=$((n + 1))
  setxkbmap -layout "$layout" || fail "setxkbmap -layout $layout"
  start_parscreen -C "$CLUB"
  wait_for "NON-REGISTERED Golfers, please press <1>"
  register_in_window "zyw${n}q" "o'yaw" quazy "$n"
  # Password, start date, last and first name of the newest record.
  record=$(tail -c 183 "$CLUB/ITEM.001" | head -c 48)
  stored="${record:0:8}|${record:18:18}|${record:36:12}"
  [ "$(tr -d ' ' <<<"$stored")" = "ZYW${n}Q|O'YAW|QUAZY" ] || fail "with the $layout layout the golfer was stored as: $stored"
  key Escape
  wait_for "NON-REGISTERED Golfers, please press <1>"
  key ctrl+alt+g
  wait_for "M A N A G E R"
  key Escape
  wait_for "NON-REGISTERED Golfers, please press <1>"
  key F10
  wait_for "Please  TURN  OFF  Your  Computer  Now !"
  kill -TERM "$PARSCREEN_PID"
  wait_parscreen
  echo "ok: $layout layout: typed as its keys say, the manager's combination and F10 by position"
done
echo "ok: US, German and French layouts"
