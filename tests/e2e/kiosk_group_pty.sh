# Two kiosk users of one group on one club folder (770, and 2770 where new
# files take the folder's group by themselves), each kiosk started under
# the umask 022 a unit gets by default and under 002: whatever one user's
# kiosk, parsetup or backup creates, the lock file and the PIN file
# included, the other's kiosk can use, and both open the manager's menu
# with the PIN.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"
source "$(dirname "$0")/../support/kiosks_lib.sh"
if [ "$(id -u)" != 0 ]; then
  echo "skipped: needs root, to make two users and their group"
  exit 77
fi
GROUP="pdgrp$$"
USERS=("pdka$$" "pdkb$$")
cleanup() {
  tmux kill-server 2>/dev/null || true
  for u in "${USERS[@]}"; do userdel "$u" 2>/dev/null || true; done
  groupdel "$GROUP" 2>/dev/null || true
  rm -rf "$TMUX_TMPDIR" "$CLUB" "$ERRORS" "${ARCHIVES:-}"
}
trap cleanup EXIT
groupadd "$GROUP"
for u in "${USERS[@]}"; do useradd -M -N -g "$GROUP" -d /nonexistent -s /usr/sbin/nologin "$u"; done
ARCHIVES=$(mktemp -d)
chmod 755 "$ARCHIVES" "$(dirname "$CLUB")" 2>/dev/null || true
chown "${USERS[1]}:$GROUP" "$ARCHIVES"

# Runs a command as user i (0 or 1) of the group under the umask.
as_user() {
  local i=$1 mask=$2
  shift 2
  setpriv --reuid="${USERS[$i]}" --regid="$GROUP" --init-groups -- sh -c "umask $mask; exec \"\$@\"" sh "$@"
}

# Starts kiosk i (1 or 2) as user i - 1 under the umask.
start_kiosk_as() {
  local i=$1 mask=$2
  if ! tmux has-session -t "$SESSION-k$i" 2>/dev/null; then
    tmux -f /dev/null new-session -d -s "$SESSION-k$i" -x 100 -y 30 -c "$CLUB" "sleep 600"
    tmux set-option -t "$SESSION-k$i" remain-on-exit on >/dev/null
  fi
  tmux respawn-pane -k -t "$SESSION-k$i" -c "$CLUB" \
    "setpriv --reuid=${USERS[$((i - 1))]} --regid=$GROUP --init-groups -- sh -c 'umask $mask; exec env PARDESK_SOUND=off PARDESK_ACCESS_KEY=G \"\$0\" -C \"\$1\"' $(printf '%q' "$BUILD_DIR/pardesk") $(printf '%q' "$CLUB") 2>>$(printf '%q' "$ERRORS")"
}

open_menu_with_pin() {
  manager_keys_to "$1"
  wait_on "$1" "Enter the Course Manager's PIN and press <Enter>"
  text_to "$1" 2468
  keys_to "$1" Enter
  wait_on "$1" "M A N A G E R"
}

for folder_mode in 770 2770; do
  for mask in 022 002; do
    round="folder $folder_mode, umask $mask"
    find "$CLUB" -mindepth 1 -delete
    chown "${USERS[0]}:$GROUP" "$CLUB"
    chmod "$folder_mode" "$CLUB"
    as_user 0 "$mask" "$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
    printf '2468\n2468\n' | as_user 0 "$mask" "$BUILD_DIR/parsetup" --manager-pin "$CLUB" >/dev/null

    start_kiosk_as 1 "$mask"
    wait_on 1 "NON-REGISTERED Golfers, please press <1>"
    start_kiosk_as 2 "$mask"
    wait_on 2 "NON-REGISTERED Golfers, please press <1>"
    open_menu_with_pin 2
    open_menu_with_pin 1
    for file in ITEM.LCK ITEM.001 MANAGER.PIN; do
      [ "$(stat -c '%a %G' "$CLUB/$file")" = "660 $GROUP" ] ||
        fail "$round: $file is $(stat -c '%a %G' "$CLUB/$file"), not 660 $GROUP"
    done
    [ "$(stat -c %a "$CLUB/ITEM.003")" = 644 ] || fail "$round: ITEM.003 is $(stat -c %a "$CLUB/ITEM.003")"
    as_user 1 "$mask" "$BUILD_DIR/parsetup" --backup "$ARCHIVES/club.tar" "$CLUB" >/dev/null ||
      fail "$round: the second user's backup failed"
    [ "$(stat -c %a "$ARCHIVES/club.tar")" = 660 ] || fail "$round: the backup is $(stat -c %a "$ARCHIVES/club.tar")"
    keys_to 1 F10
    keys_to 2 F10
    wait_ended 1
    wait_ended 2
    [ -s "$ERRORS" ] && fail "$round: the kiosks wrote errors"
  done
done
echo "ok: two kiosk users of one group share the club folder under umask 022 and 002"
