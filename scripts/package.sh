#!/usr/bin/env bash
# Builds the Debian package of the suite from the release build (the one
# scripts/test.sh --release makes: -O3, installed under /usr, so that the
# programs look for their data in /usr/share/kaliven where the package puts
# it) and prints its name:
#
#   scripts/package.sh        build-release/package/kaliven_<version>-1_<arch>.deb
#
# Install it with `apt install ./build-release/package/kaliven_*.deb` (or
# dpkg -i), remove it with `apt remove kaliven`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${KALIVEN_BUILD_DIR:-build-release}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja -DKALIVEN_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DKALIVEN_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$jobs" --target programs
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >"$build/package.log" 2>&1 ||
  { cat "$build/package.log" >&2; exit 1; }
find "$build/package" -maxdepth 1 -name 'kaliven_*.deb'
