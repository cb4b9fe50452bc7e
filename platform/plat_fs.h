// Files for the commands that work beside the runtime (the report, the
// envelope): reading a regular file whole within a size, telling what a
// path is, and writing a new file that takes a target's place in one step,
// synced to disk, with no temporary left behind by a stop signal or, once
// another run writes the same target, by a kill.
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

// Creates an empty file in `folder` named "." + `base` + "." + the process
// id + "-" + a count + ".tmp" (base: the target's name), and holds it for
// its whole life so that no other run takes it for a leftover (POSIX: an
// exclusive flock on it; Windows: it is open without delete sharing, and
// the process id in its name must be of no running process).
// First it removes every leftover temporary of `base` in `folder`: a file
// of that very pattern that no living run holds, such as one a killed run
// left. Until the file is committed or discarded, a stop signal (SIGINT,
// SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break, the console's closing)
// that ends the process removes it first.
plat_fs_code plat_fs_temp_create(const std::string& folder, const std::string& base,
                                 plat_fs_temp& temp);
// Appends `bytes`, unbuffered (callers write in large blocks).
plat_fs_code plat_fs_temp_write(plat_fs_temp& temp, std::string_view bytes);
// Appends the whole content written so far to `from`.
plat_fs_code plat_fs_temp_append(plat_fs_temp& temp, const plat_fs_temp& from);
// Done writing: lets another program open the file to read it (a program
// started to read it), while it stays this run's until it is discarded.
// On Windows the file is closed (the process id in its name keeps other
// runs from it); on POSIX it stays open and locked, which bars no reader.
void plat_fs_temp_share(plat_fs_temp& temp);
// Gives the file the permission bits of `target` when that exists, syncs
// its data to disk, renames it to `target` (same folder) and syncs the
// folder, so that after a power cut the target is either as it was or
// wholly the new file. A failure discards the file; one before the rename
// leaves the target as it was. A failed folder sync is reported too,
// although the target's name already leads to the new, synced file (what
// a power cut then leaves is the file system's choice). On Windows the
// rename is written through (MOVEFILE_WRITE_THROUGH).
plat_fs_code plat_fs_temp_commit(plat_fs_temp& temp, const std::string& target);
// Closes and removes the file (nothing when there is none).
void plat_fs_temp_discard(plat_fs_temp& temp);
// Removes every temporary of this process not yet committed or discarded,
// as a stop signal does. Async-signal-safe: for a process that takes stop
// signals on a thread of its own and ends itself.
void plat_fs_temp_remove_all();

// Fault injection for tests: the next call of the operation fails with the
// system error number given (0 clears it). `sync` is the data's sync in
// commit, `sync_folder` the folder's after the rename.
enum class plat_fs_op : uint8_t { create, write, sync, rename, sync_folder, count };
void plat_fs_fail_next(plat_fs_op op, int system_error);
void plat_fs_faults_clear();

// The system error number of the last failure (diagnostics).
int plat_fs_last_error();
// The system's own words for such a number.
std::string plat_fs_error_text(int system_error);
