// The scan under VAL: the leading numeric part of bytes as an x87 extended
// value. Pure (no string store, no errors raised), so that the merge's VAL
// and the report command read numbers through the same code.
// Blanks are skipped everywhere; the scan stops at the first byte that
// cannot continue a number. Plain integers of up to 18 significant digits
// are exact. A mantissa of up to 19 significant digits scaled by a power of
// ten within 10^-27..10^27 takes one multiplication or division of two
// exact extended values, which rounds once, to nearest, as a correctly
// rounded conversion does (the common measurement fields such as 23.4567
// all take this road, through a shorter scan of their own). Everything else goes through a
// normalised text (d.dddE<exp>) converted with correct rounding in the "C" locale, so the user's
// locale never changes the decimal point. Radix literals (&H, &O, &B) read 64 bits.
#include <cstdio>
#include <cstdlib>

#include "runtime/strings/str_scan.h"

#include "platform/plat_number.h"

namespace {

constexpr int max_mantissa_digits = str_scan_max_mantissa_digits;  // digits kept
constexpr int max_exponent_digits = str_scan_max_exponent_digits;
constexpr int max_integer_path_digits = 18;
// 10^19 - 1 < 2^64 and 5^27 < 2^64: both operands of the scaled path are
// exact in the 64-bit significand of the extended type.
constexpr int max_scaled_digits = 19;
constexpr int max_scaled_power = 27;

constexpr long double powers_of_ten[max_scaled_power + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Converts the normalised text with the conversion of the "C" locale.
long double convert_text(const char* text) { return plat_strtold_c(text); }

// &H, &O and &B literals; p points at the letter after the &. A literal
// beyond 64 bits sets `overflow` and gives 0.
long double radix_literal(const uint8_t* p, int64_t n, bool& overflow) {
  if (n < 2) return 0;
  const int bits = str_scan_radix_bits(p[0]);
  if (bits == 0) return 0;
  const int max_digits = str_scan_radix_max_digits(bits);
  uint64_t value = 0;
  int significant = 0;
  int first = 0;
  for (int64_t i = 1; i < n; ++i) {
    const int d = str_scan_radix_digit(p[i], bits);
    if (d < 0) break;
    if (significant == 0 && d == 0) continue;
    if (significant == 0) first = d;
    ++significant;
    // 22 octal digits hold 64 bits only when the first is 1.
    if (significant > max_digits || (bits == 3 && significant == max_digits && first > 1)) {
      overflow = true;
      return 0;
    }
    value = value << bits | static_cast<uint64_t>(d);
  }
  return static_cast<long double>(static_cast<int64_t>(value));
}

// The common field on its own: an optional sign, digits with at most one
// point, nothing else, at most 19 significant digits and 27 after the point.
// Takes exactly the scan's road (the same one multiplication or division of
// the same two exact values); false for anything else, which the scan reads.
bool plain_decimal(const uint8_t* p, int64_t n, long double& value) {
  const uint8_t* q = p;
  const uint8_t* const end = p + n;
  bool negative = false;
  if (*q == '-' || *q == '+') {
    negative = *q == '-';
    ++q;
  }
  uint64_t mantissa = 0;
  int significant = 0;
  // Takes digits while they come; false when a 20th significant one does.
  auto take_digits = [&]() {
    for (; q < end && static_cast<uint8_t>(*q - '0') < 10; ++q) {
      if (significant == max_scaled_digits) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
      ++significant;
    }
    return true;
  };
  const uint8_t* const integer_start = q;
  while (q < end && *q == '0') ++q;  // leading zeros are not significant
  if (!take_digits()) return false;
  bool digit = q > integer_start;
  int after_point = 0;  // digits after the point, leading zeros included
  if (q < end && *q == '.') {
    const uint8_t* const fraction_start = ++q;
    if (significant == 0)
      while (q < end && *q == '0') ++q;
    if (!take_digits()) return false;
    after_point = static_cast<int>(q - fraction_start);
    digit = digit || after_point > 0;
  }
  if (q != end || !digit || after_point > max_scaled_power) return false;
  if (mantissa == 0) {
    value = 0;  // no sign on zero, as the scan gives
    return true;
  }
  const long double m = static_cast<long double>(mantissa);
  const long double v = after_point == 0 ? m : m / powers_of_ten[after_point];
  value = negative ? -v : v;
  return true;
}

// The decimal digits of a number as the scan reads them.
struct decimal_scan {
  bool negative = false;
  bool exponent_negative = false;
  char digits[max_mantissa_digits];  // the first `kept` are set (not cleared: VAL is hot)
  int kept = 0;                      // digits stored in `digits`
  int64_t significant = 0;           // significant mantissa digits read
  int64_t integer_digits = 0;  // position of the point relative to the first significant digit
  uint64_t integer_value = 0;  // the integer digits (used up to 18 of them)
  uint64_t exponent = 0;
  int exponent_significant = 0;

  // Takes the digit `c` of `part`; false when the exponent already has all
  // the digits it can hold (the scan stops there).
  bool take_digit(number_part part, uint8_t c) {
    const int d = c - '0';
    if (part == number_part::exponent_digits) {
      if (d == 0 && exponent_significant == 0) return true;
      if (exponent_significant == max_exponent_digits) return false;
      exponent = exponent * 10 + static_cast<uint64_t>(d);
      ++exponent_significant;
      return true;
    }
    if (d == 0 && significant == 0) {
      if (part == number_part::fraction) --integer_digits;
      return true;
    }
    if (kept < max_mantissa_digits) digits[kept++] = static_cast<char>(c);
    ++significant;
    if (part == number_part::integer) {
      ++integer_digits;
      integer_value = integer_value * 10 + static_cast<uint64_t>(d);
    }
    return true;
  }

  long double value() const;
};

// The value of the digits read: exact integers, one scaled operation, or
// the normalised text.
long double decimal_scan::value() const {
  if (significant == 0) return 0;
  if (exponent == 0 && significant == integer_digits && significant <= max_integer_path_digits) {
    const long double v = static_cast<long double>(integer_value);
    return negative ? -v : v;
  }
  const int64_t written =
      exponent_negative ? -static_cast<int64_t>(exponent) : static_cast<int64_t>(exponent);
  if (significant <= max_scaled_digits) {
    // value = mantissa x 10^scale, with the digits read as one integer.
    const int64_t scale = written + integer_digits - significant;
    if (scale >= -max_scaled_power && scale <= max_scaled_power) {
      uint64_t mantissa = 0;
      for (int i = 0; i < kept; ++i)
        mantissa = mantissa * 10 + static_cast<uint64_t>(digits[i] - '0');
      const long double m = static_cast<long double>(mantissa);
      const long double v = scale >= 0 ? m * powers_of_ten[scale] : m / powers_of_ten[-scale];
      return negative ? -v : v;
    }
  }
  const int64_t decimal_exponent = written + integer_digits - 1;
  char text[max_mantissa_digits + 32];
  int at = 0;
  if (negative) text[at++] = '-';
  text[at++] = digits[0];
  if (kept > 1) {
    text[at++] = '.';
    for (int i = 1; i < kept; ++i) text[at++] = digits[i];
  }
  std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "E%lld",
                static_cast<long long>(decimal_exponent));
  return convert_text(text);
}

bool is_decimal_digit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }

}  // namespace

