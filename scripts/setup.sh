#!/usr/bin/env bash
# Installs (as root, from Debian's packages) or names what the build needs.
set -euo pipefail

# command-or-file  package
requirements=(
  "cmake:cmake"
  "ninja:ninja-build"
  "g++:g++"
  "pkg-config:pkg-config"
  "/usr/include/gtest/gtest.h:libgtest-dev"
  "/usr/include/gmock/gmock.h:libgmock-dev"
  "/usr/include/benchmark/benchmark.h:libbenchmark-dev"
  "/usr/include/sqlite3.h:libsqlite3-dev"
  "/usr/include/lmdb.h:liblmdb-dev"
  "/usr/include/ncursesw/curses.h:libncurses-dev"
  "/usr/include/nlohmann/json.hpp:nlohmann-json3-dev"
  "man:man-db"
  "groff:groff-base"
  "dpkg-deb:dpkg"
  "dpkg-shlibdeps:dpkg-dev"
  "/usr/share/terminfo/p/putty-sco:ncurses-term"
  "tmux:tmux"
)
if [ "${KALIVEN_NEED_FUZZ:-0}" = 1 ]; then
  requirements+=("clang++:clang" "/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev")
fi

missing=()
for requirement in "${requirements[@]}"; do
  what=${requirement%%:*}
  package=${requirement##*:}
  if [[ $what == /* ]]; then
    [ -e "$what" ] || missing+=("$package")
  else
    command -v "$what" >/dev/null 2>&1 || missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
