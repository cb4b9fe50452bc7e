// Paste and copy in the window without a window: the keys a paste types,
// how they are fed to the 15-key queue, the screen's text, and which key
// presses are edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/window/window_paste.h"
#include "runtime/screen/key_queue.h"
#include "runtime/screen/text_page.h"
#include "runtime/strings/str_store.h"
#include "tests/keyboard/keyboard_fixture.h"

namespace {

class window_paste_test : public keyboard_fixture {
 protected:
  void SetUp() override {
    keyboard_fixture::SetUp();
    text_screen_init();
    window_paste_reset();
  }
  void TearDown() override {
    window_paste_reset();
    keyboard_fixture::TearDown();
  }
  // Everything in the key queue, as INKEY$ gives it.
  std::string drain() {
    std::string out;
    for (std::string k = inkey(); !k.empty(); k = inkey()) out += k;
    return out;
  }
  void print(std::string s) {
    str_desc d{};
    d.chars = reinterpret_cast<uint8_t*>(s.data());
    d.length = int32_t(s.size());
    print_str(&d, true);
  }
};

// The keys as screen bytes (every code here is a character below 256).
std::string typed(std::string_view utf8) {
  std::string out;
  for (const uint32_t code : window_paste_keys(utf8)) out += static_cast<char>(code);
  return out;
}

TEST(window_paste_keys, first_line_in_the_code_page) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"abc", "abc"},
      // the first line only, whatever ends it
      {"first\nsecond", "first"},
      {"line\r\nnext", "line"},
      {"mac\rnext", "mac"},
      {"\nsecond", ""},
      {"", ""},
      // a tab types a space; other control characters and DEL type nothing
      // (DEL is not the Delete key here)
      {"a\tb", "a b"},
      {"x\x01y\x7fz\x1b", "xyz"},
      // the screen's code page: umlauts, Greek, box drawing; what it lacks
      // (the euro sign, CJK) types nothing
      {"Pr\xc3\xbc"
       "fung M\xc3\xa4rz",
       "Pr\x81"
       "fung M\x84rz"},
      {"\xce\xa9 \xe2\x94\x80", "\xea \xc4"},
      {"\xe2\x82\xac"
       "5 \xe6\xb8\xac",
       "5 "},
      // bytes that are not UTF-8 are Latin-1: ü, ä; an overlong '/' is
      // two Latin-1 characters the code page lacks
      {"\xfc\xe4", "\x81\x84"},
      {"a\xc0\xaf"
       "b",
       "ab"},
      // a C1 control character types nothing
      {"a\xc2\x85"
       "b",
       "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(typed(c.in), c.want) << testing::PrintToString(c.in);
}

TEST(window_paste_keys, at_most_255_keys) {
  EXPECT_EQ(typed(std::string(254, 'a') + "bc"), std::string(254, 'a') + "b");
  // characters that type nothing do not count
  EXPECT_EQ(typed("\x01\x02" + std::string(255, 'z')), std::string(255, 'z'));
  // a long first line is cut; the next line is never reached
  EXPECT_EQ(window_paste_keys(std::string(300, 'q') + "\nr").size(), 255u);
}

TEST_F(window_paste_test, a_paste_longer_than_the_queue_is_fed_as_keys_are_taken) {
  const std::string line =
      "X:\\Pr\xc3\xbc"
      "fung\\FILELIST-2";  // 21 characters
  window_paste_start(line + "\nnot this");
  window_paste_feed();
  EXPECT_EQ(key_queue_count(), key_queue_room);
  EXPECT_TRUE(window_paste_waiting());
  std::string got = drain();
  EXPECT_EQ(got,
            "X:\\Pr\x81"
            "fung\\FILE");  // the first 15
  window_paste_feed();
  EXPECT_FALSE(window_paste_waiting());
  got += drain();
  EXPECT_EQ(got,
            "X:\\Pr\x81"
            "fung\\FILELIST-2");
  // no key stays held after the paste
  EXPECT_FALSE(key_is_held('X'));
  EXPECT_FALSE(key_is_held('2'));
}

TEST_F(window_paste_test, keys_typed_during_a_paste_come_after_it) {
  window_paste_start(std::string(17, 'p'));
  window_paste_feed();
  EXPECT_TRUE(window_paste_defer(13));
  EXPECT_TRUE(window_paste_defer(key_up_arrow));
  EXPECT_FALSE(window_paste_defer(key_left_shift));  // modifiers act at once
  EXPECT_FALSE(window_paste_defer(key_break));
  std::string got = drain();
  window_paste_feed();
  got += drain();
  EXPECT_EQ(got, std::string(17, 'p') + "\r" + ext_key(0x48));
  // with no paste waiting, keys go straight to the program
  EXPECT_FALSE(window_paste_defer('q'));
}

