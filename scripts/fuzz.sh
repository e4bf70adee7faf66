#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time.
#   scripts/fuzz.sh            every target for FUZZ_SECONDS (default 10) seconds
#   FUZZ_SECONDS=600 scripts/fuzz.sh   a longer run
#   scripts/fuzz.sh fileblock_fuzz     only the targets named
# Each target foo_fuzz.cpp has its seed corpus in <folder>/fuzz_corpus/foo_fuzz/.
# The targets run side by side, one process each. New inputs found during the
# run go to build-fuzz/corpus/, never into the repository; a crash, a leak or
# an input that runs longer than 10 seconds (an endless loop) leaves its input
# in build-fuzz/crashes/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
KALIVEN_NEED_FUZZ=1 scripts/setup.sh
seconds=${FUZZ_SECONDS:-10}
# Undefined behaviour ends the run like a crash does.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKALIVEN_FUZZ=ON -DKALIVEN_BENCH=OFF -DKALIVEN_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mkdir -p build-fuzz/corpus build-fuzz/crashes
targets=()
if [ $# -gt 0 ]; then
  targets=("$@")
else
  while IFS= read -r source; do
    targets+=("$(basename "$source" .cpp)")
  done < <(find . -path ./build\* -prune -o -name '*_fuzz.cpp' -print | sort)
fi
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"

pids=()
for name in "${targets[@]}"; do
  target=build-fuzz/fuzz/$name
  seeds=$(find . -path ./build\* -prune -o -type d -path "*/fuzz_corpus/$name" -print | head -n 1)
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/"$name"- "$work" ${seeds:+"$seeds"} >build-fuzz/"$name".log 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  status_of_target=0
  wait "${pids[$i]}" || status_of_target=$?
  # A target that stopped at a finding left its work folder under /tmp.
  rm -rf /tmp/kaliven-fuzz-*-"${pids[$i]}"
  if [ "$status_of_target" != 0 ]; then
    echo "fuzz: $name FAILED (see build-fuzz/$name.log)"
    tail -n 40 build-fuzz/"$name".log
    status=1
  else
    grep -E '^stat::number_of_executed_units' build-fuzz/"$name".log | sed "s/^/fuzz: $name /" || true
  fi
done
exit $status
