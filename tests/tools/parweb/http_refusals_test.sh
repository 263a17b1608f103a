# Every refusal of the real server, through a real client (curl, and a
# small Python client for what curl cannot send): each refused, bounded,
# logged, and the server alive after all of them.
source "$(dirname "$0")/parweb_lib.sh"
need curl python3
make_club 60
start_server --idle-seconds 2 --per-address 20

# Hostile paths, encoded or not, and names of the folder's files.
for path in "/../ITEM.001" "/%2e%2e/ITEM.001" "/%2E%2E%2FITEM.001" "/%252e%252e/ITEM.001" "/a/..%5c..%5cITEM.001" \
  "/%00" "/.%2e/x"; do
  expect_status 400 --path-as-is "$BASE$path"
done
expect_status 404 "$BASE/ITEM.001"
grep -q 'hostile path "/../ITEM.001"' "$WORK/server.log" || fail "hostile path not logged"

# A Host header not ours (DNS rebinding), and none.
expect_status 400 -H "Host: evil.example" "$BASE/"
expect_status 400 -H "Host: evil.example:$PORT" "$BASE/api/board"
grep -q 'Host header not ours: "evil.example"' "$WORK/server.log" || fail "bad Host not logged"
expect_status 200 -H "Host: localhost:$PORT" "$BASE/"

# Methods that change things, and a body that is no sign-in form.
expect_status 405 -X DELETE "$BASE/"
expect_status 405 -X PUT --data x "$BASE/me"
expect_status 405 --data x "$BASE/api/board"
expect_status 415 -H "Content-Type: application/json" --data '{"card":2}' "$BASE/signin"
expect_status 403 -H "Origin: http://evil.example" --data "card=2&password=BIRDIE" "$BASE/signin"

# Huge bodies, announced or sent in chunks; a huge header; very many headers.
head -c 1000000 /dev/zero | tr '\0' a >"$WORK/big"
expect_status 413 --data-binary "@$WORK/big" "$BASE/signin"
# Sent without a length, the body is cut off by closing the connection.
got=$(status_of -H "Transfer-Encoding: chunked" --data-binary "@$WORK/big" "$BASE/signin")
case "$got" in 413 | 000) ;; *) fail "a huge chunked body got $got" ;; esac
grep -q 'body too large, sent without a length' "$WORK/server.log" || fail "the chunked body was not logged"
big_header=$(head -c 40000 /dev/zero | tr '\0' b)
got=$(status_of -H "X-Big: $big_header" "$BASE/")
case "$got" in 431 | 413 | 400 | 000) ;; *) fail "a 40 KB header got $got" ;; esac
many=()
for i in $(seq 3000); do many+=(-H "X-H$i: v"); done
got=$(status_of "${many[@]}" "$BASE/")
case "$got" in 431 | 413 | 400 | 000) ;; *) fail "3000 headers got $got" ;; esac
alive

# A slow client (a head sent a byte at a time, never finished) is closed
# once idle, and others are served meanwhile; more connections from one
# address than allowed are refused, the others still served.
python3 - "$PORT" <<'PY' || fail "slow or many clients"
import socket, sys, time
port = int(sys.argv[1])
slow = socket.create_connection(("127.0.0.1", port))
slow.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
start = time.monotonic()
slow.settimeout(8)
while True:
    try:
        data = slow.recv(100)
    except socket.timeout:
        sys.exit("the slow client was not closed within 8 s")
    if not data:
        break
waited = time.monotonic() - start
if waited > 6:
    sys.exit("the slow client was closed only after %.1f s" % waited)
print("slow client closed after %.1f s" % waited)
held = [socket.create_connection(("127.0.0.1", port)) for _ in range(40)]
refused = 0
for s in held:
    s.settimeout(2)
    try:
        s.sendall(b"GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        if not s.recv(12).startswith(b"HTTP/1.1 200"):
            refused += 1
    except OSError:
        refused += 1
print("%d of 40 connections at once refused" % refused)
if refused < 20:
    sys.exit("the limit per address did not hold")
for s in held:
    s.close()
PY
alive

# Passwords never in the log, nor in an answer's address.
curl -s -o /dev/null --data "card=2&password=SECRETPW" "$BASE/signin"
curl -s -o /dev/null -D "$WORK/headers" --data "card=2&password=BIRDIE" "$BASE/signin"
grep -qi '^location: /me' "$WORK/headers" || fail "the right password did not sign in"
grep -q 'SECRETPW\|BIRDIE' "$WORK/server.log" && fail "a password reached the log"
grep -qi '^set-cookie: parweb_session=[A-Za-z0-9_-]\{43\}; Path=/; HttpOnly; SameSite=Strict' "$WORK/headers" ||
  fail "the session cookie lacks its flags: $(grep -i set-cookie "$WORK/headers")"
alive
echo "PASS"
