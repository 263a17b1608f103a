# Backups while a real kiosk saves scores: parsetup --backup runs again and
# again while a golfer's scores are saved one after another at the kiosk in
# a pseudo-terminal. Every archive's golfer file is whole records of a state
# that existed. A restore is refused while the kiosk runs, and once it has
# shut down puts the files back with the club folder's owner.
source "$(dirname "$0")/../../support/pty_lib.sh" "$@"
source "$(dirname "$0")/../../support/kiosks_lib.sh"

ARCHIVES=$(mktemp -d)
trap 'tmux kill-server 2>/dev/null || true; [ -n "${backups:-}" ] && kill "$backups" 2>/dev/null; rm -rf "$TMUX_TMPDIR" "$CLUB" "$ERRORS" "$ARCHIVES"' EXIT

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$SOURCE_DIR/tests/support" python3 - "$CLUB/ITEM.001" <<'PY'
import sys
from golfer_file import record
with open(sys.argv[1], "wb") as out:
    out.write(record("ACE", "ARCHER", "SAM", 2, []) + record("BOB", "BROWN", "ROB", 3, [(88, 71.0)]))
PY
cp "$CLUB/ITEM.001" "$ARCHIVES/start.001"

"$BUILD_DIR/parsetup" --check-locks "$CLUB" | grep -F "Record locks work in" >/dev/null || fail "the lock check failed on a local folder"

# Wrong command lines and missing files: one line on standard error, exit
# status 2 for the command line and 1 for a file.
while IFS='|' read -r status args message; do
  set +e
  err=$(eval "\"\$BUILD_DIR/parsetup\" $args" 2>&1 >/dev/null)
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "parsetup $args exited with $got, not $status"
  echo "$err" | grep -F -- "$message" >/dev/null || fail "parsetup $args said: $err"
done <<'CASES'
2|--backup|--backup takes the archive FILE
2|--restore a b c|--restore takes the archive FILE
2|--check-locks --hold 0|--hold takes 1 to 3600 seconds
1|--restore "$ARCHIVES/none.tar" "$CLUB"|restore refused: cannot open
1|--restore "$CLUB/ITEM.003" "$CLUB"|/ITEM.003: Unrecognized archive format
1|--backup "$ARCHIVES/x.tar" "$ARCHIVES/no-club"|backup failed:
CASES

start_kiosk 1
wait_on 1 "REGISTERED Golfers, please press <2>"

# Backups in a loop, each into an archive of its own.
(
  n=0
  while [ ! -e "$ARCHIVES/stop" ] && [ $n -lt 400 ]; do
    n=$((n + 1))
    "$BUILD_DIR/parsetup" --backup "$ARCHIVES/b$n.tar" "$CLUB" >/dev/null || echo "backup $n failed" >>"$ARCHIVES/failures"
  done
) &
backups=$!

# The golfer ACE saves scores 71, 72, ... one visit each.
scores=(71 72 73 74 75)
for score in "${scores[@]}"; do
  text_to 1 2
  wait_on 1 "P L A Y E R ' S   M E N U"
  text_to 1 2
  wait_on 1 "Enter  Password :"
  text_to 1 ace
  keys_to 1 Enter
  wait_on 1 "Enter the number of the field to change"
  text_to 1 7
  keys_to 1 Enter
  wait_on 1 "Input adjusted score after correcting for handicap."
  text_to 1 "$score"
  keys_to 1 Enter
  wait_on 1 "Input new course rating or default value:"
  text_to 1 70
  keys_to 1 Enter
  wait_on 1 "Enter another score (Y or N) ?"
  text_to 1 N
  keys_to 1 Enter
  wait_on 1 "Press any key to Continue."
  text_to 1 x
  wait_on 1 "Enter the number of the field to change"
  keys_to 1 Enter
  wait_on 1 "Press <S> to save this record as shown."
  text_to 1 S
  wait_on 1 "P L A Y E R ' S   M E N U"
  keys_to 1 Escape
  wait_on 1 "REGISTERED Golfers, please press <2>"
done
touch "$ARCHIVES/stop"
wait "$backups"
backups=""
[ ! -e "$ARCHIVES/failures" ] || fail "$(cat "$ARCHIVES/failures")"

