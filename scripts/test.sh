#!/usr/bin/env bash
# Builds and runs every test: the normal build (unit and end-to-end tests
# in real windows under Xvfb, and the Debian package installed, tried and
# removed again when run as root), the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threading tests under
# ThreadSanitizer, and a short fuzzing run of VAL.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
wc_require_packages "${WC_BUILD_PACKAGES[@]}" "${WC_TEST_PACKAGES[@]}"
unset DISPLAY
jobs=$(wc_jobs)

echo "== build and test (all tests)"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (unit tests)"
cmake -S . -B build-asan -DWC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'e2e|package'

echo "== ThreadSanitizer (threading tests, scripted runs, whole windowed runs)"
cmake -S . -B build-tsan -DWC_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads

if [ -x scripts/fuzz-val.sh ]; then
  echo "== fuzzing VAL (short run)"
  scripts/fuzz-val.sh 20
fi
echo "All test stages passed."
