// The state record of the numbered files above the slot layer: the
// file-number map and the scratch buffer of the field being read. The slot
// table itself is private to the slot_*.cpp files (slot_table.h). Internal to runtime/files.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/files/slot.h"

struct file_store {
  std::vector<int32_t> number_map{-1};  // file_number_map; entry 0 never used
  int32_t number_limit = 0;             // highest number the map holds
  std::vector<uint8_t> field;           // characters of the INPUT # field being read
};
extern file_store g_files;

// Raises the BASIC error for a failed slot transfer, seek, size or lock
// code: -2 gives 258, -3 gives 54, -4 gives 5, -7 gives 70, -12 gives 61
// ("Disk full"), any other 75.
void file_raise_slot_error(int32_t code);
// Raises the critical out-of-memory error (ends the process): for an
// allocation of the files area that failed.
void file_out_of_memory();
