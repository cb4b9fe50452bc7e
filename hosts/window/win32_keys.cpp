// Windows virtual keys and characters to the runtime's key codes, as
// x_keys.cpp does for X: the same keys named apart, the same cursor block
// and modifiers, characters as the layout gives them.
#include "hosts/window/win32_keys.h"

#include "hosts/window/window_keys.h"
#include "runtime/run/host_api.h"

namespace {

bool extended(LPARAM flags) { return (flags & (1 << 24)) != 0; }

// Keys named apart from their characters.
uint32_t named_key(WPARAM vk) {
  switch (vk) {
    case VK_PAUSE:
      return (GetKeyState(VK_CONTROL) & 0x8000) ? key_break : key_pause;
    case VK_CANCEL:  // Ctrl+Pause
      return key_break;
    case VK_SCROLL:
      return key_scroll_lock;
    case VK_TAB:
      return 9;
    case VK_RETURN:
      return 13;
    case VK_BACK:
      return 8;
    case VK_ESCAPE:
      return 27;
    case VK_DELETE:
      return key_delete;
    default:
      return 0;
  }
}

// Keys without a character: function keys, the cursor block, modifiers.
uint32_t special_key(WPARAM vk, LPARAM flags) {
  if (vk >= VK_F1 && vk <= VK_F10) return key_f1 + static_cast<uint32_t>(vk - VK_F1) * 256;
  switch (vk) {
    case VK_F11:
      return key_f11;
    case VK_F12:
      return key_f12;
    case VK_LEFT:
      return key_left_arrow;
    case VK_UP:
      return key_up_arrow;
    case VK_RIGHT:
      return key_right_arrow;
    case VK_DOWN:
      return key_down_arrow;
    case VK_PRIOR:
      return key_page_up;
    case VK_NEXT:
      return key_page_down;
    case VK_HOME:
      return key_home;
    case VK_END:
      return key_end;
    case VK_INSERT:
      return key_insert;
    case VK_SHIFT:
      // The right Shift has a scan code of its own.
      return MapVirtualKeyA((UINT(flags) >> 16) & 0xFF, MAPVK_VSC_TO_VK_EX) == VK_RSHIFT
                 ? key_right_shift
                 : key_left_shift;
    case VK_CONTROL:
      return extended(flags) ? key_right_ctrl : key_left_ctrl;
    case VK_MENU:
      return extended(flags) ? key_right_alt : key_left_alt;
    default:
      return 0;
  }
}

}  // namespace

uint32_t win32_scan_code(LPARAM flags) {
  return ((UINT(flags) >> 16) & 0xFF) | (extended(flags) ? 0x100u : 0u);
}

uint32_t win32_key_code(WPARAM vk, LPARAM flags) {
  if (const uint32_t code = named_key(vk)) return code;
  if (const uint32_t code = special_key(vk, flags)) return code;
  BYTE state[256];
  if (!GetKeyboardState(state)) return 0;
  // The character as Unicode, which the screen then shows in its code page
  // (an umlaut as the umlaut).
  WCHAR chars[4] = {};
  const int length = ToUnicode(UINT(vk), (UINT(flags) >> 16) & 0xFF, state, chars, 4, 0);
  if (length <= 0) return 0;  // no character, or a dead key waiting for the next
  return window_unicode_key(static_cast<char32_t>(chars[0]), (state[VK_CONTROL] & 0x80) != 0,
                            (state[VK_SHIFT] & 0x80) != 0);
}
