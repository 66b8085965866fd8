#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that translations/qal-pocket_de.ts is complete: lupdate reads the sources of the program
# and of pocket-sim into a copy of it, and no text may then be unfinished (new, changed or
# without a translation) or vanished (gone from the sources, still in the file).
#   scripts/check-translations.sh [LUPDATE [SOURCE_DIR]]
set -euo pipefail
lupdate=${1:-$(command -v lupdate6 || echo /usr/lib/qt6/bin/lupdate)}
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ts in "$root"/translations/*.ts; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  "$lupdate" -silent "$root/src" "$root/tools/pocket-sim" -ts "$copy" -locations none >/dev/null 2>&1 \
    || { echo "check-translations: lupdate failed on $ts" >&2; exit 1; }
  # Each message whose translation is unfinished, vanished, obsolete or empty, by its source.
  problems=$(awk '
    /<source>/ { source = $0; sub(/.*<source>/, "", source); sub(/<\/source>.*/, "", source) }
    /<translation/ {
      if ($0 ~ /type="(unfinished|vanished|obsolete)"/ || $0 ~ /<translation><\/translation>/) {
        kind = "empty"
        if (match($0, /type="[a-z]+"/)) kind = substr($0, RSTART + 6, RLENGTH - 7)
        print "  " kind ": " source
      }
    }' "$copy")
  if [ -n "$problems" ]; then
    echo "check-translations: $(basename "$ts") is not complete (run: cmake --build build/default --target update_translations, then translate in Qt Linguist):"
    echo "$problems"
    exit 1
  fi
  echo "check-translations: $(basename "$ts") complete"
done
