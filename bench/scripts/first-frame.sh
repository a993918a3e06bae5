#!/usr/bin/env bash
# Time from starting the game in a window to the return of its first presented frame, and the quit after it.
# The clock starts in the shell that becomes the game, just before exec; the game stamps the moment its first
# present returned (--report-first-frame, the same system clock) and, after that one frame (--frames 1),
# quits. Start to first frame is the game's stamp minus the start; the quit is the process's end minus the
# stamp. The medians of RUNS runs (default 5) are printed.
#   bench/scripts/first-frame.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/common.sh" window "$@"
runs="${1:-5}"
# Milliseconds from one EPOCHREALTIME-style stamp (seconds.microseconds) to another.
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) * 1000 }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
first=()
quit=()
for _ in $(seq "$runs"); do
  output=$({ echo "start $EPOCHREALTIME"; exec "$twirlo" --frames 1 --report-first-frame --data-dir "$data" 2>/dev/null; })
  end=$EPOCHREALTIME
  start=$(awk '$1 == "start" { print $2 }' <<<"$output")
  presented=$(awk '/^twirlo: first frame presented at / { print $NF }' <<<"$output")
  if [ -z "$presented" ]; then
    echo "first-frame.sh: the game reported no presented frame:" >&2
    echo "$output" >&2
    exit 1
  fi
  first+=("$(ms_between "$start" "$presented")")
  quit+=("$(ms_between "$presented" "$end")")
done
echo "window: process start to first presented frame: $(median "${first[@]}") ms, median of $runs" \
  "(goal: at most 200 ms); then the quit: $(median "${quit[@]}") ms"
