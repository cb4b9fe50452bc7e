// The window's keyboard and special-key callbacks, as the key connection
// calls them with the modifiers of each X event.
#pragma once
#include <cstdint>

// A key code straight to key_down / key_up.
void host_key(uint32_t code, bool down);
// The keyboard callback: character c with the Ctrl and Shift of the event.
void host_character(uint8_t c, bool ctrl, bool shift, bool down);
// The special callback: a freeglut special-key number.
void host_special(int special_key, bool down);