number_part str_scan_next(number_part part, uint8_t c) {
  constexpr number_part start = number_part::start, integer = number_part::integer,
                        fraction = number_part::fraction,
                        exponent_mark = number_part::exponent_mark,
                        exponent_digits = number_part::exponent_digits, end = number_part::end;
  if (is_decimal_digit(c)) {
    if (part == start) return integer;
    if (part == exponent_mark) return exponent_digits;
    return part == end ? end : part;
  }
  switch (c) {
    case '+':
    case '-':
      return part == start ? integer : part == exponent_mark ? exponent_digits : end;
    case '.':
      return part == start || part == integer ? fraction : end;
    case 'D':
    case 'E':
    case 'd':
    case 'e':
      return part == start || part == integer || part == fraction ? exponent_mark : end;
    default:
      return end;
  }
}

int str_scan_radix_bits(uint8_t letter) {
  switch (letter) {
    case 'H':
    case 'h':
      return 4;
    case 'O':
    case 'o':
      return 3;
    case 'B':
    case 'b':
      return 1;
    default:
      return 0;
  }
}

int str_scan_radix_digit(uint8_t c, int bits) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  return d >= 0 && d < (1 << bits) ? d : -1;
}

int str_scan_radix_max_digits(int bits) { return (64 + bits - 1) / bits; }

long double str_val_scan(const uint8_t* p, int64_t n, bool& overflow) {
  overflow = false;
  if (n <= 0) return 0;
  if (long double plain = 0; plain_decimal(p, n, plain)) return plain;

  decimal_scan scan;
  number_part part = number_part::start;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == ' ' || c == '\t') continue;
    if (c == '&') {
      if (part == number_part::start) return radix_literal(p + i + 1, n - i - 1, overflow);
      break;
    }
    const number_part next = str_scan_next(part, c);
    if (next == number_part::end) break;
    if (is_decimal_digit(c)) {
      if (!scan.take_digit(next, c)) break;
    } else if (c == '-') {
      (next == number_part::integer ? scan.negative : scan.exponent_negative) = true;
    }
    part = next;
  }
  return scan.value();
}
