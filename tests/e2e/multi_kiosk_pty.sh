# Four, then two real kiosks on one club folder, driven at once in
# pseudo-terminals with the keys of different kiosks sent in an order drawn
# from a printed seed (PARDESK_SEED repeats a run): registrations of one
# password and of different ones at the same moment, saves of scores to the
# same golfer, a purge while another kiosk is in a dialogue, and a kiosk
# killed while it holds a lock. Afterwards every golfer is in the files
# exactly once, no score is lost, and every file holds whole records.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"
source "$(dirname "$0")/../support/kiosks_lib.sh"

SEED=${PARDESK_SEED:-$(( $(date +%s) % 32768 ))}
RANDOM=$SEED
echo "seed: $SEED (PARDESK_SEED=$SEED repeats this run)"

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
# ACE and BOB without scores; DOG marked for deletion.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$SOURCE_DIR/tests/support" python3 - "$CLUB/ITEM.001" <<'PY'
import sys
from golfer_file import record
dog = bytearray(record("DOG", "DAVIS", "DAN", 4, [(95, 72.0)]))
dog[50:51] = b"*"
with open(sys.argv[1], "wb") as out:
    out.write(record("ACE", "ARCHER", "SAM", 2, []) + record("BOB", "BROWN", "ROB", 3, []) + bytes(dog))
PY

# Checks the club folder: whole records, each password once, and the
# golfers and scores expected (PASSWORD:score,score... words).
check_files() {
  PYTHONDONTWRITEBYTECODE=1 python3 - "$CLUB" "$@" <<'PY' || fail "the club files are not as expected"
import struct, sys, os
folder, expected = sys.argv[1], sys.argv[2:]
data = open(os.path.join(folder, "ITEM.001"), "rb").read()
assert len(data) % 183 == 0, f"ITEM.001 holds {len(data)} bytes: not whole records"
golfers = {}
for n in range(len(data) // 183):
    r = data[n * 183:(n + 1) * 183]
    password = r[:8].decode().rstrip()
    assert password not in golfers, f"{password} is in ITEM.001 twice"
    count = struct.unpack("<h", r[51:53])[0]
    scores = sorted(struct.unpack("<h", r[63 + 6 * k:65 + 6 * k])[0] for k in range(count))
    golfers[password] = scores
want = {}
for word in expected:
    password, _, scores = word.partition(":")
    want[password] = sorted(int(s) for s in scores.split(",") if s)
assert golfers == want, f"ITEM.001 holds {golfers}, not {want}"
PY
}

# Names take letters only: A for kiosk 1, B for 2 ...
letter_of() { printf "\\$(printf %03o $((64 + $1)))"; }

# Through the registration of kiosk i up to its confirmation.
register_up_to_confirm() {
  local i=$1 password=$2
  wait_on "$i" "NON-REGISTERED Golfers, please press <1>"
  text_to "$i" 1
  wait_on "$i" "Press <Enter> to add a record"
  keys_to "$i" Enter
  wait_on "$i" "Enter Password :"
  text_to "$i" "$password"
  keys_to "$i" Enter
  wait_on "$i" "Last Name:"
  text_to "$i" "NAME$(letter_of "$i")"
  keys_to "$i" Enter
  wait_on "$i" "First Name:"
  text_to "$i" "FIRST$(letter_of "$i")"
  keys_to "$i" Enter
  wait_on "$i" "Is the above information correct (Y or N) ?"
}

stored="entered into the golfers database for future use."
taken="This password has just been taken at another kiosk"

# --- Four kiosks register at the same moment: two with one password. ---
for i in 1 2 3 4; do start_kiosk "$i"; done
register_up_to_confirm 1 same
register_up_to_confirm 2 same
register_up_to_confirm 3 k3
register_up_to_confirm 4 k4
shuffled_keys "1 2 3 4" y Enter
outcomes=""
for i in 1 2; do outcomes="$outcomes $(wait_on_either "$i" "$stored" "$taken" | cut -c1-4)"; done
case "$outcomes" in
  " ente This" | " This ente") ;;
  *) fail "two registrations of one password gave:$outcomes" ;;
