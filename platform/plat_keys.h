// The system keyboard's modifier and lock state. Without a keyboard to ask
// (no display), nothing is held and no lock is on.
#pragma once

struct plat_keys_snapshot {
  bool scroll_lock_on = false;
  bool scroll_lock_known = false;  // the system keeps a Scroll Lock state of its own
  bool caps_lock_on = false;
  bool num_lock_on = false;
  bool scroll_lock_down = false;
  bool left_shift_down = false;
  bool right_shift_down = false;
  bool left_ctrl_down = false;
  bool right_ctrl_down = false;
  bool left_alt_down = false;
  bool right_alt_down = false;
};

// Reads the current state; false (and an all-clear snapshot) when there is
// no keyboard to ask. Called by start-up and then by one thread at a time.
bool plat_keys_read(plat_keys_snapshot& out);

// Fills the lock fields of `out` (the others are left as they are) from
// what the system last reported; asks nothing that waits for an answer.
void plat_keys_read_locks(plat_keys_snapshot& out);

#ifdef _WIN32
// The thread that takes the keyboard's messages (the window's) tells the
// lock states GetKeyState gives it there, in step with the keys it was
// handed; other threads, which take no keys, read these from then on.
void plat_keys_locks_seen(bool caps_lock, bool num_lock, bool scroll_lock);
#endif

// Test hook: while set, plat_keys_read answers *fake instead of asking the
// system; nullptr returns to the system.
void plat_keys_set_fake(const plat_keys_snapshot* fake);
