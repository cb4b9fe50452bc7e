// Fuzz target for VAL: arbitrary bytes must never crash or misbehave, and a
// plain decimal text (sign, digits, one point, an E exponent of up to four
// digits, no blanks) must give exactly what strtold gives in the "C" locale.
// STR$ of the result is built as well.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/plat_process.h"
#include "runtime/control/error.h"
#include "runtime/run/startup.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_number.h"
#include "runtime/strings/str_store.h"
#include "tests/support/fuzz_runtime.h"

namespace {

// Digits kept by VAL; longer mantissas may round differently by design.
constexpr size_t max_plain_length = 256;

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [E|e [+-] 1-4 digits], at least one mantissa digit.
bool plain_decimal(const uint8_t* p, size_t n) {
  if (n == 0 || n > max_plain_length) return false;
  size_t i = 0;
  if (p[i] == '+' || p[i] == '-') ++i;
  size_t mantissa_digits = 0;
  while (i < n && is_digit(p[i])) ++i, ++mantissa_digits;
  if (i < n && p[i] == '.') {
    ++i;
    while (i < n && is_digit(p[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < n && (p[i] == 'E' || p[i] == 'e')) {
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < n && is_digit(p[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0 || exponent_digits > 4) return false;
  }
  return i == n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_runtime_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  const uint32_t mark = str_temp_mark();
  const long double v = str_val(str_from_chars(data, static_cast<uint32_t>(size)));
  str_from_number(v);
  str_from_number(static_cast<float>(v));
  str_free_temps(mark, 0);
  error_reset();

  if (plain_decimal(data, size)) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The process never sets a locale, so strtold works in the "C" locale.
    const long double want = std::strtold(text.c_str(), nullptr);
    if (v != want) {
      std::fprintf(stderr, "VAL(\"%s\") = %La, strtold gives %La\n", text.c_str(), v, want);
      std::abort();
    }
  }
  return 0;
}