esac
wait_on 3 "$stored"
wait_on 4 "$stored"
check_files ACE: BOB: DOG:95 SAME: K3: K4:

# Every welcome screen reads the file afresh: kiosk 4 finds the golfer
# kiosk 3 registered.
for i in 1 2 3 4; do
  text_to "$i" x
  wait_on_either "$i" "P L A Y E R ' S   M E N U" "Press <Enter> to add a record" >/dev/null
  keys_to "$i" Escape
  wait_on "$i" "REGISTERED Golfers, please press <2>"
done
text_to 4 2
wait_on 4 "There are currently 6 record(s) in the file"
text_to 4 1
wait_on 4 "Enter Password :"
text_to 4 k3
keys_to 4 Enter
wait_on 4 "NAMEC"
echo "ok: four kiosks registered at once"

# --- Two kiosks: saves of scores to the same golfer at the same moment. ---
for i in 3 4; do keys_to "$i" F10; done
for i in 3 4; do wait_ended "$i"; done

# Kiosk i, at the login of the record change, logs in as ACE, enters one
# score, and comes to the save prompt.
score_up_to_save() {
  local i=$1 score=$2
  wait_on "$i" "Enter  Password :"
  text_to "$i" ace
  keys_to "$i" Enter
  wait_on "$i" "Enter the number of the field to change"
  text_to "$i" 7
  keys_to "$i" Enter
  wait_on "$i" "Input adjusted score after correcting for handicap."
  text_to "$i" "$score"
  keys_to "$i" Enter
  wait_on "$i" "Input new course rating or default value:"
  text_to "$i" 70.5
  keys_to "$i" Enter
  wait_on "$i" "Enter another score (Y or N) ?"
  text_to "$i" N
  keys_to "$i" Enter
  wait_on "$i" "Press any key to Continue."
  text_to "$i" x
  wait_on "$i" "Enter the number of the field to change"
  keys_to "$i" Enter
  wait_on "$i" "Press <S> to save this record as shown."
}
changed="this record was changed at another kiosk"
for i in 1 2; do
  wait_on "$i" "REGISTERED Golfers, please press <2>"
  text_to "$i" 2
  wait_on "$i" "P L A Y E R ' S   M E N U"
  text_to "$i" 2
