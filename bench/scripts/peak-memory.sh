#!/usr/bin/env bash
# Peak resident memory of the game: in a window for ten seconds of play, and headless for ten minutes of
# autoplay. Needs GNU time (/usr/bin/time, Debian package "time").
#   bench/scripts/peak-memory.sh
set -euo pipefail
source "$(dirname "$0")/common.sh" window "$@"
peak_kb() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }
window=$(peak_kb "$twirlo" --autoplay --frames 600 --data-dir "$data")
headless=$(peak_kb "$twirlo" --headless --autoplay --frames 36000 --data-dir "$data")
awk -v w="$window" -v h="$headless" 'BEGIN {
  printf "peak memory in a window: %.1f MB (goal: at most 100 MB)\n", w / 1024
  printf "peak memory headless: %.1f MB (goal: below 30 MB)\n", h / 1024
}'
