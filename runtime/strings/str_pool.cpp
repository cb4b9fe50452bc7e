// string_pool: characters of ordinary strings, handed out by bumping
// pool_used with 32 spare bytes behind each new string, packed in address
// order only when an allocation does not fit, doubled when packing is not
// enough.
#include <cstdlib>
#include <cstring>

#include "runtime/control/error.h"
#include "runtime/strings/str_store_state.h"

using namespace strings_internal;

str_desc* str_new(uint32_t length, bool temporary) {
  string_store& st = g_strings;
  // A length the descriptor cannot hold can never be placed. Callers check
  // computed lengths against str_max_length (raising 14); reaching this is
  // a fault of the caller, treated as memory that cannot be had.
  if (length > str_max_length) raise_error(512);
  const uint64_t need = static_cast<uint64_t>(length) + pool_spare_bytes;
  if (st.pool_used + need > st.pool_capacity) pool_compact(need);
  str_desc* d = desc_take();
  d->length = static_cast<int32_t>(length);
  d->chars = st.pool + st.pool_used;
  st.pool_used += static_cast<uint32_t>(need);
  list_append(st.pool_list, d, 510);
  if (temporary) temp_append(d);
  return d;
}

void strings_internal::pool_compact(uint64_t extra_bytes) {
  string_store& st = g_strings;
  str_list& list = st.pool_list;
  if (list.count > 0) {
    uint64_t cursor = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
      str_desc* d = list.entries[i];
      if (!entry_live(d)) continue;
      uint64_t at = static_cast<uint64_t>(d->chars - st.pool);
      // Gaps of up to 32 bytes are left: they are a string's spare bytes.
      if (at > cursor + pool_spare_bytes) {
        if (d->length > 0) std::memmove(st.pool + cursor, d->chars, static_cast<size_t>(d->length));
        d->chars = st.pool + cursor;
        at = cursor;
      }
      cursor = at + static_cast<uint64_t>(d->length);
    }
    st.pool_used = static_cast<uint32_t>(cursor);
  }
  if (extra_bytes + 2ull * st.pool_used + pool_spare_bytes < st.pool_capacity) return;

  uint64_t capacity = extra_bytes + 2ull * st.pool_capacity;
  if (capacity > UINT32_MAX) capacity = UINT32_MAX;
  if (st.pool_used + extra_bytes > capacity) raise_error(512);
  const uintptr_t old_base = reinterpret_cast<uintptr_t>(st.pool);
  auto* grown = static_cast<uint8_t*>(std::realloc(st.pool, capacity));
  if (!grown) raise_error(512);
  st.pool = grown;
  st.pool_capacity = static_cast<uint32_t>(capacity);
  for (uint32_t i = 0; i < list.count; ++i) {
    str_desc* d = list.entries[i];
    if (entry_live(d)) d->chars = grown + (reinterpret_cast<uintptr_t>(d->chars) - old_base);
  }
}

void strings_internal::pool_release(str_desc* d) {
  string_store& st = g_strings;
  str_list& list = st.pool_list;
  list.entries[d->pool_index] = dead_entry();
  list_trim(list);
  if (list.count == 0) {
    st.pool_used = 0;
    return;
  }
  const str_desc* last = list.entries[list.count - 1];
  const uint64_t end = static_cast<uint64_t>(last->chars - st.pool) +
                       static_cast<uint64_t>(last->length) + pool_spare_bytes;
  st.pool_used = static_cast<uint32_t>(end < st.pool_capacity ? end : st.pool_capacity);
}
