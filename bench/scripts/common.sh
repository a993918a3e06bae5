# Shared by the measuring scripts: the game executable (TWIRLO, default build/release/bin/twirlo) and a
# throw-away data folder, so a measurement never reads or changes the player's progress. Sourced with
# "window" and the script's own arguments, a script that finds no display runs again with them under
# xvfb-run (a virtual X server of its own).
if [ "${1:-}" = "window" ] && [ -z "${DISPLAY:-}" ]; then
  shift
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
twirlo="${TWIRLO:-$root/build/release/bin/twirlo}"
if [ ! -x "$twirlo" ]; then
  echo "$(basename "$0"): no game executable at $twirlo; build it (scripts/build release) or set TWIRLO" >&2
  exit 2
fi
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
