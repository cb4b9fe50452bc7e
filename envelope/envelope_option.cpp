/*
 * Matches argv[i] against an option name, taking its value from the next argument or from after
 * '='.
 */
#include "envelope/envelope_option.h"

bool envelope_option_value(int argc, char** argv, int& i, std::string_view name,
                           std::string_view& value, bool& matched) {
  const std::string_view a = argv[i];
  matched = false;
  if (a == name) {
    matched = true;
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
  }
  // Requiring '=' right after the name keeps a longer option from matching a shorter one.
  if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
    matched = true;
    value = a.substr(name.size() + 1);
  }
  return true;
}
