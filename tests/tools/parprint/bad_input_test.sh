# Print-outs that are not what they should be: codes cut short at the end,
# unknown codes, 50 MB of input, binary noise, a full disk, and the command
# line itself.
# parprint never crashes, counts what it skipped and still writes a valid
# PDF; with --strict unknown codes are an error.
source "$(dirname "$0")/../../support/parprint_lib.sh" "$@"
need pdfinfo pdftotext python3
trap 'umount "$WORK/small" 2>/dev/null || true; rm -rf "$WORK"' EXIT

list="$GOLDEN/list_elite.prn"
# stream | skipped codes | the first of them, as told on standard error
while IFS='|' read -r bytes count first; do
  printf "$bytes" >"$WORK/bad.prn"
  run --pdf "$WORK/bad.pdf" "$WORK/bad.prn"
  expect_status 0 "on $bytes"
  valid_pdf "$WORK/bad.pdf"
  grep -qF "parprint: $count (the first: $first) skipped" "$WORK/err" ||
    fail "on $bytes the error output is: $(cat "$WORK/err")"
  pdftotext -layout "$WORK/bad.pdf" - | grep "^AB" >/dev/null || fail "on $bytes the text is: $(pdftotext "$WORK/bad.pdf" -)"
done <<'CASES'
AB\033|1 printer code|ESC at byte 2, cut short by the end
AB\033W|1 printer code|ESC W at byte 2, cut short by the end
AB\033*\001\200|1 printer code|ESC * SOH 0x80 at byte 2, cut short by the end
A\033zB\034|2 printer codes|ESC z at byte 1
AB\033W7\r\n|1 printer code|ESC W 7 at byte 2
CASES

# The same print-out cut short after a code at its end.
{ cat "$list"; printf '\033S'; } >"$WORK/cut.prn"
run --pdf "$WORK/cut.pdf" "$WORK/cut.prn"
expect_status 0 "on a list cut short"
valid_pdf "$WORK/cut.pdf"
pdftotext -layout "$WORK/cut.pdf" - | grep "O'BRIEN *PAT" >/dev/null || fail "the list cut short lost its lines"

# --strict: unknown codes are an error and nothing is written.
run --strict --pdf "$WORK/strict.pdf" "$WORK/bad.prn"
expect_status 1 "--strict on an unknown code"
grep -qF "parprint: 1 printer code (the first: ESC W 7 at byte 2) not known; nothing was printed" "$WORK/err" ||
  fail "--strict says: $(cat "$WORK/err")"
[ ! -e "$WORK/strict.pdf" ] || fail "--strict wrote a PDF"
run --strict --pdf "$WORK/strict.pdf" "$list"
expect_status 0 "--strict on a golden list"

# 50 MB: unknown codes by the million between lines of text, read in pieces.
python3 - "$WORK/big.prn" <<'PY'
import sys
with open(sys.argv[1], "wb") as out:
    for n in range(800):
        out.write(b"\x1bz" * 32000 + b"block %d\r\n" % n)
PY
[ "$(stat -c %s "$WORK/big.prn")" -gt 50000000 ] || fail "the big input is too small"
run --pdf "$WORK/big.pdf" "$WORK/big.prn"
expect_status 0 "on 50 MB"
valid_pdf "$WORK/big.pdf"
grep -qF "parprint: 25600000 printer codes (the first: ESC z at byte 0) skipped" "$WORK/err" ||
  fail "on 50 MB: $(cat "$WORK/err")"
[ "$(pages_of "$WORK/big.pdf")" = 13 ] || fail "800 lines are not 13 pages of 64 lines"
pdftotext -layout -f 13 -l 13 "$WORK/big.pdf" - | grep "^block *799$" >/dev/null || fail "the last line is missing"

# Text printed over one line again and again, as a golfer list: the sheet
# is handed on once it holds some megabytes, so memory stays bounded.
python3 -c 'import sys; sys.stdout.buffer.write(b"\x1b@\x1bM\r\n" + (b"X" * 79 + b"\r") * 80000)' >"$WORK/over.prn"
PARDESK_PRINT_KIND=golfer-list run --pdf "$WORK/over.pdf" "$WORK/over.prn"
expect_status 0 "on one line printed over and over"
valid_pdf "$WORK/over.pdf"
[ "$(pages_of "$WORK/over.pdf")" = 2 ] || fail "6 MB on one line are not 2 sheets of 4 MB at most"

# Binary noise, from a fixed seed so that a failure can be repeated.
python3 -c '
import random, sys
random.seed(20261224)
sys.stdout.buffer.write(bytes(random.getrandbits(8) for _ in range(2 << 20)))
' >"$WORK/noise.prn"
# Two megabytes of it would make a hundred thousand pages: refused before
# anything is drawn or sent.
run --pdf "$WORK/noise.pdf" "$WORK/noise.prn"
expect_status 1 "on binary noise"
grep -qxF "parprint: the print-out would take more than 10000 pages (--max-pages); nothing was printed" "$WORK/err" ||
  fail "on noise: $(cat "$WORK/err")"
