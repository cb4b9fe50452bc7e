// Text as it may go to a terminal, for every line on standard error: a
// file's bytes or a typed answer must not reach it raw (a terminal acts on
// ESC or BEL). Plain C++, for the program and the report alike.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t diagnostic_line_limit = 1000;

// Control characters, bytes that are not UTF-8 and the C1 controls are
// shown as \xNN, and a text longer than diagnostic_line_limit bytes is cut
// there, with "..." after it.
std::string diagnostic_printable(std::string_view text);
