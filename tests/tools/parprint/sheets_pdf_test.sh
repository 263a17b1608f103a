# The kiosk's print-outs on sheets, read back from the PDF: no handicap card
# and no golfer's record split between two sheets, the golfer list's heading
# and rule on every later sheet, a footer with the club, the title, the date
# and "page n of m" on each, on A4 and Letter; the kind told by the kiosk;
# cards boxed several to a sheet; pictures of a card sheet and of a later
# list page.
source "$(dirname "$0")/../../support/parprint_lib.sh" "$@"
need pdfinfo pdftotext pdftoppm python3

# 23 cards (the two golden ones again and again, and one more).
python3 - "$GOLDEN/cards_two_golfers.prn" "$WORK/cards.prn" <<'PY'
import sys
cards = open(sys.argv[1], "rb").read()
first = cards[: cards.index(b"\x1b@", 2)]
open(sys.argv[2], "wb").write(cards * 11 + first)
PY
# A list of 300 golfers: the golden list's heading, then its golfers again
# and again, each line numbered in its last name.
python3 - "$GOLDEN/list_passwords_elite.prn" "$WORK/list.prn" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
head, golfer = lines[:6], lines[6]
body = [b"GOLFER%03d" % n + golfer[9:] for n in range(1, 301)]
open(sys.argv[2], "wb").write(b"\r\n".join(head + body) + b"\r\n")
PY

# Every sheet's footer: the club, the title, today's date, "page n of m".
footers() {
  local pdf=$1 club=$2 title=$3 pages n
  pages=$(pages_of "$pdf")
  for n in $(seq 1 "$pages"); do
    pdftotext -f "$n" -l "$n" -layout "$pdf" - | grep -v '^\s*$' | tail -1 >"$WORK/footer"
    grep -qE "^$club +$title +$(date +%m-%d-%Y) +page $n of $pages$" "$WORK/footer" ||
      fail "$pdf page $n has the footer: $(cat "$WORK/footer")"
  done
}

