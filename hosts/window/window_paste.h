// Paste and copy in the window, the same on both systems: the clipboard's
// first line typed into the prompt as keys, and the screen's text for the
// clipboard. The window system fetches and stores the clipboard
// (window_system.h); what goes in and out is decided here.
//
// A paste is typed as the key queue takes keys: the queue holds 15, so the
// rest waits here and the display thread feeds it in each pass of its loop.
// All of it runs on the display thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The most keys one paste types (the length of a prompt's answer).
constexpr size_t window_paste_max_keys = 255;

// The key codes a paste of `utf8` types: its first line only (up to the
// first CR or LF), a tab as a space, each character as window_unicode_key
// gives it with no modifier; control characters and characters the
// screen's code page lacks type nothing; at most window_paste_max_keys
// keys. Bytes that are not UTF-8 are taken as Latin-1 characters.
std::vector<uint32_t> window_paste_keys(std::string_view utf8);

// The display thread's wake-up (window_wake): called when a paste starts
// and, from a thread of its own, whenever the program takes a key while a
// paste waits for room. nullptr (tests): the caller feeds on its own.
void window_paste_set_wake(void (*wake)());
// Starts typing a paste of `utf8`; a paste still being typed is dropped.
void window_paste_start(std::string_view utf8);
// Types as many waiting keys as the key queue has room for (key_down and
// key_up of each, as a key typed). The caller feeds no keys while a
// message box is open.
void window_paste_feed();
// While keys of a paste wait, or its last keys still fill the key queue,
// a key typed (a character, a cursor or function key) joins the end, so that it comes after the
// paste as in a terminal, and is typed with the modifiers held when its turn comes; true when it
// did. Modifiers, locks, Pause and Break act at once.
bool window_paste_defer(uint32_t code);
// True while keys of a paste wait for room in the key queue.
bool window_paste_waiting();
// Drops a paste still being typed (tests).
void window_paste_reset();

// The text of the page the window shows: every row (25 on the 80 x 25
// page) as UTF-8, the code page's glyphs as their Unicode characters,
// trailing blanks trimmed, each row ended by `line_end`.
std::string window_screen_text(std::string_view line_end);

// What the window does with a key before the program sees it.
enum class window_edit {
  none,   // the program's key (Ctrl+V included)
  paste,  // Shift+Insert: type the clipboard's first line
  copy,   // Ctrl+Insert: put the screen's text on the clipboard
};
// The edit a key pressed now stands for, by the modifiers held (the held
// keys of keyboard.h). Alt with either is the program's.
window_edit window_edit_key(uint32_t code);
