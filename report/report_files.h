// Finding and reading the files a merge used and wrote, with ordinary
// C++ file access.
#pragma once
#include <string>
#include <string_view>

// Reads the whole file; false when it cannot be opened or read.
bool report_read_file(const std::string& path, std::string& text);
// Writes `text` as the whole file; false on failure.
bool report_write_file(const std::string& path, std::string_view text);

// The path of `name` inside `folder`. "\" and "/" both separate. Each part
// matches exactly first, otherwise the entry equal ignoring ASCII case (the
// smallest such name when there are several), as the merge finds its files.
// Returns "" when a part has no match.
std::string report_find_file(const std::string& folder, std::string_view name);

// The folder part of a path ("." for a bare name) and the last part.
std::string report_folder_of(const std::string& path);
std::string report_base_name(const std::string& path);
