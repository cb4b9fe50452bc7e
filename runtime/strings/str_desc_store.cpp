// Descriptor records: carved from never-returned blocks of 65536 zero-filled
// records; released records are reused through a free stack.
#include <cstdlib>

#include "runtime/control/error.h"
#include "runtime/strings/str_store_state.h"

using namespace strings_internal;

// A reused record is zeroed here, since desc_release leaves it as it was. New records come from
// the newest block; a fresh calloc block is added when there is none or the newest is full. Blocks
// are never freed.
str_desc* strings_internal::desc_take() {
  string_store& st = g_strings;
  if (st.free_count > 0) {
    str_desc* d = st.free_stack[--st.free_count];
    *d = str_desc{};
    return d;
  }
  if (st.desc_blocks.empty() || st.block_used == desc_block_records) {
    auto* block = static_cast<str_desc*>(std::calloc(desc_block_records, sizeof(str_desc)));
    if (!block) raise_error(508);
    st.desc_blocks.push_back(block);
    st.block_used = 0;
  }
  return &st.desc_blocks.back()[st.block_used++];
}

void strings_internal::desc_release(str_desc* d) {
  string_store& st = g_strings;
  // The free stack starts at desc_block_records entries and doubles each time it fills. Error 508
  // is raised when it cannot grow or when doubling would pass UINT32_MAX.
  if (st.free_count == st.free_capacity) {
    const uint64_t grown = st.free_capacity == 0 ? desc_block_records : 2ull * st.free_capacity;
    void* p = grown > UINT32_MAX ? nullptr : std::realloc(st.free_stack, grown * sizeof(str_desc*));
    if (!p) raise_error(508);
    st.free_stack = static_cast<str_desc**>(p);
    st.free_capacity = static_cast<uint32_t>(grown);
  }
  st.free_stack[st.free_count++] = d;
}
