// Files: the operating-system calls the handle layer stands on. Open with
// desired access, sharing and disposition; read, write, seek, size; byte
// range locks; close. Names may use "\" or "/" and a drive prefix "X:".
//
// Every operation returns 0 on success or one of the handle layer's
// negative codes below. The raw system error of the last failure is kept
// for diagnostics.
//
// Drives: "C:" is the file-system root unless the environment setting
// WCMERGE_DRIVE_C names another folder; any other letter X is the folder
// named by WCMERGE_DRIVE_X and is not available (-8) without it. A name
// without a drive is relative to the working directory.
//
// Names: an exact match is used first; otherwise each part of the name
// matches the one entry of its folder that is equal ignoring ASCII case.
// A new file gets the last part as written.
#pragma once
#include <cstdint>
#include <string>

// The handle layer's codes, shared by this seam and the slot layer above
// it. Success is 0 or more.
enum handle_code : int32_t {
  handle_ok = 0,
  handle_short_write = -1,     // a write transferred fewer bytes than asked
  handle_not_live = -2,        // the slot index is not live
  handle_not_permitted = -3,   // no such access on the slot, or the OS refused a seek or size
  handle_bad_argument = -4,    // negative count or offset, bad range, size of the screen
  handle_not_found = -5,       // file not found, and every open failure not listed here
  handle_path_not_found = -6,  // a folder on the way is missing
  handle_denied = -7,          // access denied, read-only, sharing or lock conflict
  handle_not_ready = -8,       // drive or device not available
  handle_io_failure = -9,      // other I/O failure, too many open files
  handle_end_of_file = -10,    // a read met the end of the file before the count
  handle_bad_name = -11,       // a name no file can have (NUL byte, malformed device)
  handle_disk_full = -12,      // no space or no inodes left (on create or write)
};

// Creation codes of an open: what happens when the file is missing and
// after a successful open.
enum handle_creation : int32_t {
  create_never = 0,           // must exist
  create_always = 1,          // open or create
  create_truncate = 2,        // open or create, then empty it
  create_fallback = 3,        // open or create; else read-only, then write-only
  create_fallback_read = 4,   // (the read-only retry of create_fallback)
  create_fallback_write = 5,  // (the write-only retry of create_fallback)
};

using plat_file_handle = int64_t;
constexpr plat_file_handle plat_file_no_handle = -1;

// Desired access bits.
constexpr uint32_t plat_file_access_read = 1;
constexpr uint32_t plat_file_access_write = 2;
// Sharing bits: what other openers may do while this handle is open.
constexpr uint32_t plat_file_share_read = 1;
constexpr uint32_t plat_file_share_write = 2;

// Dispositions, with the values the handle layer speaks.
constexpr int32_t plat_file_open_existing = 3;      // fail when missing
constexpr int32_t plat_file_open_always = 4;        // create when missing
constexpr int32_t plat_file_truncate_existing = 5;  // must exist; emptied

// Opens `name` (NUL-terminated). A directory, or anything else that is not
// a regular file (a FIFO, a device), fails with -7 here and never blocks.
// Sharing conflicts with other openers give -7.
// Opened for writing, a name is held inside the folder of its drive: a
// name whose real path (after symbolic links) leaves it fails with -7, a
// dangling link is never followed to create a file (-7), a read-only
// file (no write permission for anyone) fails with -7 even for root, and so
// does a file with more than one hard link (writing it would change the
// same bytes under another name, perhaps outside the folder). No space or
// inodes left to create the file gives -12.
int32_t plat_file_open(const char* name, uint32_t access, uint32_t share, int32_t disposition,
                       plat_file_handle& handle);
// Reads up to `count` bytes at the file pointer; `done` is the count
// transferred, less than `count` only at the end of the file.
int32_t plat_file_read(plat_file_handle handle, void* buffer, uint32_t count, uint32_t& done);
// Writes the `count` pieces in order at the file pointer, in one system
// call where the system allows. `done` is the count written. A write that
// stops part-way returns the code of the reason (-12 for a full disk) with
// `done` short.
struct plat_file_piece {
  const void* bytes;
  uint32_t count;
};
int32_t plat_file_write(plat_file_handle handle, const plat_file_piece* pieces, int32_t count,
                        uint32_t& done);
