# Print jobs through a real CUPS server started for this test alone: a
# queue whose printer keeps each job in a file with its title and copies
# beside it. The job arrives, its title names the print-out; a missing
# queue, a queue that refuses jobs and a stopped server keep the print-out
# in the spool folder and say so, and --resend sends it later; a stopped
# queue is told apart; the paper follows the queue's own. A queue with
# parprint as its filter takes the kiosk's bytes from lp.
source "$(dirname "$0")/../../support/parprint_lib.sh" "$@"
need pdfinfo pdftotext
for tool in cupsd lpadmin lp cupsreject cupsdisable cupsenable; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
    skip "no CUPS server here ($tool is missing; Debian package cups): the print queue was not tried"
done
export PATH=$PATH:/usr/sbin
[ -x /usr/lib/cups/daemon/cups-exec ] || skip "CUPS has no /usr/lib/cups/daemon here: the print queue was not tried"

CUPS="$WORK/cups"
OUT="$WORK/printed"
mkdir -p "$CUPS/root" "$CUPS/spool" "$CUPS/cache" "$CUPS/state" "$CUPS/log" "$CUPS/tmp" "$CUPS/bin/backend" "$OUT"
# The server hands jobs to its printers as the user lp when it runs as root.
chmod 755 "$WORK" "$CUPS"
chmod 777 "$OUT" "$CUPS/tmp"
for part in cgi-bin daemon monitor notifier driver; do
  [ -e "/usr/lib/cups/$part" ] && ln -s "/usr/lib/cups/$part" "$CUPS/bin/$part"
