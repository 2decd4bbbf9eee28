#!/usr/bin/env bash
# Builds RAVN5, starts the demo dealer on loopback and the client against it,
# and stops the dealer when the client exits.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run.sh: no display. Start one first, for example:" >&2
  echo "  Xvfb :99 -screen 0 1920x1080x24 & export DISPLAY=:99" >&2
  echo "or run headless with QT_QPA_PLATFORM=offscreen." >&2
  exit 1
fi

# --dealer HOST:TRADE,MESSAGE,QUOTE,WEB points the client at another dealer
# (for example --dealer 10.0.0.5:18001,18002,18003,18080) instead of starting
# the demo dealer: the one place where its address and ports are set. The
# server lists of the program folder (config/zqsvrDemo.ini, zqsvrReal.ini,
# demo/ and real/ zqsvr.ini and Morrin.ini, zqclt.ini) are written afresh from
# the shipped ones with that address and those ports.
remote=""
if [ "${1:-}" = "--dealer" ]; then
  remote=${2:-}
  shift 2 || { echo "run.sh: --dealer needs HOST:TRADE,MESSAGE,QUOTE,WEB" >&2; exit 1; }
  if ! [[ "$remote" =~ ^([A-Za-z0-9.-]+):([0-9]+),([0-9]+),([0-9]+),([0-9]+)$ ]]; then
    echo "run.sh: --dealer needs HOST:TRADE,MESSAGE,QUOTE,WEB (for example 10.0.0.5:18001,18002,18003,18080)" >&2
    exit 1
  fi
  host=${BASH_REMATCH[1]} ptrade=${BASH_REMATCH[2]} pmsg=${BASH_REMATCH[3]} pquote=${BASH_REMATCH[4]} pweb=${BASH_REMATCH[5]}
fi

bash scripts/setup.sh
build=${RAVN5_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target ravn5 ravn5-dealer

if [ -n "$remote" ]; then
  for f in zqsvrDemo.ini zqsvrReal.ini zqclt.ini demo/zqsvr.ini real/zqsvr.ini demo/Morrin.ini real/Morrin.ini; do
    sed -e "s#127\.0\.0\.1:18080#$host:$pweb#g" -e "s#=127\.0\.0\.1\r\?\$#=$host#" \
        -e "s#=18001\r\?\$#=$ptrade#" -e "s#=18002\r\?\$#=$pmsg#" -e "s#=18003\r\?\$#=$pquote#" \
        "runtime/config/$f" >"$build/bin/config/$f"
  done
  echo "run.sh: the client uses the dealer at $host (trade $ptrade, messages $pmsg, quotes $pquote, web $pweb)"
  exec "$build/bin/ravn5" "$@"
fi

# The dealer keeps its TLS certificate in its state folder (made at the first
# start); the client trusts the copy in its program folder that the server
# lists name (config/dealer-cert.pem).
state="$build/dealer/state"
ready=$(mktemp)
"$build/dealer/ravn5-dealer" --state-dir "$state" >"$ready" &
dealer=$!
trap 'kill -TERM "$dealer" 2>/dev/null || true; wait "$dealer" 2>/dev/null || true; rm -f "$ready"' EXIT

for _ in $(seq 1 100); do
  grep -q '^RAVN5-DEALER READY' "$ready" && break
  kill -0 "$dealer" 2>/dev/null || { echo "run.sh: the demo dealer did not start" >&2; exit 1; }
  sleep 0.1
done
grep '^RAVN5-DEALER READY' "$ready" || { echo "run.sh: the demo dealer did not report its ports" >&2; exit 1; }
install -m 0644 "$state/dealer-cert.pem" "$build/bin/config/dealer-cert.pem"

"$build/bin/ravn5" "$@"
