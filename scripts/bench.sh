#!/usr/bin/env bash
# Builds wcmerge and the runtime without sanitizers and runs the benchmarks
# in bench/, each side by side with its floors in one run:
#   - INPUT # against a plain buffered read loop (fails above its limit);
#   - the merge of 200 groups against cat, two C++ floors, plain Python,
#     gawk and pandas (where installed), with peak memory, the report of
#     2,000 groups (seconds, peak memory, page size), start-up to the
#     first prompt and idle CPU at the prompts (window under Xvfb, terminal
#     under tmux);
#   - wcmerge envelope of four curves of 10^6 rows against cat and pandas
#     (where installed), with peak memory at 10^5 and 10^6 rows.
#   scripts/bench.sh [build folder] [options of bench/merge_bench.py]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
[ $# -gt 0 ] && shift
. "$root/scripts/setup.sh"
wc_require_packages "${WC_BUILD_PACKAGES[@]}" "${WC_BENCH_PACKAGES[@]}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWC_TESTS=OFF -DWC_SANITIZE=OFF >/dev/null
cmake --build "$build" --target wcrun wcmerge -j"$(wc_jobs)" >/dev/null
cxx=${CXX:-g++}
# The runtime and the libraries it stands on, whatever their names.
mapfile -t runtime_libraries < <(find "$build" -name 'libwc*.a' -not -path '*/tests/*' | sort)
$cxx -std=c++20 -O2 -I"$root" -I"$build/generated" "$root/bench/bench_input.cpp" \
  -Wl,--start-group "${runtime_libraries[@]}" -Wl,--end-group -lpthread -ldl -o "$build/bench_input"
$cxx -std=c++20 -O2 "$root/bench/merge_floor.cpp" -o "$build/merge_floor_buffered"
$cxx -std=c++20 -O2 -DLINE_WRITES "$root/bench/merge_floor.cpp" -o "$build/merge_floor_lines"
$cxx -std=c++20 -O2 -DSYNCED "$root/bench/merge_floor.cpp" -o "$build/merge_floor_synced"
echo "== sequential input: INPUT # against a buffered read loop, and a 2 GiB field"
"$build/bench_input" 3
echo
python3 "$root/bench/merge_bench.py" --wcmerge "$build/entry/wcmerge" \
  --floor-buffered "$build/merge_floor_buffered" --floor-lines "$build/merge_floor_lines" \
  --floor-synced "$build/merge_floor_synced" "$@"
