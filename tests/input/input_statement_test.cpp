// The keyboard INPUT statement: keys typed into the key queue from a second
// thread, the statement run on the test thread, then the variables and the
// page inspected.
#include <chrono>
#include <string>
#include <vector>

#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/screen/input_statement.h"
#include "tests/input/input_fixture.h"
#include "runtime/strings/str_store.h"

namespace {

class input_statement_test : public input_fixture {
 protected:
  // A string variable holding `text`.
  static str_desc* string_var(const std::string& text) {
    str_desc* v = str_new(0, false);
    str_assign(v, str_from_chars(text.data(), uint32_t(text.size())));
    return v;
  }

  // Prints the prompt and types `keys` into `count` string variables.
  static void type_into(const std::vector<uint32_t>& keys, std::vector<str_desc*> vars) {
    for (size_t i = 0; i < vars.size(); ++i) {
      input_var_types[i + 1] = input_type_string;
      input_var_refs[i + 1] = vars[i];
    }
    print_text("? ", false);
    key_feeder feeder(keys);
    input_statement(int32_t(vars.size()), true);
  }
};

struct typing_case {
  const char* what;
  std::vector<uint32_t> keys;
  std::string want;   // the variable
  std::string shown;  // row 1 after the "? "
};

TEST_F(input_statement_test, OneStringVariable) {
  const typing_case cases[] = {
      // commas and quotes
      {"comma refused", {'a', 'b', ',', 'c', k_enter}, "abc", "abc"},
      {"quoted comma", {'"', 'a', ',', 'b', '"', k_enter}, "a,b", "\"a,b\""},
      {"only a comma after the closing quote", {'"', 'a', '"', 'b', ',', k_enter}, "a", "\"a\""},
      {"quote after other characters", {'a', 'b', '"', 'c', k_enter}, "ab\"c", "ab\"c"},
      {"empty quotes close the argument", {'"', '"', ',', 'a', k_enter}, "", "\"\""},
      {"quote left open", {'"', 'a', ' ', k_enter}, "a ", "\"a "},
      // spaces, Tab
      {"leading and trailing spaces", {' ', ' ', 'a', ' ', 'b', ' ', k_enter}, "  a b ", "  a b "},
      {"Tab after 3 characters", {'a', 'b', 'c', k_tab, 'd', k_enter}, "abc     d", "abc     d"},
      {"Tab on an empty line", {k_tab, 'x', k_enter}, "        x", "        x"},
      // editing
      {"Backspace on an empty line", {k_backspace, k_backspace, 'a', k_enter}, "a", "a"},
      {"Backspace", {'a', 'b', 'c', k_backspace, 'd', k_enter}, "abd", "abd"},
      {"Backspace over a Tab",
       {'a', k_tab, k_backspace, k_backspace, 'b', k_enter},
       "a     b",
       "a     b"},
      // keys with no effect, keys typed as characters
      {"extended keys", {'a', k_up, k_f1, k_left, k_delete, 'b', k_enter}, "ab", "ab"},
      {"ignored control codes", {'a', 10, 11, 12, 28, 29, 30, 31, 'b', k_enter}, "ab", "ab"},
      {"bell shows nothing", {'a', 7, 'b', k_enter}, "ab", "ab"},
      {"Esc is a character", {'a', k_esc, k_enter}, "a\x1b", "a\x1b"},
      {"Enter on an empty line", {k_enter}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen_reset();
    str_desc* v = string_var("old");
    type_into(c.keys, {v});
    EXPECT_EQ(str_text(v), c.want);
    EXPECT_EQ(row_text(1), padded("? " + c.shown));
    EXPECT_EQ(row_text(2), padded(""));
    EXPECT_EQ(display_page->cursor_row.load(), 2);
    EXPECT_EQ(display_page->cursor_column.load(), 1);
    EXPECT_EQ(display_page->cursor_visible.load(), 0);  // shown only while typing
    EXPECT_EQ(write_page, display_page);
  }
}

TEST_F(input_statement_test, SeveralStringVariables) {
  struct two_case {
    const char* what;
    std::vector<uint32_t> keys;
    std::string want1, want2;
  };
  const two_case cases[] = {
      {"two arguments", {'a', ',', 'b', k_enter}, "a", "b"},
      {"one argument clears the second", {'a', k_enter}, "a", ""},
      {"a third argument is refused", {'a', ',', 'b', ',', 'c', k_enter}, "a", "bc"},
      {"quoted then plain", {'"', 'x', ',', 'y', '"', ',', 'z', k_enter}, "x,y", "z"},
      {"back into the first", {'a', ',', 'b', k_backspace, k_backspace, 'c', k_enter}, "ac", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen_reset();
    str_desc* v1 = string_var("old1");
    str_desc* v2 = string_var("old2");
    type_into(c.keys, {v1, v2});
    EXPECT_EQ(str_text(v1), c.want1);
    EXPECT_EQ(str_text(v2), c.want2);
  }
}

TEST_F(input_statement_test, LineModeTakesCommasAndQuotes) {
  str_desc* v = string_var("");
  input_var_types[1] = input_type_string | input_type_line;
  input_var_refs[1] = v;
  key_feeder feeder({'"', 'a', '"', ',', 'b', '"', k_enter});
  input_statement(1, true);
  EXPECT_EQ(str_text(v), "\"a\",b\"");
}

TEST_F(input_statement_test, FixedLengthStringRefusesWhatDoesNotFit) {
  char storage[3] = {'x', 'y', 'z'};
  str_desc* v = str_new_fixed(storage, 3, false);
  type_into({'a', 'b', 'c', 'd', k_enter}, {v});
  EXPECT_EQ(std::string(storage, 3), "abc");
  EXPECT_EQ(row_text(1), padded("? abc"));

  screen_reset();
  type_into({'a', k_enter}, {v});
  EXPECT_EQ(std::string(storage, 3), "a  ");
}

TEST_F(input_statement_test, NumericVariables) {
  int16_t small = 99;
  input_var_types[1] = 16;
  input_var_refs[1] = &small;
  {
    key_feeder feeder({'-', '1', '2', 'a', '3', k_enter});
    input_statement(1, true);
  }
  EXPECT_EQ(small, -123);
  EXPECT_EQ(row_text(1), padded("-123"));

  // a leading zero refuses further digits; an empty argument is 0
  screen_reset();
  int32_t number = 5;
  str_desc* text = string_var("old");
  input_var_types[1] = 32;
  input_var_refs[1] = &number;
  input_var_types[2] = input_type_string;
  input_var_refs[2] = text;
  {
    key_feeder feeder({'0', '7', ',', 'h', 'i', k_enter});
    input_statement(2, true);
  }
  EXPECT_EQ(number, 0);
  EXPECT_EQ(str_text(text), "hi");
  EXPECT_EQ(row_text(1), padded("0,hi"));

  screen_reset();
  double real = 1;
  input_var_types[1] = input_type_float | 64;
  input_var_refs[1] = &real;
  {
    key_feeder feeder({'1', '.', '5', 'e', '2', 'x', k_enter});
    input_statement(1, true);
  }
  EXPECT_EQ(real, 150.0);
}

TEST_F(input_statement_test, StopsAtThe255thCharacter) {
  // 31 Tabs give 248 spaces, seven letters make 255; then a letter and a
  // Tab are ignored, Backspace still works and the freed place is typed.
  std::vector<uint32_t> keys(31, k_tab);
  keys.insert(keys.end(),
              {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'x', k_tab, k_backspace, 'z', k_enter});
  str_desc* v = string_var("");
  input_var_types[1] = input_type_string;
  input_var_refs[1] = v;
  {
    key_feeder feeder(keys);
    input_statement(1, true);
  }
  EXPECT_EQ(str_text(v), std::string(248, ' ') + "abcdefz");
  EXPECT_EQ(row_text(4), padded("        abcdefz"));
  EXPECT_EQ(row_text(5), padded(""));
  EXPECT_EQ(display_page->cursor_row.load(), 5);
  EXPECT_EQ(display_page->cursor_column.load(), 1);
}

// A line typed past column 80 wraps, and at the bottom of the print region
// scrolls. A key that is taken back must leave the screen exactly as if it
// had never been typed: each run is compared with a run of only the kept keys.
TEST_F(input_statement_test, TakeBackAfterWrapAndScrollRestoresTheScreen) {
  struct screen_state {
    std::vector<uint8_t> cells;
    int16_t column, row;
    uint8_t wrap_pending;
    std::string value;
  };
  auto letters = [](int n) {
    std::vector<uint32_t> keys;
    for (int i = 0; i < n; ++i) keys.push_back('a' + i % 26);
    return keys;
  };
  auto plus = [](std::vector<uint32_t> keys, std::vector<uint32_t> more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  // Rows 1-23 hold text, the prompt is on row 24, the region's last row.
  auto run = [&](const std::vector<uint32_t>& keys) {
    screen_reset();
    for (int r = 1; r <= 23; ++r) print_text("row " + std::to_string(r), true);
    str_desc* v = string_var("");
    type_into(keys, {v});
    screen_state s{{},
                   display_page->cursor_column.load(),
                   display_page->cursor_row.load(),
                   display_page->wrap_pending,
                   str_text(v)};
    for (uint32_t i = 0; i < 2000; ++i) {
      s.cells.push_back(page_cell_char(display_page, i));
      s.cells.push_back(page_cell_attr(display_page, i));
    }
    return s;
  };
  struct take_back_case {
    const char* what;
    std::vector<uint32_t> keys, kept;
  };
  const take_back_case cases[] = {
      // the refused echo scrolled; the line must still owe its wrap after
      {"refused comma at column 80", plus(letters(78), {',', 'y', k_enter}),
       plus(letters(78), {'y', k_enter})},
      {"several take-backs after a scroll",
       plus(letters(79), {',', k_backspace, k_backspace, k_enter}), plus(letters(77), {k_enter})},
      {"refused comma on the wrapped row", plus(letters(90), {',', 'y', k_enter}),
       plus(letters(90), {'y', k_enter})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const screen_state got = run(c.keys);
    const screen_state want = run(c.kept);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.cells, want.cells);
    EXPECT_EQ(got.column, want.column);
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.wrap_pending, want.wrap_pending);
  }
  // The last run: one line scrolled away by the wrap, one by Enter; row 25
  // is outside the region and stays blank.
  EXPECT_EQ(row_text(1), padded("row 3"));
  EXPECT_EQ(
      row_text(22),
      padded("? abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(row_text(23), padded("abcdefghijkly"));
  EXPECT_EQ(row_text(25), padded(""));
}

TEST_F(input_statement_test, StopWhileWaitingReturnsWithoutNewLine) {
  str_desc* v = string_var("old");
  input_var_types[1] = input_type_string;
  input_var_refs[1] = v;
  print_text("? ", false);
  key_feeder feeder({'a', 'b'});
  // Stops once both keys are echoed: INPUT then settles the variable before
  // it waits for the next key and sees the stop.
  std::thread stopper([] {
    wait_until([] { return row_text(1) == padded("? ab"); }, 5000);
    g_flags.stop_requested.store(1);
  });
  const auto start = std::chrono::steady_clock::now();
  input_statement(1, true);
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(str_text(v), "ab");  // variables change while the user types
  EXPECT_EQ(row_text(1), padded("? ab"));
  EXPECT_EQ(display_page->cursor_row.load(), 1);
  EXPECT_EQ(display_page->cursor_column.load(), 5);
  EXPECT_EQ(display_page->cursor_visible.load(), 1);  // the program is ending: nothing restored
}

TEST_F(input_statement_test, PendingErrorReturnsAtOnce) {
  str_desc* v = string_var("old");
  input_var_types[1] = input_type_string;
  input_var_refs[1] = v;
  key_down('a');
  key_down(k_enter);
  g_error.error_pending = 62;
  input_statement(1, true);
  EXPECT_EQ(str_text(v), "old");
  EXPECT_EQ(display_page->cursor_row.load(), 1);
  EXPECT_FALSE(key_queue_empty());
}

}  // namespace
