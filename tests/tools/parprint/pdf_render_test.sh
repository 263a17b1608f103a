# The kiosk's print-outs as PDF pages: the text of every line, the places
# and widths of the characters of each pitch, page breaks, the paper, the
# names of files in a folder, and a picture of one page of each print-out.
source "$(dirname "$0")/../../support/parprint_lib.sh" "$@"
need pdfinfo pdftotext pdftoppm python3

# Every line of every golden print-out, read back from the PDF, holds the
# printed text of that line (the codes' letters print nothing).
for prn in "$GOLDEN"/*.prn; do
  name=$(basename "$prn" .prn)
  run --pdf "$WORK/$name.pdf" "$prn"
  expect_status 0 "on $name"
  valid_pdf "$WORK/$name.pdf"
  pdftotext -layout "$WORK/$name.pdf" "$WORK/$name.txt"
  python3 - "$prn" "$WORK/$name.txt" <<'PY' || fail "the text of $name differs"
import re, sys
raw = open(sys.argv[1], "rb").read().decode("cp437")
want = []
for line in raw.split("\r\n"):
    # Superscript stands higher than its line, so it reads as a line before it.
    raised = re.findall(r"\x1bS0(.*?)\x1bT", line)
    line = re.sub(r"\x1bS0.*?\x1bT", " ", line)
    for text in raised + [line]:
        text = " ".join(re.sub(r"\x1b(?:[SW].|[@MGHT\x0f])", "", text).split())
        if text:
            want.append(text)
got = [" ".join(l.split()) for l in open(sys.argv[2], encoding="utf-8").read().split("\n")]
# The footer of each sheet is the layout's, not the print-out's.
got = [l for l in got if l and l != "\f" and not re.search(r"page \d+ of \d+$", l)]
got = [l.replace("\f", "") for l in got]
if want != got:
    print("want:", *want, "got:", *got, sep="\n  ", file=sys.stderr)
    sys.exit(1)
PY
done

# Code page 437: every character from 128 to 254 prints as itself (255 is a
# blank), in the font's own glyph.
python3 -c '
import sys
sys.stdout.buffer.write(bytes(range(0x80, 0xC0)) + b"\r\n" + bytes(range(0xC0, 0xFF)) + b"\r\n")
' >"$WORK/cp437.prn"
run --pdf "$WORK/cp437.pdf" "$WORK/cp437.prn"
expect_status 0 "on code page 437"
pdftotext -layout "$WORK/cp437.pdf" - | python3 -c '
import sys
got = [l.strip() for l in sys.stdin.read().split("\n") if l.strip()]
want = [bytes(range(0x80, 0xC0)).decode("cp437"), bytes(range(0xC0, 0xFF)).decode("cp437")]
sys.exit(0 if got == want else f"code page 437 reads back as {got}")
' || fail "code page 437 characters are not printed as themselves"

# Where words stand and how wide they are, from the left edge of the sheet in
# points: the line starts at 18 pt; each pitch has its own character width.
python3 - "$PARPRINT" "$WORK" <<'PY' || fail "characters are not where the pitch puts them"
import re, subprocess, sys
parprint, work = sys.argv[1], sys.argv[2]
E = b"\x1b"
cases = [  # stream, word, its first column, width of one character in points
    (b"ABCD          WORD", "WORD", 15, 7.2),                  # 10 cpi
    (E + b"MABCD          WORD", "WORD", 15, 6.0),             # 12 cpi
    (E + b"\x0fABCD          WORD", "WORD", 15, 4.2),          # condensed, 17.14 cpi
    (E + b"W1ABCD          WORD", "WORD", 15, 14.4),           # double width
    (E + b"M" + E + b"W1ABC " + E + b"W0WORD", "WORD", 9, 6.0),  # after double width at 12 cpi
    (E + b"MABCD" + E + b"S0          WORD", "WORD", 15, 6.0),  # superscript
    (E + b"@" + E + b"M" + b" " * 79 + b"XY", "XY", 80, 6.0),  # the 80th and 81st columns at 12 cpi
    (b"X" * 80 + b"WRAP", "WRAP", 1, 7.2),                     # past the 8-inch line
]
heights = {}
for n, (stream, word, column, width) in enumerate(cases):
    pdf = f"{work}/pitch{n}.pdf"
    subprocess.run([parprint, "--pdf", pdf], input=stream, check=True, capture_output=True)
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
    words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)
    found = [w for w in words if w[4] == word]
    if not found:
        sys.exit(f"case {n}: no word {word} in {words}")
    x0, y0, x1, y1 = map(float, found[0][:4])
    left = 18 + (column - 1) * width
    if abs(x0 - left) > 0.05 or abs((x1 - x0) - width * len(word)) > 0.05:
        sys.exit(f"case {n}: {word} spans {x0:.2f}..{x1:.2f}, not {left:.2f}..{left + width * len(word):.2f}")
    heights[n] = (y0, y1)
normal, superscript = heights[1], heights[5]
if not (superscript[1] - superscript[0] < 0.8 * (normal[1] - normal[0]) and superscript[0] < normal[0]):
    sys.exit(f"superscript {superscript} is not smaller and higher than {normal}")
PY

# A page ends when it is full: 64 lines on A4, 60 on Letter (half an inch
# blank at the top and the foot), or at a form feed.
python3 -c '
import sys
sys.stdout.buffer.write(b"".join(b"line %d\r\n" % n for n in range(1, 71)) + b"\x0cafter the form feed\r\n")
' >"$WORK/long.prn"
for paper in a4:65 letter:61; do
  run --paper "${paper%%:*}" --pdf "$WORK/long-${paper%%:*}.pdf" "$WORK/long.prn"
  expect_status 0 "on 70 lines"
  [ "$(pages_of "$WORK/long-${paper%%:*}.pdf")" = 3 ] || fail "70 lines and a form feed on ${paper%%:*} are not 3 pages"
  first=$(pdftotext -f 2 -l 2 -layout "$WORK/long-${paper%%:*}.pdf" - | sed -n 1p | tr -s ' ')
  [ "$first" = "line ${paper##*:}" ] || fail "page 2 on ${paper%%:*} starts with '$first', not 'line ${paper##*:}'"
  third=$(pdftotext -f 3 -l 3 -layout "$WORK/long-${paper%%:*}.pdf" - | sed -n 1p)
  [ "$third" = "after the form feed" ] || fail "page 3 starts with '$third'"
done

# The paper: the option, else PAPERSIZE, else the file of PAPERCONF.
printf '# the paper\nletter\n' >"$WORK/papersize"
for setting in "--paper letter|612 x 792" "--paper A4|595.276 x 841.89" "--paper us-letter|612 x 792" \
  "--paper legal|612 x 1008" "PAPERSIZE=Legal|612 x 1008" "PAPERSIZE=letter|612 x 792" \
  "PAPERCONF=$WORK/papersize|612 x 792" "PAPERCONF=/nonexistent|"; do
  how=${setting%%|*}
  size=${setting##*|}
  case $how in
    --*) PAPERSIZE= PAPERCONF= "$PARPRINT" $how --pdf "$WORK/paper.pdf" "$GOLDEN/list_elite.prn" >/dev/null ;;
    *) env PAPERSIZE= PAPERCONF= "$how" "$PARPRINT" --pdf "$WORK/paper.pdf" "$GOLDEN/list_elite.prn" >/dev/null ;;
  esac
  got=$(pdfinfo "$WORK/paper.pdf" | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p')
  if [ -n "$size" ]; then
    [ "$got" = "$size" ] || fail "$how gives a page of $got pts, not $size"
  else
    case $got in "612 x 792" | "595.276 x 841.89") ;; *) fail "without a setting the page is $got pts" ;; esac
  fi
done

# Into a folder: one new file per print-out, named by date, time and kind,
# with the kind as its title; a second one in the same second gets its own.
mkdir "$WORK/folder"
for prn in list_elite list_elite cards_two_golfers record_short_elite; do
  run --pdf "$WORK/folder" "$GOLDEN/$prn.prn"
  expect_status 0 "into a folder"
done
run --pdf "$WORK/new-folder/" "$GOLDEN/list_elite.prn"
[ "$status" = 1 ] && grep -q "parprint: PDF folder $WORK/new-folder/: " "$WORK/err" ||
  fail "a folder that is not there: $(cat "$WORK/err")"
ls "$WORK/folder" >"$WORK/names"
[ "$(wc -l <"$WORK/names")" = 4 ] || fail "the folder holds: $(cat "$WORK/names")"
for kind in golfer-list golfer-list-2 handicap-cards golfer-record; do
  grep -qE "^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}_$kind\.pdf$" "$WORK/names" ||
    grep -qE "^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}_${kind%-2}\.pdf$" "$WORK/names" ||
    fail "no $kind file among: $(cat "$WORK/names")"
done
for file in "$WORK"/folder/*; do
  valid_pdf "$file"
  title=$(sed -n 's/^Title: *//p' "$WORK/info")
  case $(basename "$file") in
    *golfer-list*) [ "$title" = "PARDESK golfer list" ] || fail "$file has the title $title" ;;
    *handicap-cards*) [ "$title" = "PARDESK handicap cards" ] || fail "$file has the title $title" ;;
    *golfer-record*) [ "$title" = "PARDESK golfer record" ] || fail "$file has the title $title" ;;
  esac
done
! ls -a "$WORK/folder" | grep '^\.parprint' >/dev/null || fail "a temporary file was left in the folder"

# To standard output, with a title of one's own.
"$PARPRINT" --pdf - --title "Monday's list" <"$GOLDEN/list_elite.prn" >"$WORK/stdout.pdf"
valid_pdf "$WORK/stdout.pdf"
grep -q "^Title: *Monday's list$" "$WORK/info" || fail "the title was not taken: $(cat "$WORK/info")"

# A picture of the first page of each kind of print-out, kept for a person
# to look at.
mkdir -p "$ARTEFACTS/pictures"
for name in list_passwords_elite cards_two_golfers record_scores_condensed; do
  pdftoppm -png -r 100 -f 1 -l 1 -singlefile "$WORK/$name.pdf" "$ARTEFACTS/pictures/$name"
  [ -s "$ARTEFACTS/pictures/$name.png" ] || fail "no picture of $name"
done
echo "pictures of the print-outs: $ARTEFACTS/pictures"
