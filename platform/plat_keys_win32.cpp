// Keyboard state on Windows: GetKeyState for the locks (the toggle bit) and
// GetAsyncKeyState for the keys held, left and right apart. Windows keeps a
// Scroll Lock state of its own.
//
// GetKeyState answers for the calling thread's input: once the window's
// thread reports the locks it sees (plat_keys_locks_seen), those are the
// answer on every thread; before that, a thread asks for itself.
#include "platform/plat_keys.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<const plat_keys_snapshot*> fake{nullptr};

// The locks the window's thread saw: bit 0 Caps, 1 Num, 2 Scroll, 3 set once
// reported.
std::atomic<unsigned> seen_locks{0};

bool held(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }
bool toggled(int key) { return (GetKeyState(key) & 0x0001) != 0; }

}  // namespace

void plat_keys_set_fake(const plat_keys_snapshot* f) { fake.store(f); }

void plat_keys_locks_seen(bool caps_lock, bool num_lock, bool scroll_lock) {
  seen_locks.store(8u | (caps_lock ? 1u : 0u) | (num_lock ? 2u : 0u) | (scroll_lock ? 4u : 0u));
}

bool plat_keys_read(plat_keys_snapshot& out) {
  out = plat_keys_snapshot{};
  if (const plat_keys_snapshot* f = fake.load()) {
    out = *f;
    return true;
  }
  out.scroll_lock_down = held(VK_SCROLL);
  out.left_shift_down = held(VK_LSHIFT);
  out.right_shift_down = held(VK_RSHIFT);
  out.left_ctrl_down = held(VK_LCONTROL);
  out.right_ctrl_down = held(VK_RCONTROL);
  out.left_alt_down = held(VK_LMENU);
  out.right_alt_down = held(VK_RMENU);
  plat_keys_read_locks(out);
  return true;
}

void plat_keys_read_locks(plat_keys_snapshot& out) {
  if (const plat_keys_snapshot* f = fake.load()) {
    out.caps_lock_on = f->caps_lock_on;
    out.num_lock_on = f->num_lock_on;
    out.scroll_lock_on = f->scroll_lock_on;
    out.scroll_lock_known = f->scroll_lock_known;
    return;
  }
  out.scroll_lock_known = true;
  if (const unsigned seen = seen_locks.load(); seen & 8u) {
    out.caps_lock_on = (seen & 1u) != 0;
    out.num_lock_on = (seen & 2u) != 0;
    out.scroll_lock_on = (seen & 4u) != 0;
    return;
  }
  out.caps_lock_on = toggled(VK_CAPITAL);
  out.num_lock_on = toggled(VK_NUMLOCK);
  out.scroll_lock_on = toggled(VK_SCROLL);
}
