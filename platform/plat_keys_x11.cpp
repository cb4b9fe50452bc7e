// Keyboard state from the X server: held keys from XQueryKeymap, lock states
// from the XKB indicators (Caps 0x1, Num 0x2, Scroll 0x4). libX11 is loaded
// when first needed, so the runtime neither links it nor needs a display:
// without one (no library, no DISPLAY, no server) nothing is held and no
// lock is on.
//
// The lock states are asked for once; after that the server reports every
// change of the indicators on this connection, and a read of the locks only
// takes those reports, without a round trip to the server.
//
// X servers usually keep no Scroll Lock state (its indicator is bound to
// no modifier). The state counts as known once the indicator has been seen
// on; until then the runtime keeps its own toggle.
#include "platform/plat_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

struct x11_keys {
  Display* display = nullptr;  // our own connection; null when none could be made
  Bool (*query_extension)(Display*, int*, int*, int*, int*, int*) = nullptr;
  Status (*indicator_state)(Display*, unsigned int, unsigned int*) = nullptr;
  int (*query_keymap)(Display*, char*) = nullptr;
  Bool (*select_events)(Display*, unsigned int, unsigned long, unsigned long) = nullptr;
  int (*events_queued)(Display*, int) = nullptr;
  int (*next_event)(Display*, XEvent*) = nullptr;
  int xkb_event = 0;        // the first XKB event number
  unsigned int lights = 0;  // the indicators as last reported
  KeyCode codes[8] = {};    // scroll, lshift, rshift, lctrl, rctrl, lalt, ralt, (unused)
  bool xkb = false;
  bool scroll_seen_on = false;
};

std::atomic<const plat_keys_snapshot*> fake{nullptr};

x11_keys open_keys() {
  x11_keys k;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return k;
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return k;
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
  auto keysym_to_keycode =
      reinterpret_cast<KeyCode (*)(Display*, KeySym)>(dlsym(lib, "XKeysymToKeycode"));
  k.query_extension =
      reinterpret_cast<decltype(k.query_extension)>(dlsym(lib, "XkbQueryExtension"));
  k.indicator_state =
      reinterpret_cast<decltype(k.indicator_state)>(dlsym(lib, "XkbGetIndicatorState"));
  k.query_keymap = reinterpret_cast<decltype(k.query_keymap)>(dlsym(lib, "XQueryKeymap"));
  k.select_events = reinterpret_cast<decltype(k.select_events)>(dlsym(lib, "XkbSelectEvents"));
  k.events_queued = reinterpret_cast<decltype(k.events_queued)>(dlsym(lib, "XEventsQueued"));
  k.next_event = reinterpret_cast<decltype(k.next_event)>(dlsym(lib, "XNextEvent"));
  if (!open_display || !keysym_to_keycode || !k.query_extension || !k.indicator_state ||
      !k.query_keymap || !k.select_events || !k.events_queued || !k.next_event)
    return k;
  Display* display = open_display(nullptr);
  if (!display) return k;
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  k.xkb = k.query_extension(display, &opcode, &k.xkb_event, &error, &major, &minor);
  // Reports first, then the state: a change between the two is reported.
  if (k.xkb)
    k.xkb = k.select_events(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask,
                            XkbIndicatorStateNotifyMask) &&
            k.indicator_state(display, XkbUseCoreKbd, &k.lights) == Success;
  const KeySym syms[7] = {XK_Scroll_Lock, XK_Shift_L, XK_Shift_R, XK_Control_L,
                          XK_Control_R,   XK_Alt_L,   XK_Alt_R};
  for (int i = 0; i < 7; ++i) k.codes[i] = keysym_to_keycode(display, syms[i]);
  k.display = display;
  return k;
}

bool key_bit(const char* keys, KeyCode code) {
  return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// The lock states from the last reported indicators.
void fill_locks(x11_keys& keys, plat_keys_snapshot& out) {
  if (!keys.xkb) return;
  out.caps_lock_on = (keys.lights & 0x1) != 0;
  out.num_lock_on = (keys.lights & 0x2) != 0;
  out.scroll_lock_on = (keys.lights & 0x4) != 0;
  if (out.scroll_lock_on) keys.scroll_seen_on = true;
  out.scroll_lock_known = keys.scroll_seen_on;
}

x11_keys& keys() {
  static x11_keys k = open_keys();
  return k;
}

}  // namespace

void plat_keys_set_fake(const plat_keys_snapshot* f) { fake.store(f); }

bool plat_keys_read(plat_keys_snapshot& out) {
  out = plat_keys_snapshot{};
  if (const plat_keys_snapshot* f = fake.load()) {
    out = *f;
    return true;
  }
  x11_keys& k = keys();
  if (!k.display) return false;
  char held[32] = {};
  k.query_keymap(k.display, held);
  out.scroll_lock_down = key_bit(held, k.codes[0]);
  out.left_shift_down = key_bit(held, k.codes[1]);
  out.right_shift_down = key_bit(held, k.codes[2]);
  out.left_ctrl_down = key_bit(held, k.codes[3]);
  out.right_ctrl_down = key_bit(held, k.codes[4]);
  out.left_alt_down = key_bit(held, k.codes[5]);
  out.right_alt_down = key_bit(held, k.codes[6]);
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
  x11_keys& k = keys();
  if (!k.display) return;
  // Takes what the server has sent without waiting for more; a socket with
  // nothing to read is not read.
  pollfd socket{ConnectionNumber(k.display), POLLIN, 0};
  if (k.events_queued(k.display, QueuedAlready) == 0 && poll(&socket, 1, 0) <= 0) {
    fill_locks(k, out);
    return;
  }
  while (k.events_queued(k.display, QueuedAfterReading) > 0) {
    XEvent event;
    k.next_event(k.display, &event);
    if (event.type != k.xkb_event) continue;
    XkbEvent xkb;
    std::memcpy(&xkb, &event, sizeof event);
    if (xkb.any.xkb_type == XkbIndicatorStateNotify) k.lights = xkb.indicators.state;
  }
  fill_locks(k, out);
}
