// Work on files done beside the run, by a few threads of their own, for
// the files on POSIX systems: closing handles, cutting an emptied output
// to nothing, and putting a finished part file in its output's place.
// Giving disk room back and syncing wait for the disk (ext4 mounted with
// "discard" waits for each discard of the blocks it frees; a sync waits
// for the journal), and the caller goes on at once; a disk takes several
// such waits at once faster than one after another.
#pragma once
#include <cstdint>
#include <string>

#include "platform/plat_whole_file_posix.h"

// Closes `fd`.
void beside_close(int fd);
// Cuts the file to 0 bytes, then closes `fd`.
void beside_cut(int fd);
// Waits until no cut is waiting or under way; false when there was none.
bool beside_wait_for_cuts();

// Puts the part file `part` in place (whole_put_in_place: its data synced,
// `from`, its path, renamed to `to`, the folder synced, with `faults`
// injected), and closes `part` and `target` (the file `to` named, whose
// identity is `target_identity`). A failure leaves the part file under its
// own name and is kept for beside_settle.
void beside_replace(int part, int target, const std::string& from, const std::string& to,
                    uint64_t target_identity, const whole_faults& faults);
// Whether a replacement of the file `identity` names is waiting or under way.
bool beside_replacing(uint64_t identity);
// Waits until no replacement of the file `identity` names is waiting or
// under way.
void beside_wait_for_replace_of(uint64_t identity);
// Waits until every replacement is done. Returns the system error of the
// first one that failed since the last call (0 when none), with its target.
int beside_settle(std::string& failed_target);
