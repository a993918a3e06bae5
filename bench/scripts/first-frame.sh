#!/usr/bin/env bash
# Time from starting the game in a window to its first presented frame. The game runs one frame
# (--frames 1) and exits, so the figure is the process's whole life: start to first frame plus the quit,
# an upper bound. The median of five runs is printed.
#   bench/scripts/first-frame.sh
set -euo pipefail
source "$(dirname "$0")/common.sh" window
times=()
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$twirlo" --frames 1 --data-dir "$data" >/dev/null 2>&1
  end=$(date +%s%N)
  times+=($(((end - start) / 1000000)))
done
ms=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "window: process start to first presented frame (and quit): ${ms} ms, median of 5 (goal: at most 200 ms)"
