// Keyboard state from the X server: held keys from XQueryKeymap, lock states
// from the XKB indicators (Caps 0x1, Num 0x2, Scroll 0x4). libX11 is loaded
// when first needed, so the runtime neither links it nor needs a display:
// without one (no library, no DISPLAY, no server) nothing is held and no
// lock is on.
//
// X servers usually keep no Scroll Lock state (its indicator is bound to
// no modifier). The state counts as known once the indicator has been seen
// on; until then the runtime keeps its own toggle.
#include "platform/plat_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace {

struct x11_keys {
  Display* display = nullptr;  // our own connection; null when none could be made
  Bool (*query_extension)(Display*, int*, int*, int*, int*, int*) = nullptr;
  Status (*indicator_state)(Display*, unsigned int, unsigned int*) = nullptr;
  int (*query_keymap)(Display*, char*) = nullptr;
  KeyCode codes[8] = {};  // scroll, lshift, rshift, lctrl, rctrl, lalt, ralt, (unused)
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
  k.query_extension = reinterpret_cast<decltype(k.query_extension)>(dlsym(lib, "XkbQueryExtension"));
  k.indicator_state = reinterpret_cast<decltype(k.indicator_state)>(dlsym(lib, "XkbGetIndicatorState"));
  k.query_keymap = reinterpret_cast<decltype(k.query_keymap)>(dlsym(lib, "XQueryKeymap"));
  if (!open_display || !keysym_to_keycode || !k.query_extension || !k.indicator_state ||
      !k.query_keymap)
    return k;
  Display* display = open_display(nullptr);
  if (!display) return k;
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  k.xkb = k.query_extension(display, &opcode, &event, &error, &major, &minor);
  const KeySym syms[7] = {XK_Scroll_Lock, XK_Shift_L, XK_Shift_R, XK_Control_L,
                          XK_Control_R,   XK_Alt_L,   XK_Alt_R};
  for (int i = 0; i < 7; ++i) k.codes[i] = keysym_to_keycode(display, syms[i]);
  k.display = display;
  return k;
}

bool key_bit(const char* keys, KeyCode code) {
  return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

void plat_keys_set_fake(const plat_keys_snapshot* f) { fake.store(f); }

bool plat_keys_read(plat_keys_snapshot& out) {
  out = plat_keys_snapshot{};
  if (const plat_keys_snapshot* f = fake.load()) {
    out = *f;
    return true;
  }
  static x11_keys keys = open_keys();
  if (!keys.display) return false;
  char held[32] = {};
  keys.query_keymap(keys.display, held);
  out.scroll_lock_down = key_bit(held, keys.codes[0]);
  out.left_shift_down = key_bit(held, keys.codes[1]);
  out.right_shift_down = key_bit(held, keys.codes[2]);
  out.left_ctrl_down = key_bit(held, keys.codes[3]);
  out.right_ctrl_down = key_bit(held, keys.codes[4]);
  out.left_alt_down = key_bit(held, keys.codes[5]);
  out.right_alt_down = key_bit(held, keys.codes[6]);
  unsigned int lights = 0;
  if (keys.xkb && keys.indicator_state(keys.display, XkbUseCoreKbd, &lights) == Success) {
    out.caps_lock_on = (lights & 0x1) != 0;
    out.num_lock_on = (lights & 0x2) != 0;
    out.scroll_lock_on = (lights & 0x4) != 0;
    if (out.scroll_lock_on) keys.scroll_seen_on = true;
    out.scroll_lock_known = keys.scroll_seen_on;
  }
  return true;
}
