/*
 * Converts between the program's names and std::filesystem paths through char8_t strings; a
 * conversion that throws falls back to the narrow form or yields empty.
 */
#include "platform/plat_fs_path.h"

std::filesystem::path plat_fs_path(const std::string& name) {
  try {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
  } catch (const std::exception&) {
    return std::filesystem::path(name);
  }
}

std::string plat_fs_text(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return {};
  }
}