[ ! -e "$WORK/noise.pdf" ] || fail "a PDF was written for noise of too many pages"
head -c 16384 "$WORK/noise.prn" >"$WORK/some-noise.prn"
run --max-pages 5 --pdf "$WORK/noise.pdf" "$WORK/some-noise.prn"
expect_status 1 "on some noise with --max-pages 5"
run --pdf "$WORK/noise.pdf" "$WORK/some-noise.prn"
expect_status 0 "on some noise"
valid_pdf "$WORK/noise.pdf"
grep -qE "^parprint: [0-9]+ printer codes \(the first: .*\) skipped$" "$WORK/err" ||
  fail "on noise: $(cat "$WORK/err")"

# Nothing to print: no file, no failure.
: >"$WORK/empty.prn"
printf '\033@\033M\r\n   \r\n' >"$WORK/blank.prn"
for input in empty blank; do
  run --pdf "$WORK/$input.pdf" "$WORK/$input.prn"
  expect_status 0 "on an $input print-out"
  grep -qF "parprint: the print-out is empty; nothing was printed" "$WORK/err" || fail "on $input: $(cat "$WORK/err")"
  [ ! -e "$WORK/$input.pdf" ] || fail "a PDF was written for an $input print-out"
done

# A full disk, for the PDF on its way and for the folder it goes to (a small
# file system of its own, where the machine lets the test mount one).
mkdir "$WORK/small"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tmpfs "$WORK/small" 2>/dev/null; then
  run_full() { TMPDIR=$1 run --pdf "$2" "$WORK/big-list.prn"; }
  python3 -c '
import sys
line = b"SMITH                 JOHN             07-04-1990     ACE           5.40   3 \r\n"
sys.stdout.buffer.write(b"\x1b@\x1bM\r\n" + line * 20000)
' >"$WORK/big-list.prn"
  run_full "$WORK/small" "$WORK/full.pdf"
  expect_status 1 "with a full temporary folder"
  # The print-out is kept there before its pages are counted and drawn.
  grep -qxF "parprint: no room for the print-out in the temporary folder: No space left on device" "$WORK/err" ||
    fail "a full temporary folder: $(cat "$WORK/err")"
  run_full "$WORK" "$WORK/small/full.pdf"
  expect_status 1 "into a full folder"
  grep -qxF "parprint: PDF file $WORK/small/full.pdf: No space left on device" "$WORK/err" ||
    fail "a full folder: $(cat "$WORK/err")"
  [ -z "$(ls -A "$WORK/small")" ] || fail "a full folder keeps: $(ls -A "$WORK/small")"
  umount "$WORK/small"
else
  echo "SKIP (this case only): no small file system can be mounted here, so a full disk was not tried"
fi

# The command line: wrong ones exit 2, failures 1 naming what failed.
while IFS='|' read -r want message args; do
  # shellcheck disable=SC2086
  run $args
  expect_status "$want" "$args"
  grep -qF -- "$message" "$WORK/err" || fail "parprint $args says: $(cat "$WORK/err")"
done <<CASES
2|say where the print-out goes: --pdf or --queue|$list
2|unknown paper 'b5' (a4, letter or legal)|--paper b5 --pdf $WORK/x.pdf $list
2|--copies takes 1 to 99, not '0'|--copies 0 --queue office $list
2|--copies takes 1 to 99, not '100'|--copies 100 --queue office $list
2|--copies takes 1 to 99, not '2x'|--copies 2x --queue office $list
2|--copies is for a print queue: give --queue|--copies 2 --pdf $WORK/x.pdf $list
2|--max-pages takes 1 to 1000000, not '0'|--max-pages 0 --pdf $WORK/x.pdf $list
2|--resend sends to a queue; --pdf does not go with it|--resend --pdf $WORK/x.pdf
2|unknown option '--colour'|--colour --pdf $WORK/x.pdf $list
2|--pdf needs a value|--pdf
2|only one print-out file can be given|--pdf $WORK/x.pdf $list $list
1|parprint: $WORK/none.prn: No such file or directory|--pdf $WORK/x.pdf $WORK/none.prn
1|parprint: PDF file $WORK/no/x.pdf: No such file or directory|--pdf $WORK/no/x.pdf $list
CASES
# PAPERSIZE naming a paper that is not known is refused, not taken for A4.
PAPERSIZE=b5 run --pdf "$WORK/x.pdf" "$list"
expect_status 2 "with PAPERSIZE=b5"
grep -qxF "parprint: PAPERSIZE names the paper 'b5', which is not known (a4, letter or legal)" "$WORK/err" ||
  fail "PAPERSIZE=b5: $(cat "$WORK/err")"
[ ! -e "$WORK/x.pdf" ] || fail "a PDF was written on an unknown paper"
run --help
expect_status 0 --help
grep -q "^Usage: parprint" "$WORK/out" || fail "--help shows no usage"
run --version
expect_status 0 --version
grep -qE "^parprint [0-9]+\.[0-9]+" "$WORK/out" || fail "--version shows: $(cat "$WORK/out")"
