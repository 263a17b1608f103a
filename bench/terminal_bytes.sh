#!/usr/bin/env bash
# Terminal output of five everyday screens (the real kiosk and banner on the
# headless PC) against ncurses drawing the same frames and against a lower
# bound. Goal: at or below ncurses, and within 1.3 times the lower bound.
# Usage: bench/terminal_bytes.sh [build folder]   (default: build-bench)
# Needs libncurses-dev for the ncurses side.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-bench}"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPARDESK_BENCH=ON >/dev/null
cmake --build "$build_dir" --target bench_terminal_bytes bench_terminal_ncurses -j2 >/dev/null
frames=$(mktemp)
trap 'rm -f "$frames" "$frames.ours" "$frames.ncurses"' EXIT
"$build_dir/bench/terminal/bench_terminal_bytes" "$frames" >"$frames.ours"
"$build_dir/bench/terminal/bench_terminal_ncurses" "$frames" >"$frames.ncurses"
join <(sort "$frames.ncurses") <(sort "$frames.ours") | awk '
  BEGIN { order["welcome_screen"] = 1; order["clock_second"] = 2; order["banner_first_screen"] = 3
          order["registration_opens"] = 4; order["banner_step"] = 5 }
  { line[order[$1]] = $0 }
  END {
    printf "%-20s %8s %8s %12s %7s\n", "case", "ncurses", "ours", "lower bound", "ratio"
    missed = 0
    for (i = 1; i <= 5; ++i) {
      split(line[i], f, " ")
      ratio = f[4] > 0 ? f[3] / f[4] : 0
      note = (f[3] <= f[2] && ratio <= 1.3) ? "" : "  goal missed"
      if (note != "") missed = 1
      printf "%-20s %8d %8d %12d %7.2f%s\n", f[1], f[2], f[3], f[4], ratio, note
    }
    print "goal: ours at or below ncurses and within 1.3 times the lower bound"
    exit missed
  }'