done
# parprint as a CUPS filter, with its file types; the server's user must be
# able to run it, wherever the build is.
mkdir "$CUPS/bin/filter"
cp "$SOURCE_DIR/tools/parprint/cups/parprint-filter" "$PARPRINT" "$CUPS/bin/filter/"
cp "$SOURCE_DIR/tools/parprint/cups/pardesk.types" "$SOURCE_DIR/tools/parprint/cups/pardesk.convs" "$CUPS/root/"
chmod 755 "$CUPS/bin" "$CUPS/bin/filter" "$CUPS/bin/filter/parprint-filter" "$CUPS/bin/filter/parprint"
cat >"$CUPS/bin/backend/keep" <<'SH'
#!/bin/sh
# A printer that keeps what it is sent, with the job's title beside it.
if [ $# -eq 0 ]; then echo 'direct keep "Unknown" "Keeps each job in a file"'; exit 0; fi
out=${DEVICE_URI#keep:}
if [ -n "${6:-}" ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi
printf '%s\n' "$3" >"$out.title"
printf '%s\n' "$4" >"$out.copies"
mv "$out.part" "$out"
SH
chmod 755 "$CUPS/bin/backend/keep"
cat >"$CUPS/root/cupsd.conf" <<CONF
Listen $CUPS/socket
SetEnv PARPRINT $CUPS/bin/filter/parprint
LogLevel info
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$CUPS/root/cups-files.conf" <<CONF
ServerRoot $CUPS/root
ServerBin $CUPS/bin
RequestRoot $CUPS/spool
CacheDir $CUPS/cache
StateDir $CUPS/state
TempDir $CUPS/tmp
ErrorLog $CUPS/log/error_log
AccessLog $CUPS/log/access_log
PageLog $CUPS/log/page_log
Printcap $CUPS/printcap
CONF

export CUPS_SERVER="$CUPS/socket"
CUPSD=
trap 'kill "$CUPSD" 2>/dev/null || true; wait "$CUPSD" 2>/dev/null || true; rm -rf "$WORK"' EXIT
running() { lpstat -r 2>/dev/null | grep "is running" >/dev/null; }
# Starts the server (again); false when it does not come up.
start_cups() {
  cupsd -f -c "$CUPS/root/cupsd.conf" -s "$CUPS/root/cups-files.conf" >>"$CUPS/log/output" 2>&1 &
  CUPSD=$!
  for _ in $(seq 1 100); do
    running && return 0
    kill -0 "$CUPSD" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
start_cups ||
  skip "cupsd could not run here: $(tail -3 "$CUPS/log/error_log" "$CUPS/log/output" 2>/dev/null | tr '\n' ' ')"
echo "a CUPS server of this test's own runs at $CUPS_SERVER"
lpadmin -p office -E -v "keep:$OUT/job.pdf" 2>"$WORK/lpadmin" || fail "no queue: $(cat "$WORK/lpadmin")"

# Waits (up to 10 s) for the printer to have kept a job; checks its title.
arrives() {
  local title=$1 i
  for i in $(seq 1 100); do
    [ -s "$OUT/job.pdf" ] && [ -s "$OUT/job.pdf.title" ] && break
    sleep 0.1
  done
  [ -s "$OUT/job.pdf" ] || fail "no job reached the printer: $(tail -5 "$CUPS/log/error_log")"
  valid_pdf "$OUT/job.pdf"
  [ "$(cat "$OUT/job.pdf.title")" = "$title" ] || fail "the job's title is '$(cat "$OUT/job.pdf.title")', not '$title'"
  copies=$(cat "$OUT/job.pdf.copies")
  rm -f "$OUT/job.pdf" "$OUT/job.pdf.title" "$OUT/job.pdf.copies"
}
SPOOL="$WORK/spool"
mkdir "$SPOOL"
export PARDESK_SPOOL="$SPOOL"

run --queue office "$GOLDEN/list_passwords_elite.prn"
expect_status 0 "to the queue"
grep -qE "^parprint: job office-[0-9]+ sent: PARDESK golfer list$" "$WORK/out" || fail "parprint says: $(cat "$WORK/out")"
arrives "PARDESK golfer list"

# Both destinations at once.
mkdir "$WORK/pdfs"
run --queue office --pdf "$WORK/pdfs" "$GOLDEN/record_scores_elite.prn"
expect_status 0 "to the queue and a folder"
arrives "PARDESK golfer record"
ls "$WORK/pdfs" | grep "_golfer-record\.pdf$" >/dev/null || fail "the folder holds: $(ls "$WORK/pdfs")"

run --queue office --title "Cards for the office" <"$GOLDEN/cards_two_golfers.prn"
expect_status 0 "with a title"
arrives "Cards for the office"

# A queue for PDF (as an office printer's driver takes it) with parprint as
# its filter: the kiosk's bytes sent with lp, typed by their first bytes,
# arrive as PDF pages.
cat >"$WORK/office.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OFFICE.PPD"
*Manufacturer: "Office"
*Product: "(Office)"
*ModelName: "Office PDF printer"
*ShortNickName: "Office PDF printer"
*NickName: "Office PDF printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4: ""
*PageSize Letter: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
*PaperDimension Letter: "612 792"
PPD
lpadmin -p office-pdf -E -v "keep:$OUT/job.pdf" -P "$WORK/office.ppd" 2>"$WORK/lpadmin" ||
  fail "no PDF queue: $(cat "$WORK/lpadmin")"
lp -d office-pdf -t "Friday's cards" -o media=Letter "$GOLDEN/cards_two_golfers.prn" >/dev/null
arrives "Friday's cards"
grep -q "^Page size: *612 x 792" "$WORK/info" || fail "the job's media=Letter was not taken: $(cat "$WORK/info")"
lp -d office-pdf "$GOLDEN/record_scores_condensed.prn" >/dev/null
for _ in $(seq 1 100); do [ -s "$OUT/job.pdf" ] && break; sleep 0.1; done
valid_pdf "$OUT/job.pdf"
grep -q "^Page size: *595.* x 841.* (A4)" "$WORK/info" || fail "the filtered job is not on A4: $(cat "$WORK/info")"
pdftotext -layout "$OUT/job.pdf" - | grep "Score 20: 0 *Course Rating: *0.0" >/dev/null ||
  fail "the filtered record lost its text: $(pdftotext -layout "$OUT/job.pdf" - | head)"
rm -f "$OUT/job.pdf" "$OUT/job.pdf.title"

# Copies, as the job's own.
run --queue office --copies 3 "$GOLDEN/list_elite.prn"
expect_status 0 "with 3 copies"
arrives "PARDESK golfer list"
[ "$copies" = 3 ] || fail "3 copies reached the printer as $copies"

# The paper follows the queue's own when neither --paper nor PAPERSIZE
# says otherwise.
sed 's/^\*DefaultPageSize: A4/*DefaultPageSize: Letter/' "$WORK/office.ppd" >"$WORK/letter.ppd"
lpadmin -p office-letter -E -v "keep:$OUT/job.pdf" -P "$WORK/letter.ppd" 2>"$WORK/lpadmin" ||
  fail "no Letter queue: $(cat "$WORK/lpadmin")"
PAPERSIZE= run --queue office-letter --pdf "$WORK/queue-paper.pdf" "$GOLDEN/list_elite.prn"
expect_status 0 "to a Letter queue"
arrives "PARDESK golfer list"
pdfinfo "$WORK/queue-paper.pdf" | grep "^Page size: *612 x 792" >/dev/null || fail "the Letter queue got a sheet of $(pdfinfo "$WORK/queue-paper.pdf" | grep "Page size")"
PAPERSIZE=a4 run --queue office-letter --pdf "$WORK/queue-paper.pdf" "$GOLDEN/list_elite.prn"
arrives "PARDESK golfer list"
pdfinfo "$WORK/queue-paper.pdf" | grep "^Page size: *595" >/dev/null || fail "PAPERSIZE=a4 did not go before the queue's Letter"

# A queue that cannot take the job: the print-out is kept in the spool
# folder, the first line says why and the second where; exit status 11.
kept_as() {
  sed -n 2p "$WORK/err" >"$WORK/second"
  grep -qE "^parprint: kept as $SPOOL/[0-9_-]+_$1\.pdf$" "$WORK/second" || fail "not kept as a $1: $(cat "$WORK/err")"
  kept=$(sed 's/^parprint: kept as //' "$WORK/second")
  valid_pdf "$kept"
}
run --queue nowhere "$GOLDEN/list_elite.prn"
expect_status 11 "to a missing queue"
[ "$(head -1 "$WORK/err")" = "parprint: queue nowhere: there is no such print queue" ] || fail "a missing queue: $(cat "$WORK/err")"
kept_as golfer-list
# Sent to another queue by name.
run --resend --queue office "$(basename "$kept")"
expect_status 0 "--resend to another queue"
arrives "PARDESK golfer list"
[ -z "$(ls -A "$SPOOL")" ] || fail "the spool keeps after --resend: $(ls -A "$SPOOL")"

# A stopped queue keeps the job until it is started again: exit status 10,
# the queue's reason first.
cupsdisable -r "paper jam" office
run --queue office "$GOLDEN/list_elite.prn"
expect_status 10 "to a stopped queue"
grep -qE "^parprint: paper jam \(queue office is stopped; job office-[0-9]+ waits until it is started again\)$" \
  <(head -1 "$WORK/err") || fail "a stopped queue: $(cat "$WORK/err")"
[ ! -e "$OUT/job.pdf" ] || fail "a stopped queue printed"
cupsenable office
arrives "PARDESK golfer list"

# A queue that refuses jobs: the other destination still works, and the
# job, with its copies and title, waits for --resend.
cupsreject -r "toner low" office
run --queue office --copies 2 --title "Cards for Friday" --pdf "$WORK/kept.pdf" "$GOLDEN/cards_two_golfers.prn"
expect_status 11 "to a queue that refuses jobs"
[ "$(head -1 "$WORK/err")" = 'parprint: queue office: the queue takes no jobs: toner low' ] ||
  fail "a refusing queue: $(cat "$WORK/err")"
valid_pdf "$WORK/kept.pdf"
kept_as handicap-cards
run --resend
expect_status 1 "--resend while the queue still refuses"
grep -qF "parprint: queue office: the queue takes no jobs: toner low; $kept still waits" "$WORK/err" ||
  fail "--resend to a refusing queue: $(cat "$WORK/err")"
[ -e "$kept" ] || fail "a print-out that could not be sent left the spool"
cupsaccept office
run --resend
expect_status 0 "--resend once the queue takes jobs"
arrives "Cards for Friday"
[ "$copies" = 2 ] || fail "the resent job had $copies copies, not 2"
[ -z "$(ls -A "$SPOOL")" ] || fail "the spool keeps after --resend: $(ls -A "$SPOOL")"
run --resend
expect_status 0 "--resend with nothing waiting"
grep -qxF "parprint: nothing waits in $SPOOL" "$WORK/out" || fail "an empty spool: $(cat "$WORK/out")"

# The server down: kept, and sent once it runs again.
kill "$CUPSD"
wait "$CUPSD" 2>/dev/null || true
run --queue office "$GOLDEN/list_elite.prn"
expect_status 11 "with the server stopped"
[ "$(head -1 "$WORK/err")" = "parprint: queue office: CUPS is not running or cannot be reached" ] ||
  fail "a stopped server: $(cat "$WORK/err")"
kept_as golfer-list
# With no folder to keep it in, the print-out is lost and that is said.
run --queue office --spool "$WORK/no-spool" "$GOLDEN/list_elite.prn"
expect_status 1 "with the server stopped and no spool folder"
sed -n 2p "$WORK/err" | grep -F "parprint: the print-out could not be kept in the spool folder either: $WORK/no-spool: " >/dev/null ||
  fail "no spool folder: $(cat "$WORK/err")"
start_cups
run --resend
expect_status 0 "--resend once the server runs again"
arrives "PARDESK golfer list"
