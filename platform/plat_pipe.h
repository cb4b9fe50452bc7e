// Child processes: runs a program with an argument vector (no shell), feeds
// it a text on standard input and collects what it writes. The program runs
// in a group of its own (a process group; on Windows a job object), so that
// it and whatever it starts end together and nothing of it outlives the run
// or the process that started it. One child runs at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Codes of plat_pipe_run.
enum plat_pipe_code {
  plat_pipe_ok = 0,          // the program ran and exited (any status)
  plat_pipe_not_found = -1,  // no such program on the PATH, or not executable
  plat_pipe_failed = -2,     // the pipes or the process could not be made, or it was killed
  plat_pipe_timed_out = -3,  // stopped (killed) at the time limit or the output limit
};

// Bounds of one run; 0 for no bound.
struct plat_pipe_limits {
  uint32_t time_ms = 0;       // from the start until its output ends
  uint64_t output_bytes = 0;  // standard output and standard error together
};

struct plat_pipe_result {
  int exit_status = 0;   // the program's exit status (plat_pipe_ok only)
  std::string output;    // everything written to standard output
  std::string errors;    // everything written to standard error
  int system_error = 0;  // errno of the failure, for diagnostics
};

// Starts argv[0], looked up on the PATH, with the arguments argv[1..]; writes
// `input` to its standard input, then closes it; reads its standard output
// and standard error to the end and waits for it. Input and output flow at
// the same time, so a program that answers while it reads never blocks.
// A program that passes a limit is killed with its whole group and waited
// for; when the program ends, what it left running in its group is ended.
// While it runs, SIGINT, SIGTERM and SIGHUP end the group first and then
// take the course they had before (the handler installed then, or the
// default; a signal that was ignored stays ignored). The program starts in
// `folder`, or in this process's working folder when it is "".
plat_pipe_code plat_pipe_run(const std::vector<std::string>& argv, std::string_view input,
                             plat_pipe_result& result, const plat_pipe_limits& limits = {},
                             const std::string& folder = {});

// Ends the running child's group at once, if a child is running. Safe to
// call from a signal handler.
void plat_pipe_end_children();
