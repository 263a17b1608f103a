#!/usr/bin/env bash
# parweb under load on the loopback address: a full club (32,767 golfers),
# 200 clients for 30 s on the board's pages (pages of 50, searches, the
# clubhouse screen), on signed-in golfers' pages and JSON, and beside them
# the same library serving a static file of the board page's size, the
# floor. Each line gives requests, p50 and p99 latency and errors; the
# server's peak memory comes last.
# Usage: bench/parweb.sh [build folder] [seconds]   (default: build-bench, 30)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-bench}"
seconds="${2:-30}"
clients=200
command -v wrk >/dev/null || { echo "bench/parweb.sh: wrk is not installed (Debian package wrk)" >&2; exit 1; }
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target parweb parweb_club_tool bench_parweb_floor -j4 >/dev/null
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/club"
"$build_dir/parweb_club_tool" make "$work/club" 32767 >/dev/null
# 200 clients come from one address here; in a club they come from many.
"$build_dir/parweb" --listen 127.0.0.1:0 --per-address 1024 "$work/club" 2>"$work/server.log" &
server=$!
pids+=("$server")
for _ in $(seq 100); do
  port=$(sed -n 's#.*://127\.0\.0\.1:\([0-9]*\)/$#\1#p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { cat "$work/server.log" >&2; exit 1; }
base="http://127.0.0.1:$port"
echo "parweb: $(curl -s "$base/api/board" | sed -n 's/.*"matches":\([0-9]*\).*"pages":\([0-9]*\).*/\1 golfers on the board, \2 pages of 50/p')"
echo "resident after loading the club: $(sed -n 's/^VmRSS: *//p' /proc/$server/status)"

# The board: its pages, searches and the clubhouse screen's pages.
for page in $(seq 1 7 600); do echo "/?page=$page"; done >"$work/board.paths"
for q in SMI JONES TAYLORSON WOOD CLA NED PAT ANN; do echo "/?q=$q"; echo "/?q=$q&page=2"; done >>"$work/board.paths"
for page in $(seq 1 50); do echo "/screen?page=$page"; done >>"$work/board.paths"
# 500 golfers signed in, their own pages and JSON.
for card in $(seq 3 65 32768 | head -500); do
  cookie=$(curl -s -D - -o /dev/null --data "card=$card&password=P$((card - 2))" "$base/signin" |
    sed -n 's/^[Ss]et-[Cc]ookie: \(parweb_session=[^;]*\).*/\1/p' | tr -d '\r')
  [ -n "$cookie" ] && echo "$cookie"
done >"$work/cookies"
printf '/me\n/api/me\n/me?print=1\n' >"$work/me.paths"
echo "signed in: $(wc -l <"$work/cookies") golfers"
curl -s "$base/" >"$work/board.html"
"$build_dir/bench/parweb/bench_parweb_floor" "$work/board.html" $((port + 1)) 2>/dev/null &
pids+=("$!")
sleep 0.3

run() {  # label, url, paths file, cookies file
  local result
  result=$(PARWEB_PATHS=$3 PARWEB_COOKIES=${4:-} wrk -t4 -c$clients -d"${seconds}s" --timeout 5s \
    -s "$source_dir/bench/parweb/pages.lua" "$2" | sed -n 's/^RESULT //p')
  printf '%-34s %s\n' "$1" "$result"
}
echo "$clients clients for $seconds s each (board page: $(wc -c <"$work/board.html") bytes):"
echo "/" >"$work/floor.paths"
run "floor: static board-sized file" "http://127.0.0.1:$((port + 1))" "$work/floor.paths"
run "parweb: board pages and searches" "$base" "$work/board.paths"
run "parweb: signed-in pages and JSON" "$base" "$work/me.paths" "$work/cookies"
echo "parweb peak resident memory: $(sed -n 's/^VmHWM: *//p' /proc/$server/status)"
grep -c "" "$work/server.log" >/dev/null && grep -v "serving\|warning" "$work/server.log" | head -5 || true
