// The keyboard INPUT statement: reads one typed line into variables
// 1..count of input_var_types / input_var_refs, checking as the user types.
// A key that would make the line invalid is taken back at once, so the
// statement never has to ask again.
#pragma once
#include <cstdint>

constexpr uint32_t input_type_string = 0x40000000;
constexpr uint32_t input_type_float = 0x20000000;
constexpr uint32_t input_type_unsigned = 0x10000000;
constexpr uint32_t input_type_line = 0x200;       // with the string bit: LINE INPUT
constexpr uint32_t input_type_size_mask = 0x1FF;  // size in bits: 8..64, or 256 (extended)

constexpr int input_max_vars = 64;
constexpr int32_t input_max_length = 255;  // characters that can be typed

extern uint32_t input_var_types[input_max_vars + 1];  // index 0 unused
extern void* input_var_refs[input_max_vars + 1];      // str_desc* for strings

// Program thread only. Returns at once while an error is pending, and as
// soon as stop_requested is seen while waiting for a key (nothing more is
// printed then; the caller parks the thread). A failed page copy is a
// critical error (516, 517).
void input_statement(int32_t count, bool new_line_after);

// True when text[0..length) is a valid beginning of a number of the numeric
// type word `type` (an empty text, a lone "-" for signed types, "&H" and
// the like count as 0). When it is, the value read so far is stored at
// `target` (skipped when null) with the type's size.
bool input_number_accept(const uint8_t* text, int32_t length, uint32_t type, void* target);
