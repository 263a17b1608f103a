# A golfer's visit to the real kiosk in a pseudo-terminal: the welcome
# screen, the player's menu, the login in small letters, two scores added
# through field 7, the save, and the emergency shutdown; then the stored
# record is checked byte for byte.
# Run as: bash tests/e2e/score_visit_pty.sh BUILD_DIR
source "$(dirname "${BASH_SOURCE[0]}")/../support/pty_lib.sh"

[ -x "$BUILD_DIR/pardesk" ] || fail "no pardesk in $BUILD_DIR"

# An 18-hole club without a printer. ITEM.003 stores every character with
# 100 added to its code; the flags are "d" (false).
python3 - "$CLUB/ITEM.003" <<'EOF'
import sys
def field(text):
    return bytes(ord(c) + 100 for c in text)
fields = [field("Green Valley Golf Club"), field("Members and guests welcome"), field("70.5"),
          field("N"), b"d", b"d", field("18")]
with open(sys.argv[1], "wb") as out:
    out.write(b",".join(fields) + b"\r\n")
EOF

# Two golfers: BOB is record 1 and ACE record 2, so that ACE comes first in
# the index and a save at the wrong record number would be seen.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$SOURCE_DIR/tests/support" python3 - "$CLUB/ITEM.001" <<'EOF'
import sys
from golfer_file import record
with open(sys.argv[1], "wb") as out:
    out.write(record("BOB", "BROWN", "ROBERT", 2, [(88, 71.0)]))
    out.write(record("ACE", "ARCHER", "SAM", 3, []))
EOF
cp "$CLUB/ITEM.001" "$CLUB/before.001"

start_in_pty "$BUILD_DIR/pardesk"
open_own_record ace
screen_text | grep -F "ARCHER" >/dev/null || fail "the sheet of ACE is not shown"

type_text 7
press Enter
wait_for "Input adjusted score after correcting for handicap."
type_text 85
press Enter
wait_for "Input new course rating or default value: 70.5"
type_text 70.5
press Enter
wait_for "Enter another score (Y or N) ?"
type_text Y
press Enter
wait_for "Press any key to Continue."
screen_text | grep -F "Current Handicap is: 13.44" >/dev/null || fail "the first handicap is not 13.44"
screen_text | grep -F "Total Scores are:  1" >/dev/null || fail "the count is not 1"
type_text x
wait_for "Input adjusted score after correcting for handicap."
type_text 90
press Enter
wait_for "Input new course rating or default value:"
type_text 72
press Enter
wait_for "Enter another score (Y or N) ?"
type_text N
press Enter
wait_for "Press any key to Continue."
screen_text | grep -F "Current Handicap is: 15.36" >/dev/null || fail "the second handicap is not 15.36"
type_text x
wait_for "Enter the number of the field to change"
save_and_shut_down

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$SOURCE_DIR/tests/support" python3 - "$CLUB/before.001" "$CLUB/ITEM.001" <<'EOF' || fail "the stored records are not as expected"
import struct, sys
from golfer_file import record
before = open(sys.argv[1], "rb").read()
after = open(sys.argv[2], "rb").read()
assert len(after) == 2 * 183, len(after)
assert after[:183] == before[:183], "BOB was changed"
f32 = lambda x: struct.unpack("<f", struct.pack("<f", x))[0]
# Differentials 14 (14.5 to even) and 18: 96 per cent of 16, in single
# precision.
handicap = f32(f32(16.0) * f32(0.96))
expected = record("ACE", "ARCHER", "SAM", 3, [(90, 72.0), (85, 70.5)], handicap=handicap,
                  new_score=90, new_rating=72.0)
if after[183:] != expected:
    for i, (a, b) in enumerate(zip(after[183:], expected)):
        if a != b:
            print(f"first difference at byte {i} of ACE: {a} instead of {b}", file=sys.stderr)
            break
    sys.exit(1)
EOF

echo "PASS: score visit"
