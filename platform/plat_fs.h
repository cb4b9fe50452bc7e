// Files for the commands that work beside the runtime (the report, the
// envelope): reading a regular file whole within a size. They write their
// files with platform/plat_whole_file.h, which judges a target too.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum plat_fs_code {
  plat_fs_ok = 0,
  plat_fs_missing = -1,      // no such file, or a folder on the way is missing
  plat_fs_not_regular = -2,  // a folder, FIFO, device or socket
  plat_fs_too_large = -3,    // larger than the caller allows
  plat_fs_failed = -4,       // anything else (permission, I/O); plat_fs_last_error says more
};

// Reads the whole file at `path` into `text`. Opening never blocks (a FIFO
// without a writer cannot hang it) and only a regular file is read; one
// over `max_bytes` is refused without being read, as is one that grows
// past it while it is read.
plat_fs_code plat_fs_read(const std::string& path, uint64_t max_bytes, std::string& text);

// The system error number of the last failure (diagnostics).
int plat_fs_last_error();
// The system's own words for such a number.
std::string plat_fs_error_text(int system_error);
