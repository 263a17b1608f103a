#!/usr/bin/env bash
# Builds the purge bench with Release flags and runs it.
# Usage: bench/purge.sh [build folder]   (default: build-bench)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-bench}"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPARDESK_BENCH=ON >/dev/null
cmake --build "$build_dir" --target bench_purge -j2 >/dev/null
"$build_dir/bench/screens/bench_purge"
