// Limit files: reading, the level between rows (linear in log X) and at steps.
#include <gtest/gtest.h>

#include <cmath>

#include "report/report_limit.h"

namespace {

report_limit parsed(std::string_view text) {
  report_limit limit;
  std::string error;
  EXPECT_TRUE(report_parse_limit(text, limit, error)) << text << ": " << error;
  return limit;
}

TEST(report_limit, level_between_rows_and_at_steps) {
  // 30 up to 300, a step down to 20 at 300, rising to 50 at 600.
  const report_limit limit = parsed("100,30\n300,30\n300,20\n600,50\n");
  struct Case {
    long double x, want;
  };
  const Case cases[] = {
      {100, 30},
      {200, 30},
      {300, 20},                         // at the step the lower level holds
      {299.999L, 30},                    // just before it, the level before the step
      {std::sqrt(300.0L * 600.0L), 35},  // halfway in log(X) is halfway in level
      {400, 20 + 30 * std::log(400.0L / 300) / std::log(2.0L)},
      {600, 50},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(report_limit_at(limit, c.x)), static_cast<double>(c.want), 1e-9)
        << static_cast<double>(c.x);
  EXPECT_NEAR(static_cast<double>(report_limit_at(limit, 300.001L)), 20.0, 1e-3);

  // A step up: still the lower level at its X, whichever row comes first.
  const report_limit up = parsed("100,30\n300,30\n300,40\n600,40\n");
  EXPECT_EQ(report_limit_at(up, 300), 30);
  EXPECT_NEAR(static_cast<double>(report_limit_at(up, 300.001L)), 40.0, 1e-9);
}

TEST(report_limit, covers_the_range_only_from_first_to_last_row) {
  const report_limit limit = parsed("200,30\n1000,37\n");
  EXPECT_TRUE(report_limit_covers(limit, 200, 1000));
  EXPECT_FALSE(report_limit_covers(limit, 199.5L, 1000));
  EXPECT_FALSE(report_limit_covers(limit, 200, 1000.5L));
  // Curves given with --curves are read as doubles: 0.15 as a double is
  // below 0.15 as the limit reads it, and 30.3 above.
  const report_limit fractional = parsed("0.15,30\n30.3,37\n");
  EXPECT_TRUE(report_limit_covers(fractional, 0.15, 30.3));
  EXPECT_TRUE(report_limit_covers(fractional, 0.15L, 30.3L));
  EXPECT_FALSE(report_limit_covers(fractional, 0.1499999, 30.3));
  // A scan whose ends were computed, or converted from another unit, lies
  // an ulp or two outside the limit it starts and ends with: covered within
  // a relative 1e-9, refused beyond it.
  const report_limit conducted = parsed("0.15,66\n30,60\n");
  const struct {
    long double low, high;
    bool covered;
  } ends[] = {
      {0.14999999999999997L, 29.9985L, true},             // the double one ulp below 0.15
      {0.15L, 30.000000000000004L, true},                 // one ulp above 30
      {0.15L * (1 - 0.9e-9L), 30 * (1 + 0.9e-9L), true},  // just within 1e-9
      {0.15L * (1 - 1.1e-9L), 30, false},                 // just beyond it
      {0.15L, 30 * (1 + 1.1e-9L), false},
  };
  for (const auto& e : ends)
    EXPECT_EQ(report_limit_covers(conducted, e.low, e.high), e.covered)
        << static_cast<double>(e.low) << " to " << static_cast<double>(e.high);
}

TEST(report_limit, file_forms_accepted) {
  const report_limit limit = parsed("# X,level\r\n\r\n 200 , 30 \r\n230,30\r\n230,37\r\n1e3,+37.5");
  ASSERT_EQ(limit.points.size(), 4u);
  EXPECT_EQ(limit.points[3].x, 1000);
  EXPECT_EQ(limit.points[3].level, 37.5L);
  // A byte order mark before the first row, as some editors save.
  EXPECT_EQ(parsed("\xef\xbb\xbf"
                   "200,30\n1000,37\n")
                .points.front()
                .x,
            200);
  EXPECT_EQ(parsed("\xef\xbb\xbf"
                   "# X,level\n200,30\n")
                .points.size(),
            1u);
}

TEST(report_limit, header_line_and_name) {
  struct Case {
    std::string_view text, x_unit, y_unit, name;
  };
  const Case cases[] = {
      {"MHz,dBuV/m\r\n30,30\r\n", "MHz", "dBuV/m", ""},
      {"# name: Class B 10 m\n\n Frequency (MHz) , Level [dB\xc2\xb5V/m]\n30,30\n", "MHz",
       "dB\xc2\xb5V/m", "Class B 10 m"},
      {"Frequency\n30,30\n", "Frequency", "", ""},
      {"#name:B\n30,30\n", "", "", "B"},
  };
  for (const Case& c : cases) {
    const report_limit limit = parsed(c.text);
    EXPECT_EQ(limit.points.size(), 1u) << c.text;
    EXPECT_EQ(limit.x_unit, c.x_unit) << c.text;
    EXPECT_EQ(limit.y_unit, c.y_unit) << c.text;
    EXPECT_EQ(limit.name, c.name) << c.text;
  }
}

TEST(report_limit, file_errors_name_the_line) {
  struct Case {
    std::string_view text, error;
  };
  const Case cases[] = {
      {"", "no X,level rows"},
      {"# only a comment\n", "no X,level rows"},
      {"MHz,dBuV/m\nX,level\n200,30\n", "line 2: expected X,level"},  // one header only
      {"200,30\nMHz,dBuV/m\n", "line 2: expected X,level"},           // and only first
      {"200,30\n300\n", "line 2: expected X,level"},
      {"200,30,1\n", "line 1: expected X,level"},
      {"200,3x\n", "line 1: expected X,level"},
      {"inf,30\n", "line 1: expected X,level"},
      {"200,nan\n", "line 1: expected X,level"},
      {"0,30\n", "line 1: X must be above zero"},
      {"-5,30\n", "line 1: X must be above zero"},
      {"200,30\r\n\r\n100,30\r\n", "line 3: X falls below the row before it"},
      // Values a plot cannot show: beyond the range of a double.
      {"200,1E400\n", "line 1: beyond the range a plot can show"},
      {"200,30\n1E400,30\n", "line 2: beyond the range a plot can show"},
      {"1E-400,30\n", "line 1: beyond the range a plot can show"},
  };
  for (const Case& c : cases) {
    report_limit limit;
    std::string error;
    EXPECT_FALSE(report_parse_limit(c.text, limit, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
