// Shared support for the INPUT and END tests: the screen and keyboard in
// their start-up state, keys typed from a second thread as the window would
// type them, and readers for the page cells.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_time.h"
#include "runtime/files/file_table.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text_page.h"
#include "tests/support/runtime_fixture.h"
#include "runtime/strings/str_store.h"

// Key codes as the window hands them to key_down.
constexpr uint32_t k_backspace = 8;
constexpr uint32_t k_tab = 9;
constexpr uint32_t k_enter = 13;
constexpr uint32_t k_esc = 27;
constexpr uint32_t k_f1 = 0x3B00;
constexpr uint32_t k_up = 0x4800;
constexpr uint32_t k_left = 0x4B00;
constexpr uint32_t k_delete = 0x5300;

class input_fixture : public runtime_fixture {
 protected:
  void SetUp() override {
    runtime_fixture::SetUp();
    files_reset();
    screen_reset();
  }
  void TearDown() override {
    files_reset();
    runtime_fixture::TearDown();
  }
  static void screen_reset() {
    text_screen_init();
    keyboard_reset();
  }
};

// Presses and releases each key on its own thread, waiting whenever the
// key queue is full; stops early when destroyed.
class key_feeder {
 public:
  explicit key_feeder(std::vector<uint32_t> keys) : thread_([this, keys] { run(keys); }) {}
  ~key_feeder() {
    done_.store(true);
    thread_.join();
  }
  key_feeder(const key_feeder&) = delete;
  key_feeder& operator=(const key_feeder&) = delete;

 private:
  static bool queue_full() {
    const uint8_t head = lowmem_load(lowmem_key_head, std::memory_order_acquire);
    const uint8_t tail = lowmem_load(lowmem_key_tail, std::memory_order_acquire);
    const uint8_t next = tail + 2 == 62 ? 30 : tail + 2;
    return next == head;
  }
  void run(const std::vector<uint32_t>& keys) {
    for (uint32_t k : keys) {
      while (queue_full()) {
        if (done_.load()) return;
        plat_sleep_ms(1);
      }
      key_down(k);
      key_up(k);
    }
  }
  std::atomic<bool> done_{false};
  std::thread thread_;
};

inline bool key_queue_empty() {
  return lowmem_load(lowmem_key_head, std::memory_order_acquire) ==
         lowmem_load(lowmem_key_tail, std::memory_order_acquire);
}

// The 80 characters of a row of the displayed page.
inline std::string row_text(int row) {
  std::string s;
  for (int c = 0; c < 80; ++c)
    s += static_cast<char>(page_cell_char(display_page, uint32_t((row - 1) * 80 + c)));
  return s;
}

inline std::string padded(std::string s) {
  s.resize(80, ' ');
  return s;
}

inline void print_text(const std::string& s, bool new_line_after) {
  const uint32_t mark = str_temp_mark();
  print_str(str_from_chars(s.data(), uint32_t(s.size())), new_line_after);
  str_free_temps(mark, 0);
}

inline std::string str_text(const str_desc* s) {
  return std::string(reinterpret_cast<const char*>(s->chars), size_t(s->length));
}

// Polls `done` every millisecond for up to `timeout_ms`.
inline bool wait_until(const std::function<bool()>& done, uint32_t timeout_ms) {
  for (uint32_t waited = 0; waited < timeout_ms; ++waited) {
    if (done()) return true;
    plat_sleep_ms(1);
  }
  return done();
}
