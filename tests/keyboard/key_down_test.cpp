// key_down and key_up: the queue limit, Pause and resume, the end
// combinations, the full-screen cycle, toggles, status bytes, and the
// start-up and lock-key synchronisation against a fake system keyboard.
#include "runtime/control/flags.h"
#include "runtime/lowmem/lowmem.h"
#include "tests/keyboard/keyboard_fixture.h"

using key_down_test = keyboard_fixture;

namespace {
// These read the three keyboard status bytes in low memory; the tests below check their bits by
// raw mask.
uint8_t flags_1() { return lowmem_load(lowmem_key_flags_1); }
uint8_t flags_2() { return lowmem_load(lowmem_key_flags_2); }
uint8_t flags_3() { return lowmem_load(lowmem_key_flags_3); }
}  // namespace

// The queue keeps at most 15 keystrokes, and the 16th press is the one dropped, so reading gives
// 'a' to 'o' and then nothing. Three rounds of seven keys move head and tail past the end of the
// ring.
TEST_F(key_down_test, sixteen_keys_without_reading_keep_the_first_fifteen) {
  for (uint32_t i = 0; i < 16; ++i) chord({'a' + i});
  EXPECT_EQ(key_queue_count(), 15u);
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(inkey(), std::string(1, char('a' + i)));
  EXPECT_EQ(inkey(), "");
  // The ring goes on working across the wrap.
  for (int round = 0; round < 3; ++round) {
    for (char c : std::string("xyz1234")) chord({uint32_t(c)});
    for (char c : std::string("xyz1234")) EXPECT_EQ(inkey(), std::string(1, c));
    EXPECT_EQ(inkey(), "");
  }
}

// Each resumer, whether a letter, a modifier, a function key or Enter, ends the pause without
// queuing a keystroke, yet stays held until released; the next key queues normally. A second Pause
// while paused does not resume. Resetting at the top of the loop lets each round see Pause set
// event_pending.
TEST_F(key_down_test, pause_holds_until_any_key_which_is_swallowed) {
  const uint32_t resumers[] = {'a', key_left_shift, key_right_ctrl, key_f1, 13};
  for (uint32_t resumer : resumers) {
    keyboard_reset();
    g_flags.event_pending.store(0);
    chord({key_pause});
    EXPECT_EQ(g_flags.program_paused.load(), 1) << resumer;
    EXPECT_EQ(g_flags.event_pending.load(), 1u);
    key_down(key_pause);  // Pause again keeps it paused
    key_up(key_pause);
    EXPECT_EQ(g_flags.program_paused.load(), 1);
    key_down(resumer);
    EXPECT_EQ(g_flags.program_paused.load(), 0) << resumer;
    EXPECT_TRUE(key_is_held(resumer)) << "a swallowed key stays held until released";
    key_up(resumer);
    EXPECT_EQ(inkey(), "") << resumer;
    chord({'b'});
    EXPECT_EQ(inkey(), "b");
  }
}

TEST_F(key_down_test, ctrl_num_lock_pauses) {
  key_down(key_left_ctrl);
  key_down(key_num_lock);
  EXPECT_EQ(g_flags.program_paused.load(), 1);
}

// F4 alone is an ordinary key and queues ext_key(62); only with Alt held does it ask for the end,
// and then it queues nothing, as Break does.
TEST_F(key_down_test, break_and_alt_f4_ask_for_the_end) {
  chord({key_break});
  EXPECT_EQ(g_flags.end_requested.load(), 1);
  g_flags.end_requested.store(0);
  chord({key_f4});
  EXPECT_EQ(g_flags.end_requested.load(), 0);
  EXPECT_EQ(inkey(), ext_key(62));
  chord({key_left_alt, key_f4});
  EXPECT_EQ(g_flags.end_requested.load(), 1);
  EXPECT_EQ(inkey(), "");
}

// From windowed mode 0 the presses go to mode 1, then mode 1 smoothed, then mode 2, then mode 2
// smoothed, then back to 0. A request of -1 with smooth 1 keeps the mode and only sets smoothing.
TEST_F(key_down_test, alt_enter_cycles_through_the_full_screen_modes) {
  // (request, smooth) after each press, with the display applying each
  // request before the next press; the fifth press goes back to windowed.
  struct step {
    int32_t request, mode_after, smooth;
  } steps[] = {{1, 1, 0}, {-1, 1, 1}, {2, 2, 0}, {-1, 2, 1}, {0, 0, 0}, {1, 1, 0}};
  // Alt stays held for the rest of the test, so every Enter below is Alt+Enter; none of them
  // queues a keystroke, as the final inkey shows.
  key_down(key_left_alt);
  for (const step& s : steps) {
    g_canvases.fullscreen.change_pending.store(0);
    key_down(13);
    key_up(13);
    EXPECT_EQ(g_canvases.fullscreen.request.load(), s.request);
    EXPECT_EQ(g_canvases.fullscreen.smooth.load(), s.smooth);
    EXPECT_EQ(g_canvases.fullscreen.change_pending.load(), 1);
    g_canvases.fullscreen.mode.store(s.mode_after);  // what the display callback does
    g_canvases.fullscreen.request.store(-1);
  }
  // Two presses before the display acts: the pending request counts.
  g_canvases.fullscreen.mode.store(0);
  g_canvases.fullscreen.smooth.store(0);
  // The second press counts the pending request 1 as the current mode, so it keeps that request
  // and adds smoothing. The third press then moves on to request 2.
  key_down(13);
  key_down(13);
  EXPECT_EQ(g_canvases.fullscreen.request.load(), 1);
  EXPECT_EQ(g_canvases.fullscreen.smooth.load(), 1);
  key_down(13);
  EXPECT_EQ(g_canvases.fullscreen.request.load(), 2);
  EXPECT_EQ(inkey(), "");
}

