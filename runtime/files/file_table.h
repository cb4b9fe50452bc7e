// Numbered files: OPEN, CLOSE, FREEFILE, LOF, LOC, SEEK, LOCK/UNLOCK and the
// checked byte transfers by file number. Failures are raised as BASIC errors.
#pragma once
#include <cstdint>

struct str_desc;

// OPEN name FOR mode [ACCESS ...] [lock] AS #number [LEN = record_length].
// mode: 0/1 RANDOM, 2 BINARY, 3 INPUT, 4 OUTPUT, 5 APPEND.
void file_open(str_desc* name, int32_t mode, int32_t access_clause, int32_t lock_clause,
               int32_t number, int64_t record_length, int32_t length_given);
// OPEN mode$, #number, name$ [, record_length].
void file_open_by_letter(str_desc* mode_text, int32_t number, str_desc* name, int64_t record_length,
                         int32_t length_given);
// CLOSE #number (number_given 1) or CLOSE of every file (number_given 0).
void file_close(int32_t number, int32_t number_given);
// Writes the PRINT # lines still held in buffers: before anything can be
// seen or the run can stop (a dialog, a wait for a key, the exit).
void file_flush_all();
// Waits until every output closed so far has taken its name on disk (the
// system does that beside the run). False, after a line on standard error
// and with the run's work marked incomplete, when one could not.
bool file_settle();
int32_t file_free_number();
int64_t file_lof(int32_t number);
int64_t file_loc(int32_t number);
int64_t file_seek_pos(int32_t number);
void file_seek(int32_t number, int64_t position);
void file_lock_range(int32_t number, int64_t first, int64_t last, int32_t which);
void file_unlock_range(int32_t number, int64_t first, int64_t last, int32_t which);
void file_write_bytes(int32_t number, int64_t offset, const void* buffer, int64_t count);
void file_read_bytes(int32_t number, int64_t offset, void* buffer, int64_t count);
// Bytes the last file_read_bytes delivered.
int64_t file_bytes_read();

// Returns the file table and slot table to their start-up state (tests).
void files_reset();
