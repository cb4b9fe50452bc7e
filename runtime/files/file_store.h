// The state record of the files area: the slot table with its OS handles
// and read-ahead caches, the free-slot stack and the file-number map.
// Internal to runtime/files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "runtime/files/slot.h"

// Read-ahead of one slot: bytes of the file from `start`. A write to the
// same file through any slot, or an open that empties it, drops it.
struct slot_cache {
  std::vector<uint8_t> bytes;  // capacity slot_cache_bytes once used; size = valid bytes
  int64_t start = 0;           // file offset of bytes[0]
  uint64_t file_identity = 0;  // which file the slot has open; 0 when unknown
};

constexpr int64_t slot_cache_bytes = 32768;

struct file_store {
  std::vector<file_slot> slots;               // file_slots, indexed by slot
  std::vector<plat_file_handle> handles;      // slot_handles, same index
  std::vector<slot_cache> caches;             // read-ahead per slot, same index
  std::vector<int64_t> os_positions;          // where the OS file pointer is; -1 unknown
  std::vector<int32_t> free_slots;            // released slot indexes, last on top
  int64_t next_slot_id = 0;                   // serial number of the next allocation
  std::vector<int32_t> number_map{-1};        // file_number_map; entry 0 never used
  int32_t number_limit = 0;                   // highest number the map holds
  std::string os_name;                        // scratch copy of the name being opened
  int64_t last_read_count = 0;                // bytes the last slot_read delivered
  std::vector<uint8_t> field;                 // characters of the INPUT # field being read
};
extern file_store g_files;

// Raises the BASIC error for a failed slot transfer, seek, size or lock
// code: -2 gives 258, -3 gives 54, -4 gives 5, -7 gives 70, any other 75.
void file_raise_slot_error(int32_t code);
