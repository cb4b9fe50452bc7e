// The number scan on plain bytes: the merge's VAL, the item scanner of
// INPUT #, the check of a number typed at INPUT and the report command all
// read numbers through it.
#pragma once
#include <cstdint>

// Significant mantissa digits the scan keeps; further ones are ignored by
// VAL, and INPUT # refuses an item with more (error 6).
constexpr int str_scan_max_mantissa_digits = 256;
// Significant exponent digits the scan reads; VAL stops at a further one,
// and INPUT # refuses an item with more (error 6).
constexpr int str_scan_max_exponent_digits = 18;

// The parts of a decimal number in the order they come: an optional sign,
// digits, a point and digits, an exponent mark (E or D, either case), an
// optional sign and digits. Any part may be empty.
enum class number_part : uint8_t {
  start,            // nothing read yet
  integer,          // a sign or digits before the point
  fraction,         // the point and digits after it
  exponent_mark,    // the E or D
  exponent_digits,  // the exponent's sign or digits
  end,              // the byte cannot continue the number
};

// The part a number is in after the byte `c`, when it was in `part` before;
// number_part::end when `c` cannot continue it. Blanks and the & of a radix
// literal are left to the caller.
number_part str_scan_next(number_part part, uint8_t c);

// The bits per digit of a radix literal's letter after "&": 4 for H, 3 for
// O, 1 for B (either case); 0 for any other byte.
int str_scan_radix_bits(uint8_t letter);
// The value of `c` as a digit of a radix literal of `bits` bits per digit;
// -1 when it is not one.
int str_scan_radix_digit(uint8_t c, int bits);
// The most digits (leading zeros aside) a radix literal of `bits` bits per
// digit can have in 64 bits: 16, 22 or 64.
int str_scan_radix_max_digits(int bits);

// The leading numeric part of the `n` bytes at `p` as an x87 extended value:
// blanks skipped anywhere, an optional sign, digits with an optional point,
// an optional exponent marked E or D; &H, &O and &B literals of up to 64
// bits. No number gives 0. A radix literal beyond 64 bits sets `overflow`
// (VAL raises error 6 for it) and gives 0.
long double str_val_scan(const uint8_t* p, int64_t n, bool& overflow);
