# The kiosk prints through parprint: the golfer list becomes a PDF in a
# folder, and a print queue that cannot be reached is told on the screen
# with parprint's own reason.
source "$(dirname "$0")/../support/pty_lib.sh" "$@"
command -v pdftotext >/dev/null || fail "pdftotext is missing (Debian package poppler-utils)"

"$BUILD_DIR/parsetup" -C "$CLUB" --club-name "Willow Creek Golf Club" --club-line2 "Open to visitors" \
  --default-rating 70.5 --printer Y >/dev/null
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$SOURCE_DIR/tests/support" python3 - "$CLUB/ITEM.001" <<'PY'
import sys
from golfer_file import record
with open(sys.argv[1], "wb") as out:
    out.write(record("ZULU", "MORRIS", "TOM", 2, [(92, 70.3)], date="06-01-1994", handicap=18.2))
    out.write(record("ALPHA", "VARDON", "HARRY", 3, [(69, 71.0), (70, 71.0)], date="05-09-1996", handicap=-0.6))
PY
mkdir "$CLUB/print-outs"

print_list() {
  wait_for "T h e   P A R L O G"
  tmux send-keys -t "$SESSION" -H 1b 07
  wait_for "M A N A G E R ' S    M E N U"
  type_text 5
  wait_for "P R I N T   G O L F E R 'S   L I S T"
  type_text 3
}

start_in_pty PARDESK_ACCESS_KEY=G "PARDESK_PRINTER=|'$BUILD_DIR/parprint' --pdf '$CLUB/print-outs'" \
  "$BUILD_DIR/pardesk" -C "$CLUB"
print_list
wait_for "M A N A G E R ' S    M E N U"
pdf=$(ls "$CLUB"/print-outs/*_golfer-list.pdf 2>/dev/null | head -1)
[ -n "$pdf" ] || fail "no PDF in the folder: $(ls "$CLUB/print-outs")"
pdftotext -layout "$pdf" - | tr -s ' ' >"$CLUB/list.txt"
grep -qx "VARDON HARRY 05-09-1996 -0.60 3" "$CLUB/list.txt" || fail "the PDF reads: $(cat "$CLUB/list.txt")"
grep -qx "MORRIS TOM 06-01-1994 18.20 2" "$CLUB/list.txt" || fail "the PDF reads: $(cat "$CLUB/list.txt")"
press F10
[ "$(wait_for_exit)" = 0 ] || fail "F10 did not end the kiosk"

start_in_pty PARDESK_ACCESS_KEY=G "CUPS_SERVER=$CLUB/no-print-service" \
  "PARDESK_PRINTER=|'$BUILD_DIR/parprint' --queue office" "$BUILD_DIR/pardesk" -C "$CLUB"
print_list
wait_for "Printing stopped. The printer command failed (exit status 1):"
wait_for "parprint: queue office: CUPS is not running or cannot be reached"
press Enter
wait_for "M A N A G E R ' S    M E N U"
press F10
[ "$(wait_for_exit)" = 0 ] || fail "F10 did not end the kiosk"
echo "ok: the kiosk printed through parprint and told a queue that failed"
