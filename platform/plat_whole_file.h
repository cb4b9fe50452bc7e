// Files written whole or not at all, the one way every command does it:
// the merge's outputs, the envelope's output file and the report's page.
// The data go to a new file beside the target; at the end its data reach
// the disk, it takes the target's name in one step and the folder reaches
// the disk, so that the name holds the old file or the whole new one, also
// after a kill or a power cut.
//
// One policy for every caller:
// - Refusals: a target that is a link leading out of the folder its writer
//   may write in, a file with more than one hard link (writing it would
//   change the same bytes under another name), a read-only file (by its
//   permission bits, which root would ignore), anything that is not a
//   regular file. plat_whole_judge says which, in the same words for every
//   command; plat_file_open refuses the same targets for the merge.
// - The new file is made in the target's folder with O_EXCL under a name of
//   a pattern (below) and held for its whole life (POSIX: an exclusive
//   flock; Windows: open without delete sharing). Before one is made, the
//   files of that pattern which no living run holds (a killed run's) go.
// - A stop signal (SIGINT, SIGTERM, SIGHUP; on Windows the console's
//   events) removes the commands' new files not yet committed. The merge
//   keeps its part files: it ends its own stop by putting them in place.
// - plat_whole_fail_next fails the next create, write, sync, rename or
//   folder sync, for every caller.
//
// Names: a command's new file is "." + target + "." + process id + "-" +
// count + ".tmp" (hidden; many at once). A merge output's is its part
// file "<name>.part" (or "<name>.1.part" to "<name>.9.part"), where the
// lines of a killed run are found.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_file.h"
#include "platform/plat_fs.h"

// ---- Refusals (one policy, shared by both systems) ----

enum class plat_whole_refusal : uint8_t {
  none,
  link_out,       // a link whose file lies outside the writer's folder
  link_dangling,  // a link to nothing (never followed to create a file)
  hard_links,     // a file with more than one name
  read_only,      // no write permission bit
  not_regular,    // a folder, FIFO, device or socket
};

// The refusal for a file as the system describes it (`regular`: a plain
// file; `writable`: a write permission bit is set; `links`: its names).
plat_whole_refusal plat_whole_refusal_of(bool regular, bool writable, uint64_t links);
// The refusal in a few words ("it is read-only"), the same for every
// command; `folder` is the words link_out names the folder with ("the
// list's folder").
std::string plat_whole_refusal_text(plat_whole_refusal refusal, const std::string& folder);
// Judges the target `path` of a command that may write inside `folder`: a
// link is followed only when its file lies inside `folder`. Returns none
// with `target` the file to replace (the link's file, or `path`), or the
// refusal. A missing target is none: a new file is made.
plat_whole_refusal plat_whole_judge(const std::string& path, const std::string& folder,
                                    std::string& target);

// ---- A command's file written whole ----

// A new file being written, which then takes the place of a target.
struct plat_whole_temp {
  int64_t handle = -1;  // open for writing (and reading back), -1 when closed
  std::string path;     // its name, next to the target
};

// Creates an empty file in `folder` for the target named `base` there (or
// a scratch file of that name that is never committed), first removing the
// leftovers of `base` no living run holds. Until it is committed or
// discarded a stop signal that ends the process removes it.
plat_fs_code plat_whole_create(const std::string& folder, const std::string& base,
                               plat_whole_temp& temp);
// Appends `bytes`, unbuffered (callers write in large blocks).
plat_fs_code plat_whole_write(plat_whole_temp& temp, std::string_view bytes);
// Appends the whole content written so far to `from`.
plat_fs_code plat_whole_append(plat_whole_temp& temp, const plat_whole_temp& from);
// Done writing a scratch file: lets another program open it to read it
// (a program started to read it), while it stays this run's until it is
// discarded. On Windows the file is closed (the process id in its name
// keeps other runs from it); on POSIX it stays open and locked, which bars
// no reader.
void plat_whole_share(plat_whole_temp& temp);
// Gives the file the permission bits of `target` when that exists, syncs
// its data (also through its name, where a program given the name put a
// new file there), renames it to `target` (same folder) and syncs the
// folder. A failure discards the file; one before the rename leaves the
// target as it was. A failed folder sync is reported too, although the
// name already leads to the new, synced file. On Windows the rename is
// written through (MOVEFILE_WRITE_THROUGH).
plat_fs_code plat_whole_commit(plat_whole_temp& temp, const std::string& target);
// Closes and removes the file (nothing when there is none).
void plat_whole_discard(plat_whole_temp& temp);
// Removes every temporary of this process not yet committed or discarded,
// as a stop signal does. Async-signal-safe.
void plat_whole_remove_all();
// Whether `name` is a temporary of the target `base`; `pid` is then its
// writer's process id (at most ten digits).
bool plat_whole_is_temp_name(std::string_view name, std::string_view base, unsigned long& pid);

// ---- A merge output's part file ----

// A file that takes the new contents of `target` (a file open for writing)
// until plat_whole_replace puts it in the target's place, in the target's
// real folder, new and empty, with the target's permission bits, under the
// first free part name. Returns 0, or a code when no name is free (-7) or
// the folder takes no new file.
int32_t plat_whole_open_part(plat_file_handle target, plat_file_handle& part);
// Closes and removes a part file that will not take its target's place
// (nothing for plat_file_no_handle).
void plat_whole_discard_part(plat_file_handle part);
// Puts the part file in its target's place and closes both handles. On
// Linux the work is done beside the caller (syncs wait for the disk):
// until it is done an open of the target waits for it, and
// plat_whole_settle waits for all of it and tells whether it failed. A
// failure leaves the name unchanged and the part file under its own name.
int32_t plat_whole_replace(plat_file_handle part, plat_file_handle target);
// Waits until every plat_whole_replace is done. Returns 0, or the code of
// the first that failed since the last call, with its target's path (the
// system error is plat_whole_last_error's).
int32_t plat_whole_settle(std::string& failed_target);
// The ending a part file's name adds to its target's name.
constexpr const char* plat_whole_part_ending = ".part";
// The names a part file may take beside its target: "<name>.part", then
// "<name>.1.part" to "<name>.9.part". Where a name with an ending would
// pass `name_max` bytes, its first bytes and a check value of the whole
// stand for it.
std::vector<std::string> plat_whole_part_names(const std::string& name, size_t name_max);

// ---- Faults and errors ----

// Fault injection for tests: the next call of the step fails with the
// system error number given (0 clears it). `sync` is the data's sync
// before the rename, `sync_folder` the folder's after it; both reach the
// merge's part files as well as the commands' files.
enum class plat_whole_op : uint8_t { create, write, sync, rename, sync_folder, count };
void plat_whole_fail_next(plat_whole_op op, int system_error);
void plat_whole_faults_clear();

// The system error number of the last failure (diagnostics).
int plat_whole_last_error();
// The system's own words for such a number.
std::string plat_whole_error_text(int system_error);
