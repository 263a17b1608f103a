# A golfer's visit to the real kiosk in a pseudo-terminal under today's
# handicap rules: a score from the club's WHITE tee that is exceptional
# (10.0 below the index), then a front nine that waits for its partner; the
# record sheet's marks, caps and course handicaps; the save; then the files
# read back through parsetup's export.
# Run as: bash tests/e2e/world_score_pty.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/../support/pty_lib.sh"

[ -x "$BUILD_DIR/pardesk" ] || fail "no pardesk in $BUILD_DIR"
PARSETUP="$BUILD_DIR/parsetup"

"$PARSETUP" --club-name "Green Valley Golf Club" --club-line2 "Members and guests welcome" \
  --default-rating 70.5 "$CLUB" >/dev/null || fail "parsetup could not write the settings"
"$PARSETUP" --add-tee WHITE --par 72 --rating 71.2 --slope 125 --front-rating 35.6 --front-slope 122 "$CLUB" \
  >/dev/null || fail "no WHITE tee"
"$PARSETUP" --add-tee RED --par 70 --rating 69.0 --slope 113 "$CLUB" >/dev/null || fail "no RED tee"
"$PARSETUP" --handicap-rules world "$CLUB" >/dev/null || fail "no switch to today's rules"

# ACE: twenty differentials of 18.0 on twenty days of March 2026.
{
  echo "password,last_name,first_name,date,holes,score,course_rating,slope_rating"
  for day in $(seq -w 1 20); do echo "ACE,ARCHER,SAM,2026-03-$day,18,90,72.0,113"; done
  echo "BOB,BROWN,ROBERT,2026-03-01,18,88,71.0,113"
} >"$CLUB/history.csv"
"$PARSETUP" --import-scores "$CLUB/history.csv" "$CLUB" >/dev/null || fail "the history was not imported"
[ "$("$PARSETUP" --export-golfers - "$CLUB" | grep '^ACE,')" = $'ACE,ARCHER,SAM,2,18.0,,20\r' ] ||
  fail "ACE's index is not 18.0 before the visit"

start_in_pty "$BUILD_DIR/pardesk"
open_own_record ace
screen_text | grep -F "Handicap Index: 18.0" >/dev/null || fail "the sheet does not show the index 18.0"
screen_text | grep -F " 1 2026-03-20  18.0* " >/dev/null || fail "the newest differential is not listed as counting"
screen_text | grep -F "20 2026-03-01  18.0 <" >/dev/null || fail "the one to drop out next is not marked"
screen_text | grep -F "Course Handicap:  WHITE 19  RED 17" >/dev/null || fail "the course handicaps are not shown"

type_text 7
press Enter
wait_for "Input adjusted score after correcting for handicap."
type_text 80
press Enter
wait_for "Choose the tee you played from the list."
screen_text | grep -F " 1  WHITE            par 72  course rating 71.2  slope 125" >/dev/null || fail "no WHITE in the list"
screen_text | grep -F " 3  another course" >/dev/null || fail "no other course in the list"
type_text 1
press Enter
wait_for "1 for 18 holes, 2 for the front nine."
type_text 1
press Enter
wait_for "Enter another score (Y or N) ?"
type_text Y
press Enter
wait_for "Press any key to Continue."
screen=$(screen_text)
# 113 / 125 x (80 - 71.2) = 7.955, 10.045 below 18.0: 2.0 off all twenty.
echo "$screen" | grep -F "Exceptional score: 2.0 off" >/dev/null || fail "the reduction is not told"
echo "$screen" | grep -F " 1 2026-" >/dev/null || fail "today's differential is not listed"
echo "$screen" | grep -F "   6.0*r" >/dev/null || fail "today's differential is not 6.0 after the reduction"
echo "$screen" | grep -F "Handicap Index: 18.0  Low: 16.0" >/dev/null || fail "the index in effect today is not 18.0"
echo "$screen" | grep -F "From tomorrow: 14.8" >/dev/null || fail "tomorrow's index is not 14.8"
echo "$screen" | grep -F "Course Handicap:  WHITE 16  RED 14" >/dev/null || fail "the course handicaps of 14.8 are wrong"
type_text x
wait_for "Input adjusted score after correcting for handicap."
type_text 45
press Enter
wait_for "Choose the tee you played from the list."
type_text 1
press Enter
wait_for "1 for 18 holes, 2 for the front nine."
type_text 2
press Enter
wait_for "Enter another score (Y or N) ?"
type_text N
press Enter
wait_for "Press any key to Continue."
screen_text | grep -F "Exceptional score: 2.0 off; nine of $(date +%F) waits for its pair" >/dev/null || fail "the nine is not shown waiting"
type_text x
wait_for "Enter the number of the field to change"
save_and_shut_down

[ "$("$PARSETUP" --export-golfers - "$CLUB" | grep '^ACE,')" = $'ACE,ARCHER,SAM,2,14.8,16.0,21\r' ] ||
  fail "the stored index is not 14.8 with a low of 16.0 (the index of 2026-03-03) and 21 scores held"
today=$(date +%F)
"$PARSETUP" --export-scores - "$CLUB" | grep -F "ACE,ARCHER,SAM,$today,18,80,71.2,125,0,8.0,Y,2.0,WHITE" >/dev/null ||
  fail "today's score is not stored with its tee and slope"
