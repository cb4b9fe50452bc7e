#!/bin/sh
# Builds the runtime without sanitizers and runs the benchmarks in bench/.
# Prints the measured ratios; fails when one is above its limit.
#   scripts/bench.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWC_TESTS=OFF -DWC_SANITIZE=OFF >/dev/null
cmake --build "$build" --target wcruntime -j"$(nproc)" >/dev/null
${CXX:-g++} -std=c++20 -O2 -I"$root" -I"$build/generated" "$root/bench/bench_input.cpp" \
  "$build/libwcruntime.a" -lpthread -ldl -o "$build/bench_input"
echo "== sequential input: INPUT # against a buffered read loop"
"$build/bench_input" 3
