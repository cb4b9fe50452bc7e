// File names on POSIX systems: drive letters map to folders, both "\" and
// "/" separate, and names match ignoring ASCII case when there is no exact
// match.
#include "platform/plat_file_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/plat_file.h"
#include "platform/plat_process.h"

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The folder of a drive letter; false when the drive is not mapped.
bool drive_folder(char letter, std::string& folder) {
  std::string setting = "WCMERGE_DRIVE_";
  setting += upper(letter);
  const char* value = std::getenv(setting.c_str());
  if (value && *value) {
    folder = value;
    // A relative setting is taken from the folder wcmerge was started in,
    // as the user who wrote it meant, not from the program's own folder.
    if (folder[0] != '/') folder = plat_start_dir() + "/" + folder;
  } else if (upper(letter) == 'C') {
    folder.assign(1, '/');
  } else {
    return false;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return true;
}

std::string join(const std::string& folder, std::string_view part) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += part;
  return path;
}

// stat of a path; "" stands for the working directory.
int stat_path(const std::string& path, struct stat& info) {
  return stat(path.empty() ? "." : path.c_str(), &info);
}

// Case-folded listings of the folders searched, so that a run that creates
// many files in a large folder does not read the whole folder for each new
// name. A listing stands while the folder's identity and change time are
// those it was read at; the files this process creates are added to it as
// they are made (plat_path_note_created). Used by the program thread only.
struct folder_listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  std::unordered_map<std::string, std::string> by_upper;  // upper-case name -> smallest entry
};
std::unordered_map<std::string, folder_listing> g_listings;

std::string upper_name(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = upper(c);
  return key;
}

bool same_state(const folder_listing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         listing.changed.tv_sec == info.st_mtim.tv_sec &&
         listing.changed.tv_nsec == info.st_mtim.tv_nsec;
}

void remember_state(folder_listing& listing, const struct stat& info) {
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.changed = info.st_mtim;
}

void add_entry(folder_listing& listing, std::string_view name) {
  auto [at, added] = listing.by_upper.emplace(upper_name(name), std::string(name));
  if (!added && name < std::string_view(at->second)) at->second = name;
}

// The entry of `folder` equal to `part` ignoring case; false when none.
bool find_ignoring_case(const std::string& folder, std::string_view part, std::string& found,
                        int& error) {
  const std::string key = folder.empty() ? "." : folder;
  struct stat info {};
  if (stat(key.c_str(), &info) != 0) {
    error = errno;
    return false;
  }
  folder_listing& listing = g_listings[key];
  if (!same_state(listing, info)) {
    DIR* dir = opendir(key.c_str());
    if (!dir) {
      error = errno;
      g_listings.erase(key);
      return false;
    }
    listing.by_upper.clear();
    while (struct dirent* entry = readdir(dir)) add_entry(listing, entry->d_name);
    closedir(dir);
    remember_state(listing, info);
  }
  error = 0;
  auto at = listing.by_upper.find(upper_name(part));
  if (at == listing.by_upper.end()) return false;
  found = at->second;
  return true;
}

}  // namespace

namespace {

int32_t resolve(const char* name, plat_path& out, std::string& folder);

}  // namespace

// Linux keeps names as bytes; every desktop and shell shows them as UTF-8.
bool plat_path_names_utf8() { return true; }

void plat_path_note_created(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  const std::string key = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  auto at = g_listings.find(key);
  if (at == g_listings.end()) return;
  struct stat info {};
  if (stat(key.c_str(), &info) != 0) {
    g_listings.erase(at);
    return;
  }
  add_entry(at->second, cut == std::string::npos ? std::string_view(path)
                                                 : std::string_view(path).substr(cut + 1));
  remember_state(at->second, info);
}

int32_t plat_path_resolve(const char* name, plat_path& out) {
  std::string folder;
  int32_t code = resolve(name, out, folder);
  if (code == 0 && !folder.empty()) {
    out.drive_folder = folder;
    std::string_view inside(out.path);
    inside.remove_prefix(std::min(folder.size(), inside.size()));
    while (!inside.empty() && inside[0] == '/') inside.remove_prefix(1);
    out.inside = inside;
  }
  return code;
}

namespace {

int32_t resolve(const char* name, plat_path& out, std::string& folder) {
  out = plat_path{};
  std::string text(name ? name : "");
  for (char& c : text)
    if (c == '\\') c = '/';

  // `folder` is where the walk starts; "" is the working directory
  std::string_view rest(text);
  if (rest.size() >= 2 && is_letter(rest[0]) && rest[1] == ':') {
    if (!drive_folder(rest[0], folder)) {
      errno = ENXIO;
      return handle_not_ready;
    }
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == '/') {
    // A rooted name without a drive is on the current drive, C:.
    drive_folder('C', folder);
  }

  // "." and ".." are taken by name, before anything is looked up: ".."
  // drops the part before it, and at the top of a drive it stays there, so
  // a name never climbs out of the drive's folder.
  const bool rooted = !folder.empty();
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    size_t cut = rest.find('/');
    std::string_view part = rest.substr(0, cut);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);  // above the working directory
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (parts.empty()) {
    // A bare drive or folder: the folder itself (opening it is refused later).
    out.path = folder.empty() ? "." : folder;
    out.exists = true;
    out.mode = S_IFDIR;
    return 0;
  }

  // Fast path: the name exists as written.
  std::string whole = folder;
  for (std::string_view part : parts) whole = join(whole, part);
  struct stat info {};
  if (stat(whole.c_str(), &info) == 0) {
    out.path = whole;
    out.exists = true;
    out.mode = info.st_mode;
    return 0;
  }

  std::string current = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size();
    std::string candidate = join(current, part);
    int error = 0;
    if (stat_path(candidate, info) != 0) {
      error = errno;
      std::string found;
      if (error == ENOENT && part != "." && part != ".." &&
          find_ignoring_case(current, part, found, error)) {
        candidate = join(current, found);
        error = stat_path(candidate, info) == 0 ? 0 : errno;
      } else if (error == 0) {
        error = ENOENT;
      }
    }
    if (error == ENOENT && last) {
      out.path = candidate;  // a new file keeps the name as written
      out.exists = false;
      return 0;
    }
    if (error == ENOENT || error == ENOTDIR) {
      errno = error;
      return handle_path_not_found;
    }
    if (error != 0) {
      errno = error;
      return plat_file_code(error, handle_not_found);
    }
    if (!last && !S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return handle_path_not_found;
    }
    current = candidate;
  }
  out.path = current;
  out.exists = true;
  out.mode = info.st_mode;
  return 0;
}

}  // namespace
