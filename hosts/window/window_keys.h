// The window's key entry: the key connection hands every key event here.
#pragma once
#include <cstdint>

// A key code to key_down / key_up; while a message box is open the program
// window takes no key presses.
void window_key(uint32_t code, bool down);
