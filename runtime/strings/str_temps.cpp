// Temporaries: strings listed in temp_list from their creation until an
// operation consumes them or the statement's sweep releases them. Also the
// descriptors that only describe characters owned by someone else.
#include <cstring>

#include "runtime/lowmem/lowmem.h"
#include "runtime/control/error.h"
#include "runtime/strings/str_store_state.h"
#include "runtime/strings/str_store.h"

using namespace strings_internal;

str_desc* str_make_temp(str_desc* s) {
  if (s->temp_index == 0) temp_append(s);
  return s;
}

const uint32_t& strings_internal::temp_count = g_strings.temp_list.count;

void strings_internal::free_temps_above(uint32_t mark) {
  str_list& temps = g_strings.temp_list;
  while (temps.count > mark) {
    str_desc* d = temps.entries[--temps.count];
    if (entry_live(d)) str_free(d);
  }
}

str_desc* str_from_chars(const void* chars, uint32_t length) {
  if (length > str_length_limit()) {
    raise_error(14);  // a text longer than a string can be reads as empty
    length = 0;
  }
  str_desc* d = desc_take();
  d->chars = static_cast<uint8_t*>(const_cast<void*>(chars));
  d->length = static_cast<int32_t>(length);
  d->is_readonly = 1;
  temp_append(d);
  return d;
}

str_desc* str_from_cstring(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  return str_from_chars(text, length > str_max_length ? UINT32_MAX : static_cast<uint32_t>(length));
}

str_desc* str_new_fixed(void* address, uint32_t length, bool temporary) {
  str_desc* d = desc_take();
  d->chars = static_cast<uint8_t*>(address);
  d->length = static_cast<int32_t>(length);
  d->is_fixed = 1;
  if (temporary) {
    temp_append(d);
    return d;
  }
  const uint8_t* segment = low_segment();
  if (d->chars >= segment && d->chars < segment + lowmem_string_segment_size) low_desc_push(d, 515);
  return d;
}
