# A score saved as a kiosk saves it (the kiosk's data code, under the
# club's locks) shows on the golfer's own page (the time it took printed;
# the 10 s bound only catches a score that never shows), while the club
# folder stays read-only to the server.
source "$(dirname "$0")/parweb_lib.sh"
need curl
make_club 300
start_server
jar="$WORK/cookies"
curl -s -o /dev/null -c "$jar" --data "card=2&password=BIRDIE" "$BASE/signin"
scores() { curl -s -b "$jar" "$BASE/api/me" | sed -n 's/.*"totalScores":\([0-9]*\).*/\1/p'; }
[ "$(scores)" = 12 ] || fail "the golfer does not start with 12 scores: $(scores)"
before=$(ls -l --time-style=+%s.%N "$WORK/club")
for round in 1 2 3; do
  "$CLUB_TOOL" score "$WORK/club" 2 $((80 + round)) 70.1 >/dev/null
  saved=$(date +%s%N)
  want=$((12 + round))
  while [ "$(scores)" != "$want" ]; do
    [ $(($(date +%s%N) - saved)) -lt 10000000000 ] || fail "score $round not shown within 10 seconds"
    sleep 0.02
  done
  echo "score $round shown after $((($(date +%s%N) - saved) / 1000000)) ms"
done
curl -s -b "$jar" "$BASE/me" >"$WORK/me.html"
grep -q '<td class="num">83</td><td class="num">70.1</td>' "$WORK/me.html" ||
  fail "the own page does not show the new score: $(grep -o '<td class="num">1</td><td class="num">[0-9]*</td><td class="num">[0-9.]*</td>' "$WORK/me.html")"
curl -s "$BASE/api/board?q=O%27NEIL" | grep '"matches":1' >/dev/null || fail "O'NEIL is not on the board"
# Nothing of the folder changed but what the saves wrote.
after=$(ls -l --time-style=+%s.%N "$WORK/club")
diff <(echo "$before" | grep -v ITEM.001) <(echo "$after" | grep -v ITEM.001) >/dev/null ||
  fail "the server changed the club folder"
echo "PASS"
