// STR$: numbers as text. A number that is not negative starts with a space.
// Single precision shows up to 7 significant digits, double and extended up
// to 16 (with a D exponent); fixed notation when the exponent allows,
// otherwise d.dddE+xx; a leading 0 before the point is dropped.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/strings/str_number.h"
#include "runtime/strings/str_store.h"

namespace {

str_desc* temp_text(const char* text) {
  const size_t n = std::strlen(text);
  str_desc* t = str_new(static_cast<uint32_t>(n), true);
  std::memcpy(t->chars, text, n);
  return t;
}

struct float_format {
  int digits;            // significant digits shown at most (7 or 16)
  int fixed_max_exp;     // largest exponent shown in fixed notation
  int fixed_min_offset;  // smallest exponent - digits shown in fixed notation
  char exponent_letter;  // E or D
};

constexpr float_format single_format = {7, 6, -8, 'E'};
constexpr float_format double_format = {16, 15, -17, 'D'};

str_desc* format_float(double v, const float_format& f) {
  char work[64];
  std::snprintf(work, sizeof work, "% .*E", f.digits - 1, v);
  // Infinity and NaN have no digits to take apart; they are shown as the
  // conversion writes them.
  if (!std::isfinite(v)) return temp_text(work);

  // work: sign or space, digit, point, digits - 1 digits, E, sign, exponent.
  char mantissa[20];
  mantissa[0] = work[1];
  std::memcpy(mantissa + 1, work + 3, static_cast<size_t>(f.digits - 1));
  if (f.digits == 16 && mantissa[15] == '9') {
    // A sixteenth digit of 9 is noise of the binary value: show 15 digits.
    std::snprintf(work, sizeof work, "% .*E", f.digits - 2, v);
    mantissa[0] = work[1];
    std::memcpy(mantissa + 1, work + 3, static_cast<size_t>(f.digits - 2));
    mantissa[15] = '0';
  }
  const int e = std::atoi(std::strchr(work, 'E') + 1);
  int sig = f.digits;
  while (sig > 0 && mantissa[sig - 1] == '0') --sig;
  if (sig == 0) return temp_text(" 0");

  char out[64];
  if (e <= f.fixed_max_exp && e - sig >= f.fixed_min_offset) {
    const int decimals = sig - e - 1 > 0 ? sig - e - 1 : 0;
    std::snprintf(out, sizeof out, "% .*f", decimals, v);
    if (out[1] == '0' && out[2] == '.') std::memmove(out + 1, out + 2, std::strlen(out + 2) + 1);
    return temp_text(out);
  }
  int at = 0;
  out[at++] = work[0];
  out[at++] = mantissa[0];
  if (sig > 1) {
    out[at++] = '.';
    for (int i = 1; i < sig; ++i) out[at++] = mantissa[i];
  }
  std::snprintf(out + at, sizeof out - static_cast<size_t>(at), "%c%c%02d", f.exponent_letter,
                e < 0 ? '-' : '+', std::abs(e));
  return temp_text(out);
}

template <class... Args>
str_desc* format_integer(const char* format, Args... args) {
  char out[32];
  std::snprintf(out, sizeof out, format, args...);
  return temp_text(out);
}

}  // namespace

str_desc* str_from_number(int8_t x) { return format_integer("% i", static_cast<int>(x)); }
str_desc* str_from_number(uint8_t x) { return format_integer(" %u", static_cast<unsigned>(x)); }
str_desc* str_from_number(int16_t x) { return format_integer("% i", static_cast<int>(x)); }
str_desc* str_from_number(uint16_t x) { return format_integer(" %u", static_cast<unsigned>(x)); }
str_desc* str_from_number(int32_t x) { return format_integer("% i", static_cast<int>(x)); }
str_desc* str_from_number(uint32_t x) { return format_integer(" %u", static_cast<unsigned>(x)); }
str_desc* str_from_number(int64_t x) { return format_integer("% lli", static_cast<long long>(x)); }
str_desc* str_from_number(uint64_t x) {
  return format_integer(" %llu", static_cast<unsigned long long>(x));
}
str_desc* str_from_number(float x) { return format_float(static_cast<double>(x), single_format); }
str_desc* str_from_number(double x) { return format_float(x, double_format); }
str_desc* str_from_number(long double x) {
  return format_float(static_cast<double>(x), double_format);
}
