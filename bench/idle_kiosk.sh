#!/usr/bin/env bash
# Idle cost of the kiosk: PARDESK waits on its welcome screen in a
# pseudo-terminal (tmux) for a while; reports its CPU time and the bytes it
# sent to the terminal per second. Goals: under 0.3 s of CPU in 30 s, under
# 100 bytes per idle second.
#   bash bench/idle_kiosk.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(readlink -f "${1:-build}")
seconds=${2:-30}
work=$(mktemp -d)
export TMUX_TMPDIR="$work"
trap 'tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/parsetup" --demo "$work/club" >/dev/null
tmux -f /dev/null new-session -d -s bench -x 100 -y 30 -c "$work/club" "sleep 600"
tmux respawn-pane -k -t bench -c "$work/club" "exec $build/pardesk"
sleep 2
pid=$(tmux display-message -p -t bench '#{pane_pid}')
grep -q pardesk "/proc/$pid/cmdline" || { echo "pardesk is not running" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
tmux pipe-pane -o -t bench "cat > $work/output"
sleep "$seconds"
tmux pipe-pane -t bench
after=$(ticks)
bytes=$(stat -c %s "$work/output")

cpu=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN{printf "%.3f", t / hz}')
rate=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN{printf "%.1f", b / s}')
echo "idle kiosk, $seconds s: CPU $cpu s (goal < $(awk -v s="$seconds" 'BEGIN{printf "%.2f", 0.3 * s / 30}') s), $bytes bytes sent, $rate bytes/s (goal < 100)"
