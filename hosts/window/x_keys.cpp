// X keysyms and characters to the runtime's key codes.
#include "hosts/window/x_keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "hosts/window/window_keys.h"
#include "runtime/run/host_api.h"

namespace {

// Keys X names apart from their characters, and the lock and modifier keys.
uint32_t named_key(KeySym sym, unsigned int state) {
  switch (sym) {
    case XK_Pause:
      return (state & ControlMask) ? key_break : key_pause;
    case XK_Break:
      return key_break;
    case XK_Scroll_Lock:
      return key_scroll_lock;
    case XK_ISO_Left_Tab:
    case XK_Tab:
      return 9;
    case XK_Return:
    case XK_KP_Enter:
      return 13;
    case XK_BackSpace:
      return 8;
    case XK_Escape:
      return 27;
    default:
      return 0;
  }
}

// Keys without a character: function keys, the cursor block, modifiers.
uint32_t special_key(KeySym sym) {
  if (sym >= XK_F1 && sym <= XK_F10) return key_f1 + static_cast<uint32_t>(sym - XK_F1) * 256;
  switch (sym) {
    case XK_F11:
      return key_f11;
    case XK_F12:
      return key_f12;
    case XK_Left:
    case XK_KP_Left:
      return key_left_arrow;
    case XK_Up:
    case XK_KP_Up:
      return key_up_arrow;
    case XK_Right:
    case XK_KP_Right:
      return key_right_arrow;
    case XK_Down:
    case XK_KP_Down:
      return key_down_arrow;
    case XK_Prior:
    case XK_KP_Prior:
      return key_page_up;
    case XK_Next:
    case XK_KP_Next:
      return key_page_down;
    case XK_Home:
    case XK_KP_Home:
      return key_home;
    case XK_End:
    case XK_KP_End:
      return key_end;
    case XK_Insert:
    case XK_KP_Insert:
      return key_insert;
    case XK_Shift_L:
      return key_left_shift;
    case XK_Shift_R:
      return key_right_shift;
    case XK_Control_L:
      return key_left_ctrl;
    case XK_Control_R:
      return key_right_ctrl;
    case XK_Alt_L:
      return key_left_alt;
    case XK_Alt_R:
      return key_right_alt;
    default:
      return 0;
  }
}

}  // namespace

uint32_t x_key_code(XKeyEvent& event) {
  char chars[8] = {};
  KeySym sym = NoSymbol;
  const int length = XLookupString(&event, chars, sizeof chars - 1, &sym, nullptr);
  if (const uint32_t code = named_key(sym, event.state)) return code;
  const bool ctrl = (event.state & ControlMask) != 0;
  const bool shift = (event.state & ShiftMask) != 0;
  // XLookupString gives Latin-1; keysyms past it name their Unicode
  // character (0x01000000 + the code point). Either goes to the screen as
  // its byte in the screen's code page: an umlaut typed shows as the
  // umlaut, and a character the code page lacks types nothing.
  char32_t character = 0;
  if (length > 0)
    character = static_cast<uint8_t>(chars[0]);
  else if (sym >= 0x01000100 && sym <= 0x0110FFFF)
    character = static_cast<char32_t>(sym - 0x01000000);
  if (character == 0) return special_key(sym);
  return window_unicode_key(character, ctrl, shift);
}
