#!/usr/bin/env bash
# Builds the suite and runs every test.
#   scripts/test.sh              default build in build/
#   scripts/test.sh --sanitize   address and undefined-behaviour sanitizers in build-sanitize/
#   scripts/test.sh --release    a user's release build (-DCMAKE_BUILD_TYPE=Release,
#                                -O3, installed under /usr as the package is) in
#                                build-release/, built without warnings; no tests run
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build
flags=(-DKALIVEN_WERROR=ON)
run_tests=1
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags+=(-DKALIVEN_SANITIZE=ON -DKALIVEN_BENCH=OFF)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
elif [ "${1:-}" = "--release" ]; then
  build=build-release
  flags+=(-DCMAKE_BUILD_TYPE=Release -DKALIVEN_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr)
  run_tests=0
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
if [ "$run_tests" = 1 ]; then
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
