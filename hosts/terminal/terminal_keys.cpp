// Terminals fold modifiers into what they send: Ctrl+A arrives as 1,
// Shift+Tab as its own code, Alt+x as Esc then x. The runtime's key table
// applies modifiers from the held keys, so each folded modifier is pressed
// around the key here.
#include "hosts/terminal/terminal_keys.h"

#include <curses.h>

#include <initializer_list>

#include "runtime/run/host_api.h"

namespace {

// Holds each modifier down in the listed order, presses and releases the key, then lets the
// modifiers go in reverse order, so the runtime sees them held around the key.
void press(uint32_t code, std::initializer_list<uint32_t> held) {
  for (uint32_t h : held) key_down(h);
  key_down(code);
  key_up(code);
  for (auto h = std::rbegin(held); h != std::rend(held); ++h) key_up(*h);
}

void press(uint32_t code, bool alt) {
  if (alt)
    press(code, {key_left_alt});
  else
    press(code, {});
}

// ncurses numbers F13-F24 for Shift+F1-F12, so (n - 1) % 12 + 1 folds both ranges to 1-12: n = 15
// gives f = 3 and key_f1 + 2 * 256. F11 and F12 do not follow that step and have their own codes.
uint32_t function_key(int k) {
  const uint32_t n = static_cast<uint32_t>(k - KEY_F0);  // 1-12, 13-24 with Shift
  const uint32_t f = (n - 1) % 12 + 1;
  if (f <= 10) return key_f1 + (f - 1) * 256;
  return f == 11 ? key_f11 : key_f12;
}

}  // namespace

// Characters are handled first, then ncurses codes; a false return means nothing was pressed.
bool terminal_key(uint32_t key, bool is_code, bool alt) {
  if (!is_code) {
    switch (key) {
      case 3:
        press(key_break, {});
        return true;  // Ctrl+C acts as Ctrl+Break
      // Terminals send Backspace as either 8 or 127.
      case 8:
      case 127:
        press(8, alt);
        return true;
      case 9:
        press(9, alt);
        return true;
      case 10:
      case 13:
        press(13, alt);
        return true;
      case 27:
        press(27, alt);
        return true;
      // Ctrl+Space and Ctrl+@ both arrive as 0.
      case 0:
        press(' ', {key_left_ctrl});
        return true;  // Ctrl+Space, Ctrl+@
      default:
        break;
    }
    // 1-26 are Ctrl+A to Ctrl+Z: 1 becomes 'a' with Ctrl held. 3, 8, 9, 10 and 13 are handled
    // above and never get here.
    if (key >= 1 && key <= 26) {
      if (alt)
        press('a' + key - 1, {key_left_ctrl, key_left_alt});
      else
        press('a' + key - 1, {key_left_ctrl});
      return true;
    }
    // Any other control code below 32 is dropped.
    if (key < 32) return false;
    uint8_t byte = 0;
    // Only characters that have a code page 437 byte are passed on.
    if (!cp437_from_unicode(static_cast<char32_t>(key), byte)) return false;
    press(byte, alt);
    return true;
  }
  const int k = static_cast<int>(key);
  if (k >= KEY_F(1) && k <= KEY_F(24)) {
    // Shift+F keys take only Shift; an Alt from a preceding Esc is not applied.
    if (k > KEY_F(12))
      press(function_key(k), {key_left_shift});
    else
      press(function_key(k), alt);
    return true;
  }
  switch (k) {
    case KEY_BTAB:
      press(9, {key_left_shift});
      return true;
    case KEY_BACKSPACE:
      press(8, alt);
      return true;
    case KEY_ENTER:
      press(13, alt);
      return true;
    case KEY_UP:
      press(key_up_arrow, alt);
      return true;
    case KEY_DOWN:
      press(key_down_arrow, alt);
      return true;
    case KEY_LEFT:
      press(key_left_arrow, alt);
      return true;
    case KEY_RIGHT:
      press(key_right_arrow, alt);
      return true;
    case KEY_HOME:
      press(key_home, alt);
      return true;
    case KEY_END:
      press(key_end, alt);
      return true;
    case KEY_IC:
      press(key_insert, alt);
      return true;
    case KEY_DC:
      press(key_delete, alt);
      return true;
    case KEY_PPAGE:
      press(key_page_up, alt);
      return true;
    case KEY_NPAGE:
      press(key_page_down, alt);
      return true;
    // Shifted cursor keys press Shift only, whatever `alt` says.
    case KEY_SLEFT:
      press(key_left_arrow, {key_left_shift});
      return true;
    case KEY_SRIGHT:
      press(key_right_arrow, {key_left_shift});
      return true;
    case KEY_SHOME:
      press(key_home, {key_left_shift});
      return true;
    case KEY_SEND:
      press(key_end, {key_left_shift});
      return true;
    case KEY_SDC:
      press(key_delete, {key_left_shift});
      return true;
    case KEY_SIC:
      press(key_insert, {key_left_shift});
      return true;
    default:
      return false;
  }
}
