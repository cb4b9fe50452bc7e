// Standard input read a line or a byte at a time, without blocking the
// process's end: a read gives up when the process is stopping.
#pragma once
#include <string>

enum class stdin_read { ok, end, stopping };

// The next line without its LF (and without a CR before the LF). A last
// line without a line end is still a line. A line is cut at 1,024 bytes
// (more than an answer can hold); the rest of it is dropped unread.
stdin_read stdin_next_line(std::string& line);
