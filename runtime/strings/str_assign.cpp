// Assignment to a string variable or fixed-length string: taking over a
// temporary's characters, copying in place, growing in place into the spare
// bytes or free space behind, or relocating to the end of the pool.
#include <cstring>

#include "runtime/control/error.h"
#include "runtime/strings/str_store_state.h"
#include "runtime/strings/str_store.h"

using namespace strings_internal;

namespace {

// The pool a non-fixed string lives in, seen the same way for both pools.
struct pool_view {
  str_list& list;
  uint8_t* base;   // start of the byte area
  uint64_t limit;  // offset where the characters must stop
  uint32_t& top;   // pool_used or the low top
};

pool_view view_of(const str_desc* s) {
  string_store& st = g_strings;
  if (s->in_low_memory) return {st.low_list, low_segment(), st.low_desc_top, st.low_top};
  return {st.pool_list, st.pool, st.pool_capacity, st.pool_used};
}

void copy_in(str_desc* dest, const str_desc* src, uint32_t n) {
  if (n > 0) std::memmove(dest->chars, src->chars, n);
  dest->length = static_cast<int32_t>(n);
}

// Moves dest to fresh space at the end of its pool and copies src there.
void relocate(str_desc* dest, const str_desc* src, uint32_t n) {
  {
    pool_view p = view_of(dest);
    p.list.entries[dest->pool_index] = dead_entry();
    if (p.top + static_cast<uint64_t>(n) > p.limit) {
      // Packing may move src's characters; its descriptor follows them.
      if (dest->in_low_memory)
        low_pool_compact(n);
      else
        pool_compact(n);
    }
  }
  pool_view p = view_of(dest);  // the pool may have moved
  list_append(p.list, dest, dest->in_low_memory ? 509 : 510);
  dest->chars = p.base + p.top;
  p.top += n;
  copy_in(dest, src, n);
}

// dest must grow to n bytes: in place when nothing live is in the way.
void grow(str_desc* dest, const str_desc* src, uint32_t n) {
  pool_view p = view_of(dest);
  const uint32_t index = dest->pool_index;
  const uint64_t at = static_cast<uint64_t>(dest->chars - p.base);
  if (index + 1 < p.list.count) {
    for (uint32_t i = index + 1; i < p.list.count; ++i) {
      const str_desc* next = p.list.entries[i];
      if (!entry_live(next) || (next == src && src->is_temp)) continue;
      if (at + n <= static_cast<uint64_t>(next->chars - p.base))
        copy_in(dest, src, n);
      else
        relocate(dest, src, n);
      return;
    }
    p.list.count = index + 1;  // only dead entries follow
  }
  if (at + n <= p.limit) {
    copy_in(dest, src, n);
    p.top = static_cast<uint32_t>(at + n);
  } else {
    relocate(dest, src, n);
  }
}

// Moves a temporary's characters into dest without copying.
void take_over(str_desc* dest, str_desc* src) {
  pool_view p = view_of(dest);
  p.list.entries[dest->pool_index] = dead_entry();
  p.list.entries[src->pool_index] = dest;
  dest->pool_index = src->pool_index;
  list_trim(p.list);  // dest's old entry may have been the last in use

  str_list& temps = g_strings.temp_list;
  temps.entries[src->temp_index] = dead_entry();
  if (src->temp_index == temps.count - 1) --temps.count;

  dest->chars = src->chars;
  dest->length = src->length;
  desc_release(src);
  low_desc_write(dest);
}

}  // namespace

str_desc* str_assign(str_desc* dest, str_desc* src) {
  if (dest == src) return dest;
  if (dest->is_fixed) {
    const int32_t n = src->length < dest->length ? src->length : dest->length;
    if (n > 0) std::memmove(dest->chars, src->chars, static_cast<size_t>(n));
    if (dest->length > n) std::memset(dest->chars + n, ' ', static_cast<size_t>(dest->length - n));
  } else if (src->is_temp && !src->is_fixed && !src->is_readonly &&
             src->in_low_memory == dest->in_low_memory) {
    take_over(dest, src);
    return dest;
  } else if (src->length <= dest->length) {
    copy_in(dest, src, static_cast<uint32_t>(src->length));
  } else {
    grow(dest, src, static_cast<uint32_t>(src->length));
  }
  if (src->is_temp) str_free(src);
  low_desc_write(dest);
  return dest;
}

str_desc* str_assign_chars(str_desc* dest, const void* chars, uint32_t length) {
  if (length > str_length_limit()) {
    raise_error(14);  // a text longer than a string can be reads as empty
    length = 0;
  }
  // A descriptor of its own on the stack: not a temporary, so nothing is
  // listed, and the pool never holds or moves its characters.
  str_desc source{};
  source.chars = static_cast<uint8_t*>(const_cast<void*>(chars));
  source.length = static_cast<int32_t>(length);
  source.is_readonly = 1;
  return str_assign(dest, &source);
}
