// One option of a command line with its value, as the commands beside the
// merge take it: "--trace 2" or "--trace=2".
#pragma once
#include <string_view>

// Whether argv[i] is the option `name` (`matched`), and its value: the
// next argument (i then moves past it) or the text after "=". False when
// the option is there but its value is missing.
bool envelope_option_value(int argc, char** argv, int& i, std::string_view name,
                           std::string_view& value, bool& matched);
