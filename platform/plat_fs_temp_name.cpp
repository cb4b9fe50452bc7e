/*
 * Checks a file name against the temporary pattern of a base and takes the writer's process id
 * from the digits before the dash.
 */
#include "platform/plat_fs_temp_name.h"

#include <cstddef>

bool plat_fs_is_temp_name(std::string_view name, std::string_view base, unsigned long& pid) {
  if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[base.size() + 1] != '.')
    return false;
  std::string_view rest = name.substr(base.size() + 2);
  constexpr std::string_view ending = ".tmp";
  if (rest.size() <= ending.size() || rest.substr(rest.size() - ending.size()) != ending)
    return false;
  rest.remove_suffix(ending.size());
  const size_t dash = rest.find('-');
  // For example, with base "a", ".a.123-7.tmp" leaves rest "123-7", dash 3 and pid 123, while "-7"
  // or "123-" fail here.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() || dash > 10)
    return false;
  pid = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i == dash) continue;
    if (rest[i] < '0' || rest[i] > '9') return false;
    if (i < dash) pid = pid * 10 + static_cast<unsigned long>(rest[i] - '0');
  }
  return true;
}
