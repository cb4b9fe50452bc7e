// The file-number map: BASIC file numbers 1 and up bound to slots. The map
// grows on demand to the highest number used; -1 marks a free number.
#include <cstddef>
#include <new>

#include "runtime/files/file_store.h"
#include "runtime/files/slot.h"

file_store g_files;

int32_t file_number_check(int32_t n) {
  if (n < 1) return number_unusable;
  if (n > g_files.number_limit) {
    try {
      g_files.number_map.resize(static_cast<size_t>(n) + 1, -1);
    } catch (const std::bad_alloc&) {
      return number_unusable;  // no memory for a map that large: the number is unusable
    }
    g_files.number_limit = n;
    return number_free;
  }
  return g_files.number_map[n] == -1 ? number_free : number_in_use;
}

int32_t file_number_first_free() {
  for (int32_t n = 1; n <= g_files.number_limit; ++n)
    if (g_files.number_map[n] == -1) return n;
  return g_files.number_limit + 1;
}

void file_number_bind(int32_t n, int32_t slot) {
  g_files.number_map[n] = slot;
  slot_at(slot).file_number = n;
}

void file_number_unbind(int32_t n) { g_files.number_map[n] = -1; }

int32_t file_number_limit() { return g_files.number_limit; }

int32_t file_number_slot(int32_t n) {
  if (n < 1 || n > g_files.number_limit) return -1;
  return g_files.number_map[n];
}
