# Links, FIFOs, folders and hard links planted in the kiosk's club folder by
# its owner, where a club file or one of the tools' temporary files stands:
# parsetup's --backup, --restore, --check-locks, --manager-pin and settings,
# and the kiosk's start, run by root and by the kiosk's user, refuse each
# one by name (or clear a temporary one away) and never reach the file it
# leads to. Then the kiosk's user swaps a link in for MANAGER.PIN again and
# again while root sets the PIN: root's file keeps its owner.
source "$(dirname "$0")/../../support/pty_lib.sh" "$@"
if [ "$(id -u)" != 0 ]; then
  echo "skipped: needs root, to run the tools as root on a folder of another user"
  exit 77
fi
KIOSK=65534
WORK=$(mktemp -d)
trap 'tmux kill-server 2>/dev/null || true; [ -n "${swapper:-}" ] && kill "$swapper" 2>/dev/null; rm -rf "$TMUX_TMPDIR" "$CLUB" "$ERRORS" "$WORK"' EXIT
chmod 755 "$WORK"
parsetup="$BUILD_DIR/parsetup"
pardesk="$BUILD_DIR/pardesk"
as_kiosk() { setpriv --reuid=$KIOSK --regid=$KIOSK --clear-groups -- "$@"; }

# A club of the kiosk's user with golfers, settings and a PIN, and its backup.
"$parsetup" --demo "$CLUB" >/dev/null
head -c 366 /dev/zero | tr '\0' 'A' >"$CLUB/ITEM.001"
printf '2468\n2468\n' | "$parsetup" --manager-pin "$CLUB" >/dev/null
"$parsetup" --backup "$WORK/club.tar" "$CLUB" >/dev/null
chmod 644 "$WORK/club.tar"
tar -tf "$WORK/club.tar" | grep -x MANAGER.PIN >/dev/null || fail "the backup does not hold MANAGER.PIN"
cp -a "$CLUB" "$WORK/pristine"

# What each command touches, and the places planted for it: a temporary
# file's place (*.new) is cleared away, any other is refused.
COMMANDS="backup:ITEM.LCK,ITEM.001,ITEM.003,ITEM.099,ITEM.050,MANAGER.PIN
restore:ITEM.LCK,ITEM.001,ITEM.003,MANAGER.PIN,ITEM.001.new
check-locks:ITEM.LCK
manager-pin:MANAGER.PIN,MANAGER.PIN.new
settings:ITEM.003,ITEM.003.new
kiosk:ITEM.LCK,ITEM.003,ITEM.050"

# Runs a command of the table as the actor ($2: env or as_kiosk), cut off
# after 20 seconds (status 124).
run_command() {
  local as=("$2" timeout 20)
  case $1 in
    backup) "${as[@]}" "$parsetup" --backup "$WORK/out/club.tar" "$CLUB" ;;
    restore) "${as[@]}" "$parsetup" --restore "$WORK/club.tar" "$CLUB" ;;
    check-locks) "${as[@]}" "$parsetup" --check-locks "$CLUB" ;;
    manager-pin) printf '1357\n1357\n' | "${as[@]}" "$parsetup" --manager-pin "$CLUB" ;;
    settings) "${as[@]}" "$parsetup" --club-name "Planted" "$CLUB" ;;
    # No terminal: the kiosk ends at its screen, after the folder's checks.
    kiosk) "${as[@]}" "$pardesk" -C "$CLUB" </dev/null ;;
  esac
}

victim_state() { stat -c '%a %u' "$WORK/victim"; sha256sum <"$WORK/victim"; }

plant() {
  local kind=$1 place=$2 owner=$3
  rm -rf "$CLUB" "$WORK/out" "$WORK/made"
  cp -a "$WORK/pristine" "$CLUB"
  printf 'secret\n' >"$WORK/victim"
  chmod 600 "$WORK/victim"
  chown "$owner:$owner" "$WORK/victim"
  rm -rf "${CLUB:?}/$place"
  case $kind in
    link) ln -s "$WORK/victim" "$CLUB/$place" ;;
    dangling) ln -s "$WORK/made" "$CLUB/$place" ;;
    hardlink) ln "$WORK/victim" "$CLUB/$place" ;;
    fifo) mkfifo "$CLUB/$place" ;;
    folder) mkdir "$CLUB/$place" ;;
  esac
  chown -hR $KIOSK:$KIOSK "$CLUB"
  chown "$owner:$owner" "$WORK/victim"
  chmod 770 "$CLUB"
  mkdir "$WORK/out"
  chown "$owner" "$WORK/out"
}

cases=0
for actor in root kiosk; do
  if [ "$actor" = root ]; then owner=0 prefix=env; else owner=$KIOSK prefix=as_kiosk; fi
  while IFS=: read -r command places; do
    for place in ${places//,/ }; do
      for kind in link dangling hardlink fifo folder; do
        plant "$kind" "$place" "$owner"
        before=$(victim_state)
        set +e
        err=$(run_command "$command" "$prefix" 2>&1 >/dev/null)
        status=$?
        set -e
        what="$actor: $command over $kind as $place"
        [ "$status" = 124 ] && fail "$what hung"
        [ "$(victim_state)" = "$before" ] || fail "$what changed the file the $kind leads to"
        [ -e "$WORK/made" ] && fail "$what created the target of the dangling link"
        if [ "${place%.new}" = "$place" ] || [ "$kind" = folder ]; then
          [ "$status" != 0 ] || fail "$what was not refused"
          grep -qF -- "$place" <<<"$err" || fail "$what was refused without naming it: $err"
        else
          [ "$status" = 0 ] || fail "$what failed: $err"
          [ -f "$CLUB/${place%.new}" ] && [ ! -L "$CLUB/${place%.new}" ] || fail "$what left no plain ${place%.new}"
        fi
        cases=$((cases + 1))
      done
    done
  done <<<"$COMMANDS"
done

# The kiosk's user swaps a link to root's file in for MANAGER.PIN, as fast
# as he can, while root sets the PIN five times.
plant link MANAGER.PIN 0
setpriv --reuid=$KIOSK --regid=$KIOSK --clear-groups -- bash -c 'while :; do ln -sfn "$1" "$2/swap" && mv -Tf "$2/swap" "$2/MANAGER.PIN"; done' sh "$WORK/victim" "$CLUB" 2>/dev/null &
swapper=$!
before=$(victim_state)
for n in 1 2 3 4 5; do
  printf '1357\n1357\n' | "$parsetup" --manager-pin "$CLUB" >/dev/null 2>&1 || true
  [ "$(victim_state)" = "$before" ] || fail "root's --manager-pin gave away or changed the file a swapped link leads to"
done
kill "$swapper"
wait "$swapper" 2>/dev/null || true
swapper=

echo "ok: $cases planted files refused by name or cleared away, as root and as the kiosk's user; a swapped link never followed"
