// VAL and the STR$ formats.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/control/error.h"
#include "runtime/strings/str_number.h"
#include "runtime/strings/str_scan.h"
#include "runtime/strings/str_store.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Declares no members of its own, so every test here relies only on the setup and teardown that
// runtime_fixture provides.
class StrNumber : public runtime_fixture {};

// Runs VAL on exactly t.size() bytes through str_from_chars, so embedded or non-ASCII bytes reach
// the scanner too; every VAL check below goes through it.
long double val(const std::string& t) {
  return str_val(str_from_chars(t.data(), static_cast<uint32_t>(t.size())));
}

// Builds the text from the descriptor's length, not a terminator, so leading blanks, NUL and high
// bytes compare exactly.
std::string text(const str_desc* s) {
  return std::string(reinterpret_cast<const char*>(s->chars), static_cast<size_t>(s->length));
}

}  // namespace

// Each row is an input and the exact long double VAL must return; no row may leave an error
// pending, so unreadable text must give 0 without raising anything.
TEST_F(StrNumber, ValTable) {
  struct Case {
    std::string in;
    long double want;
  };
  // Worked rows: "1 2 3" gives 123 and "1\t2" gives 12 because blanks and tabs inside a number are
  // skipped, while "1,234" stops at the comma and gives 1; D works like E, so "1.5D3" is 1500;
  // "-&H10" gives 0 because a sign may not precede a radix literal; "&HFFFFFFFFFFFFFFFF" fills all
  // 64 bits and reads back as the signed -1.
  const Case cases[] = {
      // nothing readable
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"+-1", 0},
      {"E5", 0},
      {"-000", 0},
      {"  ", 0},
      // the scan stops at the first byte that cannot continue
      {" -12.50 ", -12.5L},
      {"1,234", 1},
      {"12abc", 12},
      {"1 2 3", 123},
      {"1\t2", 12},
      {"1.2.3", 1.2L},
      {"1E", 1},
      {"1e+2", 100},
      {"1E5+3", 100000},
      {"1d2", 100},
      {"1.5D3", 1500},
      {"- 7", -7},
      {"1E-", 1},
      // integer and text paths
      {"000123", 123},
      {"1.0", 1},
      {"123E-2", 1.23L},
      {"0.5E-3", 0.0005L},
      {".005", 0.005L},
      {"-0.0", 0},
      {"999999999999999999", 999999999999999999.0L},
      {"9999999999999999999", 9999999999999999999.0L},
      {"12345678901234567891", 12345678901234567891.0L},
      {"1E0000000000000000000002", 100},
      {"1E4933", std::numeric_limits<long double>::infinity()},
      {"-1E4933", -std::numeric_limits<long double>::infinity()},
      {"1E-4960", 0},
      // radix literals
      {"&H1F", 31},
      {"  &h1f", 31},
      {"&O17", 15},
      {"&B101", 5},
      {"&H", 0},
      {"&HZ", 0},
      {"&Q1", 0},
      {"-&H10", 0},
      {"&HFFFFFFFFFFFFFFFF", -1},
      {"&H8000000000000000", -9223372036854775807.0L - 1},
      {"&H0000000000000000001", 1},
      {"&O1777777777777777777777", -1},
      {"&B" + std::string(64, '1'), -1},
      {"&H1F G", 31},
  };
  // error_pending is never reset inside this loop, so an error raised by one row would also fail
  // every later row.
  for (const Case& c : cases) {
    EXPECT_EQ(val(c.in), c.want) << '"' << c.in << '"';
    EXPECT_EQ(g_error.error_pending, 0u) << '"' << c.in << '"';
  }
}

// Each text is one bit past 64: 1 and sixteen hex zeros is 2^64, 2 and twenty-one octal zeros is 2
// times 8^21, also 2^64, and 1 and sixty-four binary zeros is 2^64 again.
TEST_F(StrNumber, RadixLiteralsBeyond64BitsOverflow) {
  const std::string cases[] = {"&H1" + std::string(16, '0'), "&O2000000000000000000000",
                               "&B1" + std::string(64, '0')};
  for (const std::string& in : cases) {
    // Clears the error first so each case's error 6 is its own; VAL must return 0 together with
    // that error.
    error_reset();
    EXPECT_EQ(val(in), 0) << in;
    EXPECT_EQ(g_error.error_pending, 6u) << in;
  }
}

// 0.3 and 0.30000000000000001 round to the same double but not to the same long double, so the
// inequality shows VAL does not pass through double; the last two rows are the largest finite and
// the smallest subnormal long double.
TEST_F(StrNumber, ValKeepsExtendedPrecision) {
  EXPECT_NE(val("0.3"), val("0.30000000000000001"));
  EXPECT_LT(val("0.3"), val("0.30000000000000001"));
  EXPECT_EQ(val("0.3"), 0.3L);
  EXPECT_EQ(val("-2.5E-7"), -2.5E-7L);
  EXPECT_EQ(val("1.18973149535723176502E4932"), std::numeric_limits<long double>::max());
  EXPECT_EQ(val("3.6452E-4951"), std::numeric_limits<long double>::denorm_min());
}

