// Temporaries' marks: every statement notes the mark before it runs and
// releases the temporaries made above it when it ends. Kept apart from the
// store's operations so that the statement frame does not depend on them.
#pragma once
#include <cstdint>

namespace strings_internal {
// Slots in use in the temporaries' list (temp_count), read by the inline
// functions below; the store alone changes it.
extern const uint32_t& temp_count;
// str_free_temps when there is something above `mark` (at least 1).
void free_temps_above(uint32_t mark);
}  // namespace strings_internal

// Releases every live temporary at or above `mark`; returns `value`. Costs
// one comparison when there is none: every statement calls it.
inline int32_t str_free_temps(uint32_t mark, int32_t value) {
  if (mark < 1) mark = 1;  // entry 0 is reserved
  if (strings_internal::temp_count > mark) strings_internal::free_temps_above(mark);
  return value;
}

// The current temp mark (temp_count).
inline uint32_t str_temp_mark() { return strings_internal::temp_count; }
