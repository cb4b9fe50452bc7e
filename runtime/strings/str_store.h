// String descriptors, the string pool, the low-memory pool and temporaries.
// Every BASIC string value is a pointer to one str_desc; strings are byte
// strings with a length and no terminator. Program thread only.
#pragma once
#include <cstdint>

#include "runtime/strings/str_desc.h"
#include "runtime/strings/str_temps.h"

// New string of `length` bytes in the pool (contents undefined), 32 spare
// bytes behind it; listed as a temporary when asked.
str_desc* str_new(uint32_t length, bool temporary);
// Same in the low-memory pool; a permanent one also gets a low descriptor.
str_desc* str_new_low(uint32_t length, bool temporary);
// Read-only temporaries over the caller's characters (nothing copied).
str_desc* str_from_cstring(const char* text);
str_desc* str_from_chars(const void* chars, uint32_t length);
// Fixed-length descriptor over existing storage.
str_desc* str_new_fixed(void* address, uint32_t length, bool temporary);
// Lists an existing descriptor as a temporary.
str_desc* str_make_temp(str_desc* s);
// dest takes src's text; a temporary src is consumed. Returns dest.
str_desc* str_assign(str_desc* dest, str_desc* src);
// Assigns `length` bytes that live outside the store (a read buffer), as
// str_assign of a read-only string over them would, without making one.
str_desc* str_assign_chars(str_desc* dest, const void* chars, uint32_t length);
// Releases the descriptor and, for pool strings, its characters.
void str_free(str_desc* s);
namespace strings_internal {
extern const int64_t& length_limit;  // str_length_limit's value
}  // namespace strings_internal
// The longest string operations build before they raise 14: str_max_length,
// unless a test lowered it with str_set_length_limit so that "too long" is
// reached on kilobytes instead of gigabytes. strings_reset restores it.
inline int64_t str_length_limit() { return strings_internal::length_limit; }
void str_set_length_limit(int64_t limit);

// Bump allocator for static variables; never returns memory.
void* static_alloc(uint32_t size_bytes);

// Start-up: the descriptor store, lists and the 1 MiB pool (static
// initialisation), then the static block and the low pool over the
// (already zeroed) low memory, and the two shared low-memory strings.
void strings_init();
// Returns the whole store to its start-up state (tests).
void strings_reset();

// Shared permanent strings created at start-up.
extern str_desc* empty_string;  // "" in low memory; printed to end a PRINT line
extern str_desc* space_string;  // " " in low memory

// Read access for tests and invariant checks.
struct string_store_view {
  uint8_t* pool;
  uint32_t pool_used;
  uint32_t pool_capacity;
  str_desc* const* pool_list;
  uint32_t pool_count;
  uint32_t temp_count;
  uint32_t low_top;
  uint32_t low_desc_top;
  uint32_t low_count;
  str_desc* const* low_list;
};
string_store_view str_store_view();
// The dead-entry sentinel of the lists.
str_desc* str_dead();
