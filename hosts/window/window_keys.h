// The window's key entry: the key connection hands every key event here.
#pragma once
#include <cstdint>

// A key code to key_down / key_up; while a message box is open the program
// window takes no key presses.
void window_key(uint32_t code, bool down);
// The window menu's Paste and "Copy screen text" (Windows): as Shift+Insert
// and Ctrl+Insert; nothing while a message box is open.
void window_paste_menu();
void window_copy_menu();

// The key code of a character the keyboard layout gave (X's or Windows's):
// Ctrl with a letter is its control code, Ctrl+Enter is Enter, and DEL is
// the Delete key.
uint32_t window_character_key(uint8_t c, bool ctrl, bool shift);
// The key code of a Unicode character a key typed: ASCII as
// window_character_key takes it, anything else as its byte in the screen's
// code page (0, no key, where the code page has none).
uint32_t window_unicode_key(char32_t c, bool ctrl, bool shift);
