// X key events as the runtime's key codes.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

// The key code for key_down/key_up of one X key event; 0 for keys the
// program ignores. Characters come with X's Ctrl state undone for the
// control letters (Ctrl+A arrives as 1 and is handed over as 'a': the key
// table applies Ctrl from the held keys), Ctrl+Enter's 10 becomes 13, and
// 127 is Delete.
uint32_t x_key_code(XKeyEvent& event);
