#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the accessibility tests (window_a11y.py): the real window on an X server of its own
# (Xvfb), on a private session bus (dbus-run-session) with its own AT-SPI bus, driven through
# the accessibility tree against pocket-sim on 127.0.0.1.
#   tests/a11y/run.sh QAL_POCKET POCKET_SIM [unittest arguments…]
# Exits 77 (skipped) only when the session bus or the AT-SPI bus cannot start on this machine,
# and never under CI (CI set): there such a machine fails the run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 QAL_POCKET POCKET_SIM [unittest arguments…]" >&2; exit 2; }
qal_pocket="$1"
pocket_sim="$2"
shift 2
# Debian's Python, which has Debian's pyatspi (another python3 first on PATH may not).
python="${QAL_A11Y_PYTHON:-/usr/bin/python3}"

missing=()
for tool in Xvfb dbus-run-session dbus-send "$python"; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=(at-spi-bus-launcher)
if [ ${#missing[@]} -eq 0 ] && ! "$python" -c 'import pyatspi' 2>/dev/null; then missing+=(pyatspi); fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "a11y: missing ${missing[*]} (scripts/setup.sh installs them)" >&2
  exit 1
fi

cannot_start() {
  echo "a11y: $1" >&2
  if [ -n "${CI:-}" ]; then exit 1; fi
  echo "a11y: skipped: no AT-SPI bus on this machine" >&2
  exit 77
}

run=$(mktemp -d)
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  [ -z "$xvfb" ] || wait "$xvfb" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Settings, caches and the buses' sockets stay in this run's folder.
mkdir -m 700 "$run/runtime"
export HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" XDG_CACHE_HOME="$run/home/.cache"
export XDG_DATA_HOME="$run/home/.local/share" XDG_RUNTIME_DIR="$run/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
# Nothing here may reach the device's real address.
export QAL_POCKET_DEVICE=127.0.0.1:1
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

# An X server of our own. Its number is drawn from a high range rather than the first free
# one: a server in another mount namespace (a private /tmp) has no lock file here, but its
# abstract socket still takes its number. Xvfb writes the number to displayfd when it is ready;
# -noreset: the AT-SPI bus launcher comes and goes first, and a reset then would turn away the
# window.
display=""
for _ in 1 2 3 4 5; do
  try=$((200 + RANDOM % 800))
  [ -e "/tmp/.X$try-lock" ] && continue
  exec {displayfd}<> <(:)
  Xvfb ":$try" -displayfd "$displayfd" -screen 0 1600x1000x24 -nolisten tcp -noreset >"$run/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    read -r -t 0.1 -u "$displayfd" display && break
    kill -0 "$xvfb" 2>/dev/null || break
  done
  exec {displayfd}<&-
  [ -z "$display" ] || break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$display" ] || { cat "$run/xvfb.log" >&2; echo "a11y: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# Inside the private session bus: the AT-SPI bus starts on the first question for its address.
cat >"$run/session.sh" <<'EOF'
touch "$QAL_A11Y_RUN/session-started"
if ! dbus-send --session --print-reply --reply-timeout=5000 --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress >"$QAL_A11Y_RUN/a11y-bus" 2>&1; then
  exit 77
fi
exec "$@"
EOF
status=0
PYTHONWARNINGS=ignore::DeprecationWarning QAL_A11Y_RUN="$run" dbus-run-session -- bash "$run/session.sh" \
  "$python" "$here/window_a11y.py" --qal-pocket "$qal_pocket" --pocket-sim "$pocket_sim" "$@" || status=$?
if [ ! -e "$run/session-started" ]; then cannot_start "the private session bus did not start"; fi
if [ "$status" -eq 77 ]; then cannot_start "the AT-SPI bus did not start: $(cat "$run/a11y-bus")"; fi
exit "$status"
