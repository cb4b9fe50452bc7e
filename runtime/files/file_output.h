// Sequential output: PRINT # of one item, TAB and SPC for files.
#pragma once
#include <cstdint>

#include "runtime/strings/str_store.h"

extern int32_t print_destination;  // 1 while PRINT goes to the screen, 2 for PRINT #
extern int32_t print_file_number;  // file number of the PRINT # being executed

void file_print(int32_t number, str_desc* text, int32_t extra_space, int32_t next_zone,
                int32_t newline);
str_desc* tab_text(int32_t n);
str_desc* spc_text(int32_t n);
