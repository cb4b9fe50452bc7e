#!/usr/bin/env bash
# Builds and runs every test: the normal build (unit and end-to-end tests
# in real windows under Xvfb, and the Debian package installed, tried and
# removed again when run as root), the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threading tests under
# ThreadSanitizer, short fuzzing runs (scripts/fuzz.sh), and the Windows
# edition: cross-built, packed and tested under Wine (scripts/windows.sh
# --tests), beside the other stages from the start, its output in
# build-win64.log. When a stage fails, the script says which one and which
# stages did not run.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("packages" "build and test (all tests)" "AddressSanitizer + UndefinedBehaviorSanitizer"
  "ThreadSanitizer (threading tests, scripted runs, whole windowed runs)" "fuzzing (short runs)"
  "Windows edition under Wine (built and run beside the stages above)")
stage=0
windows_pid=""
report_stages() {
  local rc=$?
  if [ -n "$windows_pid" ]; then
    kill -- "-$windows_pid" 2>/dev/null || kill "$windows_pid" 2>/dev/null || true
  fi
  [ "$rc" -eq 0 ] && return
  echo "== FAILED (exit code $rc): ${stages[$stage]}" >&2
  local rest=("${stages[@]:$((stage + 1))}")
  if [ ${#rest[@]} -gt 0 ]; then
    printf '== not run: %s\n' "${rest[@]}" >&2
  fi
}
trap report_stages EXIT
# begin N: stage N starts.
started=$SECONDS
begin() {
  stage=$1
  printf '== %s (at %d:%02d)\n' "${stages[$stage]}" $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60))
}

begin 0
. scripts/setup.sh
wc_require_packages "${WC_BUILD_PACKAGES[@]}" "${WC_TEST_PACKAGES[@]}" "${WC_WINDOWS_PACKAGES[@]}"
unset DISPLAY
jobs=$(wc_jobs)
build_jobs=$(wc_build_jobs)
# Tests side by side: one more than the processors, since many of them
# wait on their windows, terminals and child processes more than they compute.
test_jobs=$((jobs + 1))

# The Windows edition, beside the Linux stages: its build and its Wine
# tests wait on the network, Wine's start-up and their own Xvfb as much as
# on the processors. A process group of its own, so a failed stage ends it.
set -m
(bash scripts/windows.sh --tests && ctest --test-dir build-win64 --output-on-failure -L windows) \
  >build-win64.log 2>&1 </dev/null &
windows_pid=$!
set +m

begin 1
# A release build, through a compiler cache of its own: the scripted start
# (package.run_script) builds the same objects again from nothing and takes
# them from the cache. -Werror does not change what is compiled.
export CCACHE_DIR=$PWD/build-ccache CCACHE_BASEDIR=$PWD CCACHE_IGNOREOPTIONS=-Werror
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWC_WERROR=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j"$build_jobs"
ctest --test-dir build --output-on-failure -j"$test_jobs"

begin 2
cmake -S . -B build-asan -DWC_WERROR=ON -DWC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$build_jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$test_jobs" -LE 'e2e|package'

begin 3
cmake -S . -B build-tsan -DWC_WERROR=ON -DWC_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j"$build_jobs" --target tests_threads
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads

begin 4
scripts/fuzz.sh 15

begin 5
windows_rc=0
wait "$windows_pid" || windows_rc=$?
windows_pid=""
if [ "$windows_rc" -ne 0 ]; then
  tail -n 150 build-win64.log
  exit "$windows_rc"
fi
grep -E "tests passed|Total Test time" build-win64.log
printf 'All test stages passed in %d:%02d.\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60))
