#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and runs every test: the normal build, the Debian package built and checked
# as a packager would make it, the same tests under the address and undefined-behaviour
# sanitizers, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
# Nothing here may reach the device's real address.
export QAL_POCKET_DEVICE="${QAL_POCKET_DEVICE:-127.0.0.1:55555}"
fuzz_seconds="${QAL_FUZZ_SECONDS:-20}"

scripts/setup.sh

echo "== format"
scripts/format.sh --check

echo "== licence lines"
scripts/spdx.sh --check

echo "== build and test (default)"
scripts/build.sh default
ctest --preset default

echo "== package (plain Release build, .deb, installed and validated)"
packaging/check-package.sh

echo "== build and test (address and undefined-behaviour sanitizers)"
scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --preset asan

echo "== fuzz (${fuzz_seconds} s per target)"
scripts/build.sh fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Each target starts from a copy of its checked-in seed corpus (fuzz/corpus/<target>) and of the
# inputs it once failed on (fuzz/regressions/<target>), so the run adds nothing to the source
# tree; a finding is written to the working folder and fails here. Keep a finding as a named
# file in fuzz/regressions/<target>/ (the default suite replays them); .gitignore keeps the loose
# crash-* files out.
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$corpus/$name"
  if [ -d "fuzz/corpus/$name" ]; then cp fuzz/corpus/"$name"/* "$corpus/$name/"; fi
  if [ -d "fuzz/regressions/$name" ]; then cp fuzz/regressions/"$name"/* "$corpus/$name/"; fi
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus/$name" 2>&1 | tail -n 2
done
echo "all tests passed"
