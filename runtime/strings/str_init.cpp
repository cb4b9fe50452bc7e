// Start-up and reset of the string store, the shared low-memory strings and
// read access for tests.
#include <cstdlib>
#include <cstring>

#include "runtime/control/error.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store_state.h"
#include "runtime/strings/str_store.h"

using namespace strings_internal;

string_store g_strings;
str_desc* empty_string = nullptr;
str_desc* space_string = nullptr;

namespace {

// What the runtime's static initialisation provides before the program
// starts: the first descriptor block, the free stack, the three lists and the
// 1 MiB pool.
void create_stores() {
  string_store& st = g_strings;
  st.free_stack = static_cast<str_desc**>(std::malloc(desc_block_records * sizeof(str_desc*)));
  if (!st.free_stack) raise_error(508);
  st.free_capacity = desc_block_records;
  auto* block = static_cast<str_desc*>(std::calloc(desc_block_records, sizeof(str_desc)));
  if (!block) raise_error(508);
  st.desc_blocks.push_back(block);
  list_create(st.pool_list, list_initial_capacity, 510);
  list_create(st.temp_list, list_initial_capacity, 511);
  st.temp_list.count = 1;  // entry 0 is reserved and stays null
  list_create(st.low_list, list_initial_capacity, 509);
  st.pool = static_cast<uint8_t*>(std::malloc(pool_initial_bytes));
  if (!st.pool) raise_error(512);
  st.pool_capacity = pool_initial_bytes;
}

// Program start-up: the static block, the low pool over the cleared
// low-memory image, and the two shared strings.
void start_low_pool() {
  string_store& st = g_strings;
  st.static_block = static_block_new(static_first_block_bytes);
  st.static_block_bytes = static_first_block_bytes;
  st.static_cursor = 0;

  st.low_top = low_strings_start;
  st.low_desc_top = lowmem_string_segment_size - 8;
  std::memset(low_segment() + st.low_desc_top, 0, 8);
  empty_string = str_new_low(0, false);
  space_string = str_new_low(1, false);
  space_string->chars[0] = ' ';
}

void release_all() {
  string_store& st = g_strings;
  for (str_desc* block : st.desc_blocks) std::free(block);
  static_blocks_free();
  std::free(st.free_stack);
  std::free(st.pool_list.entries);
  std::free(st.temp_list.entries);
  std::free(st.low_list.entries);
  std::free(st.pool);
  st = string_store{};
  empty_string = nullptr;
  space_string = nullptr;
}

}  // namespace

void strings_init() {
  if (g_strings.initialised) return;
  create_stores();
  start_low_pool();
  g_strings.initialised = true;
}

const int64_t& strings_internal::length_limit = g_strings.length_limit;

void str_set_length_limit(int64_t limit) {
  g_strings.length_limit = limit < 0 ? 0 : limit > str_max_length ? str_max_length : limit;
}

void strings_reset() {
  release_all();
  strings_init();
}

string_store_view str_store_view() {
  const string_store& st = g_strings;
  return {st.pool,
          st.pool_used,
          st.pool_capacity,
          st.pool_list.entries,
          st.pool_list.count,
          st.temp_list.count,
          st.low_top,
          st.low_desc_top,
          st.low_list.count,
          st.low_list.entries};
}

str_desc* str_dead() { return dead_entry(); }
