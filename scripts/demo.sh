#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds, starts the simulated device on 127.0.0.1 and runs the utility against it:
# the window when a display is there, otherwise the command line's `info`.
# Extra arguments go to pocket-sim (for example: --image factory).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default --target qal-pocket pocket-sim

bin=build/default
log=$(mktemp)
"$bin/tools/pocket-sim/pocket-sim" --listen 127.0.0.1 --port 0 "$@" >"$log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do
  grep -q 'listening on' "$log" && break
  sleep 0.1
done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
[ -n "$port" ] || { cat "$log"; echo "demo: pocket-sim did not start" >&2; exit 1; }
device="127.0.0.1:$port"
echo "demo: pocket-sim is serving on $device"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QAL_DEMO_CLI:-}" != 1 ]; then
  "$bin/src/qal-pocket" --device "$device"
else
  "$bin/src/qal-pocket" --device "$device" info
fi
