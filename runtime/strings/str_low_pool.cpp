// low_pool: strings in the emulated low-memory data segment (linear 1280).
// Characters grow upward from offset 256 with no spare bytes; each permanent
// string has a 4-byte length-and-offset descriptor pushed down from the
// segment end, so code reading the emulated memory finds classic string
// descriptors. The segment never grows.
#include <cstring>

#include "runtime/control/error.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store_state.h"

using namespace strings_internal;

// Shared state sits in g_strings: characters are placed at low_top, every string is recorded in
// low_list in address order, and the descriptor area starts at low_desc_top and only moves down.
// str_new_low calls low_pool_compact when the characters would run into that area. Compaction
// slides live strings down in list order and rewrites their descriptors. low_release only marks a
// string dead; its bytes are reclaimed by the next compaction.
uint8_t* strings_internal::low_segment() { return lowmem_ptr(lowmem_string_segment); }

str_desc* str_new_low(uint32_t length, bool temporary) {
  string_store& st = g_strings;
  // Packing comes before desc_take. Example: low_top 1000, low_desc_top 1020 and length 30 give
  // 1030 > 1020, so the pool is compacted, and error 513 is raised if the string still cannot fit.
  if (static_cast<uint64_t>(st.low_top) + length > st.low_desc_top) low_pool_compact(length);
  str_desc* d = desc_take();
  d->length = static_cast<int32_t>(length);
  d->chars = low_segment() + st.low_top;
  st.low_top += length;
  d->in_low_memory = 1;
  list_append(st.low_list, d, 509);
  // Only a permanent string gets a 4-byte descriptor slot; low_desc_push raises 514 when fewer
  // than 4 free bytes lie between characters and descriptors.
  if (temporary)
    temp_append(d);
  else
    low_desc_push(d, 514);
  return d;
}

void strings_internal::low_pool_compact(uint64_t extra_bytes) {
  string_store& st = g_strings;
  uint8_t* segment = low_segment();
  uint32_t cursor = low_strings_start;
  for (uint32_t i = 0; i < st.low_list.count; ++i) {
    str_desc* d = st.low_list.entries[i];
    if (!entry_live(d)) continue;
    // A string already at the cursor is not touched; only a moved one needs its descriptor
    // rewritten.
    if (d->chars != segment + cursor) {
      if (d->length > 0) std::memmove(segment + cursor, d->chars, static_cast<size_t>(d->length));
      d->chars = segment + cursor;
      low_desc_write(d);
    }
    cursor += static_cast<uint32_t>(d->length);
  }
  st.low_top = cursor;
  if (st.low_top + extra_bytes > st.low_desc_top) raise_error(513);
}

void strings_internal::low_desc_push(str_desc* d, int32_t code) {
  string_store& st = g_strings;
  if (st.low_desc_top < st.low_top + 4) raise_error(code);
  st.low_desc_top -= 4;
  d->low_desc_offset = static_cast<uint16_t>(st.low_desc_top);
  d->low_desc = low_segment() + st.low_desc_top;
  low_desc_write(d);
}

void strings_internal::low_desc_write(const str_desc* d) {
  if (!d->low_desc) return;
  const uint32_t length = static_cast<uint32_t>(d->length);
  // Little-endian length then offset from the segment start: length 5 at offset 300 gives bytes 5,
  // 0, 0x2C, 0x01.
  const uint32_t offset = static_cast<uint32_t>(d->chars - low_segment());
  d->low_desc[0] = static_cast<uint8_t>(length);
  d->low_desc[1] = static_cast<uint8_t>(length >> 8);
  d->low_desc[2] = static_cast<uint8_t>(offset);
  d->low_desc[3] = static_cast<uint8_t>(offset >> 8);
}

void strings_internal::low_release(str_desc* d) {
  str_list& list = g_strings.low_list;
  // The dead marker keeps later entries at their pool_index; trimming drops dead entries only from
  // the tail.
  list.entries[d->pool_index] = dead_entry();
  list_trim(list);
}