PYTHONDONTWRITEBYTECODE=1 python3 - "$ARCHIVES" "${scores[@]}" <<'PY' || fail "an archive holds no state that existed"
import glob, os, struct, sys, tarfile
folder, scores = sys.argv[1], [int(s) for s in sys.argv[2:]]
start = open(os.path.join(folder, "start.001"), "rb").read()
archives = sorted(glob.glob(os.path.join(folder, "b*.tar")), key=lambda p: int(p[len(folder) + 2:-4]))
assert len(archives) >= 5, f"only {len(archives)} backups were made"
seen = set()
for path in archives:
    with tarfile.open(path) as tar:
        names = tar.getnames()
        assert names[:2] == ["ITEM.001", "ITEM.003"], f"{path}: {names}"
        data = tar.extractfile("ITEM.001").read()
    assert len(data) == 2 * 183, f"{path}: ITEM.001 holds {len(data)} bytes"
    assert data[183:] == start[183:], f"{path}: BOB is not as he was"
    ace = data[:183]
    assert ace[:50] == start[:50], f"{path}: ACE's names and password are not as they were"
    count = struct.unpack("<h", ace[51:53])[0]
    assert 0 <= count <= len(scores), f"{path}: {count} scores"
    slots = [struct.unpack("<h", ace[63 + 6 * k:65 + 6 * k])[0] for k in range(20)]
    # The most recent score first: the state after `count` saves.
    assert slots[:count] == scores[:count][::-1], f"{path}: scores {slots[:count]}"
    assert all(s == 0 for s in slots[count:]), f"{path}: stray scores {slots}"
    seen.add(count)
print(f"{len(archives)} archives, states after {sorted(seen)} saves")
PY

# A restore while the kiosk runs is refused and changes nothing.
cp "$CLUB/ITEM.001" "$ARCHIVES/now.001"
if out=$("$BUILD_DIR/parsetup" --restore "$ARCHIVES/b1.tar" "$CLUB" 2>&1); then fail "a restore ran beside a kiosk"; fi
echo "$out" | grep -F "a kiosk is running on" >/dev/null || fail "restore beside a kiosk: $out"
cmp -s "$CLUB/ITEM.001" "$ARCHIVES/now.001" || fail "the refused restore changed ITEM.001"

keys_to 1 F10
wait_ended 1

# An archive holding any other name (a path out of the folder) is refused
# before anything is written.
python3 - "$ARCHIVES/foreign.tar" <<'PY'
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w") as tar:
    for name in ("ITEM.001", "../ITEM.001"):
        info = tarfile.TarInfo(name)
        info.size = 183
        tar.addfile(info, io.BytesIO(b"X" * 183))
PY
cp "$CLUB/ITEM.001" "$ARCHIVES/now.001"
if out=$("$BUILD_DIR/parsetup" --restore "$ARCHIVES/foreign.tar" "$CLUB" 2>&1); then fail "a foreign archive was restored"; fi
echo "$out" | grep -F 'is not a club backup: it holds "../ITEM.001"' >/dev/null || fail "foreign archive: $out"
cmp -s "$CLUB/ITEM.001" "$ARCHIVES/now.001" || fail "the refused archive changed ITEM.001"
[ ! -e "$(dirname "$CLUB")/ITEM.001" ] || fail "the refused archive wrote beside the folder"

# Restored with the folder's owner: as root, the folder is given to nobody
# first, as a kiosk's folder belongs to the kiosk's user.
if [ "$(id -u)" = 0 ]; then chown nobody:nogroup "$CLUB"; fi
"$BUILD_DIR/parsetup" --restore "$ARCHIVES/b1.tar" "$CLUB" >/dev/null || fail "the restore failed"
tar -xOf "$ARCHIVES/b1.tar" ITEM.001 | cmp -s - "$CLUB/ITEM.001" || fail "ITEM.001 is not the archive's"
owner=$(stat -c %U "$CLUB")
for f in ITEM.001 ITEM.003; do
  [ "$(stat -c %U "$CLUB/$f")" = "$owner" ] || fail "$f belongs to $(stat -c %U "$CLUB/$f"), not to $owner"
done
[ ! -e "$CLUB/ITEM.001.part" ] || fail "the restore left a part file"

# The passwords stay closed to others, in the archive and once restored,
# whatever the umask; the settings stay readable by every kiosk user.
case "$(stat -c %a "$ARCHIVES/b1.tar")" in *0) ;; *) fail "others may read the archive: mode $(stat -c %a "$ARCHIVES/b1.tar")" ;; esac
while read -r f mode; do
  [ "$(stat -c %a "$CLUB/$f")" = "$mode" ] || fail "the restored $f has mode $(stat -c %a "$CLUB/$f"), not $mode"
done <<'MODES'
ITEM.001 660
ITEM.003 644
MODES

# A folder copied from a DOS disk keeps its spelling: the restore writes
# item.001 and starts no ITEM.001 beside it.
mv "$CLUB/ITEM.001" "$CLUB/item.001"
"$BUILD_DIR/parsetup" --restore "$ARCHIVES/b1.tar" "$CLUB" >/dev/null || fail "the restore into item.001 failed"
[ ! -e "$CLUB/ITEM.001" ] || fail "the restore made ITEM.001 beside item.001"
tar -xOf "$ARCHIVES/b1.tar" ITEM.001 | cmp -s - "$CLUB/item.001" || fail "item.001 is not the archive's"
echo "ok: backups while a kiosk saves hold whole states; a restore waits for the kiosk to stop and keeps the owner, the modes and the spelling"
