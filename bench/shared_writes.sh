#!/usr/bin/env bash
# What sharing a club folder adds to a save and a registration, with one,
# two and four kiosks running on the folder: the benchmark program writes
# as one more kiosk would, beside the same write with no lock and no check,
# while 0, 1 and 3 real kiosks wait on their welcome screens in tmux. Goal:
# under 5 ms added on a local folder. Exits 1 when over the goal.
#   bash bench/shared_writes.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=$(readlink -f "${1:-build}")
rounds=${2:-50}
# The benchmark program is built only when asked for.
cmake -S "$(dirname "$0")/.." -B "$build" -DPARDESK_BENCH=ON >/dev/null
cmake --build "$build" --target pardesk parsetup bench_shared_writes -j2 >/dev/null
work=$(mktemp -d)
export TMUX_TMPDIR="$work"
trap 'tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

status=0
for kiosks in 1 2 4; do
  club="$work/club$kiosks"
  "$build/parsetup" --demo "$club" >/dev/null
  for i in $(seq 2 "$kiosks"); do
    tmux -f /dev/null new-session -d -s "k$kiosks-$i" -x 100 -y 30 -c "$club" "exec $build/pardesk -C $club"
  done
  sleep 1
  echo "--- $kiosks kiosk(s) on the folder ($((kiosks - 1)) running beside the benchmark)"
  "$build/bench_shared_writes" "$club" "$rounds" || status=1
  tmux kill-server 2>/dev/null || true
done
exit $status
