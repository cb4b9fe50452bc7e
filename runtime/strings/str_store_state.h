// The string store's state record and the helpers its files share. Not for
// use outside runtime/strings; other areas go through str_store.h.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/strings/str_desc.h"

// A list of descriptor pointers: pool_list, the low pool's list and
// temp_list. The array always has capacity + 1 entries.
struct str_list {
  str_desc** entries = nullptr;  // capacity + 1 entries; dead entries hold the sentinel
  uint32_t capacity = 0;         // usable entries minus one
  uint32_t count = 0;            // entries in use (temp_list: temp_count)
};

struct string_store {
  // descriptor records
  std::vector<str_desc*> desc_blocks;  // every block ever allocated (never returned)
  uint32_t block_used = 0;             // records handed out from the newest block
  str_desc** free_stack = nullptr;     // released records, reused last in first out
  uint32_t free_capacity = 0;          // entries the free stack can hold
  uint32_t free_count = 0;             // entries on the free stack

  // string_pool
  uint8_t* pool = nullptr;     // the byte area
  uint32_t pool_used = 0;      // offset of the first free byte
  uint32_t pool_capacity = 0;  // size of the byte area in bytes
  str_list pool_list;          // pool strings in address order

  str_list temp_list;  // temporaries; entry 0 reserved, count is temp_count

  // low_pool: the low-memory string segment
  uint32_t low_top = 0;       // segment offset of the first free byte above the strings
  uint32_t low_desc_top = 0;  // segment offset of the lowest 4-byte low descriptor
  str_list low_list;          // low strings in address order

  // static variable storage
  // Each block starts with a pointer to the block before it, so every block
  // ever allocated stays reachable from the current one.
  uint8_t* static_block = nullptr;  // current block (its usable bytes)
  uint64_t static_cursor = 0;       // offset of the next allocation in the block
  uint64_t static_block_bytes = 0;  // size of the current block

  int64_t length_limit = str_max_length;  // str_length_limit (tests lower it)
  bool initialised = false;               // strings_init has run
};
extern string_store g_strings;

// The store's own helpers and sizes, kept out of the global namespace.
namespace strings_internal {

constexpr uint32_t desc_block_records = 65536;
constexpr uint32_t list_initial_capacity = 65535;
constexpr uint32_t pool_initial_bytes = 1048576;
constexpr uint32_t pool_spare_bytes = 32;
constexpr uint32_t low_strings_start = 256;
constexpr uint64_t static_first_block_bytes = 1048576;

// Static storage blocks: a new one linked to the current one (critical
// error 504 on failure), and freeing the whole chain (reset only).
uint8_t* static_block_new(uint64_t bytes);
void static_blocks_free();

inline str_desc* dead_entry() { return reinterpret_cast<str_desc*>(~static_cast<uintptr_t>(0)); }
inline bool entry_live(const str_desc* d) { return d != nullptr && d != dead_entry(); }

// Descriptor records: a zero-filled record, and its release to the free stack.
str_desc* desc_take();
void desc_release(str_desc* d);

// Allocates a list of `capacity` + 1 zero-filled entries (critical `code` on failure).
void list_create(str_list& list, uint32_t capacity, int32_t code);
// Appends d to a pool list, squeezing dead entries or doubling the array when
// it is full (critical `code` when it cannot grow); sets d->pool_index.
void list_append(str_list& list, str_desc* d, int32_t code);
// Drops dead entries from the end of a pool list.
void list_trim(str_list& list);
// Lists d as a temporary: sets temp_index and is_temp.
void temp_append(str_desc* d);

// Packs the live strings of string_pool and grows it so that `extra_bytes`
// more fit (critical 512 when it cannot).
void pool_compact(uint64_t extra_bytes);
// Releases a pool string's list entry and moves pool_used back.
void pool_release(str_desc* d);

// The low-memory string segment.
uint8_t* low_segment();
// Packs the low strings from offset 256 upward; critical 513 when `extra_bytes`
// still do not fit below the descriptors.
void low_pool_compact(uint64_t extra_bytes);
// Pushes a 4-byte low descriptor for d (critical `code` on overlap) and writes it.
void low_desc_push(str_desc* d, int32_t code);
// Rewrites d's low descriptor (length, character offset) if it has one.
void low_desc_write(const str_desc* d);
// Releases a low string's list entry.
void low_release(str_desc* d);

}  // namespace strings_internal
