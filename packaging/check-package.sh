#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as a packager would (a plain Release build, no preset, no tests or
# benchmarks) and checks it: installs it into a throwaway root with `dpkg -x`, runs the
# installed qal-pocket against the installed pocket-sim on loopback, and runs the validators
# (desktop-file-validate, appstreamcli, groff/man, lintian). Also checks that
# `cmake --install --prefix DIR` gives a tree that runs.
set -euo pipefail
cd "$(dirname "$0")/.."
export QAL_POCKET_DEVICE="${QAL_POCKET_DEVICE:-127.0.0.1:55555}"  # a guard: loopback only
build="${QAL_PACKAGE_BUILD_DIR:-build/package}"

echo "== package: plain Release build in $build"
# With Debian's flags from dpkg-buildflags: fortified functions, stack protector, RELRO, BIND_NOW.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQAL_BUILD_TESTS=OFF -DQAL_DPKG_BUILDFLAGS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
release=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$build/qal-pocket_${version}_${arch}.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || { echo "package: $deb was not made" >&2; exit 1; }
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Section Depends

work=$(mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "package: $*" >&2; exit 1; }

echo "== package: version"
# On the release tag the plain release, on any other commit the release, the commit's date and
# hash, which dpkg orders above the release (so it upgrades an installed release); without git
# the plain release.
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  [ "$version" = "$release" ] || fail "the build without git is $version, not $release"
elif git describe --tags --exact-match --match "v$release" HEAD >/dev/null 2>&1; then
  [ "$version" = "$release" ] || fail "the tagged build is $version, not $release"
