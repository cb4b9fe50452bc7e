// The state record of the numbered files above the slot layer: the
// file-number map, the scratch buffer of the field being read, the count of
// the last byte transfer and the PRINT # being run. The slot table itself
// is private to the slot_*.cpp files (slot_table.h). Internal to
// runtime/files.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/files/slot.h"

struct file_store {
  std::vector<int32_t> number_map{-1};  // file_number_map; entry 0 never used
  int32_t number_limit = 0;             // highest number the map holds
  std::vector<uint8_t> field;           // characters of the INPUT # field being read
  int64_t bytes_read = 0;               // bytes the last file_read_bytes delivered
  bool printing_to_file = false;        // a PRINT # is running (else PRINT goes to the screen)
  int32_t print_file_number = 0;        // the file number of that PRINT #
};
extern file_store g_files;

// What a failed handle-layer call was doing: the same code means a
// different BASIC error for each.
enum class file_action : uint8_t {
  open,        // OPEN could not open the file (53 unless the code has its own)
  transfer,    // a read, write, size, lock or close (75 unless the code has its own)
  seek,        // SEEK: only a bad slot, access or position keeps its own error
  first_read,  // OPEN FOR INPUT looking at the file's first byte
};
// The BASIC error for a failed handle-layer `code` (runtime/files/file_error.cpp):
//   code                   open  transfer  seek  first_read
//   handle_not_live          53       258   258          75
//   handle_not_permitted     53        54    54          75
//   handle_bad_argument      53         5     5          75
//   handle_path_not_found    76        75    75          75
//   handle_denied            70        70    75          70
//   handle_not_ready         68        75    75          75
//   handle_bad_name          64        75    75          75
//   handle_disk_full         61        61    75          75
//   any other                53        75    75          75
int32_t file_error_of(int32_t code, file_action action);
// Raises file_error_of(code, file_action::transfer).
void file_raise_slot_error(int32_t code);
// Raises the critical out-of-memory error (ends the process): for an
// allocation of the files area that failed.
void file_out_of_memory();
