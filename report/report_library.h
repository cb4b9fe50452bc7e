// The shipped limits: limit files that come with the program, named on the
// command line by their file name without ".csv" (--limit cispr32-b-cond-qp).
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The folders where shipped limits may be, for an executable at `exe_path`,
// in the order they are tried: "limits" beside it (Windows, and the build
// tree, where the build copies them), then "../share/wcmerge/limits" from
// its folder (/usr/bin/wcmerge finds /usr/share/wcmerge/limits).
std::vector<std::string> report_library_folders(const std::string& exe_path);

// The first of those folders that exists; "" when none does.
std::string report_library_folder(const std::string& exe_path);

// True when `argument` can name a shipped limit: letters, digits and '-'
// only (no folder, no extension), so that any path is read as a path.
bool report_is_library_name(std::string_view argument);

// What --limit ARGUMENT reads: ARGUMENT itself when a file is there or it
// cannot name a shipped limit, else <folder>/<ARGUMENT>.csv. "" after
// setting `error` when ARGUMENT names no file and no shipped limit.
std::string report_limit_path(const std::string& argument, const std::string& exe_path,
                              std::string& error);

// The shipped limits' names (file names without ".csv"), sorted, in `folder`.
std::vector<std::string> report_library_names(const std::string& folder);
