#!/usr/bin/env bash
# Builds and runs the fuzz targets, each for the given number of seconds
# (default 60), under AddressSanitizer and UndefinedBehaviorSanitizer:
#   val         VAL over arbitrary text, checked against strtold
#   file_input  INPUT # into strings and numbers, LINE INPUT # and EOF over
#               arbitrary file bytes, checked against a model of the rules
#   str_store   sequences of string-store operations, with the store's
#               invariants and every live string checked after each
#
#   scripts/fuzz.sh [seconds] [target...]     e.g. scripts/fuzz.sh 600 file_input
#
# The runtime's files are compiled once, side by side on every core, into
# build-fuzz/; each target is linked with them into build-fuzz-<target>/,
# keeps its corpus there between runs, and the script exits non-zero when a target
# finds a fault (the reproducer is left in that folder; run the target
# binary with the reproducer's path to replay it).
set -euo pipefail
. "$(dirname "$0")/setup.sh"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(val file_input str_store)
root="$(cd "$(dirname "$0")/.." && pwd)"

core=(
  "$root"/tests/support/fuzz_runtime.cpp
  "$root"/runtime/strings/*.cpp
  "$root"/runtime/control/error.cpp
  "$root"/runtime/control/flags.cpp
  "$root"/runtime/control/wake.cpp
  "$root"/runtime/control/hooks.cpp
  "$root"/runtime/control/message_box.cpp
  "$root"/runtime/control/diagnostic.cpp
  "$root"/base/printable.cpp
  "$root"/runtime/lowmem/lowmem.cpp
  "$root"/platform/plat_process.cpp
  "$root"/platform/plat_process_posix.cpp
  "$root"/platform/plat_time_posix.cpp
  "$root"/platform/plat_number_posix.cpp
)
# The files area reads through the keyboard and frame for INPUT$ and the
# screen for PRINT # to SCRN:; every target links it.
files=(
  "$root"/runtime/files/*.cpp
  "$root"/runtime/control/frame.cpp
  "$root"/runtime/screen/*.cpp
  "$root"/platform/plat_file_posix.cpp
  "$root"/platform/plat_file_beside_posix.cpp
  "$root"/platform/plat_whole_file.cpp
  "$root"/platform/plat_whole_file_posix.cpp
  "$root"/platform/plat_fs_path.cpp
  "$root"/platform/plat_file_path_posix.cpp
  "$root"/platform/plat_keys_x11.cpp
)

# seed folder name printf-arguments...: one starting input.
seed() {
  local folder=$1 name=$2
  shift 2
  printf "$@" >"$folder/corpus/$name"
}

# The runtime, compiled once for every target: instrumented for coverage
# and the sanitizers, linked into each fuzzer below.
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fno-sanitize-recover=undefined -I"$root")
objects="$root/build-fuzz"
rm -rf "$objects"
mkdir -p "$objects"
echo "== compiling the runtime for fuzzing"
printf '%s\n' "${core[@]}" "${files[@]}" | sort -u |
  xargs -P "$(wc_build_jobs)" -I{} sh -c 'dir=$1 src=$2 top=$3; shift 3
    exec clang++ "$@" -c "$src" -o "$dir/$(echo "${src#"$top"/}" | tr / _).o"' \
    sh "$objects" {} "$root" "${flags[@]}" \
    -fsanitize=fuzzer-no-link,address,undefined

running=()
for target in "${targets[@]}"; do
  out="$root/build-fuzz-$target"
  mkdir -p "$out/corpus"
  case "$target" in
    val)
      source="$root/tests/strings/fuzz_str_val.cpp"
      max_len=400
      seed "$out" plain '%s' "-12.50"
      seed "$out" blanks '%s' " 1 2 3 "
      seed "$out" exponent '%s' "1.5D-3"
      seed "$out" fraction '%s' "0.000123e+45"
      seed "$out" long '%s' "123456789012345678901234567890"
      seed "$out" field '%s' "30.000000"
      seed "$out" scaled '%s' "-3689348814741910325E1"
      seed "$out" tiny '%s' "9999999999999999999E-27"
      seed "$out" hex '%s' "&HFFFFFFFFFFFFFFFF"
      seed "$out" octal '%s' "&O1777777777777777777777"
      seed "$out" binary '%s' "&B101"
      ;;
    file_input)
      source="$root/tests/files/fuzz_file_input.cpp"
      max_len=600
      # Filler byte, statement count, statements, then the file's bytes.
      seed "$out" rows '\000\020\000\001\002\003\000\001\002\000\001\002\003\000\000\003\003 12.5, "a,b" x ,c\r\n\r\nline,two\n\rq\032'
      seed "$out" boundary '\205\010\000\000\003\000\002\003\001\000bb,cc\r\n'
      seed "$out" quotes '\000\006\000\000\000\000\000\003"a""b",c"\r\n"open'
      seed "$out" numbers '\000\007\005\005\005\005\005\005\007 12.5e3, &HFF ,-.5d-2\r\n&x,1e0000000000000000001 , 7\032'
      ;;
    str_store)
      source="$root/tests/strings/fuzz_str_store.cpp"
      max_len=2000
      seed "$out" steps '\000\005abcde\002\002\003\000\000\005\001\007\003\005\006\001\002\010\012\000\003xyz\015\001'
      ;;
    *)
      echo "unknown fuzz target: $target" >&2
      exit 2
      ;;
  esac
  clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined \
    "$source" "$objects"/*.o -lpthread -ldl -o "$out/fuzz_$target"
  # The targets fuzz side by side, each for the time given; their output is
  # shown in turn once all have ended.
  (cd "$out" && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "./fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 corpus \
    >fuzz.log 2>&1) &
  running+=("$!:$target")
done
failed=0
for entry in "${running[@]}"; do
  target=${entry#*:}
  status=0
  wait "${entry%%:*}" || status=$?
  echo "== fuzzing $target for $seconds s"
  cat "$root/build-fuzz-$target/fuzz.log"
  [ "$status" -eq 0 ] || { echo "== $target found a fault (status $status)"; failed=1; }
done
exit "$failed"