// First byte: right Shift 0x01, left Shift 0x02, either Ctrl 0x04, either Alt 0x08. Second byte:
// left Ctrl 0x01, left Alt 0x02. Third byte: right Ctrl 0x01 and right Alt 0x02, on top of the
// constant 0x10. Caps Lock 0x40 and Num Lock 0x20 follow the held code and clear on release.
TEST_F(key_down_test, status_bytes_follow_the_held_keys) {
  update_keyboard_flags();
  EXPECT_EQ(flags_1(), 0);
  EXPECT_EQ(flags_2(), 0);
  EXPECT_EQ(flags_3(), 0x10) << "bit 4 of the third byte is always set";
  key_down(key_right_shift);
  key_down(key_left_ctrl);
  key_down(key_right_alt);
  EXPECT_EQ(flags_1(), 0x01 | 0x04 | 0x08);
  EXPECT_EQ(flags_2(), 0x01);
  EXPECT_EQ(flags_3(), 0x10 | 0x02);
  key_up(key_right_shift);
  key_up(key_left_ctrl);
  key_up(key_right_alt);
  key_down(key_left_shift);
  key_down(key_left_alt);
  key_down(key_right_ctrl);
  EXPECT_EQ(flags_1(), 0x02 | 0x04 | 0x08);
  EXPECT_EQ(flags_2(), 0x02);
  EXPECT_EQ(flags_3(), 0x11);
  key_up(key_left_shift);
  key_up(key_left_alt);
  key_up(key_right_ctrl);
  key_down(key_caps_lock);
  key_down(key_num_lock);
  EXPECT_EQ(flags_1(), 0x20 | 0x40);
  key_up(key_caps_lock);
  key_up(key_num_lock);
  EXPECT_EQ(flags_1(), 0);
}

// Insert toggles key_state_insert only on a fresh press with no modifier; auto-repeat and
// Shift+Insert leave it alone. flags_1 bit 0x80 shows the mode and flags_2 bit 0x80 shows the key
// held. All four presses, toggling or not, queue ext_key(82).
TEST_F(key_down_test, insert_toggles_insert_mode_on_a_new_plain_press) {
  key_down(key_insert);
  EXPECT_TRUE(key_is_held(key_state_insert));
  EXPECT_EQ(flags_1() & 0x80, 0x80);
  EXPECT_EQ(flags_2() & 0x80, 0x80) << "Insert held";
  key_down(key_insert);  // auto-repeat: no second toggle
  EXPECT_TRUE(key_is_held(key_state_insert));
  key_up(key_insert);
  EXPECT_EQ(flags_2() & 0x80, 0);
  EXPECT_TRUE(key_is_held(key_state_insert));
  chord({key_left_shift, key_insert});  // with a modifier: no toggle
  EXPECT_TRUE(key_is_held(key_state_insert));
  chord({key_insert});
  EXPECT_FALSE(key_is_held(key_state_insert));
  EXPECT_EQ(flags_1() & 0x80, 0);
  // Every press still gives its keystroke.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(inkey(), ext_key(82));
}

// As with Insert, neither repeat nor Ctrl+Scroll Lock toggles the state, but unlike Insert, Scroll
// Lock queues nothing.
TEST_F(key_down_test, scroll_lock_toggles_unless_repeated_or_with_ctrl) {
  key_down(key_scroll_lock);
  EXPECT_TRUE(key_is_held(key_state_scroll));
  EXPECT_EQ(flags_1() & 0x10, 0x10);
  EXPECT_EQ(flags_2() & 0x10, 0x10);
  key_down(key_scroll_lock);  // repeat
  EXPECT_TRUE(key_is_held(key_state_scroll));
  key_up(key_scroll_lock);
  chord({key_left_ctrl, key_scroll_lock});
  EXPECT_TRUE(key_is_held(key_state_scroll));
  chord({key_scroll_lock});
  EXPECT_FALSE(key_is_held(key_state_scroll));
  EXPECT_EQ(inkey(), "");
}

