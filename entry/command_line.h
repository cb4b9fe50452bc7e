// The command line: the front end to use, its options and the list file.
#pragma once
#include <string>
#include <vector>

enum class host_choice { automatic, window, terminal, script };

struct command_line {
  host_choice host = host_choice::automatic;
  bool yes = false;         // --yes: answer every dialog Yes
  bool strict = false;      // --strict: a run with warnings ends with status 4
  bool help = false;        // --help
  bool version = false;     // --version
  std::string list_path;    // LIST.CSV as given, empty when none
  std::vector<char*> rest;  // argv[0] and the arguments that are not options
  std::string error;        // what is wrong with the command line; empty when nothing
};

command_line parse_command_line(int argc, char** argv);

// The usage text for --help, in the words of the system it runs on.
std::string usage_text();
