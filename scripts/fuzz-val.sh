#!/usr/bin/env bash
# Fuzzes VAL for the given number of seconds (default 60) under
# AddressSanitizer and UndefinedBehaviorSanitizer, with a differential check
# of plain decimal texts against strtold. Builds the target with clang++ into
# build-fuzz-val/ and exits non-zero when the fuzzer finds a fault (the
# reproducer is left in that folder).
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz-val"
mkdir -p "$out/corpus"

sources=(
  "$root"/tests/strings/fuzz_str_val.cpp
  "$root"/runtime/strings/*.cpp
  "$root"/runtime/control/error.cpp
  "$root"/runtime/control/flags.cpp
  "$root"/runtime/control/message_box.cpp
  "$root"/runtime/lowmem/lowmem.cpp
  "$root"/platform/plat_process_posix.cpp
  "$root"/platform/plat_time_posix.cpp
  "$root"/platform/plat_number_posix.cpp
)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${sources[@]}" -lpthread -ldl -o "$out/fuzz_str_val"

# A few seeds covering each path of the scan.
seed() { printf '%s' "$2" >"$out/corpus/$1"; }
seed plain "-12.50"
seed blanks " 1 2 3 "
seed exponent "1.5D-3"
seed fraction "0.000123e+45"
seed long "123456789012345678901234567890"
seed field "30.000000"
seed scaled "-3689348814741910325E1"
seed tiny "9999999999999999999E-27"
seed hex "&HFFFFFFFFFFFFFFFF"
seed octal "&O1777777777777777777777"
seed binary "&B101"

cd "$out"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./fuzz_str_val -max_total_time="$seconds" -max_len=400 -print_final_stats=1 corpus
