// The hand-made group: six rows, four curves, chosen so that every rule of
// the worst case and the margins shows in the result.
//
//   row  X    curve 1  curve 2  curve 3  curve 4   winner       limit    margin
//   0    100  10       10.0     9        8         1 (tie)      30       20
//   1    200  20       19       33       1         3            30       -3  over
//   2    300  5        25       25.00    4         2 (tie)      20 step  -5  over
//   3    400  1        2        3        3         3 (tie)      32.45..  29.45..
//   4    500  30       29       28       31        4            42.10..  11.10..
//   5    600  7        7        40       39        3            50       10
//
// The limit steps from 30 down to 20 at X 300 and rises to 50 at 600; with
// the upper level at the step, row 2 would pass with margin 5.
#include <gtest/gtest.h>

#include <cmath>

#include "report/report_margin.h"
#include "report/report_merge.h"

namespace {

constexpr int rows = 6;

std::vector<report_row> curve(std::vector<std::string> ys) {
  const char* xs[rows] = {"100", "200", "300", "400", "500", "600"};
  std::string text;
  for (int r = 0; r < rows; ++r) text += std::string(xs[r]) + "," + ys[r] + "\r\n";
  return report_read_rows(text, rows);
}

report_curves fixture() {
  return {curve({"10", "20", "5", "1", "30", "7"}), curve({"10.0", "19", "25", "2", "29", "7"}),
          curve({"9", "33", "25.00", "3", "28", "40"}), curve({"8", "1", "4", "3", "31", "39"})};
}

// The output the merge writes: each row's X and the winner's Y text.
std::vector<report_row> merged(const report_curves& c, const report_worst& w) {
  std::vector<report_row> out;
  for (int r = 0; r < rows; ++r) out.push_back(c[w.winner[r]][r]);
  return out;
}

TEST(report_worst, winners_and_rows_won_with_ties_to_the_earlier_curve) {
  const report_curves c = fixture();
  const report_worst w = report_worst_case(c, rows);
  EXPECT_EQ(w.x_mismatch_row, -1);
  EXPECT_EQ(w.winner, (std::vector<int>{0, 2, 1, 2, 3, 2}));
  EXPECT_EQ(w.rows_won, (std::vector<int>{1, 1, 3, 1}));
}

TEST(report_worst, margins_smallest_first_with_rows_over_the_limit) {
  const report_curves c = fixture();
  const report_worst w = report_worst_case(c, rows);
  report_limit limit;
  std::string error;
  ASSERT_TRUE(report_parse_limit("100,30\n300,30\n300,20\n600,50\n", limit, error));
  const auto closest = report_closest(report_margins(merged(c, w), limit), 10);

  struct Want {
    int row;
    double limit, margin;
  };
  const double at400 = 20 + 30 * std::log(4.0 / 3) / std::log(2.0);
  const double at500 = 20 + 30 * std::log(5.0 / 3) / std::log(2.0);
  const Want want[] = {{2, 20, -5}, {1, 30, -3},          {5, 50, 10}, {4, at500, at500 - 31},
                       {0, 30, 20}, {3, at400, at400 - 3}};
  ASSERT_EQ(closest.size(), 6u);  // fewer rows than the table holds: all of them
  for (size_t i = 0; i < closest.size(); ++i) {
    EXPECT_EQ(closest[i].row, want[i].row) << i;
    EXPECT_NEAR(static_cast<double>(closest[i].limit), want[i].limit, 1e-9) << i;
    EXPECT_NEAR(static_cast<double>(closest[i].margin), want[i].margin, 1e-9) << i;
  }
  // The table keeps the smallest; equal margins keep row order.
  const auto three = report_closest(report_margins(merged(c, w), limit), 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].row, 5);
  std::vector<report_margin_row> equal = {{4, 0, 1}, {1, 0, 1}, {2, 0, 0.5}};
  auto sorted = report_closest(equal, 3);
  EXPECT_EQ(sorted[1].row, 4);
  EXPECT_EQ(sorted[2].row, 1);
}

TEST(report_worst, x_texts_must_match_as_text) {
  report_curves c = fixture();
  c[2] = report_read_rows("100,9\r\n200,33\r\n300.0,25\r\n400,3\r\n500,28\r\n600,40\r\n", rows);
  const report_worst w = report_worst_case(c, rows);
  EXPECT_EQ(w.x_mismatch_row, 2);  // 300.0 is 300 by value, not by text
  EXPECT_EQ(w.winner.size(), 2u);
}

TEST(report_worst, output_checked_against_the_curves) {
  const report_curves c = fixture();
  const report_worst w = report_worst_case(c, rows);
  const std::vector<report_row> good = merged(c, w);
  EXPECT_EQ(report_check_output(c, w, good, rows), "");

  struct Case {
    const char* what;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      // The same value written differently still agrees.
      {"25 for 25.00", "100,10\r\n200,33\r\n300,25.0\r\n400,3\r\n500,31\r\n600,40\r\n", ""},
      {"short", "100,10\r\n200,33\r\n300,25\r\n", "it has 3 rows, the merge writes 6."},
      {"X text", "100,10\r\n200.0,33\r\n300,25\r\n400,3\r\n500,31\r\n600,40\r\n",
       "row 2: X is \"200.0\", the curves have \"200\"."},
      {"Y value", "100,10\r\n200,33\r\n300,25\r\n400,3\r\n500,30\r\n600,40\r\n",
       "row 5: (X 500) Y is \"30\", the largest of the curves is \"31\"."},
  };
  for (const Case& k : cases)
    EXPECT_EQ(report_check_output(c, w, report_read_rows(k.text, rows), rows), k.want) << k.what;
}

}  // namespace
