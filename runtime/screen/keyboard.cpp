// Keyboard events: the held-key set, key_down and key_up, the keyboard
// status bytes, the lock-key synchronisation and the host key mappings.
//
// Sections: held_keys; status bytes; key_down / key_up; start-up and lock
// synchronisation; host key mappings; device state.
//
// held_keys is written by the display thread (key events) and the main-loop
// thread (sync_lock_keys). It is a set of bits, one per possible key code,
// changed with single atomic read-modify-write operations, so neither thread
// can lose the other's change and no code is ever held twice. Codes outside
// the known ranges go to a small list of atomic entries.
#include "runtime/screen/keyboard.h"

#include "platform/plat_keys.h"
#include "runtime/control/flags.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/key_queue.h"

namespace {

std::atomic<void (*)()> alt_enter_action{nullptr};  // see keyboard_set_alt_enter

// ---- held_keys ----

constexpr uint32_t bit_count = 1536;
constexpr uint32_t spare_count = 16;

struct held_key_set {
  std::atomic<uint64_t> bits[bit_count / 64] = {};  // see bit_of for the layout
  std::atomic<uint32_t> spare[spare_count] = {};    // other codes; 0 = empty entry
};
held_key_set held;

// Bit of a code: characters 0-255; keys k x 256 at 256 + k; 100000-100511
// at 512 + (code - 100000); 200000-200511 at 1024 + (code - 200000).
// Returns bit_count for codes outside these ranges.
uint32_t bit_of(uint32_t code) {
  if (code < 256) return code;
  if (code <= 0xFFFF) return (code & 0xFF) == 0 ? 256 + code / 256 : bit_count;
  if (code >= 100000 && code < 100512) return 512 + (code - 100000);
  if (code >= 200000 && code < 200512) return 1024 + (code - 200000);
  return bit_count;
}

bool held_has(uint32_t code) {
  const uint32_t b = bit_of(code);
  if (b < bit_count) return (held.bits[b / 64].load() >> (b % 64)) & 1;
  for (auto& s : held.spare)
    if (s.load() == code) return true;
  return false;
}

void held_add(uint32_t code) {
  const uint32_t b = bit_of(code);
  if (b < bit_count) {
    held.bits[b / 64].fetch_or(uint64_t{1} << (b % 64));
    return;
  }
  if (held_has(code)) return;
  for (auto& s : held.spare) {
    uint32_t empty = 0;
    if (s.compare_exchange_strong(empty, code)) return;
  }
  // Every spare entry taken: the unknown code is not recorded.
}

void held_remove(uint32_t code) {
  const uint32_t b = bit_of(code);
  if (b < bit_count) {
    held.bits[b / 64].fetch_and(~(uint64_t{1} << (b % 64)));
    return;
  }
  for (auto& s : held.spare) {
    uint32_t present = code;
    s.compare_exchange_strong(present, 0);
  }
}

// Adds the code when absent, removes it when present, in one step.
void held_toggle(uint32_t code) {
  const uint32_t b = bit_of(code);
  held.bits[b / 64].fetch_xor(uint64_t{1} << (b % 64));
}

bool shift_held() { return held_has(key_right_shift) || held_has(key_left_shift); }
bool ctrl_held() { return held_has(key_right_ctrl) || held_has(key_left_ctrl); }
bool alt_held() { return held_has(key_right_alt) || held_has(key_left_alt); }

bool is_modifier_or_lock(uint32_t code) { return code >= key_num_lock && code <= key_left_alt; }

// ---- key_down helpers ----

// The modifier column: Alt beats Ctrl beats Shift.
uint32_t modifier_column() {
  if (alt_held()) return key_col_alt;
  if (ctrl_held()) return key_col_ctrl;
  if (shift_held()) return key_col_shift;
  return key_col_normal;
}

// Stores the keystroke a table value stands for; 0 stores nothing.
void store_value(uint32_t value, uint32_t row_scan) {
  if (value == 0) return;
  if (value >= 256)
    key_queue_put(0, static_cast<uint8_t>(value / 256));
  else
    key_queue_put(static_cast<uint8_t>(value), static_cast<uint8_t>(row_scan));
}

// ---- device state ----

std::atomic<uint8_t> device_down[key_device_codes] = {};

}  // namespace

// ---- status bytes ----

void update_keyboard_flags() {
  auto bit = [](bool on, int n) { return static_cast<uint8_t>(on ? 1 << n : 0); };
  const bool right_ctrl = held_has(key_right_ctrl), left_ctrl = held_has(key_left_ctrl);
  const bool right_alt = held_has(key_right_alt), left_alt = held_has(key_left_alt);
  const uint8_t flags_1 = bit(held_has(key_right_shift), 0) | bit(held_has(key_left_shift), 1) |
                          bit(right_ctrl || left_ctrl, 2) | bit(right_alt || left_alt, 3) |
                          bit(held_has(key_state_scroll), 4) | bit(held_has(key_num_lock), 5) |
                          bit(held_has(key_caps_lock), 6) | bit(held_has(key_state_insert), 7);
  const uint8_t flags_2 = bit(left_ctrl, 0) | bit(left_alt, 1) | bit(held_has(key_sysreq), 2) |
                          bit(held_has(key_pause), 3) | bit(held_has(key_scroll_lock), 4) |
                          bit(held_has(key_insert), 7);
  const uint8_t flags_3 = bit(right_ctrl, 0) | bit(right_alt, 1) | bit(true, 4);
  lowmem_store(lowmem_key_flags_1, flags_1);
  lowmem_store(lowmem_key_flags_2, flags_2);
  lowmem_store(lowmem_key_flags_3, flags_3);
}

