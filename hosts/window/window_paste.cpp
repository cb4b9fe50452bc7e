// Paste and copy in the window: the keys a paste types, feeding them as
// the key queue takes keys, and the screen's text.
//
// The paste's keys are display-thread state only. A thread of its own
// waits for the program to take a key (g_wake_room) and wakes the display
// thread, so a long paste goes on as fast as the program reads it, without
// the display thread polling.
#include "hosts/window/window_paste.h"

#include <atomic>
#include <deque>
#include <thread>

#include "hosts/window/window_keys.h"
#include "runtime/run/host_api.h"

namespace {

struct paste_state {
  std::deque<uint32_t> keys;         // key codes still to type
  std::atomic<bool> waiting{false};  // keys wait (read by the watcher)
  bool tail = false;                 // the paste's last keys were typed and may fill the queue
  void (*wake)() = nullptr;          // the display thread's wake-up
  bool watcher_started = false;      // the room watcher runs
};
paste_state g_paste;

// Wakes the display thread whenever the program took a key while a paste
// waits. Runs until the process ends (the wake-ups are never destroyed).
void watch_room(void (*wake)()) {
  for (;;) {
    const uint64_t seen = wake_seen(g_wake_room);
    if (g_paste.waiting.load()) wake();
    wake_wait(g_wake_room, seen, wake_limit_ms(1000));
  }
}

// The next character of `text` from `at`, which moves past it; a byte
// that does not start a well-formed UTF-8 sequence is a Latin-1 character.
char32_t next_character(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t first = byte(at);
  int length = first < 0x80             ? 1
               : (first & 0xE0) == 0xC0 ? 2
               : (first & 0xF0) == 0xE0 ? 3
               : (first & 0xF8) == 0xF0 ? 4
                                        : 0;
  char32_t c = length == 1   ? first
               : length == 2 ? first & 0x1F
               : length == 3 ? first & 0x0F
                             : first & 0x07;
  bool valid = length > 0 && at + size_t(length) <= text.size();
  for (int i = 1; valid && i < length; ++i) {
    valid = (byte(at + size_t(i)) & 0xC0) == 0x80;
    c = (c << 6) | (byte(at + size_t(i)) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not UTF-8.
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  valid = valid && c >= least[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
  if (!valid) {
    at += 1;
    return first;
  }
  at += size_t(length);
  return c;
}

bool shift_held() { return key_is_held(key_left_shift) || key_is_held(key_right_shift); }
bool ctrl_held() { return key_is_held(key_left_ctrl) || key_is_held(key_right_ctrl); }
bool alt_held() { return key_is_held(key_left_alt) || key_is_held(key_right_alt); }

}  // namespace

std::vector<uint32_t> window_paste_keys(std::string_view utf8) {
  std::vector<uint32_t> keys;
  size_t at = 0;
  while (at < utf8.size() && keys.size() < window_paste_max_keys) {
    char32_t c = next_character(utf8, at);
    if (c == '\r' || c == '\n') break;
    if (c == '\t') c = ' ';
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
    if (const uint32_t code = window_unicode_key(c, false, false)) keys.push_back(code);
  }
  return keys;
}

void window_paste_set_wake(void (*wake)()) { g_paste.wake = wake; }

void window_paste_start(std::string_view utf8) {
  const std::vector<uint32_t> keys = window_paste_keys(utf8);
  g_paste.keys.assign(keys.begin(), keys.end());
  g_paste.tail = false;
  g_paste.waiting.store(!g_paste.keys.empty());
  if (!g_paste.wake || g_paste.keys.empty()) return;
  if (!g_paste.watcher_started) {
    g_paste.watcher_started = true;
    std::thread(watch_room, g_paste.wake).detach();
  }
  // A paste that came in freeglut's part of the pass (the middle button,
  // the window menu) is fed in the next pass, not after the loop's sleep.
  g_paste.wake();
}

void window_paste_feed() {
  // Set before the first key goes in: the room notice the program gives
  // when it takes one of these keys then always finds it set, so the
  // watcher wakes the display thread for the rest.
  if (!g_paste.keys.empty()) g_paste.waiting.store(true);
  // Each key makes at most one keystroke: one free entry is room for it.
  while (!g_paste.keys.empty() && key_queue_count() < key_queue_room) {
    const uint32_t code = g_paste.keys.front();
    g_paste.keys.pop_front();
    key_down(code);
    key_up(code);
    g_paste.tail = true;
  }
  g_paste.waiting.store(!g_paste.keys.empty());
}

bool window_paste_defer(uint32_t code) {
  if (code > 0xFFFF) return false;
  if (g_paste.keys.empty()) {
    // Every key of the paste is typed, but its last ones may still fill
    // the key queue: a key typed now (Enter right after Shift+Insert)
    // would find no room and be lost, so it waits its turn too.
    if (!g_paste.tail || key_queue_count() < key_queue_room) {
      g_paste.tail = false;
      return false;
    }
  }
  g_paste.keys.push_back(code);
  g_paste.waiting.store(true);
  return true;
}

bool window_paste_waiting() { return !g_paste.keys.empty(); }

void window_paste_reset() {
  g_paste.keys.clear();
  g_paste.tail = false;
  g_paste.waiting.store(false);
}

std::string window_screen_text(std::string_view line_end) {
  const text_page* page = display_page;
  const uint32_t columns = page->columns, rows = page->rows;
  std::string text;
  for (uint32_t row = 0; row < rows; ++row) {
    std::string line;
    size_t kept = 0;  // length of the line up to its last non-blank
    for (uint32_t column = 0; column < columns; ++column) {
      const uint8_t c = page_cell_char(page, row * columns + column);
      cp437_append_utf8(line, c);
      if (c != ' ' && c != 0) kept = line.size();
    }
    text.append(line, 0, kept);
    text += line_end;
  }
  return text;
}

window_edit window_edit_key(uint32_t code) {
  if ((code != key_insert) || alt_held()) return window_edit::none;
  const bool shift = shift_held(), ctrl = ctrl_held();
  if (shift && !ctrl) return window_edit::paste;
  if (ctrl && !shift) return window_edit::copy;
  return window_edit::none;
}
