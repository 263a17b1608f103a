# HTTPS with the certificate parsetup --web-certificate makes, the Secure
# cookie under it; the "not listed" mark set with parsetup --unlist taking
# the golfer off the running server's board at once; and --no-board.
source "$(dirname "$0")/parweb_lib.sh"
need curl openssl
make_club 40
PARSETUP="$BUILD/parsetup"
mkdir "$WORK/tls"
"$PARSETUP" --web-certificate "$WORK/tls" >/dev/null 2>&1 || fail "parsetup --web-certificate failed"
[ "$(stat -c %a "$WORK/tls/parweb.key")" = 600 ] || fail "the key is readable by others"
"$PARSETUP" --web-certificate "$WORK/tls" >/dev/null 2>&1 && fail "an existing key was replaced"

start_server --cert "$WORK/tls/parweb.crt" --key "$WORK/tls/parweb.key"
grep -q "https://127.0.0.1:$PORT/" "$WORK/server.log" || fail "no https address in the log"
grep -q "unencrypted" "$WORK/server.log" && fail "the clear-text warning shown under TLS"
https="https://127.0.0.1:$PORT"
expect_status 200 --cacert "$WORK/tls/parweb.crt" "$https/"
expect_status 200 --cacert "$WORK/tls/parweb.crt" "https://localhost:$PORT/signin"
curl -s -o /dev/null -D "$WORK/headers" --cacert "$WORK/tls/parweb.crt" --data "card=2&password=BIRDIE" "$https/signin"
grep -qi '^set-cookie: parweb_session=.*; HttpOnly; SameSite=Strict; Secure' "$WORK/headers" ||
  fail "no Secure cookie under TLS: $(grep -i set-cookie "$WORK/headers")"
[ "$(status_of "http://127.0.0.1:$PORT/")" = 200 ] && fail "plain HTTP answered on the TLS port"
stop_server

start_server
grep -q "unencrypted" "$WORK/server.log" || fail "no warning that sign-in goes in the clear"
on_board() { curl -s "$BASE/api/board?q=O%27NEIL" | grep -c '"lastName":"O'"'"'NEIL"' || true; }
# Waits up to 10 s for the command given to succeed (the server reads the
# club folder again when it changes).
eventually() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
board_has() { [ "$(on_board)" = "$1" ]; }
board_empty() { curl -s "$BASE/api/board" | grep '"matches":0' >/dev/null; }
[ "$(on_board)" = 1 ] || fail "O'NEIL is not on the board"
"$PARSETUP" --unlist 2 "$WORK/club" >/dev/null
eventually board_has 0 || fail "O'NEIL is still on the board after --unlist"
expect_status 303 --data "card=2&password=BIRDIE" "$BASE/signin"  # the own page stays
"$PARSETUP" --list 2 "$WORK/club" >/dev/null
eventually board_has 1 || fail "O'NEIL is not back on the board after --list"
# A damaged list shows nobody rather than someone who asked to be left off.
printf '2\nnot a card\n' >"$WORK/club/UNLISTED.TXT"
eventually board_empty || fail "a damaged list still shows golfers"
grep -q "board is empty until this is mended" "$WORK/server.log" || fail "the damaged list was not logged"
stop_server

start_server --no-board
expect_status 303 "$BASE/"
expect_status 404 "$BASE/api/board"
expect_status 404 "$BASE/screen"
expect_status 200 "$BASE/signin"
echo "PASS"