// ---- key_down / key_up ----

void key_down(uint32_t code) {
  if (code == 0) code = key_code_zero;
  const bool insert_was_held = held_has(key_insert);
  const bool scroll_was_held = held_has(key_scroll_lock);
  held_add(code);

  // End combinations: Break, Alt+F4.
  if (code == key_break || (code == key_f4 && alt_held())) {
    request_end();
    return;
  }
  // Pause (or Ctrl+Num Lock); any other key resumes and is swallowed.
  if (code == key_pause || (code == key_num_lock && ctrl_held())) {
    g_flags.program_paused.store(1);
    g_flags.event_pending.store(1);
    return;
  }
  if (g_flags.program_paused.load()) {
    g_flags.program_paused.store(0);
    return;
  }
  if (code == 13 && alt_held()) {
    if (void (*action)() = alt_enter_action.load()) action();
    return;
  }
  // No key trap is armed and no macro string is defined in this program.

  if (code == key_code_zero) code = 0;
  if (code < 256) {
    const key_table_row& row = key_table[code];
    if (row[key_col_scan] == 0) {
      key_queue_put(static_cast<uint8_t>(code), 0);
      return;
    }
    store_value(row[modifier_column()], row[key_col_scan]);
    return;
  }
  if (code > 0xFFFF) {
    if (is_modifier_or_lock(code)) {
      if (code == key_scroll_lock && !scroll_was_held && !ctrl_held())
        held_toggle(key_state_scroll);
      update_keyboard_flags();
    }
    return;
  }
  const key_table_row& row = key_table[256 + code / 256];
  bool empty = true;
  for (uint32_t v : row) empty = empty && v == 0;
  if (empty) {
    key_queue_put(0, static_cast<uint8_t>(code / 256));
    return;
  }
  if (code == key_insert && !insert_was_held && !shift_held() && !ctrl_held() && !alt_held()) {
    held_toggle(key_state_insert);
    update_keyboard_flags();
  }
  store_value(row[modifier_column()], row[key_col_scan]);
}

void key_up(uint32_t code) {
  if (code == 0) code = key_code_zero;
  held_remove(code);
  if (is_modifier_or_lock(code) || code == key_insert) update_keyboard_flags();
}

void keyboard_set_alt_enter(void (*action)()) { alt_enter_action.store(action); }

bool key_is_held(uint32_t code) { return held_has(code); }

void keyboard_reset() {
  for (auto& b : held.bits) b.store(0);
  for (auto& s : held.spare) s.store(0);
  for (auto& d : device_down) d.store(0);
  key_queue_clear();
}

// ---- start-up and lock synchronisation ----

void keyboard_init_state() {
  plat_keys_snapshot system;
  plat_keys_read(system);
  if (system.scroll_lock_on) held_add(key_state_scroll);
  if (system.scroll_lock_down) key_down(key_scroll_lock);
  if (system.left_shift_down) key_down(key_left_shift);
  if (system.right_shift_down) key_down(key_right_shift);
  if (system.left_ctrl_down) key_down(key_left_ctrl);
  if (system.right_ctrl_down) key_down(key_right_ctrl);
  if (system.left_alt_down) key_down(key_left_alt);
  if (system.right_alt_down) key_down(key_right_alt);
  if (system.caps_lock_on) key_down(key_caps_lock);
  if (system.num_lock_on) key_down(key_num_lock);
  update_keyboard_flags();
}

void sync_lock_keys() {
  plat_keys_snapshot system;
  plat_keys_read_locks(system);
  // A system without a Scroll Lock state of its own leaves ours alone.
  if (system.scroll_lock_known && system.scroll_lock_on != held_has(key_state_scroll)) {
    held_toggle(key_state_scroll);
    update_keyboard_flags();
  }
  const struct {
    uint32_t code;
    bool on;
  } locks[] = {{key_caps_lock, system.caps_lock_on}, {key_num_lock, system.num_lock_on}};
  for (const auto& lock : locks) {
    if (lock.on == held_has(lock.code)) continue;
    if (held_has(lock.code))
      key_up(lock.code);
    else
      key_down(lock.code);
    update_keyboard_flags();
  }
}

// ---- host key mappings ----

// ---- device state ----

void key_device_event(uint32_t scan_code, bool down) {
  if (scan_code < key_device_codes) device_down[scan_code].store(down ? 1 : 0);
}

bool key_device_is_down(uint32_t scan_code) {
  return scan_code < key_device_codes && device_down[scan_code].load() != 0;
}
