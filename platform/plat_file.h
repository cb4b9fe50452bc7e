// Files: the operating-system calls the handle layer stands on. Open with
// desired access, sharing and disposition; read, write, seek, size; byte
// range locks; close. Names may use "\" or "/" and a drive prefix "X:".
//
// Every operation returns 0 on success or one of the handle layer's
// negative codes (-5 file not found, -6 path not found, -7 access denied,
// sharing or lock conflict, -8 drive not available, -9 other I/O failure).
// The raw system error of the last failure is kept for diagnostics.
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

using plat_file_handle = int64_t;
constexpr plat_file_handle plat_file_no_handle = -1;

// Desired access bits.
constexpr uint32_t plat_file_access_read = 1;
constexpr uint32_t plat_file_access_write = 2;
// Sharing bits: what other openers may do while this handle is open.
constexpr uint32_t plat_file_share_read = 1;
constexpr uint32_t plat_file_share_write = 2;

// Dispositions, with the values the handle layer speaks.
constexpr int32_t plat_file_open_existing = 3;    // fail when missing
constexpr int32_t plat_file_open_always = 4;      // create when missing
constexpr int32_t plat_file_truncate_existing = 5;  // must exist; emptied

// Opens `name` (NUL-terminated). A directory fails with -7 here, not on a
// later read. Sharing conflicts with other openers give -7.
int32_t plat_file_open(const char* name, uint32_t access, uint32_t share, int32_t disposition,
                       plat_file_handle& handle);
// Reads up to `count` bytes at the file pointer; `done` is the count
// transferred, less than `count` only at the end of the file.
int32_t plat_file_read(plat_file_handle handle, void* buffer, uint32_t count, uint32_t& done);
// Writes `count` bytes at the file pointer; `done` is the count written.
// A write that stops part-way (disk full) returns 0 with `done` short.
int32_t plat_file_write(plat_file_handle handle, const void* buffer, uint32_t count,
                        uint32_t& done);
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
// Closes the handle; its locks go with it.
void plat_file_close(plat_file_handle handle);

// The system error number of the last failure (diagnostics).
int plat_file_last_error();
// The handle layer's code for a system error number. The one translation of
// system errors; every failure above goes through it.
int32_t plat_file_code(int system_error);

// Fault injection for tests: the next call of the operation fails with the
// system error number given (0 clears it), or the next write stops after
// `max_bytes` bytes as a full disk does.
enum class plat_file_op : uint8_t { open, read, write, seek, size, lock, unlock, count };
void plat_file_fail_next(plat_file_op op, int system_error);
void plat_file_short_next_write(uint32_t max_bytes);
void plat_file_faults_clear();