// Up to 19 digits scaled by at most 10^27 take one multiplication or
// division; the result must be the correctly rounded one either way.
TEST_F(StrNumber, ValScaledPathRoundsAsTheTextConversion) {
  // Tie rows: 3689348814741910325E1 is 2^65 + 18, halfway between 2^65 + 16 and 2^65 + 20 where a
  // 64-bit significand steps by 4; ties to even picks 2^65 + 16, while 3689348814741910327E1, that
  // is 2^65 + 38, goes up to 2^65 + 40.
  const std::string cases[] = {
      // the common fields
      "30.000000",
      "23.4567",
      "-0.0001",
      "1801.5",
      "0.3",
      "-12.50",
      // 19 and 20 significant digits; trailing zeros count as digits
      "1234567890123456789.5",
      "9999999999999999999E-27",
      "99999999999999999999E-27",
      "1.000000000000000000",
      "0.1000000000000000000000000001",
      // scale at the border: 10^27 and 10^28, 10^-27 and 10^-28
      "1E27",
      "1E28",
      "7E26",
      "123E25",
      "123E26",
      "1E-27",
      "1E-28",
      "0.000000000000000000000000001",
      "4.999999999999999999E-9",
      "-8.5E-20",
      "1E+0027",
      // products exactly halfway between two extended values: ties to even
      "3689348814741910325E1",
      "3689348814741910327E1",
      "-3689348814741910329E1",
      // fractions that are not exact in binary
      "0.1",
      "0.7",
      "2.675",
      "1.0000000000000000001",
      "9.999999999999999999",
  };
  // EXPECT_EQ on long double demands the identical value, so a result one unit in the last place
  // off fails.
  for (const std::string& in : cases) EXPECT_EQ(val(in), std::strtold(in.c_str(), nullptr)) << in;
}

TEST_F(StrNumber, ValKeeps256DigitsAndCountsEveryIntegerDigit) {
  // 300 integer digits exceed the 256 kept, yet the value must be 1E299, so the dropped integer
  // digits still count toward the power of ten.
  EXPECT_EQ(val("1" + std::string(299, '0')), 1E299L);
  EXPECT_EQ(val("0." + std::string(300, '0') + "1"), 1E-301L);
  // Digits past the 256th are ignored: the value is that of the first 256.
  const std::string many = std::string(256, '3') + std::string(50, '9');
  // The 50 nines past the 256th digit are dropped, not rounded: the expected value puts zeros in
  // their place, so a round-up of the last kept digit fails.
  EXPECT_EQ(val(many),
            std::strtold((std::string(256, '3') + std::string(50, '0')).c_str(), nullptr));
}

TEST_F(StrNumber, ValIgnoresTheLocaleAndReleasesNothing) {
  // setlocale returns null when this locale is not installed; in that case the two checks simply
  // run in the current locale.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(val("1.5"), 1.5L);
  // Under a locale whose decimal separator is a comma, VAL must still take '.' and stop at ',',
  // giving 1.
  EXPECT_EQ(val("1,5"), 1);
  // Restores "C" only when the switch actually took effect.
  if (german) std::setlocale(LC_NUMERIC, "C");
  // The rest checks that str_val leaves its temporary argument alone: the mark grows by exactly
  // the one temporary made here and t keeps its length.
  const uint32_t mark = str_temp_mark();
  str_desc* t = str_new(3, true);
  t->chars[0] = '4', t->chars[1] = '.', t->chars[2] = '5';
  EXPECT_EQ(str_val(t), 4.5L);
  EXPECT_EQ(str_temp_mark(), mark + 1);
  EXPECT_EQ(t->length, 3);
}

// The number grammar VAL, INPUT # and the typed-number check share: how
// many bytes of each text it takes (blanks and "&" are each caller's own).
TEST(StrScanGrammar, BytesTaken) {
  struct Case {
    const char* text;
    size_t taken;
  };
  // Worked rows: "1e5-" takes 3 because a sign is accepted only right after the exponent letter;
  // "E5" takes 2 since the grammar accepts an exponent without a mantissa, although VAL of it is
  // 0; "&H1" takes 0 because '&' is left to each caller.
  const Case cases[] = {
      {"-12.5E+3x", 8}, {"+.5d-2", 6}, {"1.2.3", 3}, {"E5", 2},  {"-e", 2},
      {"1e5-", 3},      {"1e-+", 3},   {"--1", 1},   {"5 6", 1}, {"", 0},
      {".", 1},         {"1D", 2},     {"0x10", 1},  {"&H1", 0}, {"12e3e4", 4},
  };
  for (const Case& c : cases) {
    number_part part = number_part::start;
    size_t taken = 0;
    // taken stops at the byte that returns end, so a text accepted completely gives its full
    // length, e.g. "1D" gives 2 and "" gives 0.
    for (const char* p = c.text; *p; ++p, ++taken) {
      part = str_scan_next(part, static_cast<uint8_t>(*p));
      if (part == number_part::end) break;
    }
    EXPECT_EQ(taken, c.taken) << c.text;
  }
  // Radix literals: the letters, the digits of each and how many fit 64 bits.
  EXPECT_EQ(str_scan_radix_bits('h'), 4);
  EXPECT_EQ(str_scan_radix_bits('O'), 3);
  EXPECT_EQ(str_scan_radix_bits('b'), 1);
  EXPECT_EQ(str_scan_radix_bits('x'), 0);
  // Gives the digit's value, or -1 when the byte is not a digit of that radix, as '8' in octal or
  // '2' in binary.
  EXPECT_EQ(str_scan_radix_digit('f', 4), 15);
  EXPECT_EQ(str_scan_radix_digit('8', 3), -1);
  EXPECT_EQ(str_scan_radix_digit('1', 1), 1);
  EXPECT_EQ(str_scan_radix_digit('2', 1), -1);
  EXPECT_EQ(str_scan_radix_max_digits(4), 16);
  EXPECT_EQ(str_scan_radix_max_digits(3), 22);
  EXPECT_EQ(str_scan_radix_max_digits(1), 64);
}

