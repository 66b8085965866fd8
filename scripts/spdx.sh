#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line at the top of every tracked source, header, script and build
# file that lacks it, in the file's own comment syntax (after a "#!" or "#compdef" first line).
#
#   scripts/spdx.sh [PATH…]           add the line where it is missing (default: the whole tree)
#   scripts/spdx.sh --check [PATH…]   change nothing; list the files without it and fail
#
# Files it covers: C and C++ sources and headers, shell and other scripts (by extension or by
# a "#!" first line) and CMake files (CMakeLists.txt, *.cmake). Data,
# pictures, JSON, XML and text documents have no line of their own (packaging/copyright
# covers them).
set -euo pipefail
cd "$(dirname "$0")/.."

# The whole script is read before it runs: it may stamp itself.
main() {
licence="GPL-3.0-or-later"
tag="SPDX-License-Identifier:"
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi

# The comment that starts a line in FILE, or nothing when the file is not one we stamp.
comment_of() {
  local file=$1
  case "$file" in
    *.cpp | *.cc | *.cxx | *.c | *.h | *.hpp | *.hxx) echo "//" ;;
    *.sh | *.bash | *.zsh | *.fish | *.py | *.cmake | */CMakeLists.txt | CMakeLists.txt) echo "#" ;;
    *)
      # A script without an extension: its "#!" line says so.
      if head -c 2 "$file" 2>/dev/null | grep -q '^#!'; then echo "#"; fi
      ;;
  esac
}

# True when the first lines of FILE already carry an SPDX line.
has_line() { head -n 5 "$1" | grep -q "$tag"; }

missing=()
stamped=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  comment=$(comment_of "$file")
  [ -n "$comment" ] || continue
  has_line "$file" && continue
  if [ "$check" = 1 ]; then
    missing+=("$file")
    continue
  fi
  line="$comment $tag $licence"
  first=$(head -n 1 "$file")
  tmp=$(mktemp)
  case "$first" in
    '#!'* | '#compdef'*) { printf '%s\n%s\n' "$first" "$line"; tail -n +2 "$file"; } >"$tmp" ;;
    *) { printf '%s\n' "$line"; cat "$file"; } >"$tmp" ;;
  esac
  # Keep the file's mode (scripts stay executable).
  cat "$tmp" >"$file"
  rm -f "$tmp"
  stamped=$((stamped + 1))
done < <(git ls-files -z -- "$@")

if [ "$check" = 1 ]; then
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "spdx: ${#missing[@]} files lack an \"$tag $licence\" line:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
  fi
  echo "spdx: every file carries its licence line"
  exit 0
fi
echo "spdx: added the line to $stamped files"
}
main "$@"; exit
