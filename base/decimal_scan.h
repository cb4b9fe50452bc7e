// The decimal number grammar the commands share (curve files, limits,
// corrections): one scanner of a cell's text into a double, the digit
// steps its fast paths take eight bytes at a time, the one table of powers
// of ten, and a double written as the shortest text that reads back to it.
// The merge's own VAL (runtime/strings) is its own and stays apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Powers of ten a double holds exactly, and those a uint64_t step needs.
inline constexpr double decimal_exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr uint64_t decimal_integer_powers[] = {1,      10,      100,      1000,     10000,
                                                      100000, 1000000, 10000000, 100000000};

// `digits` (an exact integer, at most 2^53) times 10^scale, rounded once as
// from_chars rounds, with the sign; false where the scale is past the exact
// powers.
inline bool decimal_scaled(uint64_t digits, bool negative, int scale, double& value) {
  if (scale < -22 || scale > 22) return false;
  double v = static_cast<double>(digits);
  v = scale >= 0 ? v * decimal_exact_powers[scale] : v / decimal_exact_powers[-scale];
  value = negative ? -v : v;
  return true;
}

// Eight digit bytes less '0' (the first in the lowest byte) as a number.
inline uint64_t decimal_eight_digits(uint64_t x) {
  x = x * 10 + (x >> 8);
  return (((x & 0x000000FF000000FF) * (100 + (uint64_t(1000000) << 32))) +
          (((x >> 16) & 0x000000FF000000FF) * (1 + (uint64_t(10000) << 32)))) >>
         32;
}

// The eight bytes at p less '0', and the high bit set in each byte of
// `not_digit` that is not a digit.
struct decimal_digit_word {
  uint64_t digits = 0;
  uint64_t not_digit = 0;
};

inline decimal_digit_word decimal_digit_word_at(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  const uint64_t x = word ^ 0x3030303030303030;  // digits now 0..9, nothing else is
  return {x, (((x & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | x) & 0x8080808080808080};
}

// A number as written: (-1)^negative * digits / 10^decimals.
struct decimal_number {
  uint64_t digits = 0;
  int decimals = 0;
  bool negative = false;
};

// The number's digits with its sign: two numbers with as many decimals
// compare as these do.
inline int64_t decimal_signed(const decimal_number& d) {
  return d.negative ? -static_cast<int64_t>(d.digits) : static_cast<int64_t>(d.digits);
}

enum class decimal_scan_result {
  ok,            // a finite number or an infinity
  not_number,    // not wholly a decimal number
  nan,           // a NaN ("nan", "NaN(...)")
  out_of_range,  // a decimal number too large or too small (not zero) for a double
};

// Reads the whole of `text` (trimmed by the caller) as a decimal number: an
// optional sign, digits with a decimal point ('.' or, with `decimal_comma`,
// ','), an optional exponent. The value is that of the text with its
// exponent raised by `decades`, so a unit conversion by a power of ten is
// rounded once, exactly as if the text had been written in the new unit
// (500 MHz and 500000000 Hz give the same double).
decimal_scan_result decimal_scan(std::string_view text, bool decimal_comma, int decades,
                                 double& value);

// How far, relative to an end of a range written in a file (a limit's, a
// correction's), an X may lie beyond it and still count as within: a scan
// that starts where the range starts may have its first X computed
// (0.14999999999999997) or converted from another unit an ulp or two
// outside. Ranges are judged on the numbers as written, within this.
constexpr double decimal_end_tolerance = 1e-9;

// Room decimal_format needs.
constexpr size_t decimal_chars = 32;

// Writes `value` as the shortest decimal text that reads back to the same
// double (std::to_chars' shortest form, "1e+06" where that is shorter);
// returns the length.
size_t decimal_format(double value, char* out);
