#!/usr/bin/env bash
# Builds wcmerge (installing what it needs) and starts it. Arguments are
# passed to the program: the window opens where there is a display, the
# terminal where there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
wc_require_packages "${WC_BUILD_PACKAGES[@]}"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DWC_TESTS=OFF >/dev/null
cmake --build build-release --target wcmerge -j"$(wc_jobs)"
exec build-release/program/wcmerge "$@"
