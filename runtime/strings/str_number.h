// VAL and the number-to-text formats of STR$ and PRINT.
#pragma once
#include <cstdint>

struct str_desc;

// The leading numeric part of s as an x87 extended value; never releases s.
long double str_val(const str_desc* s);

// STR$ of each numeric type; each returns a new temporary.
str_desc* str_from_number(int8_t x);
str_desc* str_from_number(uint8_t x);
str_desc* str_from_number(int16_t x);
str_desc* str_from_number(uint16_t x);
str_desc* str_from_number(int32_t x);
str_desc* str_from_number(uint32_t x);
str_desc* str_from_number(int64_t x);
str_desc* str_from_number(uint64_t x);
str_desc* str_from_number(float x);
str_desc* str_from_number(double x);
str_desc* str_from_number(long double x);