else
  [[ $version =~ ^${release//./\\.}\+git[0-9]{8}\.[0-9a-f]{7,}$ ]] || fail "the untagged build is $version"
  dpkg --compare-versions "$version" gt "$release" || fail "dpkg does not order $version above $release"
fi
if git rev-parse --git-dir >/dev/null 2>&1; then
  git archive HEAD | tar -x -C "$work" --one-top-level=export
  [ "$(cmake -DSOURCE_DIR="$work/export" -DBASE="$release" -P cmake/version.cmake)" = "$release" ] ||
    fail "a tree without git is not version $release"
  git clone -q --no-local . "$work/tagged" && git -C "$work/tagged" tag "v$release"
  [ "$(cmake -DSOURCE_DIR="$work/tagged" -DBASE="$release" -P cmake/version.cmake)" = "$release" ] ||
    fail "the tag v$release does not give version $release"
fi
echo "version: $version (release $release)"

echo "== package: installed into a throwaway root"
root="$work/root"
dpkg -x "$deb" "$root"
bin="$root/usr/bin"
"$bin/qal-pocket" --version | tee "$work/version"
grep -qxF "qal-pocket $version" "$work/version" || fail "--version does not say $version"

"$bin/pocket-sim" --listen 127.0.0.1 --port 0 >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q 'listening on' "$work/sim.log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.log")
[ -n "$port" ] || { cat "$work/sim.log"; fail "the installed pocket-sim did not start"; }
"$bin/qal-pocket" --device "127.0.0.1:$port" info | tee "$work/info"
grep -qx "Pocket Software active" "$work/info" || fail "info did not name the running image"
kill "$sim"; wait "$sim" 2>/dev/null || true; sim=""

app_id=io.github.qalpocket.QalPocket
for f in usr/share/applications/$app_id.desktop \
         usr/share/metainfo/$app_id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$app_id.svg \
         usr/share/icons/hicolor/16x16/apps/$app_id.png \
         usr/share/icons/hicolor/256x256/apps/$app_id.png \
         usr/share/man/man1/qal-pocket.1.gz usr/share/man/man1/pocket-sim.1.gz \
         usr/share/bash-completion/completions/qal-pocket \
         usr/share/zsh/vendor-completions/_qal-pocket \
         usr/share/fish/vendor_completions.d/qal-pocket.fish \
         usr/share/doc/qal-pocket/copyright usr/share/doc/qal-pocket/changelog.gz; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done

echo "== package: licence"
# GPL-3.0-or-later: the text in the sources, Debian's machine-readable copyright in the package
# (the text itself is the system's), the licences in the metainfo.
cmp -s LICENSE /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL-3.0 text"
copyright="$root/usr/share/doc/qal-pocket/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "the copyright file does not name GPL-3.0-or-later"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo lacks its project licence"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "the metainfo lacks its metadata licence"
scripts/spdx.sh --check packaging scripts .ci CMakeLists.txt cmake
echo "licence: LICENSE, copyright (DEP-5), metainfo"

echo "== package: validators"
desktop-file-validate "$root"/usr/share/applications/*.desktop
echo "desktop-file-validate: clean"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml
grep -q "release version=\"$version\"" "$metainfo" || fail "the metainfo lacks release $version"
grep -q "release version=\"$release\"" "$metainfo" || fail "the metainfo lacks release $release"
# Its screenshots are the README's pictures, by the address under which the project's home serves docs/.
mapfile -t shots < <(sed -n 's|.*<image>https://[^<]*/\(docs/[^<]*\)</image>.*|\1|p' "$metainfo")
[ "${#shots[@]}" -ge 1 ] || fail "the metainfo has no screenshot"
for shot in "${shots[@]}"; do
  [ -f "$shot" ] || fail "the metainfo's screenshot $shot does not exist"
  grep -qF "($shot)" README.md || fail "the metainfo's screenshot $shot is not one of the README's"
done
echo "metainfo: releases $version and $release, ${#shots[@]} screenshots from docs/"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  problems=$( { zcat "$page" | groff -ww -z -man -Tutf8; } 2>&1;
              { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" >/dev/null; } 2>&1 )
  [ -z "$problems" ] || { echo "$problems"; fail "$(basename "$page") renders with warnings"; }
  echo "man $(basename "$page"): no warnings"
done

echo "== package: completion and synopsis written from the command table"
bash_completion="$root/usr/share/bash-completion/completions/qal-pocket"
zsh_completion="$root/usr/share/zsh/vendor-completions/_qal-pocket"
fish_completion="$root/usr/share/fish/vendor_completions.d/qal-pocket.fish"
bash -n "$bash_completion"
zsh -n "$zsh_completion"
fish -n "$fish_completion"
zcat "$root/usr/share/man/man1/qal-pocket.1.gz" | LC_ALL=C.UTF-8 MANWIDTH=200 man -l - 2>/dev/null |
  sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' >"$work/man.txt"
# Every command of the help, and every option each command's help lists, in every script.
mapfile -t commands < <("$bin/qal-pocket" --help |
  sed -n '/^Commands/,/^Options:/s/^  \([a-z]\+\( [a-z]\+\)\?\)\( .*\)\?$/\1/p')
[ "${#commands[@]}" -ge 12 ] || fail "qal-pocket --help lists ${#commands[@]} commands"
for command in "" "${commands[@]}"; do
  # shellcheck disable=SC2086  # the command's words are separate arguments
  mapfile -t options < <("$bin/qal-pocket" $command --help | sed -n 's/^  \(-[a-z-]*\)\(, \(-[a-z-]*\)\)\?.*/\1\n\3/p' | sed '/^$/d')
  [ "${#options[@]}" -ge 5 ] || fail "qal-pocket $command --help lists ${#options[@]} options"
  for script in "$bash_completion" "$zsh_completion" "$fish_completion"; do
    for word in $command; do
      grep -qw -- "$word" "$script" || fail "$(basename "$script") lacks the command word $word"
    done
    for option in "${options[@]}"; do
      case $script in
        *.fish) [[ $option == --* ]] && pattern=" -l ${option#--}\b" || pattern=" -s ${option#-}\b" ;;
        *) pattern="(^|[ ('\"|])${option}([ :'\"|)]|$)" ;;
      esac
      grep -Eq -- "$pattern" "$script" || fail "$(basename "$script") does not offer $option${command:+ for $command}"
    done
  done
  # The commands on files alone take no device: their synopsis names none.
  [ -z "$command" ] || grep -qF -e "qal-pocket [--device HOST[:PORT]] $command" -e "qal-pocket $command " "$work/man.txt" ||
    fail "the man page's synopsis lacks $command"
done
echo "completion: ${#commands[@]} commands and their options in bash, zsh and fish; the man page's synopsis"
if grep -q -- '--screenshot' "$bash_completion" "$zsh_completion" "$fish_completion"; then
  fail "a completion offers the window's --screenshot"
fi
# bash, as a user's shell runs it: memory files in any case, and the jobs of a group.
mkdir -p "$work/files/sub" && touch "$work/files/"{a.mem,b.Mem,c.MEM,notes.txt}
complete_bash() {
  (cd "$work/files" && bash -c 'source /usr/share/bash-completion/bash_completion; source "$0"
    COMP_WORDS=(qal-pocket "$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    _qal_pocket qal-pocket "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' "$bash_completion" "$@")
}
[ "$(complete_bash memory write '')" = "a.mem b.Mem c.MEM sub " ] || fail "bash: memory write offers $(complete_bash memory write '')"
[ "$(complete_bash memory '')" = "clear diff import read show write " ] || fail "bash: memory offers $(complete_bash memory '')"
echo "bash: memory files in any case, a group's jobs"
lintian -I --tag-display-limit 0 "$deb" | tee "$work/lintian"
echo "lintian: $(grep -c '^W:' "$work/lintian" || true) warnings, no errors"
if grep -q 'hardening-' "$work/lintian"; then fail "lintian reports missing hardening"; fi

echo "== package: hardening of the binaries"
# lintian finds calls that could be fortified and are not; here each program's headers say PIE,
# RELRO and BIND_NOW, and its symbols the stack protector (and, for qal-pocket, which calls
# fortifiable functions, their fortified forms). The output is taken whole before it is searched.
for program in qal-pocket pocket-sim; do
  file="$bin/$program"
  headers=$(readelf -hlW "$file")
  dynamic=$(readelf -dW "$file")
  symbols=$(readelf -sW --dyn-syms "$file")
  grep -q GNU_RELRO <<<"$headers" || fail "$program: no RELRO"
  grep -q 'Type: *DYN' <<<"$headers" || fail "$program: not a position-independent executable"
  grep -Eq 'BIND_NOW|FLAGS.*[[:space:]]NOW' <<<"$dynamic" || fail "$program: no BIND_NOW"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program: no stack protector"
  if [ "$program" = qal-pocket ]; then
    grep -q '__[a-z_]*_chk@' <<<"$symbols" || fail "$program: no fortified functions"
  fi
  echo "$program: PIE, RELRO, BIND_NOW, stack protector"
done

echo "== package: cmake --install into a prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/qal-pocket" --version >/dev/null || fail "the installed tree does not run"
"$work/prefix/bin/pocket-sim" --help >/dev/null || fail "the installed pocket-sim does not run"
echo "package: all checks passed"
