// Message boxes on the terminal: the program thread hands a box to the
// host's thread, which draws it over the screen and takes its keys.
#pragma once
#include <cstdint>

// The dialog provider (program thread): waits for the answer. When the
// process is stopping it gives No (or OK) without one.
int terminal_dialog(const char* text, const char* caption, uint32_t style);

// Host thread: opens a box that was asked for; true while one is open.
bool terminal_dialog_serve();
// Host thread: a key for the open box (as from wget_wch).
void terminal_dialog_key(uint32_t key, bool is_code);
