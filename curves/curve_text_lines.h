// The lines of a small text file the user writes by hand (a correction
// file, a test record): after a UTF-8 byte order mark, ended by LF, CR LF
// or CR, blanks and tabs trimmed at both ends.
#pragma once
#include <functional>
#include <string_view>

// Calls fn(line_number, line) for every line, empty ones included, counting
// from 1; stops, returning false, at the first call that returns false.
bool curve_text_lines(std::string_view text,
                      const std::function<bool(long line_number, std::string_view line)>& fn);
// `s` without blanks and tabs at either end.
std::string_view curve_trim_blanks(std::string_view s);
