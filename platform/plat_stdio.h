// Standard input and output for scripted runs, the process environment and the
// system's path conventions, for the hosts above the runtime.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads what standard input has, up to `size` bytes, waiting at most
// `wait_ms` for the first of them: the count read, 0 when nothing came in
// that time, -1 at the end of input or when it cannot be read. A Windows
// console is read a line at a time, with its own line editing, begun by
// the first call that finds nothing read: call it once the question is
// on the screen (the line's editing starts where the cursor is then).
int64_t plat_stdin_read(char* buffer, uint32_t size, uint32_t wait_ms);

// Writes `size` bytes to standard output whole, again after an
// interruption: 0 when every byte is written, else the error of the
// failure (errno's numbers; EIO where the system wrote nothing and named
// none). Nothing is buffered here.
int plat_stdout_write(const char* text, size_t size);

// True when the system shows a line of standard input as it is typed, on
// the screen standard output writes to (a Windows console, its input and
// output both): a transcript leaves such an answer and its line end out,
// as they are on the screen already. False on Linux, whose terminal the
// scripted run does not read as a console.
bool plat_stdin_echoed_on_stdout();

// Sets an environment variable of this process; false on failure.
bool plat_set_env(const char* name, const char* value);

// The path as an absolute path of this system: a relative one is taken
// from the working directory.
std::string plat_absolute_path(const std::string& path);

// The characters that separate the parts of a path of this system.
extern const char* const plat_path_separators;

// A process started with no standard error (the Windows window program
// started from the Start menu or Explorer): from here on standard error,
// and standard output where it is missing too, go to the log file, emptied
// first. Returns the log's path, the same on every call; "" where standard
// error exists or the log cannot be opened.
std::string plat_log_missing_streams();