for paper in a4:5 letter:4; do
  name=${paper%%:*}
  per=${paper##*:}
  # Cards: each sheet holds whole cards only, as many as fit.
  run --paper "$name" --pdf "$WORK/cards-$name.pdf" "$WORK/cards.prn"
  expect_status 0 "on 23 cards on $name"
  pages=$(pages_of "$WORK/cards-$name.pdf")
  [ "$pages" = $(((23 + per - 1) / per)) ] || fail "23 cards on $name take $pages sheets, not $per a sheet"
  for n in $(seq 1 "$pages"); do
    pdftotext -f "$n" -l "$n" -layout "$WORK/cards-$name.pdf" - >"$WORK/page"
    starts=$(grep -c "^ *[0-9]\+ \+[0-9-]\{10\}$" "$WORK/page" || true)
    ends=$(grep -c "GOLF HANDICAPS$" "$WORK/page" || true)
    rules=$(grep -c "OFFICIAL U.S.G.A. RULES" "$WORK/page" || true)
    want=$((n < pages ? per : 23 - per * (pages - 1)))
    [ "$starts" = "$want" ] && [ "$ends" = "$want" ] && [ "$rules" = "$want" ] ||
      fail "sheet $n of the cards on $name holds $starts card starts, $rules middles and $ends ends, not $want whole cards"
  done
  footers "$WORK/cards-$name.pdf" "Green Valley Golf Club" "PARDESK handicap cards"

  # The list: every sheet after the first starts with the heading and the
  # rule, and no golfer is lost or doubled.
  run --paper "$name" --pdf "$WORK/list-$name.pdf" "$WORK/list.prn"
  expect_status 0 "on the list on $name"
  pages=$(pages_of "$WORK/list-$name.pdf")
  [ "$pages" -ge 5 ] || fail "300 golfers on $name are only $pages sheets"
  for n in $(seq 2 "$pages"); do
    pdftotext -f "$n" -l "$n" -layout "$WORK/list-$name.pdf" "$WORK/page"
    head -2 "$WORK/page" >"$WORK/top"
    [[ "$(head -1 "$WORK/top")" =~ ^LAST\ NAME\ +FIRST\ NAME\ +DATE\ +PASSWORD\ +HDCP\ +CARD$ ]] &&
      [[ "$(tail -1 "$WORK/top")" =~ ^={79}$ ]] || fail "sheet $n of the list on $name starts: $(cat "$WORK/top")"
  done
  pdftotext -layout "$WORK/list-$name.pdf" - | grep -o "^GOLFER[0-9]*" >"$WORK/golfers"
  seq -f "GOLFER%03g" 1 300 | cmp -s - "$WORK/golfers" || fail "the golfers of the list on $name are not 1 to 300 once each"
  footers "$WORK/list-$name.pdf" "Green Valley Golf Club" "PARDESK golfer list"
done

# A golfer's record after 50 lines of something else: on paper it would
# have been split; on sheets it starts the second one whole. The kiosk says
# what the print-out is; the club named by the kiosk goes into the footer.
{ python3 -c 'import sys; sys.stdout.buffer.write(b"".join(b"line %d\r\n" % n for n in range(1, 51)))'
  cat "$GOLDEN/record_scores_elite.prn"; } >"$WORK/record.prn"
PARDESK_PRINT_KIND=golfer-record PARDESK_PRINT_CLUB="Hill Top Golf" run --pdf "$WORK/record.pdf" "$WORK/record.prn"
expect_status 0 "on a record after 50 lines"
[ "$(pages_of "$WORK/record.pdf")" = 2 ] || fail "the record after 50 lines is not on 2 sheets"
pdftotext -f 2 -l 2 -layout "$WORK/record.pdf" "$WORK/page"
[ "$(grep -c "Course Rating" "$WORK/page")" = 10 ] || fail "sheet 2 does not hold the record's whole table: $(cat "$WORK/page")"
footers "$WORK/record.pdf" "Hill Top Golf" "PARDESK golfer record"
# Told nothing (a stream from elsewhere), its text tells the same; there is
# no club to name then.
run --pdf "$WORK/record-guessed.pdf" "$WORK/record.prn"
[ "$(pages_of "$WORK/record-guessed.pdf")" = 2 ] || fail "the record told by its text is not on 2 sheets"
pdftotext -f 2 -l 2 -layout "$WORK/record-guessed.pdf" "$WORK/page"
grep -qE "^PARDESK golfer record +$(date +%m-%d-%Y) +page 2 of 2$" "$WORK/page" ||
  fail "the guessed record's footer: $(tail -1 "$WORK/page")"
# A print-out of no known kind runs on as paper, with no footer.
head -c 400 "$WORK/record.prn" >"$WORK/lines.prn"
run --pdf "$WORK/lines.pdf" "$WORK/lines.prn"
pdftotext -layout "$WORK/lines.pdf" "$WORK/page"
! grep -q "page 1 of" "$WORK/page" || fail "a print-out of no known kind got a footer"

# What the kiosk tells goes before the text: an empty list (no heading)
# is a golfer list all the same.
head -c 60 "$GOLDEN/list_elite.prn" >"$WORK/empty-list.prn"
mkdir "$WORK/folder"
PARDESK_PRINT_KIND=golfer-list run --pdf "$WORK/folder" "$WORK/empty-list.prn"
ls "$WORK/folder" >"$WORK/names"
grep -q "_golfer-list\.pdf$" "$WORK/names" || fail "the kiosk's kind was not taken: $(ls "$WORK/folder")"

# Boxed cards: ten to a sheet of A4 or Letter, each card whole in its box.
for name in a4 letter; do
  run --boxed-cards --paper "$name" --pdf "$WORK/boxed-$name.pdf" "$WORK/cards.prn"
  expect_status 0 "on boxed cards on $name"
  [ "$(pages_of "$WORK/boxed-$name.pdf")" = 3 ] || fail "23 boxed cards on $name are not 3 sheets"
  pdftotext -f 3 -l 3 "$WORK/boxed-$name.pdf" "$WORK/page"
  [ "$(grep -c "GOLF HANDICAPS" "$WORK/page")" = 3 ] || fail "the third sheet of boxed cards on $name does not hold the last 3"
done
footers "$WORK/boxed-a4.pdf" "Green Valley Golf Club" "PARDESK handicap cards"
# Boxed only for cards: a list stays a list.
run --boxed-cards --pdf "$WORK/list-boxed.pdf" "$WORK/list.prn"
cmp -s <(pdftotext -layout "$WORK/list-boxed.pdf" -) <(pdftotext -layout "$WORK/list-a4.pdf" -) ||
  fail "--boxed-cards changed a list"

# Pictures for a person to look at: a sheet of cards, one of boxed cards,
# and a later sheet of the list.
mkdir -p "$ARTEFACTS/pictures"
pdftoppm -png -r 80 -f 2 -l 2 -singlefile "$WORK/cards-letter.pdf" "$ARTEFACTS/pictures/cards_sheet_letter"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$WORK/boxed-a4.pdf" "$ARTEFACTS/pictures/cards_boxed_a4"
pdftoppm -png -r 80 -f 3 -l 3 -singlefile "$WORK/list-a4.pdf" "$ARTEFACTS/pictures/list_later_page_a4"
for picture in cards_sheet_letter cards_boxed_a4 list_later_page_a4; do
  [ -s "$ARTEFACTS/pictures/$picture.png" ] || fail "no picture $picture"
done
echo "pictures of the sheets: $ARTEFACTS/pictures"