// A repeated key_down of one code holds it only once, so a single key_up releases it. Codes far
// outside the key ranges are tracked as well, and code 0 is held under key_code_zero.
TEST_F(key_down_test, held_keys_hold_each_code_once) {
  key_down('q');
  key_down('q');
  key_up('q');
  EXPECT_FALSE(key_is_held('q'));
  // Codes outside the usual ranges are held too.
  key_down(123456);
  key_down(0x5201);
  EXPECT_TRUE(key_is_held(123456));
  EXPECT_TRUE(key_is_held(0x5201));
  key_up(123456);
  key_up(0x5201);
  EXPECT_FALSE(key_is_held(123456));
  EXPECT_FALSE(key_is_held(0x5201));
  key_down(0);
  EXPECT_TRUE(key_is_held(key_code_zero));
  key_up(0);
  EXPECT_FALSE(key_is_held(key_code_zero));
}

TEST_F(key_down_test, key_up_never_touches_the_queue) {
  key_up('a');
  key_up(key_f1);
  EXPECT_EQ(key_queue_count(), 0u);
}

// The fake system keyboard's lock states and held modifiers are copied into the held set and
// flags_1 without queuing anything. The Scroll Lock state is kept under key_state_scroll, not
// key_scroll_lock.
TEST_F(key_down_test, init_state_copies_the_system_keyboard) {
  system.caps_lock_on = true;
  system.left_shift_down = true;
  system.right_alt_down = true;
  system.scroll_lock_on = true;
  keyboard_init_state();
  EXPECT_TRUE(key_is_held(key_caps_lock));
  EXPECT_TRUE(key_is_held(key_left_shift));
  EXPECT_TRUE(key_is_held(key_right_alt));
  EXPECT_TRUE(key_is_held(key_state_scroll));
  EXPECT_FALSE(key_is_held(key_num_lock));
  EXPECT_EQ(flags_1(), 0x02 | 0x08 | 0x10 | 0x40);
  EXPECT_EQ(key_queue_count(), 0u);
}

// With no fake keyboard and DISPLAY unset, there is no keyboard to read, so init and sync leave
// every code released and flags_3 at 0x10.
TEST_F(key_down_test, init_state_without_a_keyboard_holds_nothing) {
  plat_keys_set_fake(nullptr);
  unsetenv("DISPLAY");
  keyboard_init_state();
  sync_lock_keys();
  for (uint32_t code : {key_caps_lock, key_num_lock, key_state_scroll, key_left_shift})
    EXPECT_FALSE(key_is_held(code)) << code;
  EXPECT_EQ(flags_3(), 0x10);
}

TEST_F(key_down_test, sync_follows_the_system_lock_keys) {
  system.caps_lock_on = true;
  system.num_lock_on = true;
  sync_lock_keys();
  EXPECT_TRUE(key_is_held(key_caps_lock));
  EXPECT_TRUE(key_is_held(key_num_lock));
  EXPECT_EQ(flags_1() & 0x60, 0x60);
  system.caps_lock_on = false;
  sync_lock_keys();
  EXPECT_FALSE(key_is_held(key_caps_lock));
  EXPECT_EQ(flags_1() & 0x60, 0x20);
  EXPECT_EQ(key_queue_count(), 0u);
}

// While the system reports its Scroll Lock state as unknown, sync keeps the state toggled here.
// Once the state is known, the system's value overrides it in both directions.
TEST_F(key_down_test, sync_keeps_our_scroll_lock_when_the_system_has_none) {
  chord({key_scroll_lock});
  system.scroll_lock_known = false;
  sync_lock_keys();
  EXPECT_TRUE(key_is_held(key_state_scroll));
  system.scroll_lock_known = true;  // a system that keeps the state wins
  sync_lock_keys();
  EXPECT_FALSE(key_is_held(key_state_scroll));
  system.scroll_lock_on = true;
  sync_lock_keys();
  EXPECT_TRUE(key_is_held(key_state_scroll));
  EXPECT_EQ(flags_1() & 0x10, 0x10);
}

// A lock change that sync sees while Ctrl is held pauses the program, as Ctrl+Num Lock does. Any
// later lock change, here Caps Lock without Ctrl, resumes it.
TEST_F(key_down_test, lock_change_with_ctrl_pauses_and_any_lock_change_resumes) {
  key_down(key_left_ctrl);
  system.num_lock_on = true;
  sync_lock_keys();
  EXPECT_EQ(g_flags.program_paused.load(), 1);
  key_up(key_left_ctrl);
  system.caps_lock_on = true;
  sync_lock_keys();
  EXPECT_EQ(g_flags.program_paused.load(), 0);
}

// Raw scan codes are recorded by key_device_event apart from the held set; a code beyond its
// table, such as 100000, is ignored.
TEST_F(key_down_test, device_state_records_scan_codes) {
  key_device_event(30, true);
  EXPECT_TRUE(key_device_is_down(30));
  key_device_event(30, false);
  EXPECT_FALSE(key_device_is_down(30));
  key_device_event(100000, true);  // out of range: ignored
  EXPECT_FALSE(key_device_is_down(100000));
}
