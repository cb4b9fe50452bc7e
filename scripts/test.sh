#!/usr/bin/env bash
# Builds and runs every test: the normal build (unit and end-to-end tests
# in real windows under Xvfb, and the Debian package installed, tried and
# removed again when run as root), the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threading tests under
# ThreadSanitizer, and short fuzzing runs (scripts/fuzz.sh). When a stage
# fails, the script says which one and which stages did not run.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("packages" "build and test (all tests)" "AddressSanitizer + UndefinedBehaviorSanitizer"
  "ThreadSanitizer (threading tests, scripted runs, whole windowed runs)" "fuzzing (short runs)"
  "Windows build and tests under Wine")
stage=0
report_stages() {
  local rc=$?
  [ "$rc" -eq 0 ] && return
  echo "== FAILED (exit code $rc): ${stages[$stage]}" >&2
  local rest=("${stages[@]:$((stage + 1))}")
  if [ ${#rest[@]} -gt 0 ]; then
    printf '== not run: %s\n' "${rest[@]}" >&2
  fi
}
trap report_stages EXIT
# begin N: stage N starts.
begin() {
  stage=$1
  echo "== ${stages[$stage]}"
}

begin 0
. scripts/setup.sh
wc_require_packages "${WC_BUILD_PACKAGES[@]}" "${WC_TEST_PACKAGES[@]}"
unset DISPLAY
jobs=$(wc_jobs)

begin 1
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

begin 2
cmake -S . -B build-asan -DWC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'e2e|package'

begin 3
cmake -S . -B build-tsan -DWC_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads

begin 4
scripts/fuzz.sh 15

begin 5
# The Windows edition cross-built (freeglut and GLEW once, into
# build-win64/deps), packed, and its tests run under Wine.
windows_started=$SECONDS
bash scripts/windows.sh --tests
ctest --test-dir build-win64 --output-on-failure -j"$jobs" -L windows
echo "Windows stage: $((SECONDS - windows_started)) s"
echo "All test stages passed."
