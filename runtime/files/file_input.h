// Sequential input: INPUT #, LINE INPUT #, EOF, INPUT$.
#pragma once
#include <cstdint>

#include "runtime/strings/str_store.h"

int32_t file_getc(int32_t slot);
void file_skip_line_end(int32_t slot, int32_t terminator);
// INPUT #number, target$ for one string variable.
void file_input_string(int32_t number, str_desc* target);
void file_line_input(int32_t number, str_desc* target);
// EOF(number): -1 or 0.
int32_t file_eof(int32_t number);
str_desc* file_input_chars(int32_t count, int32_t number, int32_t from_file);
