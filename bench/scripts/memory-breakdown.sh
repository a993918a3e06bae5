#!/usr/bin/env bash
# Where the game's resident memory is at its peak: runs the game with the given arguments, samples its
# resident size every 10 ms, keeps the mappings (/proc/PID/smaps) of the largest sample, and prints them
# summed by what they are: the heap, other anonymous memory, thread stacks, and each file (the executable
# and every shared library: its clean pages read from the file, its dirty pages written by relocation or
# the library's own data). A peak shorter than the sampling interval can be missed; the kernel's own
# high-water mark (VmHWM) is printed beside it.
#   bench/scripts/memory-breakdown.sh --headless --autoplay --frames 3600
#   bench/scripts/memory-breakdown.sh --autoplay --frames 600          (in a window)
set -euo pipefail
window=headless
case " $* " in *" --headless "*) ;; *) window=window ;; esac
source "$(dirname "$0")/common.sh" "$window" "$@"
snapshot="$data/smaps"
"$twirlo" --data-dir "$data/game" "$@" >/dev/null 2>&1 &
pid=$!
peak=0
hwm=0
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  seen=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  hwm=${seen:-$hwm} # an ended process's status has no VmHWM
  if [ -n "$rss" ] && [ "$rss" -gt "$peak" ] && cp "/proc/$pid/smaps" "$snapshot.new" 2>/dev/null; then
    peak=$rss
    mv "$snapshot.new" "$snapshot"
  fi
  sleep 0.01
done
wait "$pid" || true
[ -s "$snapshot" ] || { echo "memory-breakdown.sh: the game ended before a sample was taken" >&2; exit 1; }
echo "largest sample: $((peak / 1024)) MB resident (high-water mark seen: $((hwm / 1024)) MB)"
awk '
  /^[0-9a-f]+-[0-9a-f]+ / {
    name = (NF >= 6) ? $6 : "[anonymous]"
    if (name ~ /^\/(dev|memfd|SYSV)/) name = "[shared memory]"
    next
  }
  /^Rss:/ { rss[name] += $2; total += $2 }
  /^Anonymous:/ { anon[name] += $2; anonTotal += $2 }
  /^Private_Dirty:/ { dirty[name] += $2 }
  /^Shared_Clean:|^Private_Clean:/ { clean[name] += $2 }
  END {
    printf "%-52s %9s %9s %9s %9s\n", "mapping", "Rss KB", "anon KB", "dirty KB", "clean KB"
    for (n in rss) if (rss[n] > 0) {
      files += (n ~ /^\//) ? 1 : 0
      printf "%-52s %9d %9d %9d %9d\n", substr(n, length(n) > 52 ? length(n) - 51 : 1), rss[n], anon[n], dirty[n], clean[n] | "sort -k2 -n -r"
    }
    close("sort -k2 -n -r")
    printf "total %d KB resident, %d KB anonymous, %d KB from files (%d files with resident pages)\n",
      total, anonTotal, total - anonTotal, files
  }' "$snapshot"
