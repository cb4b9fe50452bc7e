/*
 * Owns the one low-memory image: the first reset allocates it, and every reset fills it with
 * zeros.
 */
#include "runtime/lowmem/lowmem.h"

#include <cstdlib>
#include <cstring>

#include "runtime/control/error.h"

low_memory g_lowmem;

void lowmem_reset() {
  // Later resets reuse the first buffer, so pointers taken through lowmem_ptr stay valid across
  // resets.
  if (!g_lowmem.bytes) {
    g_lowmem.bytes = static_cast<uint8_t*>(std::malloc(lowmem_size_bytes));
    if (!g_lowmem.bytes) raise_error(506);
  }
  std::memset(g_lowmem.bytes, 0, lowmem_size_bytes);
}
