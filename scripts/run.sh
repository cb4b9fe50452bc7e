#!/usr/bin/env bash
# Builds wcmerge (installing what it needs) and starts it. Arguments are
# passed to the program, from the folder run.sh was started in: the window
# opens where there is a display, the terminal where there is none.
#
# What installing and building say goes to standard error, so standard
# output holds only what wcmerge writes (a scripted run's transcript). The
# build is the whole of what `cmake --install build-release` installs.
# WC_BUILD_DIR names another build folder (default: build-release in the
# source tree).
set -euo pipefail
start_dir=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=${WC_BUILD_DIR:-$root/build-release}
case $build_dir in /*) ;; *) build_dir=$start_dir/$build_dir ;; esac
. scripts/setup.sh
wc_require_packages "${WC_BUILD_PACKAGES[@]}" >&2
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DWC_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j"$(wc_jobs)" >&2
cd "$start_dir"
exec "$build_dir/entry/wcmerge" "$@"
