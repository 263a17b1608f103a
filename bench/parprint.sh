#!/usr/bin/env bash
# parprint on the golfer list of a full data file (32,767 golfers, printed
# by the kiosk's own code) and of half of it, to PDF: wall time and peak
# memory of each, to show that both grow with the pages. Goals for the full
# list: under 5 s and under 100 MB.
#   bash bench/parprint.sh [BUILD_DIR]   (default: build-bench, a Release build)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build-bench}
if [ -z "${1:-}" ]; then
  cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPARDESK_BENCH=ON >/dev/null
  cmake --build "$build" --target parprint bench_golfer_list_printout -j2 >/dev/null
fi
build=$(readlink -f "$build")
[ -x /usr/bin/time ] || { echo "bench/parprint.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-8s %10s %6s %9s %9s\n' golfers "input (B)" pages "time (s)" "peak (MB)"
# One golfer shows the fixed cost of starting (the fonts).
for golfers in 1 16384 32767; do
  "$build/bench/parprint/bench_golfer_list_printout" "$work/list.prn" "$golfers"
  PAPERSIZE=a4 /usr/bin/time -v -o "$work/time" "$build/parprint" --pdf "$work/list.pdf" \
    "$work/list.prn" >/dev/null
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
  peak=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$work/time")
  pages=$(pdfinfo "$work/list.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }' || echo "?")
  printf '%-8s %10s %6s %9s %9s\n' "$golfers" "$(stat -c %s "$work/list.prn")" "${pages:-?}" "$seconds" "$peak"
done
echo "goal for 32767 golfers: under 5 s and under 100 MB"
