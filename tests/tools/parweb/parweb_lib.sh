# Helpers for the runs of the real parweb. Sourced by the *_test.sh
# scripts, which are run as: bash script BUILD_DIR
set -euo pipefail

BUILD=$(readlink -f "${1:?build folder}")
PARWEB="$BUILD/parweb"
CLUB_TOOL="$BUILD/parweb_club_tool"
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/server.log" ] && sed 's/^/  server: /' "$WORK/server.log" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

need() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}

# A club folder of COUNT golfers in $WORK/club.
make_club() {
  mkdir -p "$WORK/club"
  "$CLUB_TOOL" make "$WORK/club" "${1:-60}" >/dev/null
}

# Runs the command that starts parweb in the background, its standard
# error in server.log, and waits until it says where it listens; sets
# SERVER_PID, PORT and BASE.
serve() {
  # Made here: the server's shell may not have opened it yet when it is read.
  : >"$WORK/server.log"
  "$@" 2>"$WORK/server.log" &
  SERVER_PID=$!
  local i
  for i in $(seq 100); do
    PORT=$(sed -n 's#.*://127\.0\.0\.1:\([0-9]*\)/$#\1#p' "$WORK/server.log" | head -1)
    [ -n "$PORT" ] && break
    kill -0 "$SERVER_PID" 2>/dev/null || fail "parweb did not start"
    sleep 0.05
  done
  [ -n "$PORT" ] || fail "parweb did not say where it listens"
  BASE="http://127.0.0.1:$PORT"
}

# Starts parweb on a free loopback port with the options given.
start_server() { serve "$PARWEB" --listen 127.0.0.1:0 "$@" "$WORK/club"; }

stop_server() {
  kill "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}

# The status code of a request made with curl's arguments.
status_of() {
  curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$@" || true
}

expect_status() {
  local want=$1
  shift
  local got
  got=$(status_of "$@")
  [ "$got" = "$want" ] || fail "curl $*: status $got, not $want"
}

alive() {
  kill -0 "$SERVER_PID" 2>/dev/null || fail "parweb died"
  expect_status 200 "$BASE/"
}
