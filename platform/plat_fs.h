// Files for commands that work beside the runtime (the report): reading a
// regular file whole within a size, telling what a path is, and making a
// new file that takes another's place in one step.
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

// What a path names. The last part is not followed when it is a link.
struct plat_fs_info {
  enum kind_t {
    missing,
    regular,
    link,
    other
  } kind = missing;            // other: folder, FIFO, device, socket
  bool mode_writable = false;  // a write permission bit is set (root ignores the bits)
  uint64_t hard_links = 0;     // names of the file (regular files)
};
plat_fs_code plat_fs_look(const std::string& path, plat_fs_info& info);

// The absolute path after every link; "" when a part of it is missing.
std::string plat_fs_real_path(const std::string& path);

// A new file being written, which then takes the place of a target.
struct plat_fs_temp {
  int64_t handle = -1;  // open for writing (and reading back), -1 when closed
  std::string path;     // its name, next to the target
};

// Creates an empty file in `folder` named "." + `base` + a unique ending.
// Until it is committed or discarded, a stop signal (SIGINT, SIGTERM,
// SIGHUP) that ends the process removes it first.
plat_fs_code plat_fs_temp_create(const std::string& folder, const std::string& base,
                                 plat_fs_temp& temp);
// Appends `bytes`.
plat_fs_code plat_fs_temp_write(plat_fs_temp& temp, std::string_view bytes);
// Appends the whole content written so far to `from`.
plat_fs_code plat_fs_temp_append(plat_fs_temp& temp, const plat_fs_temp& from);
// Flushes the file to disk, gives it the permission bits of `target` when
// that exists, closes it and renames it to `target` (same folder), so the
// target is either as it was or wholly the new file.
plat_fs_code plat_fs_temp_commit(plat_fs_temp& temp, const std::string& target);
// Closes and removes the file (nothing when there is none).
void plat_fs_temp_discard(plat_fs_temp& temp);

// The system error number of the last failure (diagnostics).
int plat_fs_last_error();
