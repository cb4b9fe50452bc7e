// Numbers in curve files: a cell's text read as a double, and a double
// written as the shortest text that reads back to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// A number as written: (-1)^negative * digits / 10^decimals.
struct envelope_decimal {
  uint64_t digits = 0;
  int decimals = 0;
  bool negative = false;
};

// The number's digits with its sign: two numbers with as many decimals
// compare as these do.
inline int64_t envelope_decimal_signed(const envelope_decimal& d) {
  return d.negative ? -static_cast<int64_t>(d.digits) : static_cast<int64_t>(d.digits);
}

enum class envelope_scan {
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
envelope_scan envelope_scan_number(std::string_view text, bool decimal_comma, int decades,
                                   double& value);

// Room envelope_format needs.
constexpr size_t envelope_number_chars = 32;

// Writes `value` as the shortest decimal text that reads back to the same
// double (std::to_chars' shortest form, "1e+06" where that is shorter);
// returns the length.
size_t envelope_format(double value, char* out);
