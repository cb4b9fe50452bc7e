// The file handle layer: the slot table (one file_slot per open file or
// device), the file_number_map that binds BASIC file numbers to slots, and
// byte-level open, read, write, seek, size, lock and close on slots.
//
// Every operation returns 0 or more on success, else a negative
// handle_code (platform/plat_file.h). The layer never raises BASIC errors.
// Program thread only; not reentrant.
//
// Reads may be served from a read-ahead kept privately per slot;
// `position` is always the logical position after the last byte consumed,
// and anything outside the read-ahead comes from the operating system.
// Sequential readers use the byte interface (slot_read_byte, slot_read_run,
// slot_unread) and never see the read-ahead itself.
//
// A write either goes out whole or not at all: a failed or short write
// cuts the file back to its size before the call and leaves `position`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plat_file.h"

struct str_desc;

struct file_slot {
  int64_t slot_id = 0;                 // serial number of this use of the slot
  uint8_t is_open = 0;                 // holds an open OS handle
  uint8_t can_read = 0;                // reads are permitted
  uint8_t can_write = 0;               // writes are permitted
  uint8_t lock_read = 0;               // others may not read while open
  uint8_t lock_write = 0;              // others may not write while open
  int64_t position = 0;                // byte offset as this layer last set or advanced it
  uint8_t past_end = 0;                // the last read came up short or met byte 26
  int32_t file_number = 0;             // BASIC file number bound to the slot; 0 = none
  uint8_t mode = 0;                    // 1 RANDOM, 2 BINARY, 3 INPUT, 4 OUTPUT/APPEND
  int64_t record_length = 0;           // record length of a RANDOM file
  uint8_t* record_buffer = nullptr;    // one zero-filled record (RANDOM), owned
  str_desc** field_strings = nullptr;  // strings bound by FIELD, owned
  int32_t field_count = 0;             // entries in field_strings
  int64_t column = 0;                  // 1-based output column kept by PRINT #; OPEN sets 1
  uint8_t com_port = 0;                // serial port 1-255; 0 = not a serial device
  uint8_t is_screen = 0;               // the screen device; no OS handle
};

// The offset of slot_read and slot_write that means "at the position".
constexpr int64_t slot_here = -1;

// What file_number_check finds.
enum file_number_state : int32_t {
  number_unusable = -2,  // below 1, or a map that large cannot be held
  number_free = 0,
  number_in_use = 1,
};

// Where a run of slot_read_run ended other than at a stop byte.
enum slot_run_end : int32_t {
  run_end_of_file = -1,  // the end of the file (past_end is set)
  run_too_long = -2,     // max_bytes taken without a stop byte
};

// Bytes that end a run of slot_read_run: is_stop[b] is set for each.
struct slot_stop_set {
  bool is_stop[256] = {};
};

// ---- File-number map ----

// number_unusable for n below 1; number_in_use or number_free. Grows the
// map to hold n.
int32_t file_number_check(int32_t n);
// Smallest free number from 1, or file_number_limit + 1; never grows the map.
int32_t file_number_first_free();
void file_number_bind(int32_t n, int32_t slot);
void file_number_unbind(int32_t n);
// Highest number the map holds.
int32_t file_number_limit();
// The slot bound to n; -1 when n is not in use.
int32_t file_number_slot(int32_t n);

// ---- Slots ----

// A fresh zeroed slot with a new slot_id; reuses the last released first.
int32_t slot_alloc();
// 1 when the slot exists and is open or a screen slot.
int32_t slot_is_live(int32_t slot);
// The record of a slot index (valid until the next slot_alloc).
file_slot& slot_at(int32_t slot);
int32_t slot_count();

