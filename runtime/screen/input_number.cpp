// INPUT's check of a numeric argument while it is being typed: the text
// must be a valid beginning of a number of the variable's type, and the
// value read so far goes to the variable.
//
// Integers: decimal digits without a leading zero (a lone 0 is fine), an
// optional "-" for signed types, or "&H", "&O", "&B" (either case) with at
// most 16, 22 or 64 digits. Decimal values must lie in the type's range;
// prefixed values are bit patterns and must fit the type's width (so &HFF
// is -1 in a signed 8-bit variable).
// Floating point: the grammar of VAL (runtime/strings/str_scan.h) without
// blanks, a "+" before the number or an exponent without mantissa digits:
// an optional "-", digits with at most one point, then an optional
// exponent letter E or D with an optional sign and digits. The
// magnitude must stay within the single or double range, and a value with
// a non-zero digit must not fall below the smallest subnormal of the type.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/plat_number.h"
#include "runtime/screen/input_statement.h"
#include "runtime/strings/str_scan.h"

namespace {

// Smallest magnitudes accepted (the subnormal minimum, cut to 7 digits).
constexpr long double single_min = 1.401298e-45L;
constexpr long double double_min = 4.940656e-324L;

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

void store_integer(uint64_t bits, uint32_t size, bool is_unsigned, void* target) {
  if (!target) return;
  switch (size) {
    case 8:
      if (is_unsigned)
        *static_cast<uint8_t*>(target) = static_cast<uint8_t>(bits);
      else
        *static_cast<int8_t*>(target) = static_cast<int8_t>(bits);
      break;
    case 16:
      if (is_unsigned)
        *static_cast<uint16_t*>(target) = static_cast<uint16_t>(bits);
      else
        *static_cast<int16_t*>(target) = static_cast<int16_t>(bits);
      break;
    case 32:
      if (is_unsigned)
        *static_cast<uint32_t*>(target) = static_cast<uint32_t>(bits);
      else
        *static_cast<int32_t*>(target) = static_cast<int32_t>(bits);
      break;
    default:
      if (is_unsigned)
        *static_cast<uint64_t*>(target) = bits;
      else
        *static_cast<int64_t*>(target) = static_cast<int64_t>(bits);
      break;
  }
}

bool accept_integer(const uint8_t* text, int32_t length, uint32_t type, void* target) {
  const uint32_t size = type & input_type_size_mask;
  if (size != 8 && size != 16 && size != 32 && size != 64) return false;
  const bool is_unsigned = (type & input_type_unsigned) != 0;
  int32_t i = 0;
  bool negative = false;
  if (i < length && text[i] == '-') {
    if (is_unsigned) return false;
    negative = true;
    ++i;
  }

  if (i < length && text[i] == '&') {
    if (negative) return false;
    ++i;
    int bits = 4;  // "&" alone is the start of a hexadecimal literal
    if (i < length) {
      bits = str_scan_radix_bits(text[i]);
      if (bits == 0) return false;
      ++i;
    }
    // Leading zeros count here: the literal is typed, not scanned.
    if (length - i > str_scan_radix_max_digits(bits)) return false;
    const uint32_t base = 1u << bits;
    uint64_t value = 0;
    for (; i < length; ++i) {
      const int d = str_scan_radix_digit(text[i], bits);
      if (d < 0) return false;
      if (value > (UINT64_MAX - static_cast<uint32_t>(d)) / base) return false;
      value = value * base + static_cast<uint32_t>(d);
    }
    if (size < 64 && (value >> size) != 0) return false;
    store_integer(value, size, is_unsigned, target);
    return true;
  }

  const int32_t first = i;
  if (length - first > 1 && text[first] == '0') return false;
  uint64_t value = 0;
  for (; i < length; ++i) {
    if (!is_digit(text[i])) return false;
    const uint32_t d = text[i] - '0';
    if (value > (UINT64_MAX - d) / 10) return false;
    value = value * 10 + d;
  }
  uint64_t limit;
  if (is_unsigned)
    limit = size == 64 ? UINT64_MAX : (uint64_t{1} << size) - 1;
  else
    limit = (uint64_t{1} << (size - 1)) - (negative ? 0 : 1);
  if (value > limit) return false;
  store_integer(negative ? 0 - value : value, size, is_unsigned, target);
  return true;
}

bool accept_float(const uint8_t* text, int32_t length, uint32_t type, void* target) {
  const uint32_t size = type & input_type_size_mask;
  if (size != 32 && size != 64 && size != 256) return false;
  // The text to convert: exponent letter made 'e', an incomplete exponent
  // left out. Arguments are at most input_max_length long.
  char buffer[input_max_length + 2];
  int32_t used = 0;
  if (length > input_max_length) return false;
  number_part part = number_part::start;
  bool mantissa_digits = false;
  bool nonzero = false;
  bool exponent_digits = false;
  int32_t exponent_at = -1;
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t c = text[i];
    const number_part next = str_scan_next(part, c);
    if (next == number_part::end || (part == number_part::start && c == '+')) return false;
    if (next == number_part::exponent_mark) {
      if (!mantissa_digits) return false;
      exponent_at = used;
      buffer[used++] = 'e';
    } else {
      buffer[used++] = static_cast<char>(c);
    }
    if (is_digit(c) && next == number_part::exponent_digits) exponent_digits = true;
    if (is_digit(c) && next != number_part::exponent_digits) {
      mantissa_digits = true;
      nonzero = nonzero || c != '0';
    }
    part = next;
  }
  if (exponent_at >= 0 && !exponent_digits) used = exponent_at;  // "1e" and "1e-" read as 1
  buffer[used] = '\0';

  long double value = 0;
  if (mantissa_digits) value = plat_strtold_c(buffer);
  const long double magnitude = std::fabs(value);
  const long double max = size == 32 ? static_cast<long double>(FLT_MAX) : DBL_MAX;
  const long double min = size == 32 ? single_min : double_min;
  if (!(magnitude <= max)) return false;  // also catches infinity
  if (nonzero && magnitude < min) return false;

  if (target) {
    if (size == 32)
      *static_cast<float*>(target) = static_cast<float>(value);
    else if (size == 64)
      *static_cast<double*>(target) = static_cast<double>(value);
    else
      *static_cast<long double*>(target) = value;
  }
  return true;
}

}  // namespace

bool input_number_accept(const uint8_t* text, int32_t length, uint32_t type, void* target) {
  if (length < 0) return false;
  if (type & input_type_float) return accept_float(text, length, type, target);
  return accept_integer(text, length, type, target);
}
