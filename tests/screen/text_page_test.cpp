// The text page: PRINT with its control characters and pending wrap, the
// region scroll, CLS, VIEW PRINT and page clones.
#include <gtest/gtest.h>

#include <string>

#include "runtime/control/error.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/text_page.h"
#include "tests/support/runtime_fixture.h"
#include "runtime/strings/str_store.h"

namespace {

// A descriptor over test-owned text; print_str only reads chars and length.
struct text {
  // The descriptor points into bytes, so a text must stay where it was built for as long as its
  // descriptor is in use.
  std::string bytes;
  str_desc desc{};
  explicit text(std::string s) : bytes(std::move(s)) {
    desc.chars = reinterpret_cast<uint8_t*>(bytes.data());
    desc.length = int32_t(bytes.size());
  }
  // Overloading & lets print_str(&t, ...) take the descriptor straight from a test's text object.
  str_desc* operator&() { return &desc; }
};

class text_page_test : public runtime_fixture {
 protected:
  // The runtime fixture comes first; text_screen_init then gives every test freshly initialised
  // pages, with page 0 as the write page.
  void SetUp() override {
    runtime_fixture::SetUp();
    text_screen_init();
  }
  text_page& page() { return *write_page; }
  // One PRINT piece with no make_fit; new_line_after asks print_str to end the line after the
  // text.
  void print(const std::string& s, bool new_line_after) {
    text t(s);
    print_str(&t, new_line_after);
  }
  // PRINT s as the program body does it.
  void print_statement(const std::string& s) {
    // make_fit may first move to a new row; the empty print with a new line then pays only an owed
    // wrap, so an 80-character statement ends on the next row, not two rows down.
    text t(s), empty("");
    make_fit(&t);
    print_str(&t, false);
    print_str(&empty, true);
  }
  // Writes the 1-based cursor fields directly and leaves wrap_pending as it is; tests set that
  // flag on their own.
  void locate(int row, int column) {
    page().cursor_row = int16_t(row);
    page().cursor_column = int16_t(column);
  }
  // Characters of a row (1-based) as a string.
  std::string row_text(int row) {
    std::string s;
    // Cells run row by row, 80 to a row: row 3, column 5 is cell (3-1)*80+4 = 164.
    for (int c = 0; c < 80; ++c) s += char(page_cell_char(&page(), uint32_t((row - 1) * 80 + c)));
    return s;
  }
  std::string row_start(int row, size_t n) { return row_text(row).substr(0, n); }
  // Attribute 7 is the one start-up gives every cell.
  bool row_blank(int row, uint8_t attr = 7) {
    for (int c = 0; c < 80; ++c) {
      uint32_t i = uint32_t((row - 1) * 80 + c);
      if (page_cell_char(&page(), i) != 32 || page_cell_attr(&page(), i) != attr) return false;
    }
    return true;
  }
  void fill_page(char c) {
    // Only the character byte of each of the 2000 cells (25 rows of 80) is written, so attributes
    // stay as they were and the filled rows no longer count as blank.
    for (uint32_t i = 0; i < 2000; ++i) lowmem_store(lowmem_text_pages + 2 * i, uint8_t(c));
  }
  void expect_cursor(int row, int column) {
    EXPECT_EQ(page().cursor_row.load(), row);
    EXPECT_EQ(page().cursor_column.load(), column);
  }
};

// Page n starts 4096 bytes after page n-1, from 0xB8000; even bytes hold characters (32) and odd
// bytes attributes (7).
TEST_F(text_page_test, start_up_gives_eight_blank_pages_over_low_memory) {
  for (uint32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(g_text_pages[n].cells, lowmem_ptr(0xB8000 + 4096 * n));
    EXPECT_EQ(g_text_pages[n].palette[1], 0xFF0000AAu);
  }
  for (uint32_t a = 0xB8000; a < 0xC8000; a += 2) {
    ASSERT_EQ(lowmem_load(a), 32) << a;
    ASSERT_EQ(lowmem_load(a + 1), 7) << a;
  }
  EXPECT_EQ(write_page, &g_text_pages[0]);
  EXPECT_EQ(display_page, &g_text_pages[0]);
  clear_screen(0, 0, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_TRUE(row_blank(r));
  expect_cursor(1, 1);
  EXPECT_EQ(page().top_row, 1);
  EXPECT_EQ(page().bottom_row, 24);
}

// Foreground 16 and above sets the blink bit 0x80, the low four bits give the colour, and the
// background goes into bits 4 to 6: (30, 1) gives 0x80|0x10|0x0E = 0x9E, and fg 20 with bg 2 gives
// 0x80|0x20|0x04 = 0xA4.
TEST_F(text_page_test, attribute_packs_colours_and_blink) {
  EXPECT_EQ(text_attribute(7, 0), 7);
  EXPECT_EQ(text_attribute(16 + 14, 1), 0x9E);
  EXPECT_EQ(text_attribute(31, 15), 0xFF);  // background keeps 3 bits
  page().fg_color = 20;
  page().bg_color = 2;
  print("A", false);
  EXPECT_EQ(page_cell_attr(&page(), 0), 0xA4);
}

TEST_F(text_page_test, twenty_five_lines_scroll_rows_1_to_24_only) {
  lowmem_store(0xB8000 + 2 * 24 * 80, 'Z');  // row 25 must never be written
  for (int n = 1; n <= 25; ++n) print_statement("Line " + std::to_string(n));
  EXPECT_EQ(row_start(1, 6), "Line 3");
  EXPECT_EQ(row_start(23, 7), "Line 25");
  EXPECT_TRUE(row_blank(24));
  EXPECT_EQ(row_start(25, 1), "Z");
  expect_cursor(24, 1);
}

// Row 25 lies below the region (1 to 24), so the new line scrolls the region, lands on its last
// row and leaves row 25 alone.
TEST_F(text_page_test, new_line_below_the_region_scrolls_it_and_stays_on_its_last_row) {
  fill_page('#');
  locate(25, 7);
  new_line();
  expect_cursor(24, 1);
  EXPECT_TRUE(row_blank(24));
  EXPECT_EQ(row_start(25, 1), "#");
}

// Only rows 5 to 10 move: E drops off, F to J rise one row, row 10 becomes blank and every other
// row keeps its letter.
TEST_F(text_page_test, scroll_moves_only_the_print_region) {
  for (int r = 1; r <= 25; ++r) {
    locate(r, 1);
    print(std::string(1, char('A' + r - 1)), false);
  }
  view_print(5, 10, true);
  locate(10, 3);
  new_line();
  std::string firsts;
  for (int r = 1; r <= 25; ++r) firsts += row_text(r)[0];
  EXPECT_EQ(firsts, "ABCDFGHIJ KLMNOPQRSTUVWXY");
  expect_cursor(10, 1);
}

// After 80 characters the cursor stays on column 80 with a wrap owed; the statement's empty print
// pays it, giving row 2 rather than row 3.
TEST_F(text_page_test, a_full_row_print_leaves_no_empty_row) {
  const std::string full(80, 'x');
  print_statement(full);
  EXPECT_EQ(row_text(1), full);
  expect_cursor(2, 1);
  print_statement("next");
  EXPECT_EQ(row_start(2, 4), "next");
  // The same with the new line asked for in one call.
  locate(5, 1);
  print(full, true);
  expect_cursor(6, 1);
  EXPECT_EQ(page().wrap_pending, 0);
}

// The owed new line is paid by the first non-empty print or by a print that asks for a new line,
// and only once.
TEST_F(text_page_test, wrap_pending_owes_the_new_line_until_the_next_print) {
  const std::string full(80, 'x');
  print(full, false);
  expect_cursor(1, 80);
  EXPECT_EQ(page().wrap_pending, 1);

  print("", false);  // an empty print without a new line changes nothing
  expect_cursor(1, 80);
  EXPECT_EQ(page().wrap_pending, 1);

  print("y", false);
  expect_cursor(2, 2);
  EXPECT_EQ(row_start(2, 1), "y");
  EXPECT_EQ(page().wrap_pending, 0);

  locate(5, 1);
  print(full, false);
  print("", true);  // only the owed new line
  expect_cursor(6, 1);
  EXPECT_EQ(page().wrap_pending, 0);
  EXPECT_TRUE(row_blank(6));
}

// A row is started only when the column is above 1 and column + length - 1 passes 80: 75+10-1 = 84
// moves, 71+10-1 = 80 stays.
TEST_F(text_page_test, make_fit_starts_a_row_only_when_the_string_would_not_fit) {
  struct row_case {
    int column;
    int length;
    int want_row;
    int want_column;
  };
  const row_case cases[] = {
      {75, 10, 4, 1},   // does not fit: new row
      {71, 10, 3, 71},  // exactly fits in 71-80
      {1, 100, 3, 1},   // column 1: never moved, wraps while printing
      {80, 1, 3, 80},
  };
  for (const row_case& c : cases) {
    locate(3, c.column);
    text t(std::string(size_t(c.length), 'm'));
    make_fit(&t);
    EXPECT_EQ(page().cursor_row.load(), c.want_row) << c.column << "+" << c.length;
    EXPECT_EQ(page().cursor_column.load(), c.want_column) << c.column << "+" << c.length;
  }
  // With a wrap owed, make_fit does not move the cursor, even though 40+50-1 passes 80.
  locate(3, 40);
  page().wrap_pending = 1;
  text t(std::string(50, 'm'));
  make_fit(&t);
  expect_cursor(3, 40);

  page().wrap_pending = 0;
  // 100 characters from column 1: 80 fill row 10, 20 go on row 11, and the statement's new line
  // ends on row 12.
  locate(10, 1);
  print_statement(std::string(100, 'w'));
  EXPECT_EQ(row_text(10), std::string(80, 'w'));
  EXPECT_EQ(row_start(11, 21), std::string(20, 'w') + " ");
  expect_cursor(12, 1);
}

// From row 3, CR and LF each give a new line, ending on row 5; codes 8, 1 and 27 are stored as
// characters and each advances the cursor.
TEST_F(text_page_test, cr_and_lf_each_make_a_new_line_and_other_low_codes_print) {
  locate(3, 5);
  print("\r\n", false);
  expect_cursor(5, 1);
  print(std::string("A\x08"
                    "B\x01\x1b",
                    5),
        false);
  EXPECT_EQ(row_start(5, 5), std::string("A\x08"
                                         "B\x01\x1b",
                                         5));
  expect_cursor(5, 6);
}

TEST_F(text_page_test, tab_prints_spaces_to_the_next_multiple_of_eight) {
  struct tab_case {
    int column;
    int want_row;
    int want_column;  // where the following character lands
  };
  // Tab stops are 9, 17, ..., 73; from column 73 or later the spaces run to column 80 and the next
  // character wraps to the following row.
  const tab_case cases[] = {{1, 3, 9}, {8, 3, 9}, {9, 3, 17}, {72, 3, 73}, {73, 4, 1}, {80, 4, 1}};
  for (const tab_case& c : cases) {
    fill_page('.');
    locate(3, c.column);
    print("\tZ", false);
    int r = c.want_row, col = c.want_column;
    EXPECT_EQ(row_text(r)[size_t(col - 1)], 'Z') << "tab from column " << c.column;
    // Checks the spaces from the start column up to the tab stop, or to column 80 when the tab
    // wrapped.
    for (int k = c.column; k <= 80 && (r > 3 || k < col); ++k)
      EXPECT_EQ(row_text(3)[size_t(k - 1)], ' ') << "tab from column " << c.column << " at " << k;
  }
  // A tab that ends the string in column 80 owes its new line.
  locate(3, 79);
  // The tab from 79 fills column 80 and leaves the cursor there with a wrap owed, as a full row
  // does.
  print("\t", false);
  expect_cursor(3, 80);
  EXPECT_EQ(page().wrap_pending, 1);
}

TEST_F(text_page_test, cursor_control_codes_stop_at_the_region_edges) {
  struct move_case {
    int row, column;
    char code;
    int want_row, want_column;
  };
  // Code 28 moves right, wrapping to the next row below the bottom only inside the region; 29
  // moves left, wrapping up; 30 up; 31 down; 11 homes to 1,1. Row 25 outside the region never
  // leaves its row.
  const move_case cases[] = {
      {5, 5, 28, 5, 6},   {5, 80, 28, 6, 1},  {24, 80, 28, 24, 80}, {25, 80, 28, 25, 80},
      {25, 5, 28, 25, 6}, {5, 5, 29, 5, 4},   {5, 1, 29, 4, 80},    {1, 1, 29, 1, 1},
      {25, 1, 29, 25, 1}, {5, 5, 30, 4, 5},   {1, 5, 30, 1, 5},     {25, 5, 30, 25, 5},
      {5, 5, 31, 6, 5},   {24, 5, 31, 24, 5}, {25, 5, 31, 25, 5},   {9, 9, 11, 1, 1},
  };
  for (const move_case& c : cases) {
    locate(c.row, c.column);
    print(std::string(1, c.code), false);
    EXPECT_EQ(page().cursor_row.load(), c.want_row)
        << int(c.code) << " from " << c.row << "," << c.column;
    EXPECT_EQ(page().cursor_column.load(), c.want_column)
        << int(c.code) << " from " << c.row << "," << c.column;
  }
  // None of them shows a glyph or touches wrap_pending.
  EXPECT_TRUE(row_blank(5));
  locate(5, 80);
  page().wrap_pending = 1;
  print(std::string(1, char(29)), false);
  EXPECT_EQ(page().wrap_pending, 0);  // cleared by the non-empty print, not by the code
}

// Form feed blanks the whole page, row 25 included, and homes the cursor, so A lands at row 1,
// column 1.
TEST_F(text_page_test, form_feed_clears_the_page) {
  fill_page('#');
  locate(7, 7);
  print(
      "\x0c"
      "A",
      false);
  EXPECT_EQ(row_start(1, 2), "A ");
  for (int r = 2; r <= 25; ++r) EXPECT_TRUE(row_blank(r)) << r;
}

// CLS keeps the wrap owed by the full row, so the next print first moves to row 2.
TEST_F(text_page_test, cls_does_not_clear_wrap_pending) {
  print(std::string(80, 'x'), false);
  clear_screen(0, 0, 0);
  print("x", false);
  EXPECT_TRUE(row_blank(1));
  EXPECT_EQ(row_start(2, 2), "x ");
}

TEST_F(text_page_test, cls_methods_clear_their_rows) {
  struct cls_case {
    int32_t method;
    uint32_t presence;
    const char* cleared;  // per row 1-25: 'c' cleared, '#' kept
  };
  // Presence 0 clears the region and row 25; method 0 given clears all 25 rows, method 1 clears
  // none of them, method 2 only the region; each case homes the cursor to the region top.
  const cls_case cases[] = {
      {0, 0, "####ccccccccc###########c"},  // plain: region, then the last row
      {0, 1, "ccccccccccccccccccccccccc"},
      {1, 1, "#########################"},
      {2, 1, "####ccccccccc############"},
  };
  for (const cls_case& c : cases) {
    view_print(5, 13, true);
    fill_page('#');
    locate(9, 9);
    clear_screen(c.method, 0, c.presence);
    std::string got;
    for (int r = 1; r <= 25; ++r) got += row_blank(r) ? 'c' : '#';
    EXPECT_EQ(got, c.cleared) << "method " << c.method << " presence " << c.presence;
    expect_cursor(5, 1);
  }
  // A fill colour is the background of the clear cells.
  page().fg_color = 16 + 14;
  clear_screen(0, 0x1233, 3);  // low 3 bits: 3
  EXPECT_TRUE(row_blank(1, 0xBE));
}

TEST_F(text_page_test, cls_and_view_print_reject_bad_arguments_with_error_5) {
  struct bad_call {
    int kind;  // 0 CLS, 1 VIEW PRINT
    int32_t a, b;
    uint32_t presence;
  };
  // CLS method 3 or -1, a fill of 65536, VIEW PRINT with top 0, top above bottom, or bottom 26
  // each raise error 5 and leave cursor, region and cells unchanged.
  const bad_call cases[] = {
      {0, 3, 0, 1}, {0, -1, 0, 1}, {0, 0, 65536, 3}, {1, 0, 5, 0}, {1, 6, 5, 0}, {1, 1, 26, 0},
  };
  for (const bad_call& c : cases) {
    error_reset();
    fill_page('#');
    locate(7, 7);
    if (c.kind == 0)
      clear_screen(c.a, uint32_t(c.b), c.presence);
    else
      view_print(c.a, c.b, true);
    EXPECT_EQ(g_error.error_pending, 5u) << c.kind << ": " << c.a << ", " << c.b;
    expect_cursor(7, 7);
    EXPECT_EQ(page().top_row, 1);
    EXPECT_EQ(page().bottom_row, 24);
    EXPECT_EQ(row_start(1, 1), "#");
  }
  // The limits themselves are accepted.
  error_reset();
  clear_screen(2, 65535, 3);
  view_print(1, 25, true);
  EXPECT_EQ(g_error.error_pending, 0u);
}

TEST_F(text_page_test, view_print_25_to_25_then_new_line_clears_row_25) {
  fill_page('#');
  page().wrap_pending = 1;
  // VIEW PRINT clears the owed wrap and homes to the region top; in a one-row region the new line
  // scrolls just row 25, blanking it.
  view_print(25, 25, true);
  EXPECT_EQ(page().wrap_pending, 0);
  expect_cursor(25, 1);
  new_line();
  EXPECT_TRUE(row_blank(25));
  EXPECT_EQ(row_start(24, 1), "#");
  expect_cursor(25, 1);

  // The call with false sets the region to rows 1 to 25 and homes the cursor.
  view_print(0, 0, false);
  EXPECT_EQ(page().top_row, 1);
  EXPECT_EQ(page().bottom_row, 25);
  expect_cursor(1, 1);
}

TEST_F(text_page_test, a_pending_error_blocks_print_cls_and_view_print) {
  // With error 13 pending, PRINT, CLS and VIEW PRINT each leave cells, cursor and region as they
  // were.
  raise_error(13);
  fill_page('#');
  print("abc", true);
  clear_screen(0, 0, 1);
  view_print(3, 4, true);
  EXPECT_EQ(row_start(1, 3), "###");
  expect_cursor(1, 1);
  EXPECT_EQ(page().bottom_row, 24);
}

TEST_F(text_page_test, a_clone_keeps_cells_of_its_own) {
  print("hello", false);
  page().wrap_pending = 1;
  // The clone copies cursor and wrap_pending and gets a cell buffer of its own.
  text_page* copy = page_clone(&page());
  EXPECT_NE(copy->cells, page().cells);
  EXPECT_EQ(copy->cursor_column.load(), 6);
  EXPECT_EQ(copy->wrap_pending, 1);
  EXPECT_EQ(page_cell_char(copy, 0), 'h');

  text_page* saved = write_page;
  write_page = copy;
  locate(1, 1);
  copy->wrap_pending = 0;
  print("J", false);
  write_page = saved;
  EXPECT_EQ(row_start(1, 2), "he");
  EXPECT_EQ(page_cell_char(copy, 0), 'J');

  // Copies the page's cells into the clone, bringing back 'h'; page_free then releases the clone,
  // while a page in low memory keeps its cells.
  page_copy_cells(&page(), copy);
  EXPECT_EQ(page_cell_char(copy, 0), 'h');
  page_free(copy);
  page_free(&g_text_pages[0]);  // a page in low memory is not freed
  EXPECT_EQ(row_start(1, 5), "hello");
}

}  // namespace
