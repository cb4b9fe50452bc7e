// Keyboard events, the held-key set, the BIOS key queue in low memory and
// INKEY$. key_down/key_up run on the display thread, sync_lock_keys on the
// main-loop thread, inkey_str on the program thread.
//
// A front end turns its own key events into the key codes below and hands
// them to key_down/key_up, the whole key interface; everything else here is
// independent of the front end.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

struct str_desc;

// Key codes beyond the characters and scan-code keys.
constexpr uint32_t key_pause = 100019;
constexpr uint32_t key_num_lock = 100300;
constexpr uint32_t key_caps_lock = 100301;
constexpr uint32_t key_scroll_lock = 100302;
constexpr uint32_t key_right_shift = 100303;
constexpr uint32_t key_left_shift = 100304;
constexpr uint32_t key_right_ctrl = 100305;
constexpr uint32_t key_left_ctrl = 100306;
constexpr uint32_t key_right_alt = 100307;
constexpr uint32_t key_left_alt = 100308;
constexpr uint32_t key_sysreq = 100317;
constexpr uint32_t key_break = 100318;
constexpr uint32_t key_state_scroll = 200011;  // state entry: Scroll Lock is on
constexpr uint32_t key_state_insert = 200012;  // state entry: insert mode is on
constexpr uint32_t key_code_zero = 200013;     // stands for key code 0

// Non-character keys: scan code x 256.
constexpr uint32_t key_f1 = 0x3B00;
constexpr uint32_t key_f4 = 0x3E00;
constexpr uint32_t key_f11 = 0x8500;
constexpr uint32_t key_f12 = 0x8600;
constexpr uint32_t key_home = 0x4700;
constexpr uint32_t key_up_arrow = 0x4800;
constexpr uint32_t key_page_up = 0x4900;
constexpr uint32_t key_left_arrow = 0x4B00;
constexpr uint32_t key_right_arrow = 0x4D00;
constexpr uint32_t key_end = 0x4F00;
constexpr uint32_t key_down_arrow = 0x5000;
constexpr uint32_t key_page_down = 0x5100;
constexpr uint32_t key_insert = 0x5200;
constexpr uint32_t key_delete = 0x5300;

// The translation from key codes to keystrokes: 528 rows of ten columns.
// Row r < 256 is character r, row 256 + k the key with code k x 256.
// A value 0 means no keystroke, >= 256 the keystroke (0, value / 256),
// below 256 the keystroke (value, the row's scan code).
enum key_column : uint32_t {
  key_col_base = 0,  // base key (lower-case letter for A-Z)
  key_col_scan = 1,  // scan code of the row
  key_col_normal = 2,
  key_col_shift = 3,
  key_col_ctrl = 4,
  key_col_alt = 5,  // columns 6-9 serve the numeric-keypad rows only
};
constexpr uint32_t key_table_rows = 528;
using key_table_row = std::array<uint32_t, 10>;
extern const std::array<key_table_row, key_table_rows> key_table;

// What Alt+Enter does (start-up installs the display's full-screen step);
// nullptr: nothing. Alt+Enter never gives a keystroke. Kept by keyboard_reset.
void keyboard_set_alt_enter(void (*action)());

// Records the key and produces at most one keystroke in key_queue.
void key_down(uint32_t code);
// Removes the key from held_keys; never touches key_queue.
void key_up(uint32_t code);
// Copies the system's modifier and lock state into held_keys (start-up).
void keyboard_init_state();
// Keeps Scroll Lock, Caps Lock and Num Lock in step with the system.
void sync_lock_keys();
// Rewrites the three keyboard status bytes from held_keys.
void update_keyboard_flags();
// INKEY$: a temporary of length 0, 1 or 2; never waits.
str_desc* inkey_str();
// True when `code` is in held_keys.
bool key_is_held(uint32_t code);
// Empties held_keys, the device state and the full-screen state, and sets
// the key queue's head and tail to 30 (tests and start-up).
void keyboard_reset();

// Keyboard device state: the raw scan codes the window layer reports on
// every key press and release, before the key is handled.
constexpr uint32_t key_device_codes = 512;
void key_device_event(uint32_t scan_code, bool down);
bool key_device_is_down(uint32_t scan_code);

// Key queue access for tests and diagnostics: the number of keystrokes
// waiting (0-15).
uint32_t key_queue_count();