// Opens a file or device into a new slot. `access` bit 1 read, bit 2
// write; `lock` bit 1 denies reading to others, bit 2 denies writing;
// `creation` a handle_creation. Returns the slot index or the failure's
// handle_code. A name holding a NUL byte is handle_bad_name. Emptying a
// file (create_truncate) that a slot has open for reading is refused
// (handle_denied).
int32_t slot_open(str_desc* name, int32_t access, int32_t lock, int32_t creation);
// offset slot_here = at the current position. A short read zero-fills the
// rest of the buffer, sets past_end and returns handle_end_of_file.
int32_t slot_read(int32_t slot, int64_t offset, void* buffer, int64_t count);
// Bytes delivered by the most recent slot_read.
int64_t slot_last_read_count();
// offset slot_here = at the current position. All or nothing: on failure
// the file is cut back to its size before the call (handle_disk_full,
// handle_denied, handle_io_failure).
int32_t slot_write(int32_t slot, int64_t offset, const void* buffer, int64_t count);
// Writes the pieces in order at the current position as one transfer (one
// system call), all or nothing like slot_write. At most 8 pieces, less
// than 4 GiB in all.
// A PRINT # statement's pieces: like slot_write_pieces, but they may wait
// in the slot's buffer (see slot_flush_all).
int32_t slot_print(int32_t slot, const plat_file_piece* pieces, int32_t count);
int32_t slot_write_pieces(int32_t slot, const plat_file_piece* pieces, int32_t count);
int32_t slot_seek(int32_t slot, int64_t offset);
int64_t slot_tell(int32_t slot);
int64_t slot_size(int32_t slot);
// 1 when position >= the file's current size (asked of the OS every call).
int32_t slot_at_end(int32_t slot);
int32_t slot_past_end(int32_t slot);
// Inclusive byte range; first -1 means 0, last -1 the end of the range.
int32_t slot_lock(int32_t slot, int64_t first, int64_t last);
int32_t slot_unlock(int32_t slot, int64_t first, int64_t last);
// Unbinds the number and frees the slot; the OS handle stays.
int32_t slot_release(int32_t slot);
// slot_release, then frees the record buffers and closes the OS handle
// (a screen slot has none).
int32_t slot_close(int32_t slot);
// Writes every slot's buffered PRINT # statements; the first failure's code.
int32_t slot_flush_all();
// The name a slot's file was opened by, as the program wrote it.
const std::string& slot_name(int32_t slot);

// Reads the next byte at the current position: the fast road of
// slot_read(slot, -1, &byte, 1) with the same results and effects.
int32_t slot_read_byte(int32_t slot, uint8_t& byte);
// Appends to `out` the bytes from the current position up to the first
// byte in `stops`, and takes that byte too: its value is stored in `stop`.
// At the end of the file `stop` is run_end_of_file and past_end is set, as
// by a read that comes up short; after `max_bytes` bytes without a stop
// byte it is run_too_long (nothing more taken). Clears past_end when any byte was taken.
// Returns 0 or a read failure code. May throw std::bad_alloc while `out`
// grows.
int32_t slot_read_run(int32_t slot, const slot_stop_set& stops, std::vector<uint8_t>& out,
                      int64_t max_bytes, int32_t& stop);
// slot_read_run that only counts the bytes of the run (`skipped`, the stop
// byte not counted) instead of keeping them.
int32_t slot_skip_run(int32_t slot, const slot_stop_set& stops, int64_t max_bytes, int32_t& stop,
                      int64_t& skipped);
// Puts back the byte just read: position - 1, without an OS call while
// the byte is in the read-ahead. Returns the code of slot_seek.
int32_t slot_unread(int32_t slot);
// The byte `offset` bytes past the current position when the read-ahead of
// an open, readable slot holds it; -1 otherwise. Changes nothing.
int32_t slot_peek(int32_t slot, int64_t offset);
// Steps over `count` bytes that slot_peek showed, leaving the slot as
// reading count + 1 bytes and putting the last one back would.
void slot_step_ahead(int32_t slot, int64_t count);

// Closes every live slot and returns both tables to their start-up state.
void slots_reset();