// Non-negative values get a blank in the sign position and negatives get '-'; every width prints
// all its digits, INT64_MIN and UINT64_MAX included, and the last check shows the result is a
// temporary.
TEST_F(StrNumber, StrOfIntegers) {
  EXPECT_EQ(text(str_from_number(int8_t{-128})), "-128");
  EXPECT_EQ(text(str_from_number(uint8_t{255})), " 255");
  EXPECT_EQ(text(str_from_number(int16_t{5})), " 5");
  EXPECT_EQ(text(str_from_number(uint16_t{65535})), " 65535");
  EXPECT_EQ(text(str_from_number(int32_t{-5})), "-5");
  EXPECT_EQ(text(str_from_number(int32_t{0})), " 0");
  EXPECT_EQ(text(str_from_number(uint32_t{4294967295u})), " 4294967295");
  EXPECT_EQ(text(str_from_number(int64_t{INT64_MIN})), "-9223372036854775808");
  EXPECT_EQ(text(str_from_number(uint64_t{UINT64_MAX})), " 18446744073709551615");
  EXPECT_EQ(str_from_number(int32_t{1})->is_temp, 1);
}

// Singles keep 7 significant digits, so 12345678 prints as 1.234568E+07; fixed notation is used
// while the value takes at most seven digit places, dropping the zero before the point (.0000001),
// otherwise E with a signed exponent of at least two digits.
TEST_F(StrNumber, StrOfSingles) {
  struct Case {
    float in;
    const char* want;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {5.0f, " 5"},
      {-5.0f, "-5"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.1f, " .1"},
      {1.5f, " 1.5"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {1e7f, " 1E+07"},
      {0.0001f, " .0001"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {1e-8f, " 1E-08"},
      {3.14159265f, " 3.141593"},
      {9.9999999f, " 10"},
      {-1.5e30f, "-1.5E+30"},
      {100.25f, " 100.25"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(str_from_number(c.in)), c.want) << c.in;
}

// Doubles keep 16 significant digits and write D instead of E, with at least two exponent digits;
// 1e16 and 1.5e-16 already switch to D, while 1.5e-15 still fits in fixed notation.
TEST_F(StrNumber, StrOfDoubles) {
  struct Case {
    double in;
    const char* want;
  };
  const Case cases[] = {
      {0.0, " 0"},
      {1.0, " 1"},
      {-2.5, "-2.5"},
      {0.1, " .1"},
      {0.1 + 0.2, " .3"},
      {1.0 / 3, " .3333333333333333"},
      {2.0 / 3, " .6666666666666666"},  // fixed notation rounds the binary value itself
      {1234567890123456.0, " 1234567890123456"},
      {12345678901234567.0, " 1.234567890123457D+16"},
      {1e16, " 1D+16"},
      {1e-17, " 1D-17"},
      {1.5e-15, " .0000000000000015"},
      {1.5e-16, " 1.5D-16"},
      {1e300, " 1D+300"},
      {-1.25e-300, "-1.25D-300"},
      {0.99999999999999989, " 1"},               // sixteenth digit 9: 15 digits shown
      {1.234567890123459, " 1.23456789012346"},  // sixteenth digit 9
  };
  for (const Case& c : cases) EXPECT_EQ(text(str_from_number(c.in)), c.want) << c.in;
  // A long double value goes through the same D format: -1e20 prints as -1D+20.
  EXPECT_EQ(text(str_from_number(0.75L)), " .75");
  EXPECT_EQ(text(str_from_number(-1e20L)), "-1D+20");
}

// Infinities print INF with the usual sign slot; for NaN only the letters are checked, since its
// first character is skipped.
TEST_F(StrNumber, StrOfValuesWithoutDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(text(str_from_number(inf)), " INF");
  EXPECT_EQ(text(str_from_number(-inf)), "-INF");
  EXPECT_EQ(text(str_from_number(static_cast<float>(-inf))), "-INF");
  EXPECT_EQ(text(str_from_number(val("1E5000"))), " INF");  // beyond double range
  EXPECT_EQ(text(str_from_number(std::numeric_limits<double>::quiet_NaN())).substr(1), "NAN");
}
