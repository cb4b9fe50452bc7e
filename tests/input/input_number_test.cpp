// INPUT's check of a numeric argument as it is typed: which beginnings are
// valid for each type and the value read so far.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "runtime/screen/input_statement.h"

namespace {

// Type codes for input_number_accept: the number is the width in bits, with input_type_unsigned or
// input_type_float ORed on top, and signed integers carry no flag; f80 is marked by 256 rather
// than 80.
constexpr uint32_t i8 = 8, i16 = 16, i32 = 32, i64 = 64;
constexpr uint32_t u8 = input_type_unsigned | 8, u16 = input_type_unsigned | 16,
                   u32 = input_type_unsigned | 32, u64 = input_type_unsigned | 64;
constexpr uint32_t f32 = input_type_float | 32, f64 = input_type_float | 64,
                   f80 = input_type_float | 256;

// The stored value, read back with the type's size.
template <class Signed, class Unsigned>
long double read_int(bool is_unsigned, const void* p) {
  // Both branches widen to long double, so one comparison serves every integer width and sign.
  if (is_unsigned) return *static_cast<const Unsigned*>(p);
  return *static_cast<const Signed*>(p);
}

// The switch strips only the unsigned flag, so u8 to u64 land in the integer cases, while f32 and
// f64 keep their float flag and match their own cases; f80 matches none and falls to default.
long double stored(uint32_t type, const void* p) {
  const bool u = type & input_type_unsigned;
  switch (type & ~input_type_unsigned) {
    case 8:
      return read_int<int8_t, uint8_t>(u, p);
    case 16:
      return read_int<int16_t, uint16_t>(u, p);
    case 32:
      return read_int<int32_t, uint32_t>(u, p);
    case 64:
      return read_int<int64_t, uint64_t>(u, p);
    case f32:
      return *static_cast<const float*>(p);
    case f64:
      return *static_cast<const double*>(p);
    default:
      return *static_cast<const long double*>(p);
  }
}

// The wanted value as the variable's type holds it.
long double as_type(uint32_t type, long double v) {
  // The wanted value is rounded through float or double so it equals what a correctly stored f32
  // or f64 reads back; for example, 3.4e38L becomes the nearest float before the comparison.
  // Integers and f80 are compared as given.
  if (type == f32) return static_cast<float>(v);
  if (type == f64) return static_cast<double>(v);
  return v;
}

// text is what has been typed so far, ok says whether it is a valid beginning for type, and want
// is the value stored when it is.
struct number_case {
  std::string_view text;
  uint32_t type;
  bool ok;
  long double want;
};

TEST(input_number, ValidBeginningsAndValues) {
  // Unfinished beginnings such as "", "-", "&h" or "2e-" are accepted, and the value stored is
  // what they give so far. Prefixed texts store a bit pattern: "&HFFFF" fills all 16 bits of an
  // i16 and reads back as -1, while "&H10000" needs 17 bits and is refused.
  const number_case cases[] = {
      // decimal integers: sign, leading zero, other characters
      {"", i16, true, 0},
      {"-", i16, true, 0},
      {"0", i16, true, 0},
      {"-0", i16, true, 0},
      {"01", i16, false, 0},
      {"-01", i16, false, 0},
      {"12a", i16, false, 0},
      {"+1", i16, false, 0},
      {" 1", i16, false, 0},
      {"-", u16, false, 0},
      // ranges
      {"127", i8, true, 127},
      {"128", i8, false, 0},
      {"-128", i8, true, -128},
      {"255", u8, true, 255},
      {"256", u8, false, 0},
      {"32767", i16, true, 32767},
      {"32768", i16, false, 0},
      {"-32768", i16, true, -32768},
      {"-32769", i16, false, 0},
      {"65535", u16, true, 65535},
      {"2147483647", i32, true, 2147483647},
      {"2147483648", i32, false, 0},
      {"-2147483648", i32, true, -2147483648.0L},
      {"4294967295", u32, true, 4294967295.0L},
      {"4294967296", u32, false, 0},
      {"9223372036854775807", i64, true, 9223372036854775807.0L},
      {"9223372036854775808", i64, false, 0},
      {"-9223372036854775808", i64, true, -9223372036854775808.0L},
      {"-9223372036854775809", i64, false, 0},
      {"18446744073709551615", u64, true, 18446744073709551615.0L},
      {"18446744073709551616", u64, false, 0},
      {"99999999999999999999", u64, false, 0},
      // prefixed integers: bit patterns that must fit the width
      {"&", i16, true, 0},
      {"&h", i16, true, 0},
      {"&hff", i16, true, 255},
      {"&HFFFF", i16, true, -1},
      {"&H10000", i16, false, 0},
      {"&HFF", i8, true, -1},
      {"&HG", i16, false, 0},
      {"&o17", i16, true, 15},
      {"&O8", i16, false, 0},
      {"&b101", i16, true, 5},
      {"&B2", i16, false, 0},
      {"&X1", i16, false, 0},
      {"-&H1", i16, false, 0},
      {"&HFFFFFFFFFFFFFFFF", u64, true, 18446744073709551615.0L},
      {"&H0FFFFFFFFFFFFFFFF", u64, false, 0},
      {"&O1777777777777777777777", u64, true, 18446744073709551615.0L},
      {"&O2000000000000000000000", u64, false, 0},
      // floating point: shape
      {"-", f32, true, 0},
      {".", f32, true, 0},
      {"-.5", f32, true, -0.5},
      {"1.5e2", f32, true, 150},
      {"1.5D2", f32, true, 150},
      {"2e", f32, true, 2},
      {"2e-", f32, true, 2},
      {"2e+1", f32, true, 20},
      {"1.2.3", f32, false, 0},
      {"e5", f32, false, 0},
      {".e5", f32, false, 0},
      {"1e5x", f32, false, 0},
      {"1e-+5", f32, false, 0},
      // floating point: range
      {"3.4e38", f32, true, 3.4e38L},
      {"3.5e38", f32, false, 0},
      {"1.5e-45", f32, true, 1.5e-45L},
      {"1e-45", f32, false, 0},
      {"0e-99", f32, true, 0},
      {"1.7e308", f64, true, 1.7e308L},
      {"1.8e308", f64, false, 0},
      {"5e-324", f64, true, 5e-324L},
      {"4e-324", f64, false, 0},
      {"1e-4000", f64, false, 0},
      {"1e309", f80, false, 0},
      {"1.25", f80, true, 1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" type " << std::hex << c.type);
    // The buffer is aligned and large enough for a long double, and is filled with 0x5A so that a
    // refused text which wrote its first byte would show.
    alignas(16) unsigned char target[16];
    std::memset(target, 0x5A, sizeof target);
    const bool ok = input_number_accept(reinterpret_cast<const uint8_t*>(c.text.data()),
                                        int32_t(c.text.size()), c.type, target);
    EXPECT_EQ(ok, c.ok);
    // Values are compared only when both sides say ok, so a wrong ok gives one failure rather than
    // also comparing an unset target.
    if (ok && c.ok) {
      EXPECT_EQ(stored(c.type, target), as_type(c.type, c.want));
    }
    if (!ok) {
      EXPECT_EQ(target[0], 0x5A);  // a refused text stores nothing
    }
  }
}

}  // namespace
