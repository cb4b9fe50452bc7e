// Storage for the program's static variables: a bump allocator over blocks
// that are never returned (earlier allocations stay in use).
#include <cstdlib>
#include <cstring>

#include "runtime/control/error.h"
#include "runtime/strings/str_store_state.h"

using namespace strings_internal;

// A new block of `bytes` usable bytes, linked to the current one.
uint8_t* strings_internal::static_block_new(uint64_t bytes) {
  auto* raw = static_cast<uint8_t*>(std::malloc(bytes + sizeof(uint8_t*)));
  if (!raw) raise_error(504);
  uint8_t* previous = g_strings.static_block ? g_strings.static_block - sizeof(uint8_t*) : nullptr;
  std::memcpy(raw, &previous, sizeof previous);
  return raw + sizeof(uint8_t*);
}

void strings_internal::static_blocks_free() {
  uint8_t* block = g_strings.static_block;
  while (block) {
    uint8_t* raw = block - sizeof(uint8_t*);
    uint8_t* previous;
    std::memcpy(&previous, raw, sizeof previous);
    std::free(raw);
    block = previous ? previous + sizeof(uint8_t*) : nullptr;
  }
  g_strings.static_block = nullptr;
}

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
  uint8_t* block = static_block_new(block_bytes);
  st.static_block = block;
  st.static_block_bytes = block_bytes;
  st.static_cursor = size;
  return block;
}
