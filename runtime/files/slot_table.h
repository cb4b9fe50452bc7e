// The slot table behind slot.h, shared by the parts of the handle layer
// and private to them: slot_table.cpp (the table, seek, size, locks, close),
// slot_open.cpp (open and device names), slot_read.cpp (the read-ahead and
// the byte interface of sequential input) and slot_write.cpp (writes, the
// PRINT # buffer and its reserved disk room).
//
// PRINT # statements are kept in a per-slot buffer of whole statements and
// given to the OS in one write when it is full and whenever the buffer could
// be seen or the run could stop (slot_flush_all, and any other operation on
// the file). Before a buffer takes its first statement, disk room for the
// whole buffer is reserved past the position, so its later write cannot fail
// for lack of space; where room cannot be reserved, each statement is
// written at once, and a failure shows at its own statement.
//
// The read-ahead of a slot holds bytes read from the OS past the logical
// position. A write to the same file through any slot, or an open that
// empties the file, drops it, and so does a seek outside it. The OS file
// pointer may then lag behind `position`; it is moved lazily before the
// next transfer that reaches the OS.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "runtime/files/slot.h"

namespace slot_internal {

constexpr int64_t chunk_bytes = 0xFFFFFFFFll;  // the largest single OS transfer
constexpr int64_t read_ahead_bytes = 32768;
constexpr int64_t write_buffer_bytes = 32768;
constexpr int64_t position_unknown = -1;  // os_position after a failed transfer or seek

// One slot: the record the statements see and what only this layer keeps.
struct slot_entry {
  file_slot record;                               // what slot_at shows
  plat_file_handle handle = plat_file_no_handle;  // the OS handle; none for the screen
  std::vector<uint8_t> ahead;                     // read-ahead; capacity read_ahead_bytes once used
  int64_t ahead_start = 0;                        // file offset of ahead[0]
  uint64_t identity = 0;                          // which file the slot has open; 0 when unknown
  int64_t os_position = position_unknown;         // where the OS file pointer is
  std::vector<uint8_t> pending;                   // whole PRINT # statements not yet written
  int64_t pending_start = 0;                      // file offset of pending[0]
  int64_t reserved_end = 0;                       // disk room is reserved up to this offset
  std::string name;  // the name the file was opened by, as the program wrote it
  // A file opened for output takes its new contents in a part file
  // (`handle`) that replaces it at the close; `target` is the file itself,
  // held open (and emptied) meanwhile. No handle for every other file.
  plat_file_handle target = plat_file_no_handle;
};

struct slot_table {
  std::vector<slot_entry> entries;  // indexed by slot; never shrinks
  std::vector<int32_t> free_slots;  // released slot indexes, last on top
  int64_t next_slot_id = 0;         // serial number of the next allocation
  std::string os_name;              // scratch copy of the name being opened
  int64_t last_read_count = 0;      // bytes the last read delivered (slot_last_read_count)
  int32_t pending_slots = 0;        // slots whose write buffer holds bytes
};
extern slot_table g_slots;

inline bool valid_index(int32_t slot) {
  return slot >= 0 && slot < static_cast<int32_t>(g_slots.entries.size());
}

// The entry of a live slot (open or the screen); nullptr otherwise.
inline slot_entry* live_entry(int32_t slot) {
  return slot_is_live(slot) ? &g_slots.entries[slot] : nullptr;
}

// The one way a read moves a slot: `bytes` more bytes are consumed, the
// read so far has delivered `count` bytes (slot_last_read_count), and
// past_end says whether it came up short.
inline void advance(slot_entry& e, int64_t bytes, int64_t count, bool past_end) {
  e.record.position += bytes;
  e.record.past_end = past_end ? 1 : 0;
  g_slots.last_read_count = count;
}

// Puts a released slot index back on the free list.
inline void give_back(int32_t slot) { g_slots.free_slots.push_back(slot); }

inline void drop_ahead(slot_entry& e) { e.ahead.clear(); }

// Drops the read-ahead of every slot on the file `identity` (of every slot
// when the file cannot be told): its bytes may have changed.
void drop_ahead_of_file(uint64_t identity);

// Moves the OS file pointer to the slot's position when it is elsewhere.
int32_t sync_os_position(slot_entry& e);

// Writes a slot's buffered statements in one write. A failure cuts the file
// back to where the buffer began, so the file keeps whole statements.
int32_t flush_pending(slot_entry& e);

// Writes the buffers of every slot on the file `identity` (every buffer when
// the file cannot be told): something is about to look at that file.
int32_t flush_file(uint64_t identity);

// Gives back the room reserved past the file's end (the file is closing).
void unreserve(slot_entry& e);

// Puts an output's part file in its place, which closes both its handles;
// returns the code of a failed rename (the part file then stays).
int32_t put_part_in_place(slot_entry& e);

}  // namespace slot_internal
