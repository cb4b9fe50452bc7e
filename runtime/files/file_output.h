// Sequential output: PRINT # of one item (or of a concatenation, written in
// parts), TAB and SPC for files.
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
// PRINT #number of the concatenation of `count` strings (1 to
// max_joined_parts) as one item: the same bytes, column and errors as
// file_print of their concatenation, without building it (a part may be a
// field of hundreds of megabytes). A total longer than a string can be
// raises 14, as the concatenation would, and writes nothing. Temporaries
// among the parts are left to the statement's sweep.
constexpr int32_t max_joined_parts = 4;
void file_print_joined(int32_t number, str_desc* const* parts, int32_t count, int32_t newline);
str_desc* tab_text(int32_t n);
str_desc* spc_text(int32_t n);
