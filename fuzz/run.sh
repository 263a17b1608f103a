#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all of them side
# by side, each starting from its seeds in fuzz/seeds/NAME/ (copied, so the
# seeds stay as they are). Fails when a target finds a crash, a sanitizer
# report or a broken property; the input that did it is kept in the build's
# fuzz/ folder, named.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
#   (BUILD_DIR from: cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPARDESK_FUZZ=ON)
set -euo pipefail
build_dir=$(readlink -f "${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}")
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build_dir" --target fuzz_targets -j"$(nproc)" >/dev/null
work=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT

names=()
for target in "$build_dir"/fuzz/fuzz_*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  name=${target##*/fuzz_}
  corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "$source_dir/fuzz/seeds/$name" ] && cp "$source_dir/fuzz/seeds/$name"/* "$corpus"/
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1 &
  pids+=("$!")
  names+=("$name")
done
[ "${#names[@]}" -gt 0 ] || { echo "fuzz: no fuzz targets in $build_dir/fuzz" >&2; exit 1; }

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log="$work/$name.log"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no findings"
  else
    failed=1
    echo "fuzz $name: FAILED" >&2
    tail -40 "$log" >&2
    for artifact in "$work/$name"-*; do
      [ -e "$artifact" ] || continue
      keep="$build_dir/fuzz/${artifact##*/}"
      cp "$artifact" "$keep"
      echo "fuzz $name: the input is kept in $keep" >&2
    done
  fi
done
pids=()
exit "$failed"
