// The key mapping end to end: host callback mapping, key_down with held
// modifiers, key_queue and INKEY$.
#include <vector>

#include "tests/keyboard/keyboard_fixture.h"

namespace {

constexpr uint32_t shift = key_left_shift;
constexpr uint32_t ctrl = key_left_ctrl;
constexpr uint32_t alt = key_right_alt;

struct key_case {
  const char* name;
  std::vector<uint32_t> modifiers;  // held while the key is pressed
  uint32_t key;
  std::string want;  // INKEY$ afterwards; "" when no keystroke
};

}  // namespace

using key_table_test = keyboard_fixture;

TEST_F(key_table_test, keys_give_their_keystrokes) {
  const key_case cases[] = {
      // Letters: the window reports the character with case applied.
      {"a", {}, 'a', "a"},
      {"Shift+a", {shift}, 'A', "A"},
      {"Ctrl+a", {ctrl}, 'a', "\x01"},
      {"Ctrl+Shift+a", {ctrl, shift}, 'A', "\x01"},
      {"Alt+a", {alt}, 'a', ext_key(30)},
      {"Alt beats Ctrl", {ctrl, alt}, 'a', ext_key(30)},
      // Arrows and function keys.
      {"Up", {}, key_up_arrow, ext_key(72)},
      {"Shift+Up", {shift}, key_up_arrow, ext_key(72)},
      {"Ctrl+Up", {ctrl}, key_up_arrow, ext_key(141)},
      {"Alt+Up", {alt}, key_up_arrow, ext_key(152)},
      {"F1", {}, key_f1, ext_key(59)},
      {"Shift+F1", {shift}, key_f1, ext_key(84)},
      {"Alt+F10", {alt}, key_f1 + 9 * 256, ext_key(113)},
      {"F11", {}, key_f11, ext_key(133)},
      {"Ctrl+F11", {ctrl}, key_f11, ext_key(137)},
      {"F12", {}, key_f12, ext_key(134)},
      {"Alt+F12", {alt}, key_f12, ext_key(140)},
      {"Delete", {}, key_delete, ext_key(83)},
      {"key without a row", {}, 0x3A00, ext_key(58)},
      // Enter, Tab, Esc, Space, Backspace.
      {"Enter", {}, 13, "\r"},
      {"Ctrl+Enter", {ctrl}, 13, "\n"},
      {"Shift+Tab", {shift}, 9, ext_key(15)},
      {"Ctrl+Tab", {ctrl}, 9, ext_key(148)},
      {"Alt+Tab", {alt}, 9, ""},
      {"Alt+Esc", {alt}, 27, ""},
      {"Alt+Space", {alt}, ' ', ""},
      {"Ctrl+Backspace", {ctrl}, 8, "\x7f"},
      {"Alt+Backspace", {alt}, 8, ext_key(14)},
      // The digit row and punctuation.
      {"Alt+1", {alt}, '1', ext_key(120)},
      {"Alt+=", {alt}, '=', ext_key(131)},
      {"Alt+!", {alt}, '!', ext_key(120)},
      {"Ctrl+2", {ctrl}, '2', ext_key(3)},
      {"Ctrl+6", {ctrl}, '6', "\x1e"},
      {"Ctrl+[", {ctrl}, '[', "\x1b"},
      {"Ctrl+comma gives nothing", {ctrl}, ',', ""},
      {"Alt+comma", {alt}, ',', ext_key(51)},
      // Characters without a scan code ignore the modifiers.
      {"e acute", {}, 0xE9, "\xE9"},
      {"Alt+e acute", {alt}, 0xE9, "\xE9"},
      {"Ctrl+Shift+e acute", {ctrl, shift}, 0xE9, "\xE9"},
      {"key code 0", {}, 0, std::string(1, '\0')},
  };
  for (const key_case& c : cases) {
    keyboard_reset();
    for (uint32_t m : c.modifiers) key_down(m);
    chord({c.key});
    for (uint32_t m : c.modifiers) key_up(m);
    EXPECT_EQ(inkey(), c.want) << c.name;
    EXPECT_EQ(inkey(), "") << c.name << ": one keystroke at most";
  }
}

TEST_F(key_table_test, alt_enter_gives_no_keystroke_and_asks_for_full_screen) {
  chord({alt, 13});
  EXPECT_EQ(inkey(), "");
  EXPECT_EQ(g_canvases.fullscreen.request.load(), 1);
  EXPECT_EQ(g_canvases.fullscreen.change_pending.load(), 1);
}

// The table's shape where the rows are easy to get wrong.
TEST_F(key_table_test, table_rows) {
  EXPECT_EQ(key_table['A'][key_col_base], uint32_t('a'));
  EXPECT_EQ(key_table['!'][key_col_base], uint32_t('!'));
  EXPECT_EQ(key_table[256 + 133][key_col_scan], 87u);  // F11 looked up by 0x8500
  EXPECT_EQ(key_table[256 + 134][key_col_scan], 88u);
  EXPECT_EQ(key_table['"'][key_col_scan], 40u);
  EXPECT_EQ(key_table['~'][key_col_scan], 41u);
  EXPECT_EQ(key_table['|'][key_col_scan], 43u);
  EXPECT_EQ(key_table[' '][key_col_scan], 57u);
  EXPECT_EQ(key_table[200 & 0xFF][key_col_scan], 0u);
  for (uint32_t r = 512; r < key_table_rows; ++r)
    for (uint32_t v : key_table[r]) EXPECT_EQ(v, 0u) << "keypad row " << r;
}
