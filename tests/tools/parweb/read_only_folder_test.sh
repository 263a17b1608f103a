# parweb as pardesk-web.service starts it (its ExecStart, with systemd's
# expansion of $PARDESK_WEB_OPTIONS and ${PARDESK_CLUB}) on a club folder
# that is read-only to it, as the unit's ProtectSystem=strict makes it (a
# read-only bind mount in a mount namespace of its own): it serves, signs
# in, and sees a score saved by a kiosk that writes the folder.
source "$(dirname "$0")/parweb_lib.sh"
need curl unshare mount
make_club 50
unit="$BUILD/packaging/systemd/pardesk-web.service"
[ -f "$unit" ] || skip "no built unit $unit"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
read -r -a words <<<"$exec_start"
[ "${words[0]##*/}" = parweb ] || fail "the unit does not start parweb: $exec_start"
PARDESK_WEB_OPTIONS="--listen 127.0.0.1:0 --idle-seconds 5"
PARDESK_CLUB="$WORK/club"
command=("$PARWEB")
for word in "${words[@]:1}"; do
  case $word in
    '$PARDESK_WEB_OPTIONS') read -r -a options <<<"$PARDESK_WEB_OPTIONS"; command+=("${options[@]}") ;;
    '${PARDESK_CLUB}') command+=("$PARDESK_CLUB") ;;
    *) fail "the unit's ExecStart holds $word, which this test does not know" ;;
  esac
done
unshare -m --propagation private true 2>/dev/null || skip "no mount namespace can be made here"
serve unshare -m --propagation private bash -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && shift && exec "$@"' \
  sh "$WORK/club" "${command[@]}"
grep -q "read-only\|Read-only" "$WORK/server.log" && fail "parweb complained of the read-only folder"
expect_status 200 "$BASE/"
jar="$WORK/cookies"
curl -s -o /dev/null -c "$jar" --data "card=2&password=BIRDIE" "$BASE/signin"
total() { curl -s -b "$jar" "$BASE/api/me" | sed -n 's/.*"totalScores":\([0-9]*\).*/\1/p'; }
[ "$(total)" = 12 ] || fail "no sign-in on the read-only folder"
"$CLUB_TOOL" score "$WORK/club" 2 88 71.4 >/dev/null
for _ in $(seq 50); do
  [ "$(total)" = 13 ] && break
  sleep 0.02
done
[ "$(total)" = 13 ] || fail "the kiosk's score did not show on the read-only folder"
echo "PASS"
