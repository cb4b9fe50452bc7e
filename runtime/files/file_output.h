// Sequential output: PRINT # of one item, TAB and SPC for files.
#pragma once
#include <cstdint>

struct str_desc;

// A PRINT # statement to file #number begins: TAB and SPC count the
// columns of that file until file_print_end().
void file_print_begin(int32_t number);
// PRINT goes to the screen again (the start-up state).
void file_print_end();

void file_print(int32_t number, str_desc* text, int32_t extra_space, int32_t next_zone,
                int32_t newline);
str_desc* tab_text(int32_t n);
str_desc* spc_text(int32_t n);
