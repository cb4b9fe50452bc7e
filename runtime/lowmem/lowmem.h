// The emulated PC low memory: one zero-filled image of 1,114,099 bytes that
// holds the low-memory string segment, the BIOS keyboard buffer and flags,
// the BIOS tick count and the text pages.
//
// Bytes that other threads read while the program thread writes them (the
// key queue positions, the text page cells, the tick count) go through the
// lowmem_load/lowmem_store helpers, which use relaxed or acquire/release
// atomic accesses on the single bytes.
#pragma once
#include <atomic>
#include <cstdint>

constexpr uint32_t lowmem_size_bytes = 1114099;

// Fixed places (linear addresses).
constexpr uint32_t lowmem_string_segment = 1280;  // 64 KiB data segment 0x50
constexpr uint32_t lowmem_string_segment_size = 65536;
constexpr uint32_t lowmem_bios_data = 0x400;    // key queue offsets count from here
constexpr uint32_t lowmem_key_flags_1 = 0x417;  // shift/lock status byte
constexpr uint32_t lowmem_key_flags_2 = 0x418;  // held-key status byte
constexpr uint32_t lowmem_key_head = 0x41A;     // key_queue head offset (30..60)
constexpr uint32_t lowmem_key_tail = 0x41C;     // key_queue tail offset (30..60)
constexpr uint32_t lowmem_key_buffer = 0x41E;   // sixteen 2-byte keystroke slots
constexpr uint32_t lowmem_key_buffer_end = 0x43E;
constexpr uint32_t lowmem_tick_count = 0x46C;    // 24-bit BIOS tick count
constexpr uint32_t lowmem_key_flags_3 = 0x496;   // extended keyboard status byte
constexpr uint32_t lowmem_text_pages = 0xB8000;  // page n at + 4096 * n
constexpr uint32_t lowmem_text_page_stride = 4096;

struct low_memory {
  uint8_t* bytes = nullptr;  // the image, lowmem_size_bytes long
};
extern low_memory g_lowmem;

// Allocates the image on first use and fills it with zeros.
void lowmem_reset();

inline uint8_t* lowmem_ptr(uint32_t linear) { return g_lowmem.bytes + linear; }

// Byte access shared between threads.
inline uint8_t lowmem_load(uint32_t linear, std::memory_order order = std::memory_order_relaxed) {
  return std::atomic_ref<uint8_t>(g_lowmem.bytes[linear]).load(order);
}
inline void lowmem_store(uint32_t linear, uint8_t value,
                         std::memory_order order = std::memory_order_relaxed) {
  std::atomic_ref<uint8_t>(g_lowmem.bytes[linear]).store(value, order);
}
