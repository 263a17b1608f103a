#!/usr/bin/env bash
# Runs parshow in a detached 80 x 25 tmux pane and reports the CPU time it
# used (user + system, from /proc/<pid>/stat) and the bytes it sent to the
# terminal per marquee step. Exits 1 when the CPU time is over the goal.
#
#   bash bench/parshow_cpu.sh [BUILD_DIR] [SECONDS]     (defaults: build 30)
set -euo pipefail

build=${1:-build}
seconds=${2:-30}
goal_cpu=1.5

parshow=$(realpath "$build/parshow")
[[ -x $parshow ]] || { echo "parshow_cpu: no parshow in $build" >&2; exit 2; }
command -v tmux > /dev/null || { echo "parshow_cpu: tmux is not installed" >&2; exit 2; }

work=$(mktemp -d)
socket="parshow-bench-$$"
cleanup() {
  tmux -L "$socket" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A stand-in PARDESK in the club folder, found before the real one, so the
# key press that ends the banner also ends the run.
printf '#!/bin/sh\nexit 0\n' > "$work/PARDESK"
chmod +x "$work/PARDESK"

tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work" \
  "PARSHOW_STATS='$work/stats' exec '$parshow'"
pid=$(tmux -L "$socket" display-message -p -t bench '#{pane_pid}')

sleep "$seconds"
[[ -r /proc/$pid/stat ]] || { echo "parshow_cpu: parshow ended early" >&2; exit 2; }
# Fields after the command name: state is 3, utime 14 and stime 15.
read -r -a fields <<< "$(sed 's/^.*) //' "/proc/$pid/stat")"
ticks=$((fields[11] + fields[12]))
hz=$(getconf CLK_TCK)

tmux -L "$socket" send-keys -t bench x
for _ in $(seq 50); do
  [[ -s $work/stats ]] && break
  sleep 0.1
done

cpu=$(awk -v t="$ticks" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }')
echo "parshow: ${cpu} s of CPU time in ${seconds} s (goal: under ${goal_cpu} s)"
if [[ -s $work/stats ]]; then
  awk '$1 == "bytes" { b = $2 } $1 == "steps" { s = $2 }
       END { printf "parshow: %d bytes in %d steps, %.1f bytes per step (start-up included)\n",
                    b, s, s ? b / s : 0 }' "$work/stats"
else
  echo "parshow: no statistics were written (the key press did not end the banner)" >&2
fi
awk -v c="$cpu" -v g="$goal_cpu" 'BEGIN { exit !(c < g) }'
