#include "hosts/window/window_keys.h"

#include "runtime/screen/keyboard.h"

uint32_t window_character_key(uint8_t c, bool ctrl, bool shift) {
  if (ctrl) {
    if (c == 10)
      c = 13;
    else if (c >= 1 && c <= 26)
      c = static_cast<uint8_t>(c + (shift ? 64 : 96));
  }
  return c == 127 ? key_delete : c;
}
