// The keyboard INPUT statement: reads one typed line into variables
// 1..count of input_var_types / input_var_refs, checking as the user types.
#pragma once
#include <cstdint>

constexpr uint32_t input_type_string = 0x40000000;
constexpr uint32_t input_type_float = 0x20000000;
constexpr uint32_t input_type_unsigned = 0x10000000;
constexpr uint32_t input_type_line = 0x200;

constexpr int input_max_vars = 64;
extern uint32_t input_var_types[input_max_vars + 1];  // index 0 unused
extern void* input_var_refs[input_max_vars + 1];      // str_desc* for strings

void input_statement(int32_t count, bool new_line_after);
