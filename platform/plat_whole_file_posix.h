// The steps of writing a file whole that the other POSIX files of the
// platform share: the part file's helpers (plat_file_posix.cpp empties an
// output by renaming a new file over it) and the beside threads (which put
// a part file in place).
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/plat_file.h"

// The faults injected for the steps of putting a file in place, taken when
// the work is handed over (0: none).
struct whole_faults {
  int sync = 0;
  int rename = 0;
  int sync_folder = 0;
};
// Takes the armed faults of the three steps (they are used up).
whole_faults whole_take_faults();

// Syncs the data of `fd` (the file named `from`, and the file now named
// so where another program put one there), renames `from` to `to` and
// syncs the folder of `to`. 0, or the system error of the failed step.
int whole_put_in_place(int fd, const std::string& from, const std::string& to,
                       const whole_faults& faults);

// The path an open file is known by now (from /proc); false when it has
// none (removed, or no /proc).
bool whole_path_of(int fd, std::string& path);

// A new file beside the file an open handle is on, in its real folder.
struct whole_beside {
  int folder = -1;   // the folder, O_PATH
  std::string name;  // the target's name
  std::string made;  // the new file's name
  int fd = -1;       // the new file, open with the flags asked
  whole_beside() = default;
  whole_beside(const whole_beside&) = delete;
  whole_beside& operator=(const whole_beside&) = delete;
  ~whole_beside();
};
// Makes the file under the first free part name, opened with
// `access_flags` and given the target's permission bits. With `held`, it
// is a part file: the leftovers under the part names go first and the
// file is held (flock) for its life. Returns 0 or a handle layer code.
int32_t whole_make_beside(plat_file_handle target, int access_flags, bool held, whole_beside& made);
