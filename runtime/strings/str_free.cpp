// Releasing a string: its temp_list entry, its list entry (characters become
// dead space, reclaimed by packing) and the descriptor record.
#include "runtime/strings/str_store_state.h"

using namespace strings_internal;

void str_free(str_desc* s) {
  // FIELD bindings belong to record files, which keep their own lists; the
  // string only lets go of its link here.
  s->field_binding = nullptr;
  if (s->temp_index != 0) {
    str_list& temps = g_strings.temp_list;
    temps.entries[s->temp_index] = dead_entry();
    while (temps.count > 1 && temps.entries[temps.count - 1] == dead_entry()) --temps.count;
  }
  if (!s->is_fixed && !s->is_readonly) {
    if (s->in_low_memory)
      low_release(s);
    else
      pool_release(s);
  }
  desc_release(s);
}
