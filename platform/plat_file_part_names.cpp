/*
 * Builds the names a part file may take beside its target: the name plus the part ending, then
 * nine numbered names; a name too long for `name_max` is cut and given a check value of the whole
 * name.
 */
#include "platform/plat_file_part_names.h"

#include <cstdint>
#include <cstdio>

#include "platform/plat_file.h"

std::vector<std::string> plat_file_part_names(const std::string& name, size_t name_max) {
  constexpr size_t longest_ending = 7;  // ".9.part"
  constexpr size_t check_bytes = 9;     // "~" and eight hex digits
  std::string stem = name;
  if (stem.size() + longest_ending > name_max) {
    uint32_t check = 2166136261u;  // FNV-1a of the whole name
    for (unsigned char ch : name) check = (check ^ ch) * 16777619u;
    char tail[16];
    std::snprintf(tail, sizeof tail, "~%08x", static_cast<unsigned>(check));
    // With a `name_max` of 255, 239 bytes are kept and the 9-byte tail makes 248, leaving 7 for
    // ".9.part".
    stem = name.substr(0, name_max - longest_ending - check_bytes) + tail;
  }
  const std::string ending = plat_file_part_ending;
  std::vector<std::string> names;
  // The unnumbered name keeps the full name whenever that fits with the ending, even if the
  // numbered names need the cut stem.
  names.push_back((name.size() + ending.size() <= name_max ? name : stem) + ending);
  for (char n = '1'; n <= '9'; ++n) names.push_back(stem + "." + n + ending);
  return names;
}
