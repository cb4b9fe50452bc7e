// Finding and reading the files a merge used and wrote, and where the
// report may be written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The largest file the report reads: far beyond any list, curve or limit.
constexpr uint64_t report_max_file_bytes = 64ull << 20;

enum report_read_code {
  report_read_ok = 0,
  report_read_missing = -1,  // no such file
  report_read_failed = -2,   // it could not be opened or read (permission, I/O)
  report_read_refused = -3,  // not a regular file, or over report_max_file_bytes: never to be read
};

// Reads the whole file without ever blocking on it; on failure `reason`
// says why in a few words.
report_read_code report_read_file(const std::string& path, std::string& text, std::string& reason);

// The file the report at `output` really replaces, under the rules the
// merge keeps for its outputs: a link is followed only when it leads to a
// file inside `list_folder`; a target that is read-only (by its permission
// bits, which root would ignore), has more than one hard link, or is not a
// regular file is refused. Returns "" with `reason` (a few words) when the
// report must not be written there.
std::string report_output_target(const std::string& output, const std::string& list_folder,
                                 std::string& reason);
// Writes `text` as the whole of `target` (a path report_output_target
// gave): into a new file in the same folder, renamed over the target at the
// end, so a failed or stopped run leaves the target as it was. False on
// failure, with nothing left behind.
bool report_write_file(const std::string& target, std::string_view text);

// The path of `name` inside `folder`. "\" and "/" both separate. Each part
// matches exactly first, otherwise the entry equal ignoring ASCII case (the
// smallest such name when there are several), as the merge finds its files.
// Returns "" when a part has no match.
std::string report_find_file(const std::string& folder, std::string_view name);

// The folder part of a path ("." for a bare name) and the last part.
std::string report_folder_of(const std::string& path);
std::string report_base_name(const std::string& path);