done
score_up_to_save 1 85
score_up_to_save 2 90
shuffled_keys "1 2" S
refused=""
for i in 1 2; do
  if [ "$(wait_on_either "$i" "P L A Y E R ' S   M E N U" "$changed")" = "$changed" ]; then refused="$refused $i"; fi
done
[ "$(echo $refused | wc -w)" = 1 ] || fail "two saves of one golfer: refused at kiosks '$refused'"
refused=${refused# }
check_files ACE:$((refused == 1 ? 90 : 85)) BOB: DOG:95 SAME: K3: K4:
# The kiosk told opens the record again, and its score is saved too.
text_to "$refused" x
wait_on "$refused" "Enter the number of the field to change"
keys_to "$refused" Enter
wait_on "$refused" "Press <S> to save this record as shown."
keys_to "$refused" Escape
wait_on "$refused" "P L A Y E R ' S   M E N U"
text_to "$refused" 2
score_up_to_save "$refused" $((refused == 1 ? 85 : 90))
text_to "$refused" S
wait_on "$refused" "P L A Y E R ' S   M E N U"
check_files ACE:85,90 BOB: DOG:95 SAME: K3: K4:
echo "ok: two saves of one golfer at once: one told to open the record again, no score lost"

# --- A purge while the other kiosk is in a dialogue; that kiosk is then
# killed, and the system's release of its lock lets the purge run. ---
for i in 1 2; do wait_on "$i" "P L A Y E R ' S   M E N U"; done
text_to 1 2
wait_on 1 "Enter  Password :"
text_to 1 bob
keys_to 1 Enter
wait_on 1 "Enter the number of the field to change"
keys_to 2 Escape
wait_on 2 "REGISTERED Golfers, please press <2>"
manager_keys_to 2
wait_on 2 "M A N A G E R"
text_to 2 8
wait_on 2 "Press <Enter> to delete the marked file(s)"
keys_to 2 Enter
wait_on 2 "The purge is waiting for the other kiosks"
sleep 0.$((RANDOM % 5))
check_files ACE:85,90 BOB: DOG:95 SAME: K3: K4:
kill -9 "$(kiosk_pid 1)"
wait_on 2 "ITEM.001 now contains 5 record(s)"
check_files ACE:85,90 BOB: SAME: K3: K4:
grep -q '^"DOG","07-04-1990","DAVIS","DAN",4,"\*",1,0,95,72,' "$CLUB/ITEM.099" || fail "ITEM.099 holds no line of DOG"
[ ! -e "$CLUB/ITEM.002" ] || fail "the purge left ITEM.002"

# A kiosk started again finds the purged file.
start_kiosk 1
wait_on 1 "REGISTERED Golfers, please press <2>"
text_to 1 2
wait_on 1 "There are currently 5 record(s) in the file"
echo "ok: a purge waited for the other kiosk's dialogue and ran once that kiosk was killed"

# A kiosk that waited on its welcome screen finds a golfer registered at
# the other one meanwhile.
wait_on 2 "Press any key to continue ..."
text_to 2 x
wait_on 2 "M A N A G E R"
keys_to 2 Escape
wait_on 2 "REGISTERED Golfers, please press <2>"
keys_to 1 Escape
register_up_to_confirm 1 late
text_to 1 y
keys_to 1 Enter
wait_on 1 "$stored"
text_to 2 2
wait_on 2 "There are currently 6 record(s) in the file"
text_to 2 1
wait_on 2 "Enter Password :"
text_to 2 late
keys_to 2 Enter
wait_on 2 "NAMEA"
check_files ACE:85,90 BOB: SAME: K3: K4: LATE:
echo "ok: a golfer registered at one kiosk is found at the other"

# A writer that holds the golfer file's lock for long (as a kiosk that
# hangs in its write would) shows a waiting line after a second, the clock
# running; once that writer is killed, the system drops its lock and the
# kiosk goes on.
keys_to 2 Escape
wait_on 2 "P L A Y E R ' S   M E N U"
keys_to 2 Escape
wait_on 2 "REGISTERED Golfers, please press <2>"
python3 - "$CLUB/ITEM.LCK" "$CLUB/held" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX, 1, 0)  # byte 0: the records lock
open(sys.argv[2], "w").close()
parent = os.getppid()
for _ in range(600):  # at most a minute, and not beyond the script
    if os.getppid() != parent:
        break
    time.sleep(0.1)
PY
holder=$!
for n in $(seq 1 50); do [ -e "$CLUB/held" ] && break; sleep 0.1; done
text_to 2 2
wait_on 2 "Waiting for another kiosk to finish writing the golfer file"
clock1=$(screen_of 2 | grep -o '[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' | head -1)
for _ in $(seq 1 50); do  # up to 5 s for the next second shown
  sleep 0.1
  clock2=$(screen_of 2 | grep -o '[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' | head -1)
  [ "$clock1" != "$clock2" ] && break
done
[ "$clock1" != "$clock2" ] || fail "the clock stood still while the kiosk waited ($clock1)"
kill -9 "$holder"
wait "$holder" 2>/dev/null || true
wait_on 2 "There are currently 6 record(s) in the file"
echo "ok: a lock held by a writer is waited for visibly and freed when the writer is killed"

# The manager's menu, open while a golfer registers at the other kiosk,
# finds that golfer and counts him.
keys_to 2 Escape
wait_on 2 "REGISTERED Golfers, please press <2>"
manager_keys_to 2
wait_on 2 "M A N A G E R"
text_to 1 x
wait_on 1 "P L A Y E R ' S   M E N U"
keys_to 1 Escape
register_up_to_confirm 1 desk
text_to 1 y
keys_to 1 Enter
wait_on 1 "$stored"
text_to 2 7
wait_on 2 "Enter Password :"
text_to 2 desk
keys_to 2 Enter
wait_on 2 "NAMEA"
keys_to 2 Escape
wait_on 2 "There are currently 7 record(s) in the file"
echo "ok: the manager's menu finds a golfer registered at the other kiosk meanwhile"

for i in 1 2; do keys_to "$i" F10; done
for i in 1 2; do wait_ended "$i"; done
