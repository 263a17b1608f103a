# Print jobs through a real CUPS server started for this test alone: a
# queue whose printer keeps each job in a file with its title beside it.
# The job arrives, its title names the print-out; a missing queue, a queue
# that refuses jobs and a stopped server are failures that say so. A queue
# with parprint as its filter takes the kiosk's bytes from lp.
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

cupsd -f -c "$CUPS/root/cupsd.conf" -s "$CUPS/root/cups-files.conf" >"$CUPS/log/output" 2>&1 &
CUPSD=$!
trap 'kill "$CUPSD" 2>/dev/null || true; wait "$CUPSD" 2>/dev/null || true; rm -rf "$WORK"' EXIT
export CUPS_SERVER="$CUPS/socket"
running() { lpstat -r 2>/dev/null | grep -q "is running"; }
for _ in $(seq 1 100); do
  running && break
  kill -0 "$CUPSD" 2>/dev/null || break
  sleep 0.1
done
running ||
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
  rm -f "$OUT/job.pdf" "$OUT/job.pdf.title"
}

run --queue office "$GOLDEN/list_passwords_elite.prn"
expect_status 0 "to the queue"
grep -qE "^parprint: job office-[0-9]+ sent: PARDESK golfer list$" "$WORK/out" || fail "parprint says: $(cat "$WORK/out")"
arrives "PARDESK golfer list"

# Both destinations at once.
mkdir "$WORK/pdfs"
run --queue office --pdf "$WORK/pdfs" "$GOLDEN/record_scores_elite.prn"
expect_status 0 "to the queue and a folder"
arrives "PARDESK golfer record"
ls "$WORK/pdfs" | grep -q "_golfer-record\.pdf$" || fail "the folder holds: $(ls "$WORK/pdfs")"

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
pdftotext -layout "$OUT/job.pdf" - | grep -q "Score 20: 0 *Course Rating: *0.0" ||
  fail "the filtered record lost its text: $(pdftotext -layout "$OUT/job.pdf" - | head)"
rm -f "$OUT/job.pdf" "$OUT/job.pdf.title"

# Failures name the queue and the reason; the other destination still works.
run --queue nowhere "$GOLDEN/list_elite.prn"
expect_status 1 "to a missing queue"
grep -qxF "parprint: queue nowhere: there is no such print queue" "$WORK/err" || fail "a missing queue: $(cat "$WORK/err")"

# A stopped queue keeps the job until it is started again, and says so.
cupsdisable -r "paper jam" office
run --queue office "$GOLDEN/list_elite.prn"
expect_status 0 "to a stopped queue"
grep -qxF "parprint: queue office is stopped (paper jam); the job waits until it is started again" "$WORK/err" ||
  fail "a stopped queue: $(cat "$WORK/err")"
[ ! -e "$OUT/job.pdf" ] || fail "a stopped queue printed"
cupsenable office
arrives "PARDESK golfer list"

cupsreject -r "toner low" office
run --queue office --pdf "$WORK/kept.pdf" "$GOLDEN/list_elite.prn"
expect_status 1 "to a queue that refuses jobs"
grep -qxF 'parprint: queue office: the queue takes no jobs: toner low' "$WORK/err" ||
  fail "a refusing queue: $(cat "$WORK/err")"
valid_pdf "$WORK/kept.pdf"

kill "$CUPSD"
wait "$CUPSD" 2>/dev/null || true
run --queue office "$GOLDEN/list_elite.prn"
expect_status 1 "with the server stopped"
grep -qxF "parprint: queue office: CUPS is not running or cannot be reached" "$WORK/err" ||
  fail "a stopped server: $(cat "$WORK/err")"
