// The script host: wcmerge driven from a shell. Keys come from standard
// input (or, with a list file named on the command line, the host answers
// the three prompts itself), dialogs take the next input line, and standard
// output is a plain-text transcript of every line the program prints.
#pragma once
#include <string>

#include "runtime/run/host_api.h"

// Exit statuses of a scripted run.
enum script_status : int {
  script_complete = 0,    // the end prompt was reached with no dialog, no X mismatch, no stop
  script_incomplete = 1,  // a dialog was shown or the X check failed
  script_usage = 2,       // the command line was wrong
  script_stopped = 3,     // a stop signal, or standard input ended while an answer was awaited
  script_warned = 4,      // --strict: complete but for warnings
};

struct script_options {
  bool yes = false;       // answer every dialog Yes
  bool strict = false;    // a complete run that warned ends with script_warned
  std::string list_path;  // the list file as a Linux path; empty: keys from standard input
};

// Sets the host up before the runtime starts (a list path maps a drive
// letter to the list's folder). False, after one line on standard error,
// when the list path cannot be used.
bool script_host_prepare(const script_options& options);

// A run whose answers come from standard input: the list file they named,
// as the program is about to open it (its name as the program writes it, in
// this system's characters). False, after one line on standard error, when
// it cannot be read: the same check and line as for a LIST argument.
bool script_list_readable(const std::string& program_name);

extern const display_host script_host;
