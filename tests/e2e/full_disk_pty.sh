# A registration on a full disk, as a club meets it: the golfer file ends 70
# bytes before the end of a page of a small file system that is otherwise
# full, so the new record's write gets 70 bytes to the disk and then fails.
# The screen says nothing was saved, and the golfer file is as it was.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"

DISK="$CLUB/disk"
mkdir "$DISK"
if ! mount -t tmpfs -o size=64k tmpfs "$DISK" 2>/dev/null; then
  echo "skipped: no small file system can be mounted here (needs root and mount rights)"
  exit 77
fi
trap 'tmux kill-server 2>/dev/null || true; umount "$DISK" 2>/dev/null; rm -rf "$TMUX_TMPDIR" "$CLUB" "$ERRORS"' EXIT

"$BUILD_DIR/parsetup" -C "$DISK" --club-name "Elm Park" --club-line2 "Since 1921" --default-rating 70.5 >/dev/null
# 22 golfers: 4026 bytes, 70 short of a 4096-byte page.
for i in $(seq 10 31); do
  printf '%-8s%-10s%-18s%-12s' "G$i" "07-04-1990" "PLAYER" "SAM"
  printf '\x02\x00 '
  head -c 132 /dev/zero
done >"$DISK/ITEM.001"
dd if=/dev/zero of="$DISK/filler" bs=4096 2>/dev/null || true
before=$(sha256sum <"$DISK/ITEM.001")

start_in_pty "$BUILD_DIR/pardesk" -C "$DISK"
wait_for "Welcome to Elm Park"
type_text 1
wait_for "Press <Enter> to add a record"
press Enter
wait_for "Enter Password :"
type_text NEWONE
press Enter
wait_for "Last Name:"
type_text SMITH
press Enter
wait_for "First Name:"
type_text JO
press Enter
wait_for "Is the above information correct (Y or N) ?"
type_text Y
press Enter
wait_for "nothing was saved"
screen_text | grep "entered into the golfers database" >/dev/null && fail "the record was shown as stored"
[ "$(stat -c %s "$DISK/ITEM.001")" = 4026 ] || fail "ITEM.001 is $(stat -c %s "$DISK/ITEM.001") bytes long, not 4026"
[ "$(sha256sum <"$DISK/ITEM.001")" = "$before" ] || fail "ITEM.001 was changed"
type_text x
press F10
wait_for_exit >/dev/null
echo "ok: a registration on a full disk leaves the golfer file as it was"
