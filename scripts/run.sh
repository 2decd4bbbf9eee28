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

bash scripts/setup.sh
build=${RAVN5_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target ravn5 ravn5-dealer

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
