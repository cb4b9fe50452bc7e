// The command lines of wcmerge's commands, read by one parser (CLI11): each
// option as "--name value" or "--name=value" (a short one also as "-o
// value"), "--" before arguments that are not options, and one set of
// usage errors. The parser says which options were given, in order; each
// command judges their values itself.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How an option is given.
enum class command_option_kind {
  flag,      // no value (--verbose); giving it again changes nothing
  once,      // one value, at most once (--title TEXT)
  repeated,  // one value each time, any number of times (--label TEXT)
  files,     // one or more values: the arguments up to the next option (--curves A B)
};

// One option of a command.
struct command_option_spec {
  std::string_view names;  // "--output" or "-o,--output": the first long name is the option's
  command_option_kind kind = command_option_kind::flag;
  std::string_view needs = "a value";  // for "--title needs a text"
};

// One value of the command line, in the order given.
struct command_option_given {
  int option = -1;    // index into the specs; -1 for an argument that is not an option
  std::string value;  // its value ("" for a flag)
};

// Reads argv[1..argc) against `specs`. False with `error` (a usage error's
// text, without the command's name) for an unknown option, an option
// without its value, a flag given a value and an option of kind `once`
// given twice.
bool command_options_read(int argc, char** argv, std::span<const command_option_spec> specs,
                          std::vector<command_option_given>& given, std::string& error);
