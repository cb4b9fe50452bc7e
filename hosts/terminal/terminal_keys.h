// Terminal key events (ncurses' keypad decoding) as the runtime's keys.
#pragma once
#include <cstdint>

// One key from wget_wch: `is_code` when ncurses gave a KEY_ code, else a
// character. `alt` when an Esc came just before it. Calls key_down and
// key_up (with Ctrl, Alt or Shift held around the key where the terminal
// folded them into the character). False for keys that are not passed on.
bool terminal_key(uint32_t key, bool is_code, bool alt);
