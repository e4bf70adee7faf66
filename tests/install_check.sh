#!/usr/bin/env bash
# What a sysop meets after installing: `cmake --install` of a build into a
# temporary prefix, each installed program's --help, --version and a refused
# argument, each manual page read with man (no warning allowed), and the
# Debian package made from the same install rules: its fields, its
# contents, and an install and a purge with dpkg into a temporary root.
#
#   tests/install_check.sh BUILD_DIR
#
# Everything happens in a temporary folder: the package goes into a dpkg
# root of its own (dpkg --root), never into the system's dpkg database, so
# the check is safe on any machine, as root or not.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kaliven-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

built_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
programs=(kaliven prundex)
[ -x "$build/bin/morvdata" ] && programs+=(morvdata)

# --- cmake --install into a temporary prefix ---------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
expected=(share/man/man1/kaliven.1 share/man/man1/morvdata.1 share/man/man1/prundex.1 share/man/man5/kaliven.5
  share/kaliven/KALIVEN.HLP share/kaliven/examples/KALIVEN.CFG share/kaliven/examples/kaliven.cron
  share/kaliven/examples/kaliven@.service share/kaliven/examples/kaliven@.timer
  share/kaliven/examples/screens/LOGON1.ANS share/doc/kaliven/README.md)
for program in "${programs[@]}"; do expected+=("bin/$program"); done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"
done
# The examples name the programs where the build installs them.
grep -q "ExecStart=$built_prefix/bin/kaliven\$" "$prefix/share/kaliven/examples/kaliven@.service" ||
  fail "kaliven@.service does not start $built_prefix/bin/kaliven"

# --- the installed programs, in a folder with a site's files ----------------
site=$work/site
mkdir -p "$site"
printf 'LOG ON\r\n' >"$site/KALIVEN.CFG"
for program in "${programs[@]}"; do
  binary=$prefix/bin/$program
  out=$(cd "$site" && "$binary" --help 2>"$work/err") || fail "$program --help ended with $?"
  [[ $out == "Usage: $program "* ]] || fail "$program --help printed: $out"
  [ -s "$work/err" ] && fail "$program --help wrote to standard error: $(cat "$work/err")"
  out=$(cd "$site" && "$binary" --version) || fail "$program --version ended with $?"
  [ "$out" = "$program (KALIVEN) $version" ] || fail "$program --version printed: $out"
  status=0
  (cd "$site" && "$binary" --no-such-option >/dev/null 2>"$work/err") || status=$?
  [ "$status" = 2 ] || fail "$program --no-such-option ended with $status, not 2"
  grep -q "^Usage: $program " "$work/err" || fail "$program --no-such-option gave no usage line"
done
[ "$(ls "$site")" = "KALIVEN.CFG" ] || fail "the programs left files in the site: $(ls "$site")"

# --- the manual pages ---------------------------------------------------------
for page in "$prefix"/share/man/man1/*.1 "$prefix"/share/man/man5/*.5; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page ended with $?"
  [ -z "$warnings" ] || fail "man warns about $(basename "$page"): $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || fail "$(basename "$page") has no $section section"
  done
  grep -q "$version" <<<"$text" || fail "$(basename "$page") does not carry the version $version"
done

# --- the Debian package --------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack ended with an error"; }
deb=$(find "$work/package" -maxdepth 1 -name 'kaliven_*.deb' | head -n 1)
if [ -z "$deb" ]; then
  fail "cpack made no kaliven_*.deb"
else
  [ "$(basename "$deb")" = "kaliven_${version}-1_$(dpkg --print-architecture).deb" ] ||
    fail "package file name $(basename "$deb")"
  for field in Package Version Maintainer Depends Section Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field field"
  done
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package does not depend on libc6"
  dpkg-deb -c "$deb" >"$work/contents"
  for file in "${expected[@]}"; do
    grep -q " \./${built_prefix#/}/$file\$" "$work/contents" || fail "the package lacks $built_prefix/$file"
  done

  # Install and purge in a dpkg root of its own. The system's packages
  # (libc6 and the rest of Depends) are not in that root's database, hence
  # --force-depends; the package has no maintainer scripts.
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status"
  dpkg_options=(--root="$root" --log=/dev/null --force-depends)
  [ "$(id -u)" = 0 ] || dpkg_options+=(--force-not-root)
  dpkg "${dpkg_options[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
  dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' kaliven 2>/dev/null | grep -q 'install ok installed' ||
    fail "dpkg does not list kaliven as installed"
  out=$("$root$built_prefix/bin/kaliven" --version) || fail "the packaged kaliven --version ended with $?"
  [ "$out" = "kaliven (KALIVEN) $version" ] || fail "the packaged kaliven --version printed: $out"
  dpkg "${dpkg_options[@]}" --purge kaliven >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
  left=$(find "$root" -path "$root/var" -prune -o -type f -print)
  [ -z "$left" ] || fail "files left after the purge: $left"
  status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' kaliven 2>/dev/null || true)
  case "$status" in
    "" | *not-installed) ;;
    *) fail "dpkg still lists kaliven after the purge: $status" ;;
  esac
fi

if [ "$failures" -gt 0 ]; then
  echo "install check: $failures failure(s)" >&2
  exit 1
fi
echo "install check: programs, manual pages and package as expected (prefix $built_prefix)"
