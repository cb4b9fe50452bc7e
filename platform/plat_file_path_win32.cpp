// File names on Windows: drive letters are the system's drives, unless a
// WCMERGE_DRIVE_X setting points letter X at a folder; both "\" and "/"
// separate; the system matches names ignoring case.
#include "platform/plat_file_path.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/plat_file.h"
#include "platform/plat_process.h"

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The folder of a drive letter, with "\" separators and no trailing one
// except at a drive's root ("D:\"); false when there is no such drive.
bool drive_folder(char letter, std::string& folder) {
  std::string setting = "WCMERGE_DRIVE_";
  setting += upper(letter);
  const char* value = std::getenv(setting.c_str());
  if (value && *value) {
    folder = value;
    for (char& c : folder)
      if (c == '/') c = '\\';
    const bool absolute = (folder.size() >= 2 && is_letter(folder[0]) && folder[1] == ':') ||
                          (folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\');
    // A relative setting is taken from the folder wcmerge was started in.
    if (!absolute) folder = plat_start_dir() + "\\" + folder;
  } else {
    folder = std::string(1, upper(letter)) + ":\\";
    // The drive list, or the drive's root itself (a drive mapped since the
    // list was made).
    const DWORD drives = GetLogicalDrives();
    if ((drives & (1u << (upper(letter) - 'A'))) == 0 &&
        GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
      return false;
  }
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';  // "D:" is the drive's root
  return true;
}

std::string join(const std::string& folder, std::string_view part) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += part;
  return path;
}

// 0 with the attributes of an existing entry, or the system error.
DWORD attributes_of(const std::string& path, DWORD& attributes) {
  attributes = GetFileAttributesA(path.empty() ? "." : path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
}

uint32_t mode_of(DWORD attributes) {
  // Type and permission bits as the POSIX layer gives them.
  uint32_t mode = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0040000 : 0100000;
  mode |= (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return mode;
}

// Records a system error as the one errno holds for the caller's words.
int32_t failed(DWORD error, int32_t code) {
  SetLastError(error);
  errno = static_cast<int>(error);
  return code;
}

}  // namespace

// The manifest makes UTF-8 the process's code page (Windows 10 1903 and
// later): the ANSI calls then take and give names as UTF-8, as on Linux.
// An older Windows keeps its own code page, and names stay bytes in it.
bool plat_path_names_utf8() { return GetACP() == CP_UTF8; }

void plat_path_note_created(const std::string&) {}

int32_t plat_path_resolve(const char* name, plat_path& out) {
  out = plat_path{};
  std::string text(name ? name : "");
  for (char& c : text)
    if (c == '/') c = '\\';

  std::string folder;  // where the walk starts; "" is the working directory
  std::string_view rest(text);
  if (rest.size() >= 2 && is_letter(rest[0]) && rest[1] == ':') {
    if (!drive_folder(rest[0], folder)) return failed(ERROR_INVALID_DRIVE, handle_not_ready);
    rest.remove_prefix(2);
  } else if (!rest.empty() && is_separator(rest[0])) {
    // A rooted name without a drive is on the drive of the working directory.
    const std::string here = plat_current_dir();
    if (here.size() >= 2 && here[1] == ':' && !drive_folder(here[0], folder))
      return failed(ERROR_INVALID_DRIVE, handle_not_ready);
  }

  // "." and ".." are taken by name: ".." never climbs out of the drive's folder.
  const bool rooted = !folder.empty();
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const size_t cut = rest.find('\\');
    const std::string_view part = rest.substr(0, cut);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }

  std::string whole = folder;
  for (std::string_view part : parts) whole = join(whole, part);
  if (parts.empty()) {
    out.path = folder.empty() ? "." : folder;
    out.exists = true;
    out.mode = mode_of(FILE_ATTRIBUTE_DIRECTORY);
  } else {
    DWORD attributes = 0;
    const DWORD error = attributes_of(whole, attributes);
    out.path = whole;
    if (error == 0) {
      out.exists = true;
      out.mode = mode_of(attributes);
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      // Missing: a new file, when its folder is there.
      const size_t cut = whole.find_last_of('\\');
      const std::string parent =
          cut == std::string::npos ? "" : whole.substr(0, cut == 2 ? 3 : cut);
      DWORD parent_attributes = 0;
      if (attributes_of(parent, parent_attributes) != 0 ||
          !(parent_attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failed(ERROR_PATH_NOT_FOUND, handle_path_not_found);
    } else if (error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME) {
      return failed(error, handle_bad_name);
    } else if (error == ERROR_NOT_READY || error == ERROR_INVALID_DRIVE) {
      return failed(error, handle_not_ready);
    } else {
      return failed(error, plat_file_code(static_cast<int>(error), handle_not_found));
    }
  }
  if (!folder.empty()) {
    out.drive_folder = folder;
    std::string_view inside(out.path);
    inside.remove_prefix(std::min(folder.size(), inside.size()));
    while (!inside.empty() && inside[0] == '\\') inside.remove_prefix(1);
    out.inside = inside;
  }
  return 0;
}
