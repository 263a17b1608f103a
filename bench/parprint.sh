#!/usr/bin/env bash
# parprint on the print-outs of a full data file (32,767 golfers, printed by
# the kiosk's own code) to PDF: the golfer list and the handicap cards, each
# beside half of it, to show that both grow with the pages; wall time and
# peak memory. Goals for a full club: under 5 s and under 100 MB.
#   bash bench/parprint.sh [BUILD_DIR] [PARPRINT]
# BUILD_DIR defaults to build-bench (a Release build); PARPRINT, another
# parprint program to measure the same print-outs with (an earlier build).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build-bench}
if [ -z "${1:-}" ]; then
  cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARDESK_BENCH=ON >/dev/null
  cmake --build "$build" --target parprint bench_printout -j2 >/dev/null
fi
build=$(readlink -f "$build")
programs=("$build/parprint")
[ -n "${2:-}" ] && programs+=("$(readlink -f "$2")")
[ -x /usr/bin/time ] || { echo "bench/parprint.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-10s %-6s %8s %10s %6s %9s %9s\n' program kind golfers "input (B)" pages "time (s)" "peak (MB)"
for kind in list cards; do
  # One golfer shows the fixed cost of starting (the fonts).
  for golfers in 1 16384 32767; do
    "$build/bench/parprint/bench_printout" "$work/in.prn" "$golfers" "$kind"
    for program in "${programs[@]}"; do
      label=this
      [ "$program" = "${programs[0]}" ] || label=other
      PAPERSIZE=a4 /usr/bin/time -v -o "$work/time" "$program" --pdf "$work/out.pdf" "$work/in.prn" >/dev/null
      seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
      peak=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$work/time")
      pages=$(pdfinfo "$work/out.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }' || echo "?")
      printf '%-10s %-6s %8s %10s %6s %9s %9s\n' "$label" "$kind" "$golfers" "$(stat -c %s "$work/in.prn")" \
        "${pages:-?}" "$seconds" "$peak"
    done
  done
done
echo "goal for 32767 golfers: under 5 s and under 100 MB"