PYTHONDONTWRITEBYTECODE=1 python3 - "$CLUB/ITEM.001" <<'PY' || fail "the classic record does not hold the index"
import struct, sys
data = open(sys.argv[1], "rb").read()
ace = data[:183]
assert ace[:8] == b"ACE     ", ace[:8]
(handicap,) = struct.unpack_from("<f", ace, 53)
(total,) = struct.unpack_from("<h", ace, 51)
assert abs(handicap - 14.8) < 1e-6 and total == 22, (handicap, total)
assert struct.unpack_from("<h", ace, 63)[0] == 45 and struct.unpack_from("<h", ace, 69)[0] == 80
PY

# The manager corrects the date of today's 18-hole round; the days from it
# on are revised. The combination is Ctrl+Alt+G here (Ctrl+M is Enter).
tmux kill-session -t "$SESSION" 2>/dev/null || true
start_in_pty env PARDESK_ACCESS_KEY=G "$BUILD_DIR/pardesk" -C "$CLUB"
wait_for "REGISTERED Golfers, please press <2>"
tmux send-keys -t "$SESSION" -H 1b 07
wait_for "M A N A G E R"
type_text 4
wait_for "Press <Enter> to correct records"
press Enter
wait_for "Password :"
type_text ACE
press Enter
wait_for "Press any other key to make correction (s)"
screen_text | grep -F "Password   : ACE" >/dev/null || fail "the manager's sheet does not show the password"
type_text x
wait_for "enter number of score to be corrected"
screen_text | grep -F " 1 $today F 45 35.6/122 WHITE" >/dev/null || fail "the nine is not listed first"
screen_text | grep -F " 2 $today   80 71.2/125 WHITE" >/dev/null || fail "today's 18 holes are not listed second"
type_text 2
press Enter
wait_for "Enter keeps the score 80."
press Enter
wait_for "Enter keeps the date $today."
type_text 2026-03-25
press Enter
wait_for "Enter keeps the tee."
press Enter
wait_for "Press any other key to make correction (s)"
type_text S
wait_for "Press <Enter> to correct records"
press Escape
wait_for "M A N A G E R"
press F10
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "pardesk ended with status $status after the correction"
"$PARSETUP" --export-scores - "$CLUB" | grep -F "ACE,ARCHER,SAM,2026-03-25,18,80,71.2,125,0,8.0,Y,2.0,WHITE" >/dev/null ||
  fail "the corrected date is not stored"
# The round of 2026-03-01 went with today's revision, so 19 differentials
# are held before 2026-03-25: no low index for that day's revision.
[ "$("$PARSETUP" --export-golfers - "$CLUB" | grep '^ACE,')" = $'ACE,ARCHER,SAM,2,14.8,,21\r' ] ||
  fail "the index after the correction is not 14.8: $("$PARSETUP" --export-golfers - "$CLUB" | grep "^ACE,")"

# The handicap cards through parprint to a PDF, read back: the index and
# the course handicaps of ACE. A picture of the first page is left in the
# build folder for a person to look at.
if command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null; then
  "$PARSETUP" --printer Y "$CLUB" >/dev/null || fail "no printer setting"
  mkdir -p "$CLUB/print-outs"
  tmux kill-session -t "$SESSION" 2>/dev/null || true
  start_in_pty PARDESK_ACCESS_KEY=G "PARDESK_PRINTER=|'$BUILD_DIR/parprint' --pdf '$CLUB/print-outs'" \
    "$BUILD_DIR/pardesk" -C "$CLUB"
  wait_for "REGISTERED Golfers, please press <2>"
  tmux send-keys -t "$SESSION" -H 1b 07
  wait_for "M A N A G E R"
  type_text 6
  wait_for "Press <Enter> to print handicap cards"
  press Enter
  wait_for "M A N A G E R ' S    M E N U"
  pdf=$(ls "$CLUB"/print-outs/*_handicap-cards.pdf 2>/dev/null | head -1)
  [ -n "$pdf" ] || fail "no PDF of the cards: $(ls "$CLUB/print-outs")"
  pdftotext -layout "$pdf" - | tr -s ' ' >"$CLUB/cards.txt"
  grep -q "WORLD HANDICAP SYSTEM" "$CLUB/cards.txt" || fail "the cards read: $(cat "$CLUB/cards.txt")"
  grep -q "H *a *n *d *i *c *a *p *I *n *d *e *x *: *14.8" "$CLUB/cards.txt" || fail "no index 14.8: $(cat "$CLUB/cards.txt")"
  grep -q "Course Handicap: WHITE 16 RED 14" "$CLUB/cards.txt" || fail "no course handicaps: $(cat "$CLUB/cards.txt")"
  mkdir -p "$BUILD_DIR/test-pictures"
  pdftoppm -png -r 100 -f 1 -l 1 -singlefile "$pdf" "$BUILD_DIR/test-pictures/world_cards"
  press F10
  wait_for_exit >/dev/null
else
  echo "SKIP: the cards' PDF (no pdftotext or pdftoppm)"
fi

echo "PASS: world score visit"
