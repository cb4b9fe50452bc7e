// Reading as the merge reads: list items, names, groups and values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_curve.h"
#include "report/report_items.h"
#include "report/report_list.h"
#include "report/report_number.h"

namespace {

std::vector<std::string> all_items(std::string_view text) {
  report_items items = report_items_over(text);
  std::vector<std::string> out;
  std::string item;
  while (report_next_item(items, item)) out.push_back(item);
  return out;
}

TEST(report_items, fields_as_input_reads_them) {
  struct Case {
    std::string_view text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // Commas and line ends separate; CR LF and LF CR are one line end.
      {"A,B\r\nC", {"A", "B", "C"}},
      {"A\n\rB\r\n", {"A", "B"}},
      // Blanks around an unquoted field go; inside it they stay.
      {"  A  ,\tB C \t", {"A", "B C"}},
      // A quoted field keeps commas and blanks; what follows its quote is dropped.
      {"\" x, y \" junk,B", {" x, y ", "B"}},
      // An empty line is an empty item.
      {"A\r\n\r\nB", {"A", "", "B"}},
      // Byte 26 ends the text.
      {std::string_view("A,B\x1a,C", 6), {"A", "B"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(all_items(c.text), c.want) << c.text;
}

TEST(report_items, end_of_text_after_the_last_line_end) {
  report_items items = report_items_over("A\r\n");
  std::string item;
  ASSERT_TRUE(report_next_item(items, item));
  EXPECT_TRUE(report_items_at_end(items));
  // A second line end is not the end: the merge starts one more group there.
  items = report_items_over("A\r\n\r\n");
  ASSERT_TRUE(report_next_item(items, item));
  EXPECT_FALSE(report_items_at_end(items));
}

TEST(report_list, names_made_from_items) {
  struct Case {
    std::string_view item, curve, output;
  };
  const Case cases[] = {
      {"CHARGER_RE_HORIZ_POS01A.CSV", "CHARGER_RE_HORIZ_POS01B.CSV", "CHARGER_RE_HORIZ-WC.CSV"},
      {"RUN_A01A.CSV", "RUN_A01B.CSV", "R-WC.CSV"},
      // Short items: nothing is left of them, as LEFT$ of a negative length.
      {"ABCDE", "B.CSV", "-WC.CSV"},
      {"", "B.CSV", "-WC.CSV"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(merge_curve_name(c.item), c.curve) << c.item;
    EXPECT_EQ(merge_output_name(c.item), c.output) << c.item;
  }
}

TEST(report_list, groups_of_four_whatever_the_layout) {
  auto groups = report_read_list(
      "A_POS01A.CSV,A_POS02A.CSV\r\n A_POS03A.CSV , \"  A_POS04A.CSV \"\r\n"
      "B_POS01A.CSV,B_POS02A.CSV,B_POS03A.CSV,B_POS04A.CSV\r\n");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].item_count, 4);
  EXPECT_EQ(groups[0].curve_names[2], "A_POS03B.CSV");
  EXPECT_EQ(groups[0].curve_names[3], "A_POS04B.CSV");  // quoted, then trimmed as the merge trims
  EXPECT_EQ(groups[0].output_name, "A-WC.CSV");
  EXPECT_EQ(groups[1].curve_names[0], "B_POS01B.CSV");
}

TEST(report_list, a_list_ending_inside_a_group) {
  // An extra empty line starts a group of one empty item; the merge stops there.
  auto groups = report_read_list("A1,A2,A3,A4\r\n\r\n");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].item_count, 1);
  groups = report_read_list("A1,A2,A3,A4,B1,B2");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].item_count, 2);
}

TEST(report_number, values_as_the_merge_compares_them) {
  struct Case {
    std::string_view text;
    long double want;
  };
  const Case cases[] = {
      {"14.80", 14.80L},
      {"0.1", 0.1L},
      {"-3.5", -3.5L},
      {"+7", 7},
      {".5", 0.5L},
      {"1.5e+3", 1500},
      {"25.00", 25},
      // Blanks anywhere are skipped; D marks an exponent too.
      {"1 2.5", 12.5L},
      {"1D2", 100},
      // The number ends at the first byte that cannot continue it.
      {"12abc", 12},
      {"1e", 1},
      {"1.2.3", 1.2L},
      // No number: 0, also for texts other conversions would accept.
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"inf", 0},
      {"nan", 0},
      {"0x10", 0},
      // Out of range.
      {"1e-5000", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(report_value(c.text), c.want) << c.text;
}

TEST(report_curve, rows_of_x_and_y) {
  auto rows = report_read_rows(" 100 , 14.80 \r\n200,\"15\"\r\n300,16\r\n400,17\r\n", 3);
  ASSERT_EQ(rows.size(), 3u);  // rows beyond the count are ignored
  EXPECT_EQ(rows[0].x, "100");
  EXPECT_EQ(rows[0].y, "14.80");
  EXPECT_EQ(rows[0].y_value, 14.80L);
  EXPECT_EQ(rows[1].y, "15");
  // A row without its Y is not a row.
  EXPECT_EQ(report_read_rows("100,1\r\n200", 5).size(), 1u);
}

TEST(report_curve, rows_the_merge_does_not_read) {
  struct Case {
    std::string_view text;
    long rows;
    long double low, high;  // X range of those rows when they have X texts
  };
  const Case cases[] = {
      // Line ends and blanks after the last row are no rows.
      {"1,5\r\n2,6\r\n\r\n  \r\n", 0, 0, 0},
      {"1,5\r\n2,6\x1a"
       "3,7\r\n",
       0, 0, 0},  // nothing after byte 26 is read
      // Rows beyond: counted, with their X range (not in file order).
      {"1,5\r\n2,6\r\n9,1\r\n4,1\r\n7,1", 3, 4, 9},
      // A row missing its Y is still data the merge never judged.
      {"1,5\r\n2,6\r\n3", 1, 3, 3},
  };
  for (const Case& c : cases) {
    report_unread unread;
    unread.rows = -1;  // overwritten
    ASSERT_EQ(report_read_rows(c.text, 2, &unread).size(), 2u) << c.text;
    EXPECT_EQ(unread.rows, c.rows) << c.text;
    if (c.rows > 0) {
      EXPECT_TRUE(unread.has_x) << c.text;
      EXPECT_EQ(unread.x_low, c.low) << c.text;
      EXPECT_EQ(unread.x_high, c.high) << c.text;
    }
  }
}

}  // namespace