// Cuts the file back to `size_bytes`.
int32_t plat_file_truncate(plat_file_handle handle, int64_t size_bytes);
// Reserves disk room for `length` bytes from `offset` without changing the
// file's size, so that writes there cannot fail for lack of space. Fails
// where the file system cannot promise it.
int32_t plat_file_reserve(plat_file_handle handle, int64_t offset, int64_t length);
// A write into room plat_file_reserve gave. The faults injected for
// plat_file_write do not apply here (they stand for the write of a
// statement that was not buffered); those for plat_file_op::write_reserved
// do, and so do real errors.
int32_t plat_file_write_reserved(plat_file_handle handle, const plat_file_piece* pieces,
                                 int32_t count, uint32_t& done);
// Counts the LF bytes among the first `upto` bytes of the file at a Linux
// path; false when it cannot be read.
bool plat_count_line_ends(const std::string& path, int64_t upto, int64_t& count);
// Gives back room reserved past `size_bytes`, the file's end.
void plat_file_unreserve(plat_file_handle handle, int64_t size_bytes, int64_t reserved_end);
// Moves the file pointer to `offset` bytes from the start.
int32_t plat_file_seek(plat_file_handle handle, int64_t offset);
// The current size of the open file.
int32_t plat_file_size(plat_file_handle handle, int64_t& size_bytes);
// Byte-range locks over [offset, offset + length); a length of 0 means to
// the end of the lockable range. Locks bind every opener that takes them,
// in this and other processes; a conflict gives -7 at once (no waiting).
int32_t plat_file_lock(plat_file_handle handle, uint64_t offset, uint64_t length);
int32_t plat_file_unlock(plat_file_handle handle, uint64_t offset, uint64_t length);
// Identifies the file behind a handle: two handles on the same file (under
// any name) give the same identity. 0 when it cannot be told.
uint64_t plat_file_identity(plat_file_handle handle);
// True when both handles are on the same file (exactly, not by identity).
bool plat_file_same(plat_file_handle a, plat_file_handle b);
// Closes the handle; its locks go with it.
void plat_file_close(plat_file_handle handle);

// Part files, which take an output's new contents until they take its
// name, are platform/plat_whole_file.h's.

// Empties a file `handle` has open for writing (opened with `access` and
// `share`) that is about to be written anew: from now on its name holds an
// empty file with the same permission bits, which new openers meet under
// the same sharing rules, as after cutting it to 0 bytes. Other handles on
// the file may go on seeing its old bytes: a file open elsewhere in the
// run is cut with plat_file_truncate instead. The faults injected for
// plat_file_op::truncate apply.
// On Linux a new empty file takes the name in one step and `handle`
// becomes its handle; the old file is cut to nothing and closed on a
// thread of its own, so that its disk room comes back also while another
// program holds it open: giving the room back can wait for the disk (ext4
// mounted with "discard" waits for each discard of the blocks it frees),
// and the caller goes on at once. A write or a reservation that finds the
// disk full meanwhile waits for the cuts and tries again. Where the folder
// takes no new file, and on Windows, the file is cut in place.
int32_t plat_file_empty(plat_file_handle& handle, uint32_t access, uint32_t share);

// From now on every file opened for writing must lie inside `folder` (a
// path of this system), on top of its drive's rule: a scripted run confines
// its outputs to the list's own folder even when the list's drive is the
// whole file system. "" lifts the rule.
void plat_file_confine_writes(const std::string& folder);

// The system error number of the last failure (diagnostics).
int plat_file_last_error();
// The system's own words for a system error number (diagnostics).
std::string plat_file_error_text(int system_error);
// True when the system error number says another program holds the file
// (Windows: a sharing or lock violation; Linux: a running program's file).
bool plat_file_error_in_use(int system_error);
// The handle layer's code for a system error number, or `fallback` for an
// error the table does not name. The one translation of system errors;
// every failure above goes through it.
int32_t plat_file_code(int system_error, int32_t fallback);

// Fault injection for tests: the next call of the operation fails with the
// system error number given (0 clears it), or the next write stops after
// `max_bytes` bytes as a full disk does. `write_reserved` is
// plat_file_write_reserved, the write of a buffer of PRINT # statements.
// The steps of a part file's taking its name fail through
// plat_whole_fail_next.
enum class plat_file_op : uint8_t {
  open,
  read,
  write,
  seek,
  size,
  lock,
  unlock,
  truncate,
  write_reserved,
  count
};
void plat_file_fail_next(plat_file_op op, int system_error);
void plat_file_short_next_write(uint32_t max_bytes);
// plat_file_short_next_write for `op`, write or write_reserved.
void plat_file_short_next(plat_file_op op, uint32_t max_bytes);
void plat_file_faults_clear();
// True while a write failure or a short write is armed.
bool plat_file_write_fault_armed();
