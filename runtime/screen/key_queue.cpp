// key_queue: the BIOS keyboard buffer in low memory. Sixteen 2-byte entries at
// 0x41E-0x43D; head (0x41A) and tail (0x41C) hold entry offsets from 0x400,
// 30..60. One writer (key_down, display thread) fills an entry before it
// publishes the tail; one reader (inkey_str, program thread) reads an entry
// before it publishes the head.
#include "runtime/screen/key_queue.h"
#include "runtime/control/wake.h"

#include "runtime/lowmem/lowmem.h"

namespace {
constexpr uint8_t first_offset = 30;
constexpr uint8_t end_offset = 62;  // one past the last entry
}  // namespace

uint8_t key_queue_next(uint8_t offset) {
  const uint8_t next = static_cast<uint8_t>(offset + 2);
  return next == end_offset ? first_offset : next;
}

bool key_queue_put(uint8_t character, uint8_t scan_code) {
  const uint8_t tail = lowmem_load(lowmem_key_tail, std::memory_order_relaxed);
  const uint8_t head = lowmem_load(lowmem_key_head, std::memory_order_acquire);
  const uint8_t next = key_queue_next(tail);
  if (next == head) return false;  // full: the keystroke is dropped
  lowmem_store(lowmem_bios_data + tail, character);
  lowmem_store(lowmem_bios_data + tail + 1, scan_code);
  lowmem_store(lowmem_key_tail, next, std::memory_order_release);
  wake_notify(g_wake_keys);  // INPUT or the end prompt may be waiting for it
  return true;
}

bool key_queue_take(uint8_t& character, uint8_t& scan_code) {
  const uint8_t head = lowmem_load(lowmem_key_head, std::memory_order_relaxed);
  const uint8_t tail = lowmem_load(lowmem_key_tail, std::memory_order_acquire);
  if (head == tail) return false;
  character = lowmem_load(lowmem_bios_data + head);
  scan_code = lowmem_load(lowmem_bios_data + head + 1);
  lowmem_store(lowmem_key_head, key_queue_next(head), std::memory_order_release);
  wake_notify(g_wake_room);  // a host typing a long answer may wait for room
  return true;
}

void key_queue_clear() {
  lowmem_store(lowmem_key_head, first_offset, std::memory_order_release);
  lowmem_store(lowmem_key_head + 1, 0);
  lowmem_store(lowmem_key_tail, first_offset, std::memory_order_release);
  lowmem_store(lowmem_key_tail + 1, 0);
}

uint32_t key_queue_count() {
  const uint8_t head = lowmem_load(lowmem_key_head, std::memory_order_acquire);
  const uint8_t tail = lowmem_load(lowmem_key_tail, std::memory_order_acquire);
  return static_cast<uint32_t>((tail + 32 - head) % 32) / 2;
}
