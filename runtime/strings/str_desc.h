// The string descriptor: every BASIC string value is a pointer to one.
// Kept apart from the store's operations so that code which only reads a
// string's characters does not depend on how the store makes them.
#pragma once
#include <cstdint>

struct str_desc {
  uint8_t* chars;            // first character; may be null when length is 0
  int32_t length;            // number of characters, never negative
  uint8_t in_low_memory;     // characters live in the low pool
  uint8_t* low_desc;         // permanent low string: its 4-byte descriptor in the segment
  uint16_t low_desc_offset;  // offset of that descriptor within the segment
  uint32_t pool_index;       // entry in its pool's list
  uint8_t is_temp;           // the string is a temporary
  uint32_t temp_index;       // entry in temp_list; 0 when not listed
  uint8_t is_fixed;          // fixed-length: characters belong to a variable or record
  uint8_t is_readonly;       // characters belong to someone else
  void* field_binding;       // FIELD binding record, null when none
};

// The longest string: its length must fit the descriptor's signed 32 bits.
// Operations that compute a longer length raise 14 ("Out of string space")
// instead of building it.
constexpr int64_t str_max_length = INT32_MAX;
