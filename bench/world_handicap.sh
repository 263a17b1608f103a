#!/usr/bin/env bash
# Today's handicap rules on a full club (32,765 golfers x 20 scores), with
# Release flags: the import and the two exports of parsetup (time and peak
# memory, goal under 2 s and 100 MB each) beside a plain copy of the same
# bytes, and every index recomputed beside the floor of reading both files.
# Usage: bench/world_handicap.sh [build folder]   (default: build-bench)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-bench}"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPARDESK_BENCH=ON >/dev/null
cmake --build "$build_dir" --target bench_world_handicap parsetup -j6 >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
club="$scratch/club"
"$build_dir/parsetup" --club-name "Bench Club" --club-line2 "Full" --default-rating 70.0 "$club" >/dev/null
"$build_dir/parsetup" --add-tee WHITE --par 72 --rating 71.2 --slope 125 "$club" >/dev/null
"$build_dir/parsetup" --handicap-rules world "$club" >/dev/null
"$build_dir/bench_world_handicap" csv "$scratch/scores.csv"

measure() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" >/dev/null
  read -r seconds kilobytes <"$scratch/time"
  printf '%-44s %6.2f s  %7.1f MB\n' "$label" "$seconds" "$(echo "$kilobytes / 1024" | bc -l)"
}
measure "floor: cp of the import file" cp "$scratch/scores.csv" "$scratch/copy.csv"
measure "parsetup --import-scores (empty club)" "$build_dir/parsetup" --import-scores "$scratch/scores.csv" "$club"
ls -l "$club/ITEM.001" "$club/HANDICAP.001" | awk '{printf "  %s: %.1f MB\n", $NF, $5 / 1e6}'
measure "parsetup --export-golfers FILE" "$build_dir/parsetup" --export-golfers "$scratch/golfers.csv" "$club"
measure "parsetup --export-scores FILE" "$build_dir/parsetup" --export-scores "$scratch/out.csv" "$club"
ls -l "$scratch/out.csv" | awk '{printf "  scores export: %.1f MB\n", $5 / 1e6}'
measure "floor: cp of the scores export" cp "$scratch/out.csv" "$scratch/copy2.csv"
"$build_dir/bench_world_handicap" recompute "$club"
