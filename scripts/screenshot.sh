#!/usr/bin/env bash
# Refreshes docs/window.png: the window under Xvfb against pocket-sim on 127.0.0.1.
# Extra arguments go to pocket-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default --target qal-pocket pocket-sim >/dev/null
log=$(mktemp)
build/default/tools/pocket-sim/pocket-sim --listen 127.0.0.1 --port 0 --image factory "$@" >"$log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do grep -q 'listening on' "$log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" build/default/src/qal-pocket --device "127.0.0.1:$port" --screenshot docs/window.png
echo "docs/window.png"
