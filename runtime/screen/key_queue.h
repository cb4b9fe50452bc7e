// The key queue's two ends (used by key_down and inkey_str).
#pragma once
#include <cstdint>

// Keystrokes the queue holds: sixteen entries, one always kept empty.
constexpr uint32_t key_queue_room = 15;

// The entry offset after `offset` (30 after 60).
uint8_t key_queue_next(uint8_t offset);
// Stores a keystroke at the tail; false (keystroke dropped) when full.
bool key_queue_put(uint8_t character, uint8_t scan_code);
// Takes the keystroke at the head; false when the queue is empty.
bool key_queue_take(uint8_t& character, uint8_t& scan_code);
// Head and tail to 30: the empty queue.
void key_queue_clear();
