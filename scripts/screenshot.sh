#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures of every page of the window for the README (docs/*.png), under Xvfb against
# pocket-sim on 127.0.0.1: Update Pocket during a transfer, Display Copy after a scan,
# Recorder after List and a copy, the memory page after Read, and the Info dialog.
#   scripts/screenshot.sh [SCALE [FONT_PT]]
#     SCALE: QT_SCALE_FACTOR for the pictures (default 1); FONT_PT: the window's font size.
#     Other than the defaults the pictures go to docs/scale-SCALE or docs/font-FONT_PT, taken
#     on a 1366 x 768 screen.
#   SHOTS_LANGUAGE=de scripts/screenshot.sh [SCALE]: the window in German, into docs/de/.
# The window itself never connects anywhere but the pocket-sim started here.
set -euo pipefail
cd "$(dirname "$0")/.."
scale="${1:-1}"
font="${2:-}"
scripts/build.sh default --target window-shots pocket-sim >/dev/null
log=$(mktemp)
# Busy answers slow the transfer down enough to catch it halfway.
build/default/tools/pocket-sim/pocket-sim --listen 127.0.0.1 --port 0 --image pocket \
  --busy-every 1 --busy-delay-ms 2 --long-recording 1,format=4 >"$log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 50); do grep -q 'listening on' "$log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
[ -n "$port" ] || { echo "pocket-sim did not start" >&2; exit 1; }
out=docs
screen=1600x1000
fontargs=()
[ "$scale" = 1 ] || { out="docs/scale-$scale"; screen=1366x768; }
[ -z "$font" ] || { out="docs/font-$font"; screen=1366x768; fontargs=(--font-size "$font"); }
lang=()
if [ -n "${SHOTS_LANGUAGE:-}" ]; then
  out="docs/$SHOTS_LANGUAGE${out#docs}"
  lang=(LC_ALL= LC_MESSAGES= LANG=C.UTF-8 LANGUAGE="$SHOTS_LANGUAGE")
  [ "$SHOTS_LANGUAGE" = de ] && lang=(LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8 LANGUAGE=de)
fi
mkdir -p "$out"
shots=(env "${lang[@]}" QT_SCALE_FACTOR="$scale" QAL_POCKET_DEVICE="127.0.0.1:$port"
  xvfb-run -a -s "-screen 0 ${screen}x24"
  build/default/tools/window-shots/window-shots --device "127.0.0.1:$port" --out "$(realpath "$out")" "${fontargs[@]}")
# The Recorder page shows the folder tree around its folder (under /tmp): where the system
# allows it, the window runs with an empty /tmp of its own so that the picture shows nothing
# of this machine.
if unshare -rm true 2>/dev/null; then
  unshare -rm sh -c 'mount -t tmpfs tmpfs /tmp && exec "$@"' sh "${shots[@]}"
else
  "${shots[@]}"
fi