TEST_F(window_paste_test, a_key_typed_while_the_paste_still_fills_the_queue_waits_for_room) {
  // 20 keys: 15 fill the queue, 5 of them are taken, the last 5 fill it
  // again. Enter typed then would find no room: it waits and comes last.
  window_paste_start(std::string(20, 'p'));
  window_paste_feed();
  std::string got;
  for (int i = 0; i < 5; ++i) got += inkey();
  window_paste_feed();
  EXPECT_FALSE(window_paste_waiting());
  EXPECT_EQ(key_queue_count(), key_queue_room);
  EXPECT_TRUE(window_paste_defer(13));
  got += drain();
  window_paste_feed();
  got += drain();
  EXPECT_EQ(got, std::string(20, 'p') + "\r");
  // once the queue has room again, keys go straight to the program
  EXPECT_FALSE(window_paste_defer('q'));
}

TEST_F(window_paste_test, shift_still_held_from_shift_insert_changes_nothing) {
  key_down(key_left_shift);
  window_paste_start("a1 z;/");
  window_paste_feed();
  EXPECT_EQ(drain(), "a1 z;/");
}

TEST_F(window_paste_test, a_new_paste_drops_the_rest_of_the_one_before) {
  window_paste_start(std::string(20, 'a'));
  window_paste_feed();
  window_paste_start("bcd");
  EXPECT_EQ(drain(), std::string(15, 'a'));
  window_paste_feed();
  EXPECT_EQ(drain(), "bcd");
  EXPECT_FALSE(window_paste_waiting());
}

TEST_F(window_paste_test, screen_text_is_every_row_trimmed) {
  print("Enter disk letter?  ");
  print("");
  print(
      "Pr\x81"
      "fung \xea\xb3");  // ü, omega, a box line
  // row 5: a character, then a cell holding 0 (shown as a blank)
  write_page->cursor_row = 5;
  write_page->cursor_column = 1;
  put_cell('x');
  write_page->cursor_column = 2;
  put_cell(0);
  std::string want =
      "Enter disk letter?\n\nPr\xc3\xbc"
      "fung \xce\xa9\xe2\x94\x82\n\nx\n";
  for (int row = 6; row <= 25; ++row) want += "\n";
  EXPECT_EQ(window_screen_text("\n"), want);
  EXPECT_EQ(window_screen_text("\r\n").substr(0, 22), "Enter disk letter?\r\n\r\n");
}

TEST_F(window_paste_test, screen_text_keeps_inner_blanks_and_the_last_column) {
  print(std::string(79, ' ') + "|");
  print("a   b");
  const std::string text = window_screen_text("\n");
  EXPECT_EQ(text.substr(0, 87), std::string(79, ' ') + "|\na   b\n");
}

TEST_F(window_paste_test, only_shift_or_ctrl_with_insert_are_edits) {
  struct Case {
    std::vector<uint32_t> held;
    uint32_t code;
    window_edit want;
  };
  const Case cases[] = {
      {{key_left_shift}, key_insert, window_edit::paste},
      {{key_right_shift}, key_insert, window_edit::paste},
      {{key_left_ctrl}, key_insert, window_edit::copy},
      {{key_right_ctrl}, key_insert, window_edit::copy},
      {{}, key_insert, window_edit::none},
      {{key_left_ctrl, key_left_shift}, key_insert, window_edit::none},
      {{key_left_alt, key_left_shift}, key_insert, window_edit::none},
      {{key_left_alt, key_left_ctrl}, key_insert, window_edit::none},
      // the program's own keys: Ctrl+V stays a control character, Ctrl+C
      // and Shift+Delete are not copy or cut
      {{key_left_ctrl}, 'v', window_edit::none},
      {{key_left_ctrl}, 'c', window_edit::none},
      {{key_left_shift}, key_delete, window_edit::none},
  };
  for (const Case& c : cases) {
    keyboard_reset();
    for (const uint32_t k : c.held) key_down(k);
    EXPECT_EQ(window_edit_key(c.code), c.want) << "code " << c.code << ", held " << c.held.size();
  }
}

}  // namespace
