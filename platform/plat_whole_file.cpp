// Files written whole, the pieces both systems share: the refusals, the
// judgement of a command's target, and the names of the new files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/plat_whole_file.h"

#include "platform/plat_fs_path.h"

namespace fs = std::filesystem;

// ---- Refusals ----

plat_whole_refusal plat_whole_refusal_of(bool regular, bool writable, uint64_t links) {
  // The checks run in this order, so a read-only file with several links is refused as read-only,
  // and not being regular comes before either.
  if (!regular) return plat_whole_refusal::not_regular;
  if (!writable) return plat_whole_refusal::read_only;
  if (links > 1) return plat_whole_refusal::hard_links;
  return plat_whole_refusal::none;
}

std::string plat_whole_refusal_text(plat_whole_refusal refusal, const std::string& folder) {
  switch (refusal) {
    case plat_whole_refusal::link_out:
      return "it is a link that leads outside " + folder;
    case plat_whole_refusal::link_dangling:
      return "it is a link to a file that does not exist";
    case plat_whole_refusal::hard_links:
      return "it has more than one hard link";
    case plat_whole_refusal::read_only:
      return "it is read-only";
    case plat_whole_refusal::not_regular:
      return "it is not a regular file";
    case plat_whole_refusal::none:
      break;
  }
  return {};
}

namespace {

// The refusal for what `path` names, not following a link at its end.
plat_whole_refusal refusal_of_entry(const fs::path& path, bool& missing) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  missing = status.type() == fs::file_type::not_found;
  if (missing) return plat_whole_refusal::none;
  const bool regular = status.type() == fs::file_type::regular;
  const fs::perms write_bits =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Writable when any of the owner, group or other write bits is set, whoever runs the process.
  const bool writable = (status.permissions() & write_bits) != fs::perms::none;
  const uint64_t links = regular ? fs::hard_link_count(path, error) : 1;
  // A failed link count counts as one link, so that error alone does not refuse the file.
  return plat_whole_refusal_of(regular, writable, error ? 1 : links);
}

// Whether `path` (absolute, without links) lies below `folder` (the same).
bool inside(const fs::path& path, const fs::path& folder) {
  const fs::path rest = path.lexically_relative(folder);
  // rest is empty when no relative path exists, starts with ".." when path lies above or beside
  // folder, and is "." for the folder itself, which is not inside.
  return !rest.empty() && *rest.begin() != ".." && rest != ".";
}

}  // namespace

plat_whole_refusal plat_whole_judge(const std::string& path, const std::string& folder,
                                    std::string& target) {
  target = path;
  std::error_code error;
  bool missing = false;
  const fs::path named = plat_fs_path(path);
  // A link is resolved fully and judged by what it ends at, which must lie below the resolved
  // folder; an empty folder means the working directory.
  if (fs::is_symlink(fs::symlink_status(named, error))) {
    const fs::path real = fs::canonical(named, error);
    if (error) return plat_whole_refusal::link_dangling;
    const fs::path real_folder = fs::canonical(plat_fs_path(folder.empty() ? "." : folder), error);
    if (error || !inside(real, real_folder)) return plat_whole_refusal::link_out;
    // target names the resolved file instead of the link.
    target = plat_fs_text(real);
    return refusal_of_entry(real, missing);
  }
  return refusal_of_entry(named, missing);
}

// ---- Names ----

bool plat_whole_is_temp_name(std::string_view name, std::string_view base, unsigned long& pid) {
  // Matches "." base "." digits "-" digits ".tmp": for base "a", ".a.123-4.tmp" gives pid 123.
  if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[base.size() + 1] != '.')
    return false;
  std::string_view rest = name.substr(base.size() + 2);
  constexpr std::string_view ending = ".tmp";
  if (rest.size() <= ending.size() || rest.substr(rest.size() - ending.size()) != ending)
    return false;
  rest.remove_suffix(ending.size());
  const size_t dash = rest.find('-');
  // The first number has 1 to 10 digits and the second at least one; a second dash fails the digit
  // check below.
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

std::vector<std::string> plat_whole_part_names(const std::string& name, size_t name_max) {
  constexpr size_t longest_ending = 7;  // ".9.part"
  constexpr size_t check_bytes = 9;     // "~" and eight hex digits
  std::string stem = name;
  // A name too long for the longest ending keeps its start plus "~" and its hash, so long names
  // sharing a start still differ: with name_max 255, a 250-byte name gives 239 bytes and the
  // 9-byte tail, 248.
  if (stem.size() + longest_ending > name_max) {
    uint32_t check = 2166136261u;  // FNV-1a of the whole name
    for (unsigned char ch : name) check = (check ^ ch) * 16777619u;
    char tail[16];
    std::snprintf(tail, sizeof tail, "~%08x", static_cast<unsigned>(check));
    stem = name.substr(0, name_max - longest_ending - check_bytes) + tail;
  }
  const std::string ending = plat_whole_part_ending;
  std::vector<std::string> names;
  // The first name is the plain name with the ending when that fits, else the stem; the nine
  // numbered names always use the stem.
  names.push_back((name.size() + ending.size() <= name_max ? name : stem) + ending);
  for (char n = '1'; n <= '9'; ++n) names.push_back(stem + "." + n + ending);
  return names;
}
