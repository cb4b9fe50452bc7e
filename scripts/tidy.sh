#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy: a function's cognitive
# complexity at most 25, and a few checks for plain mistakes) on the C++
# files changed since BASE (default: main), with the compile commands of a
# build folder of its own (build-tidy).
#   scripts/tidy.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-main}
mapfile -t changed < <(git diff --name-only --diff-filter=AM "$base" -- '*.cpp' | grep -v '_win32\.cpp$' || true)
if [ ${#changed[@]} -eq 0 ]; then
  echo "no C++ file changed since $base"
  exit 0
fi
cmake -S . -B build-tidy -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The generated headers (the font) are made by the build.
cmake --build build-tidy -j"$(nproc)" --target wcdisplay >/dev/null
clang-tidy -p build-tidy --quiet "${changed[@]}"
