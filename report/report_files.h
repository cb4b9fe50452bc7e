// Finding and reading the files a merge used and wrote, and where the
// report may be written.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/plat_whole_file.h"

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
// The page while it is written, in two new files in the target's folder:
// the head and summary in one, the sections in the other. At the end the
// sections are joined to the head and the result is renamed over the
// target, so a failed or stopped run leaves the target as it was and
// memory does not grow with the page.
struct report_page_file {
  plat_whole_temp head;      // head and summary table
  plat_whole_temp sections;  // the groups' sections
  bool failed = false;       // a write failed; the page cannot be finished
  int system_error = 0;      // the system's reason for the first failure
};

// Creates both files beside `target`; false on failure.
bool report_page_open(report_page_file& page, const std::string& target);
// Appends to the head, or to the sections.
void report_page_head(report_page_file& page, std::string_view text);
void report_page_section(report_page_file& page, std::string_view text);
// Joins the sections and `tail` to the head and renames it over `target`;
// false (with nothing left behind) when the page could not be written.
bool report_page_commit(report_page_file& page, std::string_view tail, const std::string& target);
// Removes both files (nothing when there are none).
void report_page_discard(report_page_file& page);

// The folder of the drive that holds `folder`, as the merge maps drives:
// the deepest of the folders WCMERGE_DRIVE_A to _Z name (a relative one from
// the working directory) that holds it, else the root (C:).
std::string report_drive_folder(const std::string& folder);

// The path of `name` inside `folder`, as the merge finds its files. "\"
// and "/" both separate; "." and ".." are taken by name first, and ".."
// never climbs above the drive's folder (report_drive_folder). Then each
// part matches exactly first, otherwise the entry equal ignoring ASCII case
// (the smallest such name when there are several). Returns "" when a part
// has no match.
std::string report_find_file(const std::string& folder, std::string_view name);

// A file the report read, as the page records it.
struct report_input_file {
  std::string role;  // "list", "limit", "curve 1" to "curve 4", "output"
  std::string path;  // where it was found
  uint64_t size_bytes = 0;
  std::string modified;  // its modification time in UTC; "" when unknown
  std::string sha256;    // of the bytes read
};

// The record of the file at `path` whose bytes the report read as `bytes`.
report_input_file report_describe_file(const std::string& role, const std::string& path,
                                       std::string_view bytes);

// A time as "2026-12-14 01:50:42 UTC".
std::string report_utc_text(std::chrono::system_clock::time_point when);

// The folder part of a path ("." for a bare name) and the last part.
std::string report_folder_of(const std::string& path);
std::string report_base_name(const std::string& path);
