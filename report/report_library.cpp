/*
 * Resolves --limit arguments against the limit files shipped with the program. Candidate folders
 * come from the executable's path, and the first folder that exists is used. A bare name becomes
 * <folder>/<name>.csv only when no file of that name exists. plat_fs_path and plat_fs_text convert
 * between text and filesystem paths.
 */
#include "report/report_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/plat_fs_path.h"

std::vector<std::string> report_library_folders(const std::string& exe_path) {
  // An empty executable path yields no folders, so no shipped limit can be found.
  if (exe_path.empty()) return {};
  const std::filesystem::path folder = plat_fs_path(exe_path).parent_path();
  return {plat_fs_text(folder / "limits"),
          plat_fs_text(folder.parent_path() / "share" / "wcmerge" / "limits")};
}

std::string report_library_folder(const std::string& exe_path) {
  // Errors from is_directory go into e, and such a folder is passed over.
  std::error_code e;
  for (const std::string& folder : report_library_folders(exe_path))
    if (std::filesystem::is_directory(plat_fs_path(folder), e)) return folder;
  return {};
}

bool report_is_library_name(std::string_view argument) {
  return !argument.empty() && argument[0] != '-' &&
         argument.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
             "0123456789-") == std::string_view::npos;
}

std::string report_limit_path(const std::string& argument, const std::string& exe_path,
                              std::string& error) {
  std::error_code e;
  // An argument that looks like a path, or a name that matches an existing file, is returned
  // unchanged. A local file therefore shadows a shipped limit of the same name.
  if (!report_is_library_name(argument) || std::filesystem::exists(plat_fs_path(argument), e))
    return argument;
  const std::string folder = report_library_folder(exe_path);
  if (!folder.empty()) {
    const std::string path = plat_fs_text(plat_fs_path(folder) / (argument + ".csv"));
    if (std::filesystem::is_regular_file(plat_fs_path(path), e)) return path;
    error = "no limit file " + argument + ", and no shipped limit of that name in " + folder +
            " (wcmerge report --limits lists them)";
  } else {
    error = "no limit file " + argument + ", and no shipped limits were found to name one";
  }
  return {};
}

std::vector<std::string> report_library_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code e;
  // Iteration stops at the first error, so an unreadable folder gives an empty or partial list.
  for (std::filesystem::directory_iterator it(plat_fs_path(folder), e), end; !e && it != end;
       it.increment(e)) {
    const std::filesystem::path& p = it->path();
    // Only names that report_limit_path could resolve are listed. "a.b.csv" is skipped, for
    // example, since '.' is not allowed in a name.
    if (p.extension() == ".csv" && report_is_library_name(p.stem().string()))
      names.push_back(p.stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
