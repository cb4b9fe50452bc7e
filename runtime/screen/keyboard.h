// Keyboard events, the held-key set, the BIOS key queue in low memory and
// INKEY$. key_down/key_up run on the display thread, sync_lock_keys on the
// main-loop thread, inkey_str on the program thread.
#pragma once
#include <cstdint>

#include "runtime/strings/str_store.h"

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

void key_down(uint32_t code);
void key_up(uint32_t code);
void keyboard_init_state();
void sync_lock_keys();
void update_keyboard_flags();
// INKEY$: a temporary of length 0, 1 or 2; never waits.
str_desc* inkey_str();
// True when `code` is in held_keys.
bool key_is_held(uint32_t code);
// Empties held_keys and sets the key queue's head and tail to 30 (tests and start-up).
void keyboard_reset();
