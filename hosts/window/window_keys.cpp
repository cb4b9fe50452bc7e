/*
 * Turns layout characters into key codes, with non-ASCII going through the screen's code page.
 */
#include "hosts/window/window_keys.h"

#include "runtime/run/host_api.h"

uint32_t window_character_key(uint8_t c, bool ctrl, bool shift) {
  if (ctrl) {
    // With Ctrl, LF becomes CR, and codes 1 to 26 become letters: 3 gives 'c', or 'C' with Shift.
    if (c == 10)
      c = 13;
    else if (c >= 1 && c <= 26)
      c = static_cast<uint8_t>(c + (shift ? 64 : 96));
  }
  return c == 127 ? key_delete : c;
}

uint32_t window_unicode_key(char32_t c, bool ctrl, bool shift) {
  if (c < 0x80) return window_character_key(static_cast<uint8_t>(c), ctrl, shift);
  uint8_t byte = 0;
  return cp437_from_unicode(c, byte) ? window_character_key(byte, ctrl, shift) : 0;
}
