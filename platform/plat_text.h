// The line end of the text this system's programs write, for the text the
// tool writes itself (transcripts, envelope curves): CR LF on Windows, LF
// on Linux. The code above writes LF and hands its text over here on the
// way out.
#pragma once
#include <string>
#include <string_view>

// "\r\n" on Windows, "\n" elsewhere: for files.
extern const std::string_view plat_line_end;

// The line end to write on standard output: plat_line_end, or "\n" where
// the stream adds the CR itself (on Windows, standard output put on the
// log file, which is opened as text).
std::string_view plat_stdout_line_end();

// Appends `text` to `out` with each LF written as `line_end`; an LF that
// has its CR already (in `text`, or as the last byte of `out`) is left as
// it is, so "\r\n" stays one line end.
void plat_text_append(std::string& out, std::string_view text, std::string_view line_end);
