// The descriptor lists: pool_list and the low pool's list (kept in address
// order, squeezed before they grow) and temp_list (only ever grows).
#include <cstdlib>

#include "runtime/control/error.h"
#include "runtime/strings/str_store_state.h"

using namespace strings_internal;

namespace {

// Reallocates the list to `capacity` + 1 entries; critical `code` on failure.
void resize(str_list& list, uint64_t capacity, int32_t code) {
  void* p = capacity >= UINT32_MAX ? nullptr
                                   : std::realloc(list.entries, (capacity + 1) * sizeof(str_desc*));
  if (!p) raise_error(code);
  list.entries = static_cast<str_desc**>(p);
  list.capacity = static_cast<uint32_t>(capacity);
}

// Removes dead entries, keeping the order and renumbering pool_index.
void squeeze(str_list& list) {
  uint32_t live = 0;
  for (uint32_t i = 0; i < list.count; ++i) {
    str_desc* d = list.entries[i];
    if (!entry_live(d)) continue;
    d->pool_index = live;
    list.entries[live++] = d;
  }
  list.count = live;
}

}  // namespace

void strings_internal::list_create(str_list& list, uint32_t capacity, int32_t code) {
  list.entries = static_cast<str_desc**>(std::calloc(capacity + 1ull, sizeof(str_desc*)));
  if (!list.entries) raise_error(code);
  list.capacity = capacity;
  list.count = 0;
}

void strings_internal::list_append(str_list& list, str_desc* d, int32_t code) {
  if (list.count > list.capacity) {
    squeeze(list);
    if (list.count >= list.capacity / 2) resize(list, 2ull * list.capacity, code);
  }
  d->pool_index = list.count;
  list.entries[list.count++] = d;
}

void strings_internal::list_trim(str_list& list) {
  while (list.count > 0 && list.entries[list.count - 1] == dead_entry()) --list.count;
}

void strings_internal::temp_append(str_desc* d) {
  str_list& temps = g_strings.temp_list;
  if (temps.count > temps.capacity) resize(temps, 2ull * temps.capacity, 511);
  d->temp_index = temps.count;
  d->is_temp = 1;
  temps.entries[temps.count++] = d;
}
