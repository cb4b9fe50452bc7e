// The number scan under VAL, on plain bytes: the merge's VAL and the report
// command both read numbers through it.
#pragma once
#include <cstdint>

// The leading numeric part of the `n` bytes at `p` as an x87 extended value:
// blanks skipped anywhere, an optional sign, digits with an optional point,
// an optional exponent marked E or D; &H, &O and &B literals of up to 64
// bits. No number gives 0. A radix literal beyond 64 bits sets `overflow`
// (VAL raises error 6 for it) and gives 0.
long double str_val_scan(const uint8_t* p, int64_t n, bool& overflow);
