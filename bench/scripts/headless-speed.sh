#!/usr/bin/env bash
# How many times faster than real time the game runs headless: the autoplayer plays ten minutes of game
# time (36,000 frames on the virtual clock, menus and rounds) and the wall time is taken.
#   bench/scripts/headless-speed.sh [frames]
set -euo pipefail
source "$(dirname "$0")/common.sh"
frames="${1:-36000}"
start=$(date +%s.%N)
# The game's log (its analytics echo among it) is kept aside and shown only when the run fails.
if ! "$twirlo" --headless --autoplay --frames "$frames" --data-dir "$data" >/dev/null 2>"$data/log"; then
  cat "$data/log" >&2
  echo "headless-speed.sh: the game failed; its log is above" >&2
  exit 1
fi
end=$(date +%s.%N)
awk -v f="$frames" -v s="$start" -v e="$end" 'BEGIN {
  game = f / 60; wall = e - s
  printf "headless autoplay: %.0f s of game time in %.2f s: %.0fx real time (goal: at least 1000x)\n", game, wall, game / wall
}'
