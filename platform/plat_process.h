// Process services: executable path, working directory, threads, exit and
// the floating-point exception signal.
#pragma once
#include <string>

// Full path of the running executable ("" when unknown).
std::string plat_exe_path();
// Current working directory ("" when unknown).
std::string plat_current_dir();
// Changes the working directory; false on failure.
bool plat_chdir(const std::string& path);
// The working directory the process started in, before any plat_chdir
// ("" when unknown): relative paths the user gave are taken from there.
std::string plat_start_dir();
// Ends the process at once with `code`; standard streams are flushed first.
[[noreturn]] void plat_exit(int code);
// Starts a detached thread running fn with the default stack size.
bool plat_thread_start(void (*fn)());
// Installs fn as the handler of the floating-point exception signal.
void plat_on_fpe(void (*fn)());
// Holds back the signals that ask a process to end (SIGINT, SIGTERM,
// SIGHUP) in the calling thread and the threads it starts, so that one that
// comes during start-up waits for plat_on_stop_signals instead of ending
// the process. Called first thing in main, before any thread starts.
void plat_hold_stop_signals();
// Gives the stop signals back to the system's default handling, for a
// command that has none of its own: one held back meanwhile acts at once.
void plat_release_stop_signals();
// From now on fn takes the signals that ask a process to end (SIGINT,
// SIGTERM, SIGHUP), one held back meanwhile at once: a thread of its own
// waits for them, so fn runs as ordinary code, never in the middle of
// another thread's work. Call it before starting other threads: they keep
// the signals held back.
void plat_on_stop_signals(void (*fn)(int signal_number));
// Sets the x87 precision control of the calling thread to a 64-bit mantissa.
void plat_fpu_extended_precision();
// True when standard input is a pipe, a socket or a regular file: data
// to read rather than a terminal or a device.
bool plat_stdin_is_data();
// True when standard input (or standard output) is a terminal.
bool plat_stdin_is_terminal();
bool plat_stdout_is_terminal();
// Writes to a pipe nobody reads fail instead of ending the process.
void plat_ignore_broken_pipe();
// Reads a whole (small) file into `text`; false when it cannot be read.
bool plat_read_file(const std::string& path, std::string& text);
// True when the file at a Linux path can be opened for reading; otherwise
// the system's reason.
bool plat_file_readable(const std::string& path, std::string& reason);
// Deletes a file; false on failure.
bool plat_remove_file(const std::string& path);
