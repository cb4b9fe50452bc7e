// Storage for the program's static variables: a bump allocator over blocks
// that are never returned (earlier allocations stay in use).
#include <cstdlib>

#include "runtime/control/error.h"
#include "runtime/strings/str_store_state.h"

void* static_alloc(uint32_t size_bytes) {
  string_store& st = g_strings;
  const uint64_t size = (static_cast<uint64_t>(size_bytes) + 7) & ~uint64_t{7};
  const uint64_t cursor = st.static_cursor + size;
  if (st.static_block && cursor < st.static_block_bytes) {
    uint8_t* p = st.static_block + st.static_cursor;
    st.static_cursor = cursor;
    return p;
  }
  const uint64_t block_bytes = size + 2 * st.static_block_bytes;
  auto* block = static_cast<uint8_t*>(std::malloc(block_bytes));
  if (!block) raise_error(504);
  st.static_blocks.push_back(block);
  st.static_block = block;
  st.static_block_bytes = block_bytes;
  st.static_cursor = size;
  return block;
}
