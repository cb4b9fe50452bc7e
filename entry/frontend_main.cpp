// The merge under a front end: the command line chooses the window, the
// terminal or a scripted run; start-up, the worker threads and the exit
// belong to the runtime, and the program thread runs the merge.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/script/script_host.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"
#include "platform/plat_process.h"
#include "platform/plat_stdio.h"
#include "entry/command_line.h"
#include "entry/frontend_main.h"
#include "program/program_main.h"
#include "runtime/run/end_prompt.h"
#include "runtime/run/startup.h"

namespace {

// A relative list path is taken from the folder wcmerge was started in
// (start-up moves to the executable's folder).
std::string absolute_path(const std::string& path) { return plat_absolute_path(path); }

const display_host* choose_host(const command_line& line) {
  host_choice choice = line.host;
  if (choice == host_choice::automatic) {
    if (!line.list_path.empty() || plat_stdin_is_data())
      choice = host_choice::script;
    else if (window_display_available(false))
      choice = host_choice::window;
    else if (!plat_stdin_is_terminal() || !plat_stdout_is_terminal()) {
      // Neither screen can open: say why, and what runs without one.
      std::fprintf(stderr,
                   "wcmerge: no X display can be opened and standard %s is not a terminal; "
                   "to run without a screen use --script, or name the list file "
                   "(wcmerge --help)\n",
                   plat_stdin_is_terminal() ? "output" : "input");
      return nullptr;
    } else {
      choice = host_choice::terminal;
    }
  }
  switch (choice) {
    case host_choice::window:
      return window_display_available(true) ? &window_host : nullptr;
    case host_choice::terminal:
      return terminal_host_prepare() ? &terminal_host : nullptr;
    default: {
      script_options options;
      options.yes = line.yes;
      options.strict = line.strict;
      if (!line.list_path.empty())
        options.list_path = absolute_path(line.list_path);
      else
        program_set_list_check(script_list_readable);  // the LIST argument is checked up front
      plat_ignore_broken_pipe();
      return script_host_prepare(options) ? &script_host : nullptr;
    }
  }
}

// Writes the text to standard output: 0, or 1 after one line on standard
// error when it cannot be written (a full disk, a reader gone).
int write_stdout(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "wcmerge: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// The line END shows in the window when the run's notes went to the log
// file (there was no console for them) and some were written: where to
// read them.
std::string log_note() {
  const std::string path = plat_log_missing_streams();
  if (path.empty()) return "";
  std::fflush(stderr);
  std::fflush(stdout);
  FILE* log = std::fopen(path.c_str(), "rb");
  if (log == nullptr) return "";
  const bool written = std::fseek(log, 0, SEEK_END) == 0 && std::ftell(log) > 0;
  std::fclose(log);
  return written ? "Notes on this run are in " + path : "";
}

}  // namespace

int frontend_main(int argc, char** argv) {
  // From here on, a stop signal during start-up ends the run as one during
  // the merge does (files closed, status 3 for a script), not by default.
  plat_hold_stop_signals();
  command_line line = parse_command_line(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "wcmerge: %s (wcmerge --help shows the usage)\n", line.error.c_str());
    return script_usage;
  }
  if (line.help) return write_stdout(usage_text());
  if (line.version) return write_stdout(std::string("wcmerge ") + WCMERGE_VERSION + "\n");
  const display_host* host = choose_host(line);
  if (!host) return 1;
  if (host == &window_host && !plat_log_missing_streams().empty()) end_prompt_set_note(log_note);
  runtime_main(static_cast<int>(line.rest.size()) - 1, line.rest.data(), program_main, host);
}
