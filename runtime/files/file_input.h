// Sequential input: INPUT #, LINE INPUT #, EOF, INPUT$.
#pragma once
#include <cstdint>

struct str_desc;

int32_t file_getc(int32_t slot);
void file_skip_line_end(int32_t slot, int32_t terminator);
// INPUT #number, target$ for one string variable.
void file_input_string(int32_t number, str_desc* target);
void file_line_input(int32_t number, str_desc* target);
// EOF(number): -1 or 0.
int32_t file_eof(int32_t number);
// True when file #number is open for input and non-blank bytes follow the
// position: rows the program did not read. Raises nothing and does not
// move the position a later read would use (for warnings only).
bool file_has_more_rows(int32_t number);
str_desc* file_input_chars(int32_t count, int32_t number, int32_t from_file);
// Scans one item of INPUT # into a numeric variable and consumes its
// delimiter; returns the item's text as a temporary (empty after an error).
str_desc* file_input_number_item(int32_t number);
// Consumes the rest of a numeric item from the byte `c` that ended it.
void file_skip_item_end(int32_t slot, int32_t c);
