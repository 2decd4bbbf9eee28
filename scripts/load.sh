#!/usr/bin/env bash
# Keeps every core busy for a while, to run the tests on a loaded machine:
#   scripts/load.sh [seconds] [processes-per-core]      (defaults: 600 and 1)
#   scripts/load.sh 900 1 & scripts/test.sh; wait
# Each busy process is a shell spinning on arithmetic; all of them end by
# themselves when the time is up, and at once when this script is stopped
# (Ctrl-C or SIGTERM to its process).
set -euo pipefail

seconds=${1:-600}
per_core=${2:-1}
if ! [[ $seconds =~ ^[0-9]+$ && $per_core =~ ^[0-9]+$ ]] || (( seconds < 1 || per_core < 1 )); then
  echo "usage: scripts/load.sh [seconds] [processes-per-core]" >&2
  exit 2
fi
count=$(( $(nproc) * per_core ))

pids=()
stop() {
  # Only the spinners this script started.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap 'stop; exit 130' INT TERM

end=$(( SECONDS + seconds ))
for (( i = 0; i < count; i++ )); do
  # SECONDS is bash's own clock of the subshell's age; each spinner checks it
  # every few hundred thousand additions and leaves at the end.
  ( x=0; while (( SECONDS < end )); do for (( j = 0; j < 200000; j++ )); do x=$(( x + j )); done; done ) &
  pids+=("$!")
done
echo "load.sh: $count busy processes for ${seconds} s (pids ${pids[*]})"
wait "${pids[@]}" 2>/dev/null || true
echo "load.sh: done"
