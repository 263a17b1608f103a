# A real browser (headless Chromium) on the real server: the board, the
# clubhouse screen and a golfer's own page after signing in through the
# form, at a phone's and a desktop's size. The screenshots are kept in the
# build folder (parweb-shots/) to be looked at.
source "$(dirname "$0")/parweb_lib.sh"
need python3
command -v chromium >/dev/null || skip "chromium is not installed (Debian package chromium)"
make_club 120
start_server
shots="$BUILD/parweb-shots"
rm -rf "$shots"
timeout 120 python3 "$(dirname "$0")/browser_shots.py" "$(command -v chromium)" "$BASE" "$shots" ||
  fail "the browser run failed (see $shots/chromium.log)"
if command -v pdftotext >/dev/null; then
  pdftotext "$shots/own-print.pdf" - | grep "O'NEIL, PAT" >/dev/null || fail "the printed page lacks the golfer's name"
  pdftotext "$shots/own-print.pdf" - | grep "Sign out" >/dev/null && fail "the printed page shows the buttons"
fi
stop_server

# The same club under today's rules: two tees, the classic scores taken over.
"$BUILD/parsetup" --add-tee WHITE --par 72 --rating 71.2 --slope 125 "$WORK/club" >/dev/null
"$BUILD/parsetup" --add-tee RED --par 72 --rating 69.5 --slope 118 "$WORK/club" >/dev/null
"$BUILD/parsetup" --handicap-rules world "$WORK/club" >/dev/null
start_server
curl -s "$BASE/api/board" | grep '"rules":"world"' >/dev/null || fail "the board is not under today's rules"
timeout 120 python3 "$(dirname "$0")/browser_shots.py" "$(command -v chromium)" "$BASE" "$shots" world- ||
  fail "the browser run under today's rules failed (see $shots/world-chromium.log)"
echo "PASS"
