# The kiosk's alert tune in its window: a notice plays the four notes
# through the sound system (SDL's disk driver writes what would be heard)
# and is drawn at once, without waiting for the tune to end.
source "$(dirname "$0")/../../support/x11_lib.sh" "$@"

"$BUILD_DIR/parsetup" --demo "$CLUB" >/dev/null
start_x
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/tones.raw" PARDESK_SOUND=audio

start_parscreen -C "$CLUB"
wait_for "NON-REGISTERED Golfers, please press <1>"
type_text 2
wait_for "P L A Y E R ' S   M E N U"
type_text 2
wait_for "There are NO RECORDS in the database !"
sleep 1

# From the key to the notice drawn: less than the tune's 200 ms.
waited=$(awk '$1 == "key" { key = $2 } $1 == "drawn" && key { last = ($2 - key) / 1e6; key = 0 } END { print last }' "$WORK/trace")
awk -v w="$waited" 'BEGIN { exit !(w < 200) }' || fail "the notice was drawn $waited ms after its key: the kiosk waited for the tune"

python3 - "$WORK/tones.raw" <<'PY' || fail "the alert tune was not played as four notes"
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read())
notes, i = [], 0
while i < len(samples):
    while i < len(samples) and samples[i] == 0:
        i += 1
    start, rises = i, []
    while i < len(samples) and samples[i] != 0:
        if samples[i] > 0 and (i == start or samples[i - 1] < 0):
            rises.append(i)
        i += 1
    if i > start and len(rises) > 1:
        notes.append((48000 * (len(rises) - 1) / (rises[-1] - rises[0]), (i - start) / 48.0))
expected = [1760, 1976, 1760, 1976]
ok = len(notes) == 4 and all(abs(f - e) <= e * 0.01 and abs(ms - 43.75) <= 43.75 * 0.01
                              for (f, ms), e in zip(notes, expected))
print("notes (Hz, ms):", [(round(f, 1), round(ms, 2)) for f, ms in notes])
sys.exit(0 if ok else 1)
PY
same_window
kill -TERM "$PARSCREEN_PID"
wait_parscreen
echo "ok: the notice's alert tune played in the background"
